#pragma once

#include "session/devicesession.h"

struct CommSettings;

// Finds the device as the desktop program does (the probe, then the session's
// connect), telling a person at a terminal what is going on. Throws with the
// program's texts when no device answers or the connection fails.
void OpenSession(DeviceSession& session, const CommSettings& settings,
                 DeviceSession::Live live = DeviceSession::Live::On);
