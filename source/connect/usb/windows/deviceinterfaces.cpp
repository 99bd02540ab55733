#include "connect/usb/windows/usbsystemcalls.h"

#include <vector>

namespace Connection {

namespace {

// Far beyond any machine's USB devices; ends the walk should the system
// keep failing an index without ever saying there are no more.
constexpr DWORD kMaxInterfaces = 4096;

// The device path of one interface and the device it belongs to; false
// when the system does not give them.
bool InterfacePath(const USBSystemCalls& calls, HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data,
                   SP_DEVINFO_DATA* device, wxString* path) {
    DWORD size = 0;
    calls.interfaceDetail(set, &data, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
        return false;
    std::vector<unsigned char> buffer(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    device->cbSize = sizeof *device;
    if (!calls.interfaceDetail(set, &data, detail, size, nullptr, device))
        return false;
    *path = wxString(detail->DevicePath);
    return true;
}

}  // namespace

// An interface the system cannot give is skipped; the list ends where the
// system says there are no more items.
bool ForEachInterface(const USBSystemCalls& calls, const GUID& interfaceClass, const InterfaceVisit& visit) {
    const HDEVINFO set = calls.getClassDevs(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return false;
    for (DWORD index = 0; index < kMaxInterfaces; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!calls.enumInterfaces(set, nullptr, &interfaceClass, index, &data)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS)
                break;
            continue;
        }
        SP_DEVINFO_DATA device{};
        wxString path;
        if (InterfacePath(calls, set, data, &device, &path))
            visit(set, device, path);
    }
    calls.destroyList(set);
    return true;
}

}  // namespace Connection
