/*
 * Passes the session's live records to a LiveProcedure. The session's queued records are dropped
 * before the listener base is built on its device, and each record is passed on as the Vemo record
 * type.
 */
#include "procedures/liveprocedure.h"

#include "device/vemo/box.h"
#include "session/devicesession.h"

namespace {

// Runs inside the base-class initialiser, so the queue is emptied before the listener exists.
TeskDevice* SkipQueued(DeviceSession& session) {
    session.SkipQueuedRecords();
    return session.Device();
}

}  // namespace

LiveFeed::LiveFeed(DeviceSession& session, LiveProcedure& procedure)
    : TeskDevice::Listener(SkipQueued(session)), procedure_(procedure) {}

void LiveFeed::OnUpdate(const TeskDevice::ActualData& record, TeskDevice&) {
    // A Vemo::Box decodes into a Vemo::ActualData (Box::PollActualData).
    procedure_.OnRecord(static_cast<const Vemo::ActualData&>(record));
}
