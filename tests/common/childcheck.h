#pragma once

#include <string>

// What a test checks of a program it started (the simulator, vemoctl, the
// window) when that program has ended: a sanitizer's report in what it wrote
// on standard error fails the test with the report, whatever its exit code
// says (AddressSanitizer's exit code 1 is also vemoctl's "device error"), and
// so does a program that a signal other than the test's own ended.

// The part of a program's standard error from the first line of a sanitizer
// report (AddressSanitizer, LeakSanitizer, ThreadSanitizer,
// UndefinedBehaviorSanitizer) on; empty when there is none.
std::string SanitizerReport(const std::string& standardError);

// Fails the running test when the text holds a sanitizer report, naming the
// program; true when it held none.
bool ExpectNoSanitizerReport(const std::string& program, const std::string& standardError);

// The test ended the program with SIGTERM and waited: it must have ended by
// itself, with exit code 0, as it does when a user ends it. `status` is the
// wait status; `ended` false when it had to be killed after the grace time.
void ExpectCleanEndOnSigterm(const std::string& program, bool ended, int status, const std::string& standardError);

// How long a program may take to end after SIGTERM: a sanitizer build spends
// seconds in its leak check and its symbolizer.
constexpr int kSigtermGraceMs = 20000;
