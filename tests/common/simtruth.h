#pragma once

#include <map>
#include <sstream>
#include <string>

#include "connect/commsettings.h"

// A TCP connection to a simulator on loopback, as the program's settings say it.
inline CommSettings TcpTo(int port) {
    CommSettings settings;
    settings.useTCP = true;
    settings.host = "127.0.0.1";
    settings.port = port;
    return settings;
}

// The simulator's true rates from its control answer:
// "OK cnta=812.4 cntb=... live=0.76" -> {cnta: 812.4, ...}
inline std::map<std::string, double> ParseRates(const std::string& answer) {
    std::map<std::string, double> values;
    std::istringstream in(answer.substr(3));
    std::string item;
    while (in >> item) {
        const size_t eq = item.find('=');
        values[item.substr(0, eq)] = std::stod(item.substr(eq + 1));
    }
    return values;
}
