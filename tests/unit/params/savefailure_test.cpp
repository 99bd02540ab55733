// Saving over a good parameter file when the disk cannot take the new one:
// the good file stays as it was and the failure is reported.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>

#include "params/parameterfile.h"
#include "tempdir.h"
#include "util/wruntimeerror.h"

namespace {

// A file-size limit stands in for a full disk: writes past it fail with
// EFBIG, as they fail with ENOSPC on a full file system.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit saved_{};
};

const char kGoodFile[] = "good set-up, written before";

}  // namespace

TEST(ParameterFileSaveTest, FullDiskKeepsTheOldFile) {
    TempDir tmp;
    const std::string path = tmp / "setup.par";
    WriteFileText(path, kGoodFile);
    std::string error;
    {
        FileSizeLimit limit(100);
        try {
            ParameterFile::Save(wxString::FromUTF8(path), OpParameters{});
        } catch (const std::exception& e) {
            error = wruntime_error::FromWhat(e).utf8_string();
        }
    }
    EXPECT_EQ(error, "The parameter file could not be written: File too large");
    EXPECT_EQ(ReadFileText(path), kGoodFile);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), std::filesystem::directory_iterator()),
              1)
        << "the temporary file was left behind";
}

TEST(ParameterFileSaveTest, FolderThatTakesNoFileGivesTheLibraryName) {
    TempDir tmp;
    try {
        ParameterFile::Save(wxString::FromUTF8(tmp / "no/such/folder.par"), OpParameters{});
        FAIL() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "XML_ERROR_FILE_COULD_NOT_BE_OPENED");
    }
}
