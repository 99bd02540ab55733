#pragma once

#include <map>
#include <string>
#include <vector>

#include "simprocess.h"
#include "toolprocess.h"

// vemoctl run against a TCP port on loopback (a simulator, a wire tap or a
// scripted peer).
inline std::vector<std::string> OverPort(int port, std::vector<std::string> args) {
    std::vector<std::string> all = {"--host", "127.0.0.1", "--port", std::to_string(port)};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

inline std::vector<std::string> Tcp(const SimProcess& sim, std::vector<std::string> args) {
    return OverPort(sim.TcpPort(), std::move(args));
}

inline ToolResult Vemoctl(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
    return RunTool(VEMOCTL_PATH, args, env);
}

// The simulator's present value of a parameter ("OK 7000").
inline std::string Param(SimProcess& sim, const std::string& name) {
    return sim.Control("param " + name);
}
