// The USB backends of the Windows build: SetupAPI lists the devices, the HID
// class driver carries the bootloader's reports and WinUSB the application's
// bulk endpoints, each through overlapped requests (usboverlapped.h).
#include <windows.h>

#include <winusb.h>

#include <cwctype>
#include <vector>

#include "connect/usb/windows/usberrorcodes.h"
#include "connect/usb/windows/usboverlapped.h"
#include "connect/usb/windows/usbsystemcalls.h"
#include "connect/usbbackend.h"
#include "connect/usbdescriptor.h"
#include "connect/usberror.h"

namespace Connection {

namespace {

constexpr UCHAR kBulkIn = 0x81;
constexpr UCHAR kBulkOut = 0x01;
// {A5DCBF10-6530-11D2-901F-00C04FB951ED}: the USB device interface class.
constexpr GUID kUsbDeviceInterface = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return h_; }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

HANDLE OpenDevice(const USBSystemCalls& calls, const wxString& path, DWORD access, DWORD share) {
    return calls.createFile(path.wc_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

// A device another program holds refuses with "access denied" or, for an
// exclusive HID handle, the sharing violation: both are "held elsewhere".
int OpenFailure() {
    return USBCodeFromWindowsError(GetLastError()) == kUSBErrorAccess ? kUSBErrorAccess : kUSBErrorNotFound;
}

// The hex digits after marker in text (lower case), 0 when there are none.
uint16_t IdAfter(const wxString& text, const wxString& marker) {
    const int at = text.Find(marker);
    if (at == wxNOT_FOUND)
        return 0;
    const unsigned long value = std::wcstoul(text.wc_str() + at + marker.length(), nullptr, 16);
    return value <= 0xFFFF ? static_cast<uint16_t>(value) : 0;
}

// ---- HID class driver ----

class HidPort : public OverlappedPort {
public:
    explicit HidPort(HANDLE handle) : handle_(handle) {}
    BOOL BeginRead(uint8_t* target, DWORD size, OVERLAPPED* request) override {
        return ReadFile(handle_.Get(), target, size, nullptr, request);
    }
    // The HID driver has no transfer time-out; the connection cancels a
    // report not taken within its wait.
    BOOL BeginWrite(const uint8_t* data, DWORD size, DWORD, OVERLAPPED* request) override {
        return WriteFile(handle_.Get(), data, size, nullptr, request);
    }
    BOOL Result(OVERLAPPED* request, DWORD* transferred, BOOL wait) override {
        return GetOverlappedResult(handle_.Get(), request, transferred, wait);
    }
    void Cancel(OVERLAPPED* request) override { CancelIoEx(handle_.Get(), request); }
    int GetStringDescriptor(uint8_t index, uint16_t, uint8_t* buffer, size_t size, size_t* transferred) override {
        *transferred = 0;
        if (index == 0)
            return USBDescriptor::CopyOut(USBDescriptor::FromLanguages({USBDescriptor::kLangEnglishUS}), buffer,
                                          size, transferred);
        wchar_t text[127] = {};
        BOOLEAN ok = FALSE;
        if (index == USBDescriptor::kProductIndex)
            ok = HidD_GetProductString(handle_.Get(), text, sizeof text - sizeof(wchar_t));
        else if (index == USBDescriptor::kSerialIndex)
            ok = HidD_GetSerialNumberString(handle_.Get(), text, sizeof text - sizeof(wchar_t));
        if (!ok)
            return USBCodeFromWindowsError(GetLastError() ? GetLastError() : ERROR_GEN_FAILURE);
        return USBDescriptor::CopyOut(USBDescriptor::FromText(wxString(text)), buffer, size, transferred);
    }
    bool FlushIn() override { return true; }  // the connection drops what it holds itself

private:
    Handle handle_;
};

class HidBackend : public USBBackend {
public:
    explicit HidBackend(const USBSystemCalls& calls) : calls_(calls) {}
    // Attributes can be read without access rights, so a device another
    // program holds is listed here and refused when opened.
    int List(std::vector<USBListEntry>* devices) override {
        GUID hid;
        HidD_GetHidGuid(&hid);
        const bool ok = ForEachInterface(calls_, hid, [this, devices](HDEVINFO, SP_DEVINFO_DATA&, const wxString& path) {
            const Handle h(OpenDevice(calls_, path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE));
            HIDD_ATTRIBUTES attributes{};
            attributes.Size = sizeof attributes;
            if (h.Valid() && calls_.hidAttributes(h.Get(), &attributes))
                devices->push_back({attributes.VendorID, attributes.ProductID, path});
        });
        return ok ? kUSBSuccess : kUSBErrorIO;
    }
    int Open(const wxString& path, std::unique_ptr<USBDevice>* device) override {
        const HANDLE h = OpenDevice(calls_, path, GENERIC_READ | GENERIC_WRITE, 0);
        if (h == INVALID_HANDLE_VALUE)
            return OpenFailure();
        *device = std::make_unique<OverlappedUSBDevice>(std::make_unique<HidPort>(h));
        return kUSBSuccess;
    }

private:
    USBSystemCalls calls_;
};

// ---- WinUSB ----

class WinUsbPort : public OverlappedPort {
public:
    WinUsbPort(HANDLE file, WINUSB_INTERFACE_HANDLE usb) : file_(file), usb_(usb) {}
    ~WinUsbPort() override { WinUsb_Free(usb_); }
    BOOL BeginRead(uint8_t* target, DWORD size, OVERLAPPED* request) override {
        return WinUsb_ReadPipe(usb_, kBulkIn, target, size, nullptr, request);
    }
    // Without its time-out a write the device never takes would wait for
    // ever: a policy that cannot be set fails the write with its reason.
    BOOL BeginWrite(const uint8_t* data, DWORD size, DWORD transferTimeoutMs, OVERLAPPED* request) override {
        if (transferTimeoutMs != writeTimeoutMs_) {
            ULONG timeout = transferTimeoutMs;
            if (!WinUsb_SetPipePolicy(usb_, kBulkOut, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout))
                return FALSE;
            writeTimeoutMs_ = transferTimeoutMs;
        }
        return WinUsb_WritePipe(usb_, kBulkOut, const_cast<uint8_t*>(data), size, nullptr, request);
    }
    BOOL Result(OVERLAPPED* request, DWORD* transferred, BOOL wait) override {
        return WinUsb_GetOverlappedResult(usb_, request, transferred, wait);
    }
    void Cancel(OVERLAPPED* request) override { CancelIoEx(file_.Get(), request); }
    int GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size, size_t* transferred) override {
        ULONG n = 0;
        *transferred = 0;
        if (!WinUsb_GetDescriptor(usb_, USB_STRING_DESCRIPTOR_TYPE, index, langId, buffer, static_cast<ULONG>(size), &n))
            return USBCodeFromWindowsError(GetLastError());
        *transferred = n;
        return kUSBSuccess;
    }
    bool FlushIn() override { return WinUsb_FlushPipe(usb_, kBulkIn) != FALSE; }

private:
    Handle file_;
    WINUSB_INTERFACE_HANDLE usb_;
    DWORD writeTimeoutMs_ = 0;
};

// The first string of the device's hardware ID list, lower case.
wxString HardwareId(const USBSystemCalls& calls, HDEVINFO set, SP_DEVINFO_DATA& device) {
    DWORD size = 0;
    calls.registryProperty(set, &device, SPDRP_HARDWAREID, nullptr, nullptr, 0, &size);
    if (size == 0)
        return wxString();
    std::vector<wchar_t> ids(size / sizeof(wchar_t) + 2, 0);
    if (!calls.registryProperty(set, &device, SPDRP_HARDWAREID, nullptr, reinterpret_cast<BYTE*>(ids.data()), size,
                                nullptr))
        return wxString();
    return wxString(ids.data()).Lower();
}

class WinUsbBackend : public USBBackend {
public:
    explicit WinUsbBackend(const USBSystemCalls& calls) : calls_(calls) {}
    // The path the connection matches the ids in is the interface path
    // (…#vid_xxxx&pid_xxxx#…); the ids of the entry come from the hardware ID.
    int List(std::vector<USBListEntry>* devices) override {
        const bool ok = ForEachInterface(
            calls_, kUsbDeviceInterface, [this, devices](HDEVINFO set, SP_DEVINFO_DATA& device, const wxString& path) {
                const wxString id = HardwareId(calls_, set, device);
                const wxString lowerPath = path.Lower();
                const wxString ids = id.Contains("vid_") ? id : lowerPath;
                devices->push_back({IdAfter(ids, "vid_"), IdAfter(ids, "pid_"), lowerPath});
            });
        return ok ? kUSBSuccess : kUSBErrorIO;
    }
    int Open(const wxString& path, std::unique_ptr<USBDevice>* device) override {
        const HANDLE file = OpenDevice(calls_, path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (file == INVALID_HANDLE_VALUE)
            return OpenFailure();
        WINUSB_INTERFACE_HANDLE usb = nullptr;
        if (!WinUsb_Initialize(file, &usb)) {
            CloseHandle(file);
            return kUSBErrorNotFound;
        }
        *device = std::make_unique<OverlappedUSBDevice>(std::make_unique<WinUsbPort>(file, usb));
        return kUSBSuccess;
    }

private:
    USBSystemCalls calls_;
};

}  // namespace

std::unique_ptr<USBBackend> CreateWindowsUSBBackend(USBKind kind, const USBSystemCalls& calls) {
    if (kind == USBKind::HID)
        return std::make_unique<HidBackend>(calls);
    return std::make_unique<WinUsbBackend>(calls);
}

std::unique_ptr<USBBackend> CreateUSBBackend(USBKind kind) {
    return CreateWindowsUSBBackend(kind, USBSystemCalls());
}

}  // namespace Connection
