// The suite's own word on the programs its tests start: a sanitizer's report
// in one of them, or a program that does not end cleanly on SIGTERM, fails
// the test that started it. The report texts are as the sanitizers print them.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "childcheck.h"
#include "toolprocess.h"

namespace {

struct ReportCase {
    const char* what;
    std::string err;
    std::string report;  // expected start of the report found; empty: none
};

const ReportCase kReports[] = {
    {"leak", "vemo-sim: started\n=================================================================\n"
             "==4711==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 64 byte(s)\n",
     "==4711==ERROR: LeakSanitizer: detected memory leaks"},
    {"use after free", "==12==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010\n",
     "==12==ERROR: AddressSanitizer: heap-use-after-free"},
    {"data race", "serving\n==================\nWARNING: ThreadSanitizer: data race (pid=99)\n  Write of size 4\n",
     "WARNING: ThreadSanitizer: data race"},
    {"undefined behaviour", "vemoctl/show.cpp:41:17: runtime error: signed integer overflow: 2147483647 + 1\n",
     "vemoctl/show.cpp:41:17: runtime error: signed integer overflow"},
    {"deadly signal", "AddressSanitizer:DEADLYSIGNAL\n==7==ERROR: AddressSanitizer: SEGV on unknown address\n",
     "AddressSanitizer:DEADLYSIGNAL"},
    {"a device error only", "vemoctl: =ERR=value out of range\n", ""},
    {"the program's own word", "Runtime error: the device answered nothing\n", ""},
};

TEST(ChildCheck, FindsEachSanitizersReportAndNothingElse) {
    for (const ReportCase& c : kReports) {
        SCOPED_TRACE(c.what);
        const std::string report = SanitizerReport(c.err);
        if (c.report.empty())
            EXPECT_EQ(report, "");
        else
            EXPECT_EQ(report.substr(0, c.report.size()), c.report);
    }
}

// Shell programs standing in for the simulator and the tools.
std::vector<std::string> Script(const std::string& body) {
    return {"-c", body};
}

TEST(ChildCheck, AReportFailsTheTestWhateverTheExitCode) {
    EXPECT_NONFATAL_FAILURE(
        {
            const ToolResult result = RunTool(
                "/bin/sh", Script("echo '==3==ERROR: LeakSanitizer: detected memory leaks' >&2; exit 1"));
            EXPECT_EQ(result.code, 1);
        },
        "sh reported a sanitizer error:\n==3==ERROR: LeakSanitizer");
    // The same exit code without a report is the program's own answer.
    EXPECT_EQ(RunTool("/bin/sh", Script("echo 'device error' >&2; exit 1")).code, 1);
}

TEST(ChildCheck, AProgramStillRunningMustEndCleanlyOnSigterm) {
    struct Case {
        const char* what;
        const char* script;
        const char* failure;  // nullptr: ends cleanly
    };
    const Case cases[] = {
        {"ends with 0", "trap 'exit 0' TERM; echo ready >&2; while :; do sleep 0.05; done", nullptr},
        {"ends with 1", "trap 'exit 1' TERM; echo ready >&2; while :; do sleep 0.05; done",
         "sh ended with exit code 1 on SIGTERM"},
        {"dies of the signal", "echo ready >&2; while :; do sleep 0.05; done", "sh was ended by signal 15"},
        {"reports at its end", "trap 'echo \"WARNING: ThreadSanitizer: data race\" >&2; exit 0' TERM; "
                               "echo ready >&2; while :; do sleep 0.05; done",
         "sh reported a sanitizer error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = [&] {
            ToolProcess tool("/bin/sh", Script(c.script));
            for (int i = 0; i < 200 && tool.Err().empty(); ++i)
                usleep(10000);
        };
        if (c.failure)
            EXPECT_NONFATAL_FAILURE(run(), c.failure);
        else
            run();
    }
}

}  // namespace
