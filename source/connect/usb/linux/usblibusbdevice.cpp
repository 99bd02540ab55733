/*
 * Drives bulk transfers on one claimed libusb device without a thread of its own. Each direction
 * has one libusb transfer with a state: Submit makes it InFlight, the Completed callback makes it
 * Done while Wait pumps libusb's events, and Collect reads the outcome and makes it Idle again. A
 * transfer is not submitted again while InFlight. The read and write calls are thin steps on this
 * cycle; the destructor cancels and drains anything in flight before freeing.
 */
#include "connect/usb/linux/usblibusbdevice.h"

#include <libusb.h>

#include "connect/usberror.h"
#include "util/stopwatch.h"

namespace Connection {

namespace {
// Endpoint 1 in both directions; the high bit marks IN.
constexpr unsigned char kEndpointIn = 0x81;
constexpr unsigned char kEndpointOut = 0x01;
// How long the destructor waits for a cancelled transfer to come back.
constexpr int kDrainMs = 1000;

// Maps a finished transfer's status to the shared codes; stall and overflow keep libusb's own
// numbers.
int StatusCode(const libusb_transfer& t) {
    switch (t.status) {
        case LIBUSB_TRANSFER_COMPLETED: return kUSBSuccess;
        case LIBUSB_TRANSFER_TIMED_OUT: return kUSBErrorTimeout;
        case LIBUSB_TRANSFER_CANCELLED: return kUSBErrorInterrupted;
        case LIBUSB_TRANSFER_NO_DEVICE: return kUSBErrorNoDevice;
        case LIBUSB_TRANSFER_STALL: return LIBUSB_ERROR_PIPE;
        case LIBUSB_TRANSFER_OVERFLOW: return LIBUSB_ERROR_OVERFLOW;
        default: return kUSBErrorIO;
    }
}
}  // namespace

USBLibusbDevice::USBLibusbDevice(libusb_context* context, libusb_device_handle* handle)
    : context_(context), handle_(handle) {
    // Allocation may fail and leave a null transfer; Submit then returns LIBUSB_ERROR_NO_MEM.
    read_.transfer = libusb_alloc_transfer(0);
    write_.transfer = libusb_alloc_transfer(0);
}

// A transfer still in flight would write into freed memory: it is cancelled
// and waited for first. One that never comes back is left allocated, with its
// handle and context, rather than freed under the library's feet.
USBLibusbDevice::~USBLibusbDevice() {
    // Both are drained, whatever the first gives.
    const bool readDrained = Drain(read_);
    const bool writeDrained = Drain(write_);
    if (!readDrained || !writeDrained)
        return;
    // Reached only when neither transfer is in flight, so no callback can still touch read_ or
    // write_.
    libusb_free_transfer(read_.transfer);
    libusb_free_transfer(write_.transfer);
    libusb_release_interface(handle_, kBulkInterface);
    libusb_close(handle_);
    libusb_exit(context_);
}

bool USBLibusbDevice::Drain(Transfer& t) {
    if (t.state != State::InFlight)
        return true;
    Cancel(t);
    // The cancelled transfer comes back through the callback, which runs only inside Wait's event
    // handling, within the 1 s drain.
    Wait(t, kDrainMs);
    return t.state != State::InFlight;
}

void USBLibusbDevice::Completed(libusb_transfer* transfer) {
    auto* t = static_cast<Transfer*>(transfer->user_data);
    // completed is the flag libusb_handle_events_timeout_completed watches, so setting it lets
    // Wait's call return early.
    t->completed = 1;
    t->state = State::Done;
}

int USBLibusbDevice::Submit(Transfer& t, unsigned char endpoint, uint8_t* buffer, size_t size,
                            unsigned timeoutMs) {
    if (!t.transfer)
        return LIBUSB_ERROR_NO_MEM;
    if (t.state == State::InFlight)
        return LIBUSB_ERROR_BUSY;
    // The Transfer itself is the user data, so Completed finds it; the buffer must stay valid
    // until the transfer is collected.
    libusb_fill_bulk_transfer(t.transfer, handle_, endpoint, buffer, static_cast<int>(size), &Completed, &t,
                              timeoutMs);
    t.completed = 0;
    const int rc = libusb_submit_transfer(t.transfer);
    if (rc != 0) {
        t.state = State::Idle;
        return rc;
    }
    t.state = State::InFlight;
    // kUSBPending tells the caller to wait for the result and collect it.
    return kUSBPending;
}

USBWait USBLibusbDevice::Wait(Transfer& t, int timeoutMs) {
    const Stopwatch watch;
    while (t.state == State::InFlight) {
        // A negative timeout waits without a limit, pumping events in 1 s rounds. Example:
        // timeoutMs 250 after 100 ms gives left 150 and tv of 0 s and 150000 µs.
        const long long left = timeoutMs < 0 ? 1000 : timeoutMs - watch.ElapsedMs();
        timeval tv{};
        // Once left reaches 0, tv stays zero, so the call only handles events already pending.
        if (left > 0) {
            tv.tv_sec = static_cast<time_t>(left / 1000);
            tv.tv_usec = static_cast<suseconds_t>((left % 1000) * 1000);
        }
        const int rc = libusb_handle_events_timeout_completed(context_, &tv, &t.completed);
        // An interrupted event call is not a failure; the loop just goes round again.
        if (rc < 0 && rc != LIBUSB_ERROR_INTERRUPTED)
            return USBWait::Failed;
        // The time-out is checked after one last event pass, so a transfer finishing right at the
        // limit is still seen.
        if (t.state == State::InFlight && timeoutMs >= 0 && left <= 0)
            return USBWait::TimedOut;
    }
    // A transfer that was not in flight at all (Idle) is reported as timed out.
    return t.state == State::Done ? USBWait::Completed : USBWait::TimedOut;
}

int USBLibusbDevice::Collect(Transfer& t, size_t* transferred) {
    *transferred = 0;
    if (t.state != State::Done)
        return kUSBPending;
    // Collecting resets to Idle, so a second Collect gives kUSBPending with zero bytes.
    t.state = State::Idle;
    *transferred = static_cast<size_t>(t.transfer->actual_length);
    return StatusCode(*t.transfer);
}

void USBLibusbDevice::Cancel(Transfer& t) {
    // Only a transfer in flight is cancelled; it stays InFlight until its callback runs during a
    // Wait.
    if (t.state == State::InFlight)
        libusb_cancel_transfer(t.transfer);
}

int USBLibusbDevice::StartRead(uint8_t* target, size_t size) {
    // Timeout 0 means libusb never times the read out; the caller's WaitRead limit bounds the wait
    // instead.
    return Submit(read_, kEndpointIn, target, size, 0);
}

USBWait USBLibusbDevice::WaitRead(int timeoutMs) {
    return Wait(read_, timeoutMs);
}

int USBLibusbDevice::ReadResult(size_t* transferred) {
    return Collect(read_, transferred);
}

void USBLibusbDevice::CancelRead() {
    Cancel(read_);
}

int USBLibusbDevice::StartWrite(const uint8_t* data, size_t size, unsigned transferTimeoutMs) {
    if (write_.state == State::InFlight)
        return LIBUSB_ERROR_BUSY;
    // The bytes are copied to writeData_, so the caller's buffer may go away while the transfer
    // runs; the check above keeps the copy from being replaced under a running transfer.
    writeData_.assign(data, data + size);
    return Submit(write_, kEndpointOut, writeData_.data(), size, transferTimeoutMs);
}

USBWait USBLibusbDevice::WaitWrite(int timeoutMs) {
    return Wait(write_, timeoutMs);
}

int USBLibusbDevice::WriteResult(size_t* transferred) {
    return Collect(write_, transferred);
}

void USBLibusbDevice::CancelWrite() {
    Cancel(write_);
}

int USBLibusbDevice::GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size,
                                         size_t* transferred) {
    *transferred = 0;
    // A negative n is libusb's error code, passed through unchanged.
    const int n = libusb_get_string_descriptor(handle_, index, langId, buffer, static_cast<int>(size));
    if (n < 0)
        return n;
    *transferred = static_cast<size_t>(n);
    return kUSBSuccess;
}

}  // namespace Connection
