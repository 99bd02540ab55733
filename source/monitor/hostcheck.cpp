/*
 * Decides from a request's Host header value whether the endpoint answers it: the value is split
 * into host and port, numeric addresses and localhost pass, and any other name must match the list
 * built once in the constructor. Names on both sides are compared lowercased and without a final
 * dot.
 */
#include "monitor/hostcheck.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Normal(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Only one final dot goes: "PC.Lab." becomes "pc.lab".
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    return name;
}

bool AllDigits(const std::string& text) {
    // At most five digits; the same test serves both ports and the parts of an IPv4 address.
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Four decimal numbers of 0..255 joined by dots: what a browser writes for an
// IPv4 address (it normalises other spellings before it sends them).
bool IsIPv4(const std::string& host) {
    size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        // The first three parts end at a dot, the last at the end of the text, so "1.2.3.4.5"
        // fails on its last part "4.5".
        const size_t end = part < 3 ? host.find('.', start) : host.size();
        if (end == std::string::npos)
            return false;
        const std::string number = host.substr(start, end - start);
        // The length check keeps each part to three digits before std::stoi converts it.
        if (number.empty() || number.size() > 3 || !AllDigits(number) || std::stoi(number) > 255)
            return false;
        start = end + 1;
    }
    return true;
}

bool IsIPv6(const std::string& host) {
    return host.find(':') != std::string::npos &&
           std::all_of(host.begin(), host.end(),
                       [](unsigned char c) { return std::isxdigit(c) != 0 || c == ':' || c == '.'; });
}

// The host part of a header value; false when the value is not of the form
// host[:port] or [ipv6][:port].
bool HostPart(const std::string& value, std::string& host, bool& bracketed) {
    std::string port;
    bracketed = !value.empty() && value.front() == '[';
    if (bracketed) {
        const size_t close = value.find(']');
        if (close == std::string::npos)
            return false;
        host = value.substr(1, close - 1);
        const std::string rest = value.substr(close + 1);
        if (rest.empty())
            return true;
        // A port must follow the bracket after a colon: "[::1]:9464" passes, "[::1]:" and "[::1]x"
        // fail.
        return rest.front() == ':' && AllDigits(rest.substr(1));
    }
    const size_t colon = value.find(':');
    host = value.substr(0, colon);
    // Everything after the first colon must be digits, so an unbracketed "::1" gives an empty
    // host, which Allowed refuses.
    return colon == std::string::npos || AllDigits(value.substr(colon + 1));
}

}  // namespace

HostCheck::HostCheck(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::string normal = Normal(name);
        if (normal.empty())
            continue;
        names_.push_back(normal);
        const size_t dot = normal.find('.');
        // "lab-pc-1.example.org" also adds "lab-pc-1"; a dotted IPv4 address, or a name whose
        // first character is the dot, adds no label.
        if (dot != std::string::npos && dot > 0 && !IsIPv4(normal))
            names_.push_back(normal.substr(0, dot));
    }
}

bool HostCheck::Allowed(const char* header) const {
    if (!header)
        return true;
    std::string host;
    bool bracketed = false;
    if (!HostPart(header, host, bracketed) || host.empty())
        return false;
    // Bracketed text is only ever taken as an IPv6 address, never looked up as a name.
    if (bracketed)
        return IsIPv6(host);
    if (IsIPv4(host))
        return true;
    const std::string name = Normal(host);
    return name == "localhost" || std::find(names_.begin(), names_.end(), name) != names_.end();
}

std::vector<std::string> SplitHostNames(const std::string& list) {
    std::vector<std::string> names;
    std::string name;
    // The appended comma flushes the last item; blanks are dropped anywhere, so "lab pc" becomes
    // "labpc" and ", ," gives nothing.
    for (char c : list + ",") {
        if (c == ',') {
            if (!name.empty())
                names.push_back(name);
            name.clear();
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            name += c;
        }
    }
    return names;
}
