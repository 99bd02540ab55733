#pragma once

#include <string>
#include <vector>

// Which Host headers the monitoring endpoint answers. A page in a browser on
// the lab's machine can read the endpoint through DNS rebinding: its own
// name, made to resolve to this machine, then reaches the server with that
// name in the Host header. So only names that cannot be the attacker's are
// taken: a numeric address (IPv4, or IPv6 in brackets), "localhost", and the
// names given (this machine's name, the names the lab's Prometheus uses).
// A request without a Host header (HTTP/1.0) comes from no browser and is
// taken as well.
class HostCheck {
public:
    // Names compared without case and without a final dot; a name with dots
    // also allows its first label ("lab-pc-1" of "lab-pc-1.example.org").
    explicit HostCheck(const std::vector<std::string>& names = {});

    // The header's value ("127.0.0.1:9464", "[::1]", "lab-pc-1:9464"), or
    // nullptr when the request has none.
    bool Allowed(const char* host) const;

private:
    std::vector<std::string> names_;
};

// "a,b, c" into its names, blanks and empty items dropped.
std::vector<std::string> SplitHostNames(const std::string& list);
