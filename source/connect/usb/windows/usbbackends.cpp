// The USB backends of the Windows build: SetupAPI lists the devices, the HID
// class driver carries the bootloader's reports and WinUSB the application's
// bulk endpoints, each through overlapped requests (usboverlapped.h).
#include <windows.h>

#include <setupapi.h>
#include <winusb.h>
// MinGW's hidsdi.h declares its functions without a C linkage guard.
extern "C" {
#include <hidsdi.h>
}

#include <cstdlib>
#include <cwctype>

#include "connect/usbbackend.h"
#include "connect/usbdescriptor.h"
#include "connect/usberror.h"
#include "connect/usb/windows/usboverlapped.h"

namespace Connection {

namespace {

constexpr UCHAR kBulkIn = 0x81;
constexpr UCHAR kBulkOut = 0x01;
constexpr uint8_t kProductIndex = 2;
constexpr uint8_t kSerialIndex = 3;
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

HANDLE OpenDevice(const wxString& path, DWORD access, DWORD share) {
    return CreateFileW(path.wc_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

int OpenFailure() {
    return GetLastError() == ERROR_ACCESS_DENIED ? kUSBErrorAccess : kUSBErrorNotFound;
}

// Calls visit(device set, interface data, device path) for every present
// interface of the class; false when the system gives no device set.
template <typename Visit>
bool ForEachInterface(const GUID& interfaceClass, Visit visit) {
    const HDEVINFO set = SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return false;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, index, &data)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS)
                break;
            continue;
        }
        DWORD size = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            continue;
        std::vector<unsigned char> buffer(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, &device))
            visit(set, device, wxString(detail->DevicePath));
    }
    SetupDiDestroyDeviceInfoList(set);
    return true;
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
    BOOL Result(OVERLAPPED* request, DWORD* transferred) override {
        return GetOverlappedResult(handle_.Get(), request, transferred, FALSE);
    }
    void Cancel(OVERLAPPED* request) override { CancelIoEx(handle_.Get(), request); }
    int GetStringDescriptor(uint8_t index, uint16_t, uint8_t* buffer, size_t size, size_t* transferred) override {
        *transferred = 0;
        if (index == 0)
            return USBDescriptor::CopyOut(USBDescriptor::FromLanguages({USBDescriptor::kLangEnglishUS}), buffer,
                                          size, transferred);
        wchar_t text[127] = {};
        BOOLEAN ok = FALSE;
        if (index == kProductIndex)
            ok = HidD_GetProductString(handle_.Get(), text, sizeof text - sizeof(wchar_t));
        else if (index == kSerialIndex)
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
    // Attributes can be read without access rights, so a device another
    // program holds is listed here and refused when opened.
    int List(std::vector<USBListEntry>* devices) override {
        GUID hid;
        HidD_GetHidGuid(&hid);
        const bool ok = ForEachInterface(hid, [devices](HDEVINFO, SP_DEVINFO_DATA&, const wxString& path) {
            const Handle h(OpenDevice(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE));
            HIDD_ATTRIBUTES attributes{};
            attributes.Size = sizeof attributes;
            if (h.Valid() && HidD_GetAttributes(h.Get(), &attributes))
                devices->push_back({attributes.VendorID, attributes.ProductID, path});
        });
        return ok ? kUSBSuccess : kUSBErrorIO;
    }
    int Open(const wxString& path, std::unique_ptr<USBDevice>* device) override {
        const HANDLE h = OpenDevice(path, GENERIC_READ | GENERIC_WRITE, 0);
        if (h == INVALID_HANDLE_VALUE)
            return OpenFailure();
        *device = std::make_unique<OverlappedUSBDevice>(std::make_unique<HidPort>(h));
        return kUSBSuccess;
    }
};

// ---- WinUSB ----

class WinUsbPort : public OverlappedPort {
public:
    WinUsbPort(HANDLE file, WINUSB_INTERFACE_HANDLE usb) : file_(file), usb_(usb) {}
    ~WinUsbPort() override { WinUsb_Free(usb_); }
    BOOL BeginRead(uint8_t* target, DWORD size, OVERLAPPED* request) override {
        return WinUsb_ReadPipe(usb_, kBulkIn, target, size, nullptr, request);
    }
    BOOL BeginWrite(const uint8_t* data, DWORD size, DWORD transferTimeoutMs, OVERLAPPED* request) override {
        if (transferTimeoutMs != writeTimeoutMs_) {
            ULONG timeout = transferTimeoutMs;
            WinUsb_SetPipePolicy(usb_, kBulkOut, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout);
            writeTimeoutMs_ = transferTimeoutMs;
        }
        return WinUsb_WritePipe(usb_, kBulkOut, const_cast<uint8_t*>(data), size, nullptr, request);
    }
    BOOL Result(OVERLAPPED* request, DWORD* transferred) override {
        return WinUsb_GetOverlappedResult(usb_, request, transferred, FALSE);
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
wxString HardwareId(HDEVINFO set, SP_DEVINFO_DATA& device) {
    DWORD size = 0;
    SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, nullptr, nullptr, 0, &size);
    if (size == 0)
        return wxString();
    std::vector<wchar_t> ids(size / sizeof(wchar_t) + 2, 0);
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, nullptr,
                                           reinterpret_cast<BYTE*>(ids.data()), size, nullptr))
        return wxString();
    return wxString(ids.data()).Lower();
}

class WinUsbBackend : public USBBackend {
public:
    // The path the connection matches the ids in is the interface path
    // (…#vid_xxxx&pid_xxxx#…); the ids of the entry come from the hardware ID.
    int List(std::vector<USBListEntry>* devices) override {
        const bool ok =
            ForEachInterface(kUsbDeviceInterface, [devices](HDEVINFO set, SP_DEVINFO_DATA& device, const wxString& path) {
                const wxString id = HardwareId(set, device);
                const wxString lowerPath = path.Lower();
                const wxString ids = id.Contains("vid_") ? id : lowerPath;
                devices->push_back({IdAfter(ids, "vid_"), IdAfter(ids, "pid_"), lowerPath});
            });
        return ok ? kUSBSuccess : kUSBErrorIO;
    }
    int Open(const wxString& path, std::unique_ptr<USBDevice>* device) override {
        const HANDLE file = OpenDevice(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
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
};

}  // namespace

std::unique_ptr<USBBackend> CreateUSBBackend(USBKind kind) {
    if (kind == USBKind::HID)
        return std::make_unique<HidBackend>();
    return std::make_unique<WinUsbBackend>();
}

}  // namespace Connection
