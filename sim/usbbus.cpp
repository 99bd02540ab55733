/*
 * Keeps the simulated bus's device list. Update creates and removes the application and bootloader
 * devices from the plugged, application-wanted and bootloader-wanted flags. The extra devices from
 * the options are built once and are only listed or found while the bus is plugged. Every public
 * call takes mutex_, and each re-creation yields a fresh UsbDevice with a new link.
 */
#include "usbbus.h"

#include <cstdio>
#include <stdexcept>

#include "usblink.h"

namespace {

// Parses KIND:VID:PID[:SERIAL], with vid and pid in hex; three fields are enough, and the serial
// then stays empty. For example "H:1234:abcd:X1" gives a HID identity with vid 0x1234, pid 0xabcd
// and serial X1; the caller fills in the path.
UsbIdentity ParseExtra(const std::string& spec) {
    char kind = 0;
    unsigned vid = 0, pid = 0;
    char serial[128] = "";
    if (std::sscanf(spec.c_str(), "%c:%x:%x:%127s", &kind, &vid, &pid, serial) < 3 || (kind != 'H' && kind != 'B'))
        throw std::runtime_error("--usb-extra needs KIND:VID:PID:SERIAL with KIND H or B: " + spec);
    return UsbIdentity{kind, static_cast<uint16_t>(vid), static_cast<uint16_t>(pid), "", "Extra device", serial};
}

}  // namespace

UsbBus::UsbBus(const Options& options, Device& device, Bootloader& bootloader, LiveData& live, Faults& faults)
    : options_(options), device_(device), bootloader_(bootloader), live_(live), faults_(faults) {
    // Port 1 is taken by the application or bootloader, so extras are numbered from 2 in the order
    // given.
    int port = 2;
    for (const auto& spec : options.usbExtra) {
        UsbIdentity id = ParseExtra(spec);
        id.path = Path(port++, id.vid, id.pid);
        extras_.push_back(std::make_shared<UsbDevice>(id, nullptr, false, 1));
    }
}

UsbBus::~UsbBus() { RemoveAll(); }

std::string UsbBus::Path(int port, uint16_t vid, uint16_t pid) {
    char text[64];
    std::snprintf(text, sizeof text, "sim:1-%d:vid_%04x&pid_%04x", port, vid, pid);
    return text;
}

std::shared_ptr<UsbDevice> UsbBus::MakeApplication() {
    auto link = std::make_shared<UsbLink>("usb-app", faults_, options_.crlf, options_.verbose);
    link->SetHandler([this](HostLink& l, const std::string& line) { return device_.Execute(l, line); });
    UsbIdentity id{'B', 0x3A71, 0x000B, Path(1, 0x3A71, 0x000B), "Vemo", std::to_string(device_.Serial())};
    auto usb = std::make_shared<UsbDevice>(id, link, options_.usbPace, options_.bulkPacketsPerFrame);
    live_.Add(link);
    return usb;
}

std::shared_ptr<UsbDevice> UsbBus::MakeBootloader() {
    // The bootloader's lines end in a bare line feed whatever --crlf says.
    auto link = std::make_shared<UsbLink>("usb-boot", faults_, false, options_.verbose);
    link->SetHandler([this](HostLink&, const std::string& line) { return bootloader_.Execute(line); });
    link->SetStrictLines(true);
    auto vid = static_cast<uint16_t>(options_.bootVid);
    auto pid = static_cast<uint16_t>(options_.bootPid);
    UsbIdentity id{'H', vid, pid, Path(1, vid, pid), "Vemo Bootloader", ""};
    return std::make_shared<UsbDevice>(id, link, options_.usbPace, 1);
}

// Brings the attached devices in line with what is wanted; called with the
// lock held. Removed devices are told so before they are dropped.
void UsbBus::Update() {
    // The wanted flags survive an unplug: plugging back in re-creates whatever was wanted, as a
    // new object.
    bool app = plugged_ && appWanted_;
    bool boot = plugged_ && bootWanted_;
    if (!app && app_) {
        // Remove tells sessions holding the old object that it is gone; reset drops the bus's
        // reference, and the object is destroyed once no session holds it either.
        app_->Remove();
        app_.reset();
    }
    if (!boot && boot_) {
        boot_->Remove();
        boot_.reset();
    }
    if (app && !app_)
        app_ = MakeApplication();
    if (boot && !boot_)
        boot_ = MakeBootloader();
}

void UsbBus::SetApplication(bool present) {
    std::lock_guard<std::mutex> lock(mutex_);
    appWanted_ = present;
    Update();
}

void UsbBus::SetBootloader(bool present) {
    std::lock_guard<std::mutex> lock(mutex_);
    bootWanted_ = present;
    Update();
}

void UsbBus::SetPlugged(bool plugged) {
    std::lock_guard<std::mutex> lock(mutex_);
    plugged_ = plugged;
    Update();
}

bool UsbBus::Plugged() {
    std::lock_guard<std::mutex> lock(mutex_);
    return plugged_;
}

void UsbBus::RemoveAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Extras are removed as well but stay in extras_, so afterwards they report gone while still
    // being listed when the bus is plugged.
    appWanted_ = bootWanted_ = false;
    Update();
    for (auto& extra : extras_)
        extra->Remove();
}

std::vector<UsbIdentity> UsbBus::List() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<UsbIdentity> list;
    // The application comes first, then the bootloader, then the extras; only a plugged bus shows
    // extras, since they hold no plug state of their own.
    for (const auto& dev : {app_, boot_})
        if (dev)
            list.push_back(dev->Identity());
    if (plugged_)
        for (const auto& extra : extras_)
            list.push_back(extra->Identity());
    return list;
}

std::shared_ptr<UsbDevice> UsbBus::Find(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& dev : {app_, boot_})
        if (dev && dev->Identity().path == path)
            return dev;
    if (plugged_)
        for (const auto& extra : extras_)
            if (extra->Identity().path == path)
                return extra;
    return nullptr;
}
