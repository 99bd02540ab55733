/*
 * Tests Logging, which writes the log below the root folder in VEMO_CONTROL_ROOT. Covered are
 * rotation of earlier runs' files and the limit of ten files. Also covered are the
 * time-colon-message format of the header, VEMO_LOG and wxLog lines, refusal of a second instance,
 * the error for a log that cannot be opened, and whole lines from several threads. The fixture
 * points VEMO_CONTROL_ROOT at a fresh temporary folder for each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>
#include <sstream>
#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "app/logging.h"
#include "tempdir.h"
#include "util/log.h"
#include "util/wruntimeerror.h"

namespace fs = std::filesystem;

namespace {
class LoggingEnv : public ::testing::Test {
protected:
    // The expected paths show Logging placing its Logs folder below this root.
    void SetUp() override { setenv("VEMO_CONTROL_ROOT", tmp_.Path().c_str(), 1); }
    void TearDown() override { unsetenv("VEMO_CONTROL_ROOT"); }
    std::string Logs() { return tmp_ / "Logs/"; }
    void Touch(const std::string& name, const std::string& text) { WriteFileText(Logs() + name, text); }
    std::string Text(const std::string& name) { return ReadFileText(Logs() + name); }
    TempDir tmp_;
};
}  // namespace

TEST_F(LoggingEnv, RotationMovesEachRunUpAndKeepsGaps) {
    fs::create_directories(Logs());
    Touch("VemoControl.log", "current");
    Touch("VemoControl1.log", "one");
    Touch("VemoControl2.log", "two");
    Touch("VemoControl4.log", "four");
    Touch("VemoControl9.log", "nine");
    // Each file moves up by one. The gap at 3 is filled by 2, while 4 moves to 5, so the gap now
    // sits at 4. 9 stays because no 8 exists.
    Logging::Rotate(Logs(), "VemoControl");
    EXPECT_FALSE(fs::exists(Logs() + "VemoControl.log"));
    EXPECT_EQ(Text("VemoControl1.log"), "current");
    EXPECT_EQ(Text("VemoControl2.log"), "one");
    EXPECT_EQ(Text("VemoControl3.log"), "two");
    EXPECT_FALSE(fs::exists(Logs() + "VemoControl4.log"));
    EXPECT_EQ(Text("VemoControl5.log"), "four");
    EXPECT_EQ(Text("VemoControl9.log"), "nine") << "9 is only replaced when 8 moves up";
}

TEST_F(LoggingEnv, ElevenRunsKeepExactlyTenFiles) {
    // Each run rotates when Logging is made. After 11 runs, the current file plus 1 to 9 remain,
    // and run 0 has dropped out.
    for (int run = 0; run < 11; ++run) {
        Logging log("VemoControl");
        Logging::WriteLine(wxString::Format("run %d", run));
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(Logs())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 10);
    EXPECT_NE(Text("VemoControl.log").find("run 10"), std::string::npos);
    // The newline keeps run 10 from matching run 1.
    EXPECT_NE(Text("VemoControl9.log").find("run 1\n"), std::string::npos);
}

namespace {
// Today's local date as "YYYY-MM-DD", from the C library rather than the toolkit.
std::string LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}
}  // namespace

TEST_F(LoggingEnv, HeaderAndRecordsBecomeTimeColonMessageLines) {
    // The date is taken before and after, so a run that crosses midnight still passes.
    const std::string dateBefore = LocalDate();
    {
        Logging log("VemoControl");
        // Set to the highest level so no record is held back by level.
        wxLog::SetLogLevel(wxLOG_Max);
        Logging::WriteLine(LogHeaderText());
        VEMO_LOG("mainframe", "MainFrame::InitDevices")("Detector found: %s", "NaI 2x2");
        wxLogError("boom");
        // Flushes buffered wxLog records while Logging is still open.
        wxLog::FlushActive();
    }
    std::vector<std::string> lines;
    std::istringstream in(Text("VemoControl.log"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::string dateAfter = LocalDate();
    // Three lines: the header, the VEMO_LOG record and the wxLogError record.
    ASSERT_EQ(lines.size(), 3u);
    // "Log started on 2022-08-23 by Vemo Control V1.2.0 Build 310 on <system>",
    // after the time stamp (and the byte-order mark, where the header has one).
    const std::regex header("^.+: (\xEF\xBB\xBF)?Log started on ([0-9]{4}-[0-9]{2}-[0-9]{2}) "
                            "by Vemo Control V1\\.2\\.0 Build 310 on (.+)$");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[0], parts, header)) << lines[0];
    EXPECT_TRUE(parts[2] == dateBefore || parts[2] == dateAfter)
        << parts[2] << " is not today (" << dateBefore << ")";
    EXPECT_EQ(parts[3], wxGetOsDescription().utf8_string());
    EXPECT_NE(lines[0].substr(0, lines[0].find(": Log")), wxDateTime(time_t(0)).Format("%X").utf8_string())
        << "the header carries the time of writing, not an empty time stamp";
    EXPECT_NE(lines[1].find(": Detector found: NaI 2x2"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(": Error: boom"), std::string::npos) << lines[2];
}

// Only one Logging may exist at a time; a second one throws even with a different name.
TEST_F(LoggingEnv, SecondInstanceIsRefused) {
    Logging first("VemoControl");
    try {
        Logging second("Other");
        FAIL() << "second instance accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot create second instance of class Logging");
    }
}

TEST_F(LoggingEnv, UnopenableFileIsAUserError) {
    // A file named Logs stands where the folder should be, so the log cannot be opened. The error
    // names the full path of the log file.
    WriteFileText(tmp_ / "Logs", "a file where the folder should be");
    try {
        Logging log("VemoControl");
        FAIL() << "log opened";
    } catch (const wruntime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Could not open log file " + Logs() + "VemoControl.log");
    }
}

TEST_F(LoggingEnv, LinesFromManyThreadsNeverInterleave) {
    {
        // Four threads each write 200 long lines. Every line read back must hold one record and
        // the count must be exactly 800, so no line was split or merged.
        Logging log("VemoControl");
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 200; ++i)
                    Logging::WriteLine(wxString::Format("thread %d line %03d %s", t, i, wxString('x', 60)));
            });
        for (auto& th : threads)
            th.join();
    }
    std::istringstream in(Text("VemoControl.log"));
    int count = 0;
    for (std::string line; std::getline(in, line); ++count)
        ASSERT_NE(line.find(": thread "), std::string::npos) << line;
    EXPECT_EQ(count, 800);
}
