#include "connect/usb/windows/usboverlapped.h"

#include "connect/usberror.h"

namespace Connection {

int USBCodeFromWindowsError(DWORD error) {
    switch (error) {
        case ERROR_SUCCESS: return kUSBSuccess;
        case ERROR_IO_PENDING: return kUSBPending;
        case ERROR_DEVICE_NOT_CONNECTED: return kUSBErrorNoDevice;
        case ERROR_ACCESS_DENIED: return kUSBErrorAccess;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return kUSBErrorNotFound;
        case ERROR_SEM_TIMEOUT: return kUSBErrorTimeout;
        case ERROR_OPERATION_ABORTED: return kUSBErrorInterrupted;
        default: return -static_cast<int>(error);
    }
}

OverlappedUSBDevice::OverlappedUSBDevice(std::unique_ptr<OverlappedPort> port) : port_(std::move(port)) {
    read_.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    write_.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// A request still queued writes into memory this object owns: cancel it and
// wait for the system to let go of it before the memory goes.
OverlappedUSBDevice::~OverlappedUSBDevice() {
    for (Request* r : {&read_, &write_}) {
        if (r->queued) {
            port_->Cancel(&r->overlapped);
            WaitForSingleObject(r->overlapped.hEvent, 1000);
        }
    }
    port_.reset();
    CloseHandle(read_.overlapped.hEvent);
    CloseHandle(write_.overlapped.hEvent);
}

int OverlappedUSBDevice::Request::Begin(BOOL started) {
    if (started) {
        queued = true;  // finished at once; its result is collected as usual
        return kUSBPending;
    }
    const DWORD error = GetLastError();
    queued = error == ERROR_IO_PENDING;
    return USBCodeFromWindowsError(error);
}

USBWait OverlappedUSBDevice::Request::Wait(int timeoutMs) const {
    if (!queued)
        return USBWait::Completed;
    switch (WaitForSingleObject(overlapped.hEvent, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs))) {
        case WAIT_OBJECT_0: return USBWait::Completed;
        case WAIT_TIMEOUT: return USBWait::TimedOut;
        default: return USBWait::Failed;
    }
}

int OverlappedUSBDevice::Request::Collect(OverlappedPort& port, size_t* transferred) {
    *transferred = 0;
    DWORD n = 0;
    if (!port.Result(&overlapped, &n)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return kUSBPending;
        queued = false;
        return USBCodeFromWindowsError(error);
    }
    queued = false;
    *transferred = n;
    return kUSBSuccess;
}

int OverlappedUSBDevice::StartRead(uint8_t* target, size_t size) {
    ResetEvent(read_.overlapped.hEvent);
    read_.overlapped.Offset = read_.overlapped.OffsetHigh = 0;
    return read_.Begin(port_->BeginRead(target, static_cast<DWORD>(size), &read_.overlapped));
}

USBWait OverlappedUSBDevice::WaitRead(int timeoutMs) {
    return read_.Wait(timeoutMs);
}

int OverlappedUSBDevice::ReadResult(size_t* transferred) {
    return read_.Collect(*port_, transferred);
}

void OverlappedUSBDevice::CancelRead() {
    if (read_.queued)
        port_->Cancel(&read_.overlapped);
}

int OverlappedUSBDevice::StartWrite(const uint8_t* data, size_t size, unsigned transferTimeoutMs) {
    writeData_.assign(data, data + size);
    ResetEvent(write_.overlapped.hEvent);
    write_.overlapped.Offset = write_.overlapped.OffsetHigh = 0;
    return write_.Begin(
        port_->BeginWrite(writeData_.data(), static_cast<DWORD>(size), transferTimeoutMs, &write_.overlapped));
}

USBWait OverlappedUSBDevice::WaitWrite(int timeoutMs) {
    return write_.Wait(timeoutMs);
}

int OverlappedUSBDevice::WriteResult(size_t* transferred) {
    return write_.Collect(*port_, transferred);
}

void OverlappedUSBDevice::CancelWrite() {
    if (write_.queued)
        port_->Cancel(&write_.overlapped);
}

int OverlappedUSBDevice::GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size,
                                             size_t* transferred) {
    return port_->GetStringDescriptor(index, langId, buffer, size, transferred);
}

bool OverlappedUSBDevice::FlushIn() {
    return port_->FlushIn();
}

}  // namespace Connection
