/*
 * Builds a connection from the shared settings and returns the protocol's version check on it.
 */
#include "mainframe/searchvemoproc.h"

#include "connect/commsettings.h"
#include "teskprotocol/teskprotocol.h"

bool SearchVemoProc::operator()() {
    std::unique_ptr<Connection::Conn> connection = settings_.CreateConnection();
    return TeskProtocol::CheckVersion(*connection);
}
