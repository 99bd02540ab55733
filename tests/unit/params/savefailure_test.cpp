// Saving over a good parameter file when the disk cannot take the new one:
// the good file stays as it was and the failure is reported.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/atomicfile.h"

#include "params/parameterfile.h"
#include "tempdir.h"
#include "util/wruntimeerror.h"

namespace {

// A file-size limit stands in for a full disk: writes past it fail with
// EFBIG, as they fail with ENOSPC on a full file system.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first, or a write past the limit would kill the test process instead of
    // failing with EFBIG. Only the soft limit is lowered, so the destructor may raise it back to
    // the saved value.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse order: the limit first, then the signal's default action.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    // The limits in force before, put back by the destructor.
    rlimit saved_{};
};

// Not a valid parameter file. The tests only compare its bytes, so any text will do.
const char kGoodFile[] = "good set-up, written before";

}  // namespace

// A 100-byte limit is far below any formatted document, so writing the new file fails. The message
// ends in strerror(EFBIG).
TEST(ParameterFileSaveTest, FullDiskKeepsTheOldFile) {
    TempDir tmp;
    const std::string path = tmp / "setup.par";
    WriteFileText(path, kGoodFile);
    std::string error;
    {
        // The scope lifts the limit before the checks below read and list files.
        FileSizeLimit limit(100);
        try {
            ParameterFile::Save(wxString::FromUTF8(path), OpParameters{});
        } catch (const std::exception& e) {
            error = wruntime_error::FromWhat(e).utf8_string();
        }
    }
    EXPECT_EQ(error, "The parameter file could not be written: File too large");
    EXPECT_EQ(ReadFileText(path), kGoodFile);
    // One entry, the old file: the temporary written beside it was removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), std::filesystem::directory_iterator()),
              1)
        << "the temporary file was left behind";
}

// A folder that does not exist fails when the file is opened, with the library's error name and
// not a program message.
TEST(ParameterFileSaveTest, FolderThatTakesNoFileGivesTheLibraryName) {
    TempDir tmp;
    try {
        ParameterFile::Save(wxString::FromUTF8(tmp / "no/such/folder.par"), OpParameters{});
        FAIL() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "XML_ERROR_FILE_COULD_NOT_BE_OPENED");
    }
}

namespace {

// Empty on success, else the message as FromWhat renders it.
std::string SaveError(const std::string& path) {
    try {
        ParameterFile::Save(wxString::FromUTF8(path), OpParameters{});
    } catch (const std::exception& e) {
        return wruntime_error::FromWhat(e).utf8_string();
    }
    return std::string();
}

// Permission and special bits only. A failed stat leaves info zeroed, so the result is 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

size_t EntriesIn(const std::string& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                             std::filesystem::directory_iterator()));
}

// Runs body in a child process as a user without root's right to write any
// file (the test may run as root); its return value is the exit code.
template <typename Body>
int AsOrdinaryUser(const std::string& folder, Body body) {
    // Only root can chown the folder and drop to nobody. setgid must precede setuid, since after
    // setuid the right to change group is gone. Exit code 99 marks that failure, _exit keeps the
    // child from running the parent's exit handlers, and a child killed by a signal gives -1.
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            if (chown(folder.c_str(), kNobody, kNobody) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(99);
        }
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every call fails with EIO, whose text "Input/output error" ends the expected message.
int FailingFsync(int) {
    errno = EIO;
    return -1;
}

}  // namespace

TEST(ParameterFileSaveTest, FailedFlushToDiskKeepsTheOldFile) {
    TempDir tmp;
    const std::string path = tmp / "setup.par";
    WriteFileText(path, kGoodFile);
    // Only fsync is replaced; rename stays real. The previous calls are restored right after the
    // save so later tests get the real ones.
    const AtomicFileCalls previous = SetAtomicFileCalls(AtomicFileCalls{&FailingFsync, &::rename});
    const std::string error = SaveError(path);
    SetAtomicFileCalls(previous);
    EXPECT_EQ(error, "The parameter file could not be written: Input/output error");
    EXPECT_EQ(ReadFileText(path), kGoodFile);
    EXPECT_EQ(EntriesIn(tmp.Path()), 1u) << "the temporary file was left behind";
}

TEST(ParameterFileSaveTest, ModeOfTheOldFileIsKeptAndANewFileGetsTheUsualOne) {
    TempDir tmp;
    const std::string old = tmp / "old.par";
    WriteFileText(old, kGoodFile);
    chmod(old.c_str(), 0640);
    // With umask 002 a new file is expected at 0666 less 002, that is 0664, while the old file
    // must keep its 0640.
    const mode_t savedMask = umask(002);
    EXPECT_EQ(SaveError(old), "");
    EXPECT_EQ(SaveError(tmp / "new.par"), "");
    umask(savedMask);
    EXPECT_EQ(ModeOf(old), 0640u);
    EXPECT_EQ(ModeOf(tmp / "new.par"), 0664u) << "0666 less the umask 002";
}

TEST(ParameterFileSaveTest, WriteProtectedFileIsRefusedAndStaysAsItWas) {
    TempDir tmp;
    const std::string path = tmp / "protected.par";
    WriteFileText(path, kGoodFile);
    // The ordinary user is given the folder, so only this file mode can stop the save.
    chmod(path.c_str(), 0444);
    const int code = AsOrdinaryUser(tmp.Path(), [&] {
        return SaveError(path) == "XML_ERROR_FILE_COULD_NOT_BE_OPENED" ? 0 : 1;
    });
    // 99 means the child never became the user, so its result says nothing about Save.
    ASSERT_NE(code, 99) << "could not become an ordinary user";
    EXPECT_EQ(code, 0) << "saved over a file the user may not write";
    EXPECT_EQ(ReadFileText(path), kGoodFile);
    EXPECT_EQ(ModeOf(path), 0444u);
}

TEST(ParameterFileSaveTest, SymbolicLinkReplacesItsTargetAndStaysALink) {
    TempDir tmp;
    std::filesystem::create_directory(tmp / "real");
    const std::string target = tmp / "real/setup.par";
    WriteFileText(target, kGoodFile);
    const std::string link = tmp / "setup.par";
    // The relative target resolves inside tmp. The new bytes must reach real/setup.par, and the
    // link must not be replaced by a regular file.
    std::filesystem::create_symlink("real/setup.par", link);
    EXPECT_EQ(SaveError(link), "");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(ReadFileText(target), kGoodFile);
    EXPECT_NE(ReadFileText(target).find("<TeskParameters"), std::string::npos);
    // No temporary left in real/, where the new file was written.
    EXPECT_EQ(EntriesIn(tmp / "real"), 1u);
}
