#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "bootloader.h"
#include "device.h"
#include "discovery.h"
#include "faults.h"
#include "livedata.h"
#include "options.h"
#include "scheduler.h"
#include "simclock.h"
#include "tcpserver.h"
#include "usbbus.h"
#include "usbtunnel.h"

class ControlServer;

// The whole simulated device: application firmware and bootloader, with the
// host interfaces (TCP, USB tunnel, discovery) and the control channel.
// The constructor binds every listener, Start() starts the threads.
class Simulator {
public:
    enum class Mode { Application, ToBootloader, Bootloader, ToApplication };

    explicit Simulator(const Options& options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    void Start();
    void Stop();
    std::string ReadyLine() const;

    // Runtime control: one command line in, one answer line out.
    std::string Control(const std::string& command);

    // Mode changes with re-enumeration after the configured delays; false
    // when the device is not in the mode the change starts from.
    bool EnterBootloader();
    bool RunApplication();
    Mode CurrentMode();

    Device& GetDevice() { return device_; }
    Bootloader& GetBootloader() { return bootloader_; }
    Faults& GetFaults() { return faults_; }
    LiveData& Live() { return live_; }
    TcpServer& Tcp() { return tcp_; }
    UsbBus* Bus() { return bus_.get(); }
    Discovery* GetDiscovery() { return discovery_.get(); }
    const Options& GetOptions() const { return options_; }

private:
    Discovery::Identity DiscoveryIdentity();
    void SetMode(Mode mode);
    bool Switch(Mode from, Mode via, Mode to, int delayMs, std::function<void()> leave,
                std::function<void()> arrive);

    Options options_;
    SimClock clock_;
    Faults faults_;
    Scheduler scheduler_;
    Device device_;
    Bootloader bootloader_;
    LiveData live_;
    TcpServer tcp_;
    std::unique_ptr<UsbBus> bus_;
    std::unique_ptr<UsbTunnel> tunnel_;
    std::unique_ptr<Discovery> discovery_;
    std::unique_ptr<ControlServer> control_;
    std::mutex modeMutex_;
    Mode mode_ = Mode::Application;
    bool stopped_ = false;
};
