#include "connect/usb/windows/usboverlapped.h"

#include "connect/usb/windows/usberrorcodes.h"
#include "connect/usberror.h"

namespace Connection {

OverlappedUSBDevice::OverlappedUSBDevice(std::unique_ptr<OverlappedPort> port) : port_(std::move(port)) {
    read_.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    write_.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// A request still queued writes into memory this object owns: it is
// cancelled and waited for, however long the driver takes, before the
// memory goes.
OverlappedUSBDevice::~OverlappedUSBDevice() {
    read_.CancelAndSettle(*port_);
    write_.CancelAndSettle(*port_);
    port_.reset();
    CloseHandle(read_.overlapped.hEvent);
    CloseHandle(write_.overlapped.hEvent);
}

// The OVERLAPPED is the system's while the request runs; only an ended
// request's may be reset for the next one.
bool OverlappedUSBDevice::Request::Prepare() {
    if (queued)
        return false;
    settled = false;
    ResetEvent(overlapped.hEvent);
    overlapped.Internal = overlapped.InternalHigh = 0;
    overlapped.Offset = overlapped.OffsetHigh = 0;
    return true;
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
    if (settled) {
        settled = false;
        *transferred = settledBytes;
        return settledCode;
    }
    DWORD n = 0;
    if (!port.Result(&overlapped, &n, FALSE)) {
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

// CancelIoEx only asks; the request ends when the driver lets go of it,
// which GetOverlappedResult with its wait reports. Until then neither the
// OVERLAPPED nor the buffer may be touched.
void OverlappedUSBDevice::Request::CancelAndSettle(OverlappedPort& port) {
    if (!queued)
        return;
    port.Cancel(&overlapped);
    DWORD n = 0;
    const BOOL ok = port.Result(&overlapped, &n, TRUE);
    settledCode = ok ? kUSBSuccess : USBCodeFromWindowsError(GetLastError());
    settledBytes = ok ? n : 0;
    queued = false;
    settled = true;
}

int OverlappedUSBDevice::StartRead(uint8_t* target, size_t size) {
    if (!read_.Prepare())
        return kUSBErrorBusy;
    return read_.Begin(port_->BeginRead(target, static_cast<DWORD>(size), &read_.overlapped));
}

USBWait OverlappedUSBDevice::WaitRead(int timeoutMs) {
    return read_.Wait(timeoutMs);
}

int OverlappedUSBDevice::ReadResult(size_t* transferred) {
    return read_.Collect(*port_, transferred);
}

void OverlappedUSBDevice::CancelRead() {
    read_.CancelAndSettle(*port_);
}

int OverlappedUSBDevice::StartWrite(const uint8_t* data, size_t size, unsigned transferTimeoutMs) {
    if (!write_.Prepare())
        return kUSBErrorBusy;
    writeData_.assign(data, data + size);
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
    write_.CancelAndSettle(*port_);
}

int OverlappedUSBDevice::GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size,
                                             size_t* transferred) {
    return port_->GetStringDescriptor(index, langId, buffer, size, transferred);
}

bool OverlappedUSBDevice::FlushIn() {
    return port_->FlushIn();
}

}  // namespace Connection
