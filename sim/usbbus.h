#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bootloader.h"
#include "device.h"
#include "faults.h"
#include "livedata.h"
#include "options.h"
#include "usbdevice.h"

// The simulated USB bus: the device shows up either as its application (a
// vendor bulk device) or as its bootloader (a HID device), followed by any
// extra devices given with --usb-extra. Every appearance is a new device
// object, so sessions opened on an earlier one see it gone.
class UsbBus {
public:
    UsbBus(const Options& options, Device& device, Bootloader& bootloader, LiveData& live, Faults& faults);
    ~UsbBus();
    UsbBus(const UsbBus&) = delete;
    UsbBus& operator=(const UsbBus&) = delete;

    std::vector<UsbIdentity> List();
    std::shared_ptr<UsbDevice> Find(const std::string& path);

    void SetApplication(bool present);
    void SetBootloader(bool present);
    void SetPlugged(bool plugged);
    bool Plugged();
    void RemoveAll();

private:
    std::shared_ptr<UsbDevice> MakeApplication();
    std::shared_ptr<UsbDevice> MakeBootloader();
    void Update();
    static std::string Path(int port, uint16_t vid, uint16_t pid);

    const Options& options_;
    Device& device_;
    Bootloader& bootloader_;
    LiveData& live_;
    Faults& faults_;
    std::mutex mutex_;
    bool plugged_ = true;
    bool appWanted_ = false;
    bool bootWanted_ = false;
    std::shared_ptr<UsbDevice> app_;
    std::shared_ptr<UsbDevice> boot_;
    std::vector<std::shared_ptr<UsbDevice>> extras_;
};
