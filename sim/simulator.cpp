/*
 * Builds the whole simulated device and owns its mode. The constructor creates the USB bus and
 * tunnel, discovery and the control server only when the options ask for them, then installs the
 * callbacks linking components. Start sets the initial mode, starts the threads and applies
 * --fault commands. Mode changes pass through Switch, which updates mode_ under modeMutex_ and
 * queues the leave and arrive steps on scheduler_.
 */
#include "simulator.h"

#include <arpa/inet.h>

#include "controlserver.h"

// Members are initialised in header order, so options_ is copied before device_ and the others
// receive it.
Simulator::Simulator(const Options& options)
    : options_(options),
      clock_(options.speed),
      device_(options_, clock_, faults_),
      bootloader_(options_, faults_),
      live_(device_, clock_, faults_),
      tcp_(options_, device_, live_, faults_) {
    if (!options_.usbSocket.empty()) {
        // bus_ is declared before tunnel_, so the bus outlives the tunnel holding a reference to
        // it.
        bus_ = std::make_unique<UsbBus>(options_, device_, bootloader_, live_, faults_);
        tunnel_ = std::make_unique<UsbTunnel>(options_.usbSocket, *bus_);
    }
    // A negative port disables discovery. The second callback reports whether the application is
    // running, and the identity is rebuilt on each call.
    if (options_.udpPort >= 0) {
        const std::string& address = options_.udpAddress.empty() ? options_.address : options_.udpAddress;
        discovery_ = std::make_unique<Discovery>(
            address, options_.udpPort, options_.discoveryForm == "field", options_.discoveryBroadcast,
            [this] { return DiscoveryIdentity(); }, [this] { return CurrentMode() == Mode::Application; });
    }
    if (!options_.controlSocket.empty() || options_.stdinControl)
        control_ = std::make_unique<ControlServer>(options_.controlSocket, options_.stdinControl,
                                                   [this](const std::string& c) { return Control(c); });
    device_.SetHooks({[this] { EnterBootloader(); }, [this] { live_.Wake(); },
                      [this](const std::function<void(HostLink&)>& f) { live_.ForEach(f); }});
    bootloader_.SetRunHook([this] { RunApplication(); });
    faults_.SetRunner([this](const std::string& command) { return Control(command); });
}

Simulator::~Simulator() { Stop(); }

void Simulator::Start() {
    const bool boot = options_.startBootloader;
    mode_ = boot ? Mode::Bootloader : Mode::Application;
    tcp_.SetApplicationRunning(!boot);
    if (bus_) {
        bus_->SetApplication(!boot);
        bus_->SetBootloader(boot);
    }
    live_.Start();
    tcp_.Start();
    if (tunnel_)
        tunnel_->Start();
    if (discovery_)
        discovery_->Start();
    // Faults are applied before the control server starts. Any answer not starting with "OK"
    // aborts Start with an exception naming the fault.
    for (const auto& fault : options_.faults) {
        std::string answer = Control(fault);
        if (answer.rfind("OK", 0) != 0)
            throw std::runtime_error("--fault \"" + fault + "\": " + answer);
    }
    if (control_)
        control_->Start();
}

// Order matters: devices are removed before the tunnel stops, so that reads
// waiting in tunnel sessions return at once.
void Simulator::Stop() {
    {
        // stopped_ is guarded by the same mutex Switch checks, so Stop runs once and no mode
        // change is queued after it begins.
        std::lock_guard<std::mutex> lock(modeMutex_);
        if (stopped_)
            return;
        stopped_ = true;
    }
    if (control_)
        control_->Stop();
    // Stopping the scheduler early drops pending leave and arrive steps, so they never run against
    // stopped components.
    scheduler_.Stop();
    if (discovery_)
        discovery_->Stop();
    if (bus_)
        bus_->RemoveAll();
    if (tunnel_)
        tunnel_->Stop();
    tcp_.Stop();
    live_.Stop();
}

// With no sockets or discovery, this gives for example "READY tcp=4010 usb=- control=- udp=-".
std::string Simulator::ReadyLine() const {
    auto orDash = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
    return "READY tcp=" + std::to_string(tcp_.Port()) + " usb=" + orDash(options_.usbSocket) +
           " control=" + orDash(options_.controlSocket) +
           " udp=" + (discovery_ ? std::to_string(discovery_->Port()) : std::string("-"));
}

Simulator::Mode Simulator::CurrentMode() {
    std::lock_guard<std::mutex> lock(modeMutex_);
    return mode_;
}

void Simulator::SetMode(Mode mode) {
    std::lock_guard<std::mutex> lock(modeMutex_);
    mode_ = mode;
}

// A mode change: the old firmware stops at once, the new one enumerates
// after its start-up time.
bool Simulator::Switch(Mode from, Mode via, Mode to, int delayMs, std::function<void()> leave,
                       std::function<void()> arrive) {
    {
        // The check and the move to the transitional mode are atomic. A second request while in
        // ToBootloader fails because mode_ no longer equals from.
        std::lock_guard<std::mutex> lock(modeMutex_);
        if (mode_ != from || stopped_)
            return false;
        mode_ = via;
    }
    // leave is due at once and arrive after delayMs, both on the scheduler thread. Even with
    // delayMs 0, leave runs first because entries with equal times keep their posting order.
    scheduler_.Post(0, std::move(leave));
    scheduler_.Post(delayMs, [this, to, arrive = std::move(arrive)] {
        arrive();
        // The target mode is set only after arrive has run, so CurrentMode stays transitional
        // until then.
        SetMode(to);
    });
    return true;
}

// Leaving drops the TCP client and removes the application from the bus; arriving resets the
// bootloader and presents it on the bus.
bool Simulator::EnterBootloader() {
    return Switch(
        Mode::Application, Mode::ToBootloader, Mode::Bootloader, options_.bloaderDelayMs,
        [this] {
            tcp_.SetApplicationRunning(false);
            if (bus_)
                bus_->SetApplication(false);
        },
        [this] {
            bootloader_.Reset();
            if (bus_)
                bus_->SetBootloader(true);
        });
}

bool Simulator::RunApplication() {
    return Switch(
        Mode::Bootloader, Mode::ToApplication, Mode::Application, options_.runDelayMs,
        [this] {
            if (bus_)
                bus_->SetBootloader(false);
        },
        [this] {
            // PowerOn runs before TCP connections are accepted again.
            device_.PowerOn();
            tcp_.SetApplicationRunning(true);
            if (bus_)
                bus_->SetApplication(true);
        });
}

Discovery::Identity Simulator::DiscoveryIdentity() {
    Discovery::Identity id{};
    // Devices of other makes, or with a name in lower case, answer too.
    id.name = options_.discoveryName.empty() ? "VEMO-" + std::to_string(device_.Serial()) : options_.discoveryName;
    // NIC is parsed as decimal, and an unparseable value gives 0. Its low 24 bits become the last
    // three MAC bytes: 12345 (0x003039) gives 00:30:39.
    long nic = std::strtol(device_.ParamValue("NIC").c_str(), nullptr, 10);
    const unsigned char mac[6] = {0x3E, 0x91, 0x5B, static_cast<unsigned char>(nic >> 16),
                                  static_cast<unsigned char>(nic >> 8), static_cast<unsigned char>(nic)};
    std::copy(mac, mac + 6, id.mac);
    in_addr ip{};
    // The four bytes are copied in network order. If the text does not parse, ip stays zeroed.
    inet_pton(AF_INET, device_.ParamValue("IP").c_str(), &ip);
    std::copy(reinterpret_cast<unsigned char*>(&ip), reinterpret_cast<unsigned char*>(&ip) + 4, id.ip);
    return id;
}
