/*
 * Turns a finished child's standard error and wait status into gtest failures. SanitizerReport
 * finds where a report begins, and ExpectNoSanitizerReport fails the test on it.
 * ExpectCleanEndOnSigterm runs that check first, then checks the kill flag and the exit status.
 * ADD_FAILURE lets the test go on, so each check reports without aborting it.
 */
#include "childcheck.h"

#include <gtest/gtest.h>
#include <regex>
#include <sys/wait.h>

namespace {

// The last lines of a program's standard error, for a failure message.
std::string Tail(const std::string& text, size_t lines = 30) {
    size_t at = text.size();
    for (size_t n = 0; n <= lines && at > 0; ++n)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos || at == 0 ? text : text.substr(at + 1);
}

}  // namespace

std::string SanitizerReport(const std::string& standardError) {
    // "==123==ERROR: AddressSanitizer: ...", "==123==ERROR: LeakSanitizer: ...",
    // "WARNING: ThreadSanitizer: ...", "AddressSanitizer:DEADLYSIGNAL",
    // "file.cpp:12:5: runtime error: ..." (UndefinedBehaviorSanitizer).
    static const std::regex start(
        R"((==\d+==ERROR: (Address|Leak|Thread|UndefinedBehavior)Sanitizer)|(WARNING: ThreadSanitizer:)|)"
        R"(((Address|Thread|UndefinedBehavior)Sanitizer:DEADLYSIGNAL)|(:\d+:\d+: runtime error: ))");
    std::smatch found;
    if (!std::regex_search(standardError, found, start))
        return std::string();
    // The report is cut from the start of the line holding the match, so the ==pid== prefix, or
    // the file name before a runtime error, is kept.
    const size_t line = standardError.rfind('\n', static_cast<size_t>(found.position(0)));
    return standardError.substr(line == std::string::npos ? 0 : line + 1);
}

bool ExpectNoSanitizerReport(const std::string& program, const std::string& standardError) {
    const std::string report = SanitizerReport(standardError);
    if (report.empty())
        return true;
    ADD_FAILURE() << program << " reported a sanitizer error:\n" << report;
    return false;
}

void ExpectCleanEndOnSigterm(const std::string& program, bool ended, int status, const std::string& standardError) {
    if (!ExpectNoSanitizerReport(program, standardError))
        return;
    if (!ended) {
        ADD_FAILURE() << program << " did not end within " << kSigtermGraceMs / 1000
                      << " s of SIGTERM and was killed; its last output:\n"
                      << Tail(standardError);
        return;
    }
    // Any signal counts here, SIGTERM included: the program must catch it and exit with 0 by
    // itself.
    if (WIFSIGNALED(status))
        ADD_FAILURE() << program << " was ended by signal " << WTERMSIG(status)
                      << " after SIGTERM instead of ending by itself; its last output:\n"
                      << Tail(standardError);
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        ADD_FAILURE() << program << " ended with exit code " << WEXITSTATUS(status)
                      << " on SIGTERM; its last output:\n"
                      << Tail(standardError);
}
