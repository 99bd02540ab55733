#include "httpserver.h"

#include <wx/translation.h>

#include "util/wruntimeerror.h"

// libmicrohttpd is not built for Windows: vemoctl serve is a Linux service.
HttpServer::HttpServer(const std::string&, Handler handler, const HostCheck& hosts, const Limits& limits)
    : handler_(std::move(handler)), hosts_(hosts), connections_(limits.connections) {
    throw wruntime_error(HttpServerUnavailableText());
}

HttpServer::~HttpServer() = default;

wxString HttpServerUnavailableText() {
    return _("not available on Windows");
}
