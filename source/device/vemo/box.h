#pragma once

#include <memory>
#include <wx/string.h>

#include "device/channelfields.h"
#include "device/teskdevice.h"
#include "device/teskdeviceactualdata.h"
#include "device/teskdevicelistener.h"
#include "device/vemo/actualdata.h"
#include "device/vemo/systemfields.h"
#include "device/vemo/systemparameters.h"

namespace Vemo {

// The Vemo device: its parameter names, scale factors and firmware-version
// gates (systemfields.h), its channel settings and its detector head.
class Box : public TeskDevice {
public:
    explicit Box(std::unique_ptr<Connection::Conn> connection);
    ~Box() override;

    wxString GetTypeName() const override { return "Vemo"; }
    // Reads the set (gates by the identification's version), then pauses
    // 500 ms. A failure leaves the current set unchanged.
    void ReadSystemParameters() override;
    // parameters must be a Vemo::SystemParameters. Gates by the firmware
    // version (ReadFirmwareVersion); see FieldAccess for what is sent.
    void WriteSystemParameters(const TeskDevice::Parameters& parameters) override;
    int32_t GetDetectorType() const override;
    const SystemParameters* GetSystemParameters() const;

    OpParameters ReadOpParameters() override;
    // Sends every value (changed or not), then "SAVE" 2 and 4.
    void WriteOpParameters(const OpParameters& parameters) override;
    void SetHighVoltage(double volts) override;

    // record must be a Vemo::ActualData.
    bool PollActualData(TeskDevice::ActualData& record) override;

    // Reads the head's parameters and names it; empty for an unknown type.
    wxString GetDetectorDescription();

    // The pause after reading the set, which the device needs before it takes
    // the next burst of commands.
    static constexpr int kReadPauseMs = 500;

private:
    void ReadField(const SystemField& field, SystemParameters& parameters, int32_t version);
    // One pass of a write: the fields inPass selects, then their saves.
    void WriteFields(const SystemParameters& next, SystemParameters& current, bool (*inPass)(const SystemField&));
    void SendField(const SystemField& field, const SystemParameters& parameters);
    void SendValue(const SystemField& field, const SystemParameters& parameters);
    wxString DescribeHead(int32_t version, int32_t detectorType);
    void OrderChannelALevels(const OpParameters::Channel& channel, std::vector<ChannelWrite>& writes);
    SystemParameters* Current();
};

}  // namespace Vemo
