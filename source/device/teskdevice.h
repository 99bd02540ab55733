#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <wx/string.h>

#include "connect/conn.h"
#include "device/opparameters.h"
#include "teskprotocol/teskprotocol.h"
#include "util/noncopyable.h"

// One connected device: owns the protocol (and through it the connection and
// the protocol thread), the current system parameter set, the firmware and
// FPGA revisions and the list of live-data listeners.
//
// No lock of its own: parameter traffic is serialised by the protocol; the
// listener list and the live-data poll belong to the GUI thread.
class TeskDevice : private noncopyable {
public:
    class Parameters;  // teskdeviceparameters.h
    class Listener;    // teskdevicelistener.h
    class ActualData;  // teskdeviceactualdata.h

    // Identifies the device, starts the protocol thread and switches the
    // device's host watchdog off ("WATCHDOG" 0). Throws wruntime_error
    // "Device initialization failed!" when the identification fails.
    explicit TeskDevice(std::unique_ptr<Connection::Conn> connection);
    // Tells every attached listener, switches diagnostics, live data and the
    // watchdog off (failures ignored) and stops the protocol thread.
    virtual ~TeskDevice();

    virtual wxString GetTypeName() const = 0;
    // Reads the full system parameter set and makes it current.
    virtual void ReadSystemParameters() = 0;
    // Sends what differs from the current set and stores it there. Throws
    // std::runtime_error "params not created" before the first read.
    virtual void WriteSystemParameters(const Parameters& parameters) = 0;
    // The current set, or nullptr before the first ReadSystemParameters.
    const Parameters* GetParameters() const { return parameters_.get(); }
    // The current set's detector type (0 to 4), 0 without a set.
    virtual int32_t GetDetectorType() const { return 0; }

    // The two channels' operational parameters.
    virtual OpParameters ReadOpParameters() = 0;
    virtual void WriteOpParameters(const OpParameters& parameters) = 0;
    // Sends DETVOLT and keeps the volts in the current set.
    virtual void SetHighVoltage(double volts) = 0;

    // Takes one queued live-data line into record (whose fields not sent keep
    // their values) and hands it to the listeners. False when none is queued.
    // GUI thread only.
    virtual bool PollActualData(ActualData& record) = 0;

    // Firmware version x 100 from "?VER", replaced by the one the "FPGA"
    // query reports; also reads the FPGA revision (0 when the query fails).
    int32_t ReadFirmwareVersion();
    int32_t GetFirmwareVersion() const { return firmwareVersion_; }
    int32_t GetFpgaRevision() const { return fpgaRevision_; }
    // The current set's description, or type, revision and serial number.
    wxString GetDescription();
    int32_t GetSerialNumber() const { return GetDeviceInfo().serialNumber; }
    // What the device said about itself when the connection was opened.
    const DeviceInfo& GetDeviceInfo() const { return protocol_->GetInfo(); }

    // "SAVE" 2, then "SAVE" 4: make the channel settings permanent.
    void SaveSettings();
    void KickWatchdog();   // "WATCHDOG" 1; re-arms the device's host watchdog
    void SetSR(int32_t setting);     // live data: 10 = one record per 0.1 s, 0 = off
    void SetDiag(int32_t setting);   // "#" device messages on (1) or off (0)
    void Init();                     // "!INIT": re-initialise the device
    // While set, live-data records are dropped as they arrive instead of
    // queued for PollActualData: for a caller that switches live data on and
    // then reads parameters for longer than the queue lasts on a slow link.
    void DiscardLiveData(bool discard) { protocol_->DiscardLiveData(discard); }

    // Every parameter read and write of the device classes goes through
    // these four; they throw what the protocol throws.
    int32_t GetParameter(const std::string& name) { return protocol_->GetParameter(name); }
    std::string GetStringParameter(const std::string& name) { return protocol_->GetStringParameter(name); }
    void SetParameter(const std::string& name, int32_t value) { protocol_->SetParameter(name, value); }
    void SetStringParameter(const std::string& name, const std::string& text) {
        protocol_->SetStringParameter(name, text);
    }

    // GUI thread only. Listeners are called in registration order. Adding
    // attaches a listener to this device, removing detaches it.
    void AddListener(Listener* listener);
    void RemoveListener(Listener* listener);
    void NotifyListeners(const ActualData& record);
    // Tells every attached listener OnDeviceClosed and detaches it. The
    // destructor does it last of all; a caller about to drop a device whose
    // link may still answer does it first, so that a listener can still put
    // back what it changed.
    void CloseListeners();

    static constexpr unsigned kInitTimeoutMs = 2000;

protected:
    Parameters* CurrentParameters() { return parameters_.get(); }
    void SetCurrentParameters(std::unique_ptr<Parameters> parameters);
    // Fills the version and the description ("Vemo Rev 2.42, SN 1234, FPGA
    // Rev 5") from the identification; asks the device nothing.
    void Describe(Parameters& parameters) const;
    // The next queued live-data line, empty when none is queued.
    std::string PopActualDataLine() { return protocol_->PopActualDataLine(); }

private:
    bool IsListening(const Listener* listener) const;

    std::unique_ptr<TeskProtocol> protocol_;
    std::unique_ptr<Parameters> parameters_;
    int32_t firmwareVersion_ = 0;
    int32_t fpgaRevision_ = 0;
    std::vector<Listener*> listeners_;
};
