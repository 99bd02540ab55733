#include "device/teskdevice.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "teskprotocol/devicetext.h"
#include "device/teskdeviceactualdata.h"
#include "device/teskdevicelistener.h"
#include "device/teskdeviceparameters.h"

namespace {

wxString RevisionText(int32_t version) {
    return wxString::Format("Rev %d.%02d", version / 100, version % 100);
}

}  // namespace

TeskDevice::TeskDevice(std::unique_ptr<Connection::Conn> connection)
    : protocol_(std::make_unique<TeskProtocol>(std::move(connection))) {
    // A watchdog left on by an earlier session would reset the device while
    // this one reads its parameters.
    SetParameter("WATCHDOG", 0);
}

TeskDevice::~TeskDevice() {
    CloseListeners();
    for (const char* name : {"DIAG", "SR", "WATCHDOG"}) {
        try {
            SetParameter(name, 0);
        } catch (...) {
            // The device may already be gone; closing goes on regardless.
        }
    }
}

void TeskDevice::Describe(Parameters& parameters) const {
    const DeviceInfo& info = GetDeviceInfo();
    parameters.version = info.version;
    parameters.description = FromDeviceText(protocol_->GetDeviceTypeName()) + " " + RevisionText(info.version) +
                             wxString::Format(", SN %d", info.serialNumber);
    if (fpgaRevision_ > 0)
        parameters.description += wxString::Format(", FPGA Rev %d", fpgaRevision_);
}

void TeskDevice::SetCurrentParameters(std::unique_ptr<Parameters> parameters) {
    parameters_ = std::move(parameters);
}

int32_t TeskDevice::ReadFirmwareVersion() {
    firmwareVersion_ = GetDeviceInfo().version;
    try {
        std::string text = GetStringParameter("FPGA");
        std::replace(text.begin(), text.end(), ',', ' ');
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        int32_t firmware = 0;
        int32_t fpga = 0;
        // A reply without a usable first number keeps the identification's
        // version: 0 would silently switch off every version-gated write.
        if (in >> firmware)
            firmwareVersion_ = firmware;
        fpgaRevision_ = (in >> fpga) ? fpga : 0;
    } catch (const std::exception&) {
        fpgaRevision_ = 0;
    }
    return firmwareVersion_;
}

wxString TeskDevice::GetDescription() {
    if (parameters_)
        return parameters_->description;
    const int32_t version = ReadFirmwareVersion();
    return wxString::Format("%s, %s, SN %d", GetTypeName(), RevisionText(version), GetSerialNumber());
}

void TeskDevice::SaveSettings() {
    SetParameter("SAVE", 2);
    SetParameter("SAVE", 4);
}

void TeskDevice::KickWatchdog() {
    SetParameter("WATCHDOG", 1);
}

void TeskDevice::SetSR(int32_t setting) {
    SetParameter("SR", setting);
}

void TeskDevice::SetDiag(int32_t setting) {
    SetParameter("DIAG", setting);
}

void TeskDevice::Init() {
    protocol_->SendAndExpectAnswer("!INIT", kInitTimeoutMs);
}

void TeskDevice::CloseListeners() {
    const std::vector<Listener*> attached = listeners_;
    for (Listener* listener : attached) {
        if (!IsListening(listener))
            continue;  // gone while an earlier one was told
        listener->OnDeviceClosed();
        RemoveListener(listener);  // detaches: its destructor leaves us alone
    }
}

void TeskDevice::AddListener(Listener* listener) {
    if (listener->device_ && listener->device_ != this)
        listener->device_->RemoveListener(listener);
    listener->device_ = this;
    if (!IsListening(listener))
        listeners_.push_back(listener);
}

void TeskDevice::RemoveListener(Listener* listener) {
    // A removed listener is detached, so that it never calls back into a
    // device that has gone in the meantime.
    if (listener->device_ == this)
        listener->device_ = nullptr;
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void TeskDevice::NotifyListeners(const ActualData& record) {
    // A listener may remove itself (or another) while being told.
    const std::vector<Listener*> attached = listeners_;
    for (Listener* listener : attached)
        if (IsListening(listener))
            listener->OnUpdate(record, *this);
}

bool TeskDevice::IsListening(const Listener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}
