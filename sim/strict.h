#pragma once

#include <string>

// Strict mode (--strict): a host that sends a value outside a parameter's
// range has a fault that the device would only answer with an error, which
// the host may swallow. In strict mode the device still answers, then the
// run ends with the reason on standard error and exit status 3, so that a
// test that drove the host cannot pass unnoticed.
// Marks the run failed and logs why; the run ends in StopIfStrictRunFailed,
// once the answer is on its way, so the host still sees the device's error.
void EndRunStrict(const std::string& reason);
void StopIfStrictRunFailed();
// True once EndRunStrict was called: main's exit status is then 3.
bool StrictRunFailed();

constexpr int kStrictExitStatus = 3;
