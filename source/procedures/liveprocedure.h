#pragma once

#include "device/teskdevicelistener.h"
#include "device/vemo/actualdata.h"

class DeviceSession;

// A measurement driven by the live records: fed one record at a time by the
// session's tick, told when the device goes away.
class LiveProcedure {
public:
    virtual ~LiveProcedure() = default;
    virtual void OnRecord(const Vemo::ActualData& record) = 0;
    virtual void OnDeviceClosed() = 0;
};

// Attaches a procedure to the session's device for its lifetime: the records
// queued before are dropped (a measurement counts only what arrives after its
// start), then every record the session's Tick takes is handed on, on the
// thread that ticks. Create it after the procedure and destroy it before.
class LiveFeed : public TeskDevice::Listener {
public:
    LiveFeed(DeviceSession& session, LiveProcedure& procedure);

    void OnUpdate(const TeskDevice::ActualData& record, TeskDevice& device) override;
    void OnDeviceClosed() override { procedure_.OnDeviceClosed(); }

private:
    LiveProcedure& procedure_;
};
