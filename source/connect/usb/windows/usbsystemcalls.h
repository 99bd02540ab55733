#pragma once

#include <windows.h>

#include <setupapi.h>
// MinGW's hidsdi.h declares its functions without a C linkage guard.
extern "C" {
#include <hidsdi.h>
}

#include <functional>
#include <memory>
#include <wx/string.h>

#include "connect/usbbackend.h"

namespace Connection {

// The system calls that list and open USB devices, so that a test can put
// devices of its own in the system's place (Wine lists none).
struct USBSystemCalls {
    decltype(&::SetupDiGetClassDevsW) getClassDevs = &::SetupDiGetClassDevsW;
    decltype(&::SetupDiEnumDeviceInterfaces) enumInterfaces = &::SetupDiEnumDeviceInterfaces;
    decltype(&::SetupDiGetDeviceInterfaceDetailW) interfaceDetail = &::SetupDiGetDeviceInterfaceDetailW;
    decltype(&::SetupDiGetDeviceRegistryPropertyW) registryProperty = &::SetupDiGetDeviceRegistryPropertyW;
    decltype(&::SetupDiDestroyDeviceInfoList) destroyList = &::SetupDiDestroyDeviceInfoList;
    decltype(&::CreateFileW) createFile = &::CreateFileW;
    decltype(&::HidD_GetAttributes) hidAttributes = &::HidD_GetAttributes;
};

// Calls visit(device set, device data, device path) for every present
// interface of the class; false when the system gives no device set.
using InterfaceVisit = std::function<void(HDEVINFO, SP_DEVINFO_DATA&, const wxString&)>;
bool ForEachInterface(const USBSystemCalls& calls, const GUID& interfaceClass, const InterfaceVisit& visit);

// The HID class driver's backend (the bootloader's reports) or WinUSB's
// (the application's bulk endpoints) over the given calls.
std::unique_ptr<USBBackend> CreateWindowsUSBBackend(USBKind kind, const USBSystemCalls& calls);

}  // namespace Connection
