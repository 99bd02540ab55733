#pragma once

#include <wx/log.h>

// Log at message level with the function and source names this program uses
// in its records (the compiler's __func__ lacks the class and namespace).
//   VEMO_LOG("connect", "Connection::Conn::Send")("Send timeout error on %s", name);
#define VEMO_LOG(source, function) \
    wxLogger(wxLOG_Message, source, __LINE__, function, wxLOG_COMPONENT).Log
