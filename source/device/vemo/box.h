#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <wx/string.h>

#include "device/channelfields.h"
#include "device/teskdevice.h"
#include "device/teskdeviceactualdata.h"
#include "device/teskdevicelistener.h"
#include "device/writeplan.h"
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

    // What WriteSystemParameters sends for `next`, in its order: the changed
    // network settings and "SAVE" 1, then the other changed settings and
    // their saves; the previous values from the current set. A setting the
    // firmware lacks is a step that is not sent. Throws "params not created"
    // before the first read.
    WritePlan SystemWritePlan(const SystemParameters& next);
    // The device holds these settings of `next` now: the current set takes them.
    void KeepSystemFields(const SystemParameters& next, const std::set<std::string>& names);

    OpParameters ReadOpParameters() override;
    // The twelve channel settings as the device has them (ANOUTCHA, LLCHA,
    // ... RANGECHB), values as on the wire.
    std::map<std::string, int32_t> ReadChannelValues();
    // The record of such values, with this head's rules (no output B on a
    // head without one).
    OpParameters OpParametersOf(const std::map<std::string, int32_t>& values) const;
    // Sends every value (changed or not), then "SAVE" 2 and 4.
    void WriteOpParameters(const OpParameters& parameters) override;
    // What WriteOpParameters sends, with the device's present values (as
    // ReadChannelValues gives them) as the previous ones. On a head that
    // needs it, asks the device for its upper level to order the levels.
    WritePlan ChannelWritePlan(const OpParameters& parameters, const std::map<std::string, int32_t>& present);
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
    // One pass of a write's plan: the fields inPass selects, then their saves.
    void PlanFields(const SystemParameters& next, const SystemParameters& current,
                    bool (*inPass)(const SystemField&), WritePlan& plan);
    wxString DescribeHead(int32_t version, int32_t detectorType);
    void OrderChannelALevels(const OpParameters::Channel& channel, std::vector<ChannelWrite>& writes);
    SystemParameters* Current();
};

}  // namespace Vemo
