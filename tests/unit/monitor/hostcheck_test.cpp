// Which Host headers the monitoring endpoint answers: numeric addresses,
// localhost and the names it is given, never a name a page's author could
// have pointed at this machine (DNS rebinding).
#include <gtest/gtest.h>

#include "monitor/hostcheck.h"

namespace {

struct HostCase {
    const char* header;  // nullptr: no Host header
    bool allowed;
};

}  // namespace

TEST(HostCheck, NumericAddressesLocalhostAndTheGivenNames) {
    const HostCheck check({"lab-pc-1.example.org", "Prometheus-Target"});
    const HostCase cases[] = {
        {nullptr, true},
        {"127.0.0.1", true},
        {"127.0.0.1:9464", true},
        {"10.4.2.11:9465", true},
        {"[::1]:9464", true},
        {"[::1]", true},
        {"[2001:db8::7]:9464", true},
        {"localhost:9464", true},
        {"LocalHost.:9464", true},
        {"lab-pc-1.example.org:9464", true},
        {"LAB-PC-1.EXAMPLE.ORG.", true},
        {"lab-pc-1:9464", true},
        {"prometheus-target:80", true},
        // A page's own names, made to resolve to this machine.
        {"attacker.example:9464", false},
        {"lab-pc-1.attacker.example:9464", false},
        {"localhost.attacker.example", false},
        {"127.0.0.1.attacker.example", false},
        {"example.org", false},
        // Not of the header's form.
        {"", false},
        {":9464", false},
        {"127.0.0.1:94x", false},
        {"127.0.0.256", false},
        {"[::1", false},
        {"[::1]x", false},
        {"[evil.example]:9464", false},
        {"localhost:9464:1", false},
    };
    for (const HostCase& c : cases)
        EXPECT_EQ(check.Allowed(c.header), c.allowed) << (c.header ? c.header : "(none)");
    // Without names only the addresses and localhost.
    EXPECT_FALSE(HostCheck().Allowed("lab-pc-1:9464"));
    EXPECT_TRUE(HostCheck().Allowed("localhost"));
}

TEST(HostCheck, NamesOfTheOptionSplitAtCommas) {
    EXPECT_EQ(SplitHostNames("a.example, b ,,c"), (std::vector<std::string>{"a.example", "b", "c"}));
    EXPECT_TRUE(SplitHostNames(" , ").empty());
}
