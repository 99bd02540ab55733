#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include <wx/string.h>

namespace Connection {

// Which kind of USB interface a backend serves: HID reports (the bootloader)
// or the vendor bulk interface with endpoints 0x81 and 0x01 (the application).
enum class USBKind { HID, Bulk };

// Outcome of waiting for a queued read or write.
enum class USBWait {
    Completed,  // the request finished (successfully or not); collect its result
    TimedOut,   // still queued
    Failed      // the wait itself failed; the request's state is unknown
};

// One device as a backend lists it, before it is opened.
struct USBListEntry {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    wxString path;  // for bulk devices it carries "vid_xxxx&pid_xxxx" like a hardware ID
};

// One opened device. It only moves whole transfers: a HID read or write is one
// 65-byte report with report id 0 first; a bulk read is one transfer from
// endpoint 0x81, a bulk write one transfer to 0x01. Reads and writes are
// queued requests in the manner of overlapped I/O: at most one read and one
// write at a time, started, waited for, collected or cancelled by the
// connection classes, which hold all the transport rules. One thread at a
// time. Results are the codes of usberror.h.
class USBDevice {
public:
    virtual ~USBDevice() = default;

    // Queues a read into target, which must stay valid until the read has been
    // collected or cancelled and waited for. kUSBPending, or an error.
    virtual int StartRead(uint8_t* target, size_t size) = 0;
    // timeoutMs 0 only checks; negative waits without limit.
    virtual USBWait WaitRead(int timeoutMs) = 0;
    // Result of a completed read and the bytes it transferred; kUSBPending while it runs.
    virtual int ReadResult(size_t* transferred) = 0;
    // Asks a queued read to end; it then completes with kUSBErrorInterrupted
    // (or with its data, if it finished first). Wait for it before reusing the target.
    virtual void CancelRead() = 0;

    // Queues a write of a copy of data. transferTimeoutMs (0: none) bounds the
    // transfer itself, as an endpoint's transfer policy does; the transfer then
    // completes with kUSBErrorTimeout.
    virtual int StartWrite(const uint8_t* data, size_t size, unsigned transferTimeoutMs) = 0;
    virtual USBWait WaitWrite(int timeoutMs) = 0;
    virtual int WriteResult(size_t* transferred) = 0;
    virtual void CancelWrite() = 0;

    // Reads string descriptor index (0: the language list) in language langId
    // into buffer, header bytes included; returns a code and the bytes stored.
    virtual int GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size,
                                    size_t* transferred) = 0;
    // Drops IN data that the host side holds for the device; false on failure.
    virtual bool FlushIn() = 0;
};

// Lists and opens the devices of one kind.
class USBBackend {
public:
    virtual ~USBBackend() = default;
    // Every attached device of the backend's kind; an error code when the
    // system cannot give the list at all.
    virtual int List(std::vector<USBListEntry>* devices) = 0;
    // kUSBErrorAccess when the device is there but cannot be had; any other
    // error means it cannot be opened at that path.
    virtual int Open(const wxString& path, std::unique_ptr<USBDevice>* device) = 0;
};

// The backend for kind on this system (connect/usb/<system>/usbbackends.cpp).
// Linux: the simulator's USB tunnel when the environment variable VEMO_USB_SIM
// names its socket, else hidapi (HID) or libusb (bulk). Windows: SetupAPI with
// the HID class driver (HID) or WinUSB (bulk).
std::unique_ptr<USBBackend> CreateUSBBackend(USBKind kind);

}  // namespace Connection
