#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <wx/dir.h>

#include "platform/filecalls.h"
#include "tempdir.h"
#include "util/atomicfile.h"
#include "util/platformpaths.h"
#include "util/wruntimeerror.h"

// The Windows file calls under the program's files: a save that meets a
// file another program holds for a moment, the log in a root folder all
// users share, the root folder's path.
namespace {

std::wstring Wide(const std::string& path) {
    return wxString::FromUTF8(path).ToStdWstring();
}

// Opens the file as a virus scanner or the search indexer might: reading,
// and letting nobody replace or delete it while it is open.
HANDLE HoldWithoutDeleteSharing(const std::string& path) {
    return CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

size_t FilesIn(const std::string& folder) {
    wxArrayString files;
    return wxDir::GetAllFiles(wxString::FromUTF8(folder), &files, wxEmptyString, wxDIR_FILES);
}

TEST(WindowsFiles, SaveWaitsOutAFileHeldForAMoment) {
    TempDir dir;
    const std::string path = dir / "lab.par";
    WriteFileText(path, "old");
    const HANDLE held = HoldWithoutDeleteSharing(path);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CloseHandle(held);
    });
    EXPECT_NO_THROW(WriteFileAtomically(wxString::FromUTF8(path), "new"));
    release.join();
    EXPECT_EQ(ReadFileText(path), "new");
    EXPECT_EQ(FilesIn(dir.Path()), 1u) << "a temporary file was left behind";
}

TEST(WindowsFiles, SaveGivesUpOnAFileHeldForLongAndKeepsIt) {
    TempDir dir;
    const std::string path = dir / "lab.par";
    WriteFileText(path, "old");
    const HANDLE held = HoldWithoutDeleteSharing(path);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto start = std::chrono::steady_clock::now();
    try {
        WriteFileAtomically(wxString::FromUTF8(path), "new");
        ADD_FAILURE() << "the save did not fail";
    } catch (const AtomicFileError& e) {
        EXPECT_EQ(e.GetStage(), AtomicFileError::Stage::Write);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CloseHandle(held);
    std::printf("gave up after %.2f s\n", seconds);
    EXPECT_EQ(ReadFileText(path), "old");
    EXPECT_EQ(FilesIn(dir.Path()), 1u) << "a temporary file was left behind";
}

void Write(FILE* log, const char* line) {
    std::fputs(line, log);
    std::fflush(log);
}

// The next run, another user's perhaps, moves the log aside while this run
// still writes to it: this run's lines go on into the moved file.
TEST(WindowsFiles, OpenLogCanBeMovedAsideWhileWritten) {
    TempDir dir;
    const std::string path = dir / "VemoControl.log";
    const std::string moved = dir / "VemoControl1.log";
    FILE* log = PlatformFiles::OpenLog(path);
    ASSERT_NE(log, nullptr);
    Write(log, "first run: started\n");
    ASSERT_TRUE(MoveFileExW(Wide(path).c_str(), Wide(moved).c_str(), MOVEFILE_REPLACE_EXISTING))
        << GetLastError();
    FILE* next = PlatformFiles::OpenLog(path);
    ASSERT_NE(next, nullptr);
    Write(next, "second run: started\n");
    Write(log, "first run: still going\n");
    std::fclose(next);
    std::fclose(log);
    EXPECT_EQ(ReadFileText(moved), "first run: started\r\nfirst run: still going\r\n");
    EXPECT_EQ(ReadFileText(path), "second run: started\r\n");
}

// A log that could not be moved aside (held by a program that does not
// share it for deleting) is added to, not emptied.
TEST(WindowsFiles, LogThatCouldNotBeMovedIsNotEmptied) {
    TempDir dir;
    const std::string path = dir / "VemoControl.log";
    WriteFileText(path, "other run\r\n");
    const HANDLE held = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(MoveFileExW(Wide(path).c_str(), Wide(dir / "VemoControl1.log").c_str(), MOVEFILE_REPLACE_EXISTING));
    FILE* log = PlatformFiles::OpenLog(path);
    ASSERT_NE(log, nullptr);
    Write(log, "this run\n");
    std::fclose(log);
    CloseHandle(held);
    EXPECT_EQ(ReadFileText(path), "other run\r\nthis run\r\n");
}

class RootFromEnvironment : public ::testing::Test {
protected:
    void TearDown() override { _putenv_s("VEMO_CONTROL_ROOT", ""); }
};

TEST_F(RootFromEnvironment, OnlyWindowsFolderPathsAreTaken) {
    for (const char* folder : {"C:\\LabData\\Vemo\\", "d:/lab", "\\\\labserver\\vemo\\"}) {
        _putenv_s("VEMO_CONTROL_ROOT", folder);
        EXPECT_EQ(PlatformPaths::ConfiguredRootFolder("Vemo Control"), wxString(folder));
    }
    struct Case {
        const char* folder;
        const char* text;
    };
    const Case refused[] = {
        {"/home/lab/vemo-root/",
         "The root folder \"/home/lab/vemo-root/\" named by VEMO_CONTROL_ROOT is not a Windows folder path (such as "
         "C:\\LabData\\Vemo\\)."},
        {"vemo-root", "The root folder \"vemo-root\" named by VEMO_CONTROL_ROOT is not a Windows folder path (such as "
                      "C:\\LabData\\Vemo\\)."},
        {"C:relative", "The root folder \"C:relative\" named by VEMO_CONTROL_ROOT is not a Windows folder path (such "
                       "as C:\\LabData\\Vemo\\)."},
    };
    for (const Case& c : refused) {
        _putenv_s("VEMO_CONTROL_ROOT", c.folder);
        try {
            PlatformPaths::ConfiguredRootFolder("Vemo Control");
            ADD_FAILURE() << c.folder << " was taken";
        } catch (const wruntime_error& e) {
            EXPECT_EQ(wxString::FromUTF8(e.what()), wxString::FromUTF8(c.text));
        }
    }
}

}  // namespace
