#include "app/logging.h"

#include <wx/datetime.h>
#include <wx/time.h>
#include <wx/filename.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "app/appbase.h"
#include "app/logchain.h"
#include "platform/filecalls.h"
#include "util/wruntimeerror.h"


namespace {
Logging* g_instance = nullptr;
LogChain* g_chain = nullptr;

// Writes records to the log file, flushing after every line; characters the
// locale cannot represent make the line go out as UTF-8.
class FileTarget : public wxLogStderr {
public:
    explicit FileTarget(FILE* fp) : wxLogStderr(fp, wxConvWhateverWorks), fp_(fp) {}

protected:
    void DoLogText(const wxString& message) override {
        wxLogStderr::DoLogText(message);
        fflush(fp_);
    }

private:
    FILE* fp_;
};
}  // namespace

wxString Logging::FileName(const wxString& folder, const wxString& logName, int n) {
    return folder + logName + (n > 0 ? wxString::Format("%d", n) : wxString()) + ".log";
}

void Logging::Rotate(const wxString& folder, const wxString& logName) {
    for (int n = 8; n >= 0; --n) {
        const wxString from = FileName(folder, logName, n);
        if (wxFileName::FileExists(from))
            wxRenameFile(from, FileName(folder, logName, n + 1), true);
    }
}

Logging::Logging(const wxString& logName) {
    if (g_instance)
        throw std::runtime_error("Cannot create second instance of class Logging");
    if (logName.empty()) {
        g_instance = this;
        return;
    }
    const wxString folder = ::GetLogFolder();
    {
        wxLogNull noRenameMessages;
        Rotate(folder, logName);
    }
    // Appended to, never emptied: when another run still holds the log in a
    // way that kept it from being moved aside, its lines stay.
    const wxString path = FileName(folder, logName, 0);
    if (FILE* log = PlatformFiles::OpenLog(PlatformFiles::NativePath(path)))
        file_.Attach(log, path);
    if (!file_.IsOpened())
        throw wruntime_error(wxString::Format(_("Could not open log file %s"), path));
    delete g_chain;
    g_chain = new LogChain(new FileTarget(file_.fp()));
    g_instance = this;
}

Logging::~Logging() {
    g_instance = nullptr;
    if (file_.IsOpened()) {
        delete g_chain;
        g_chain = nullptr;
        file_.Close();
    }
}

void Logging::WriteLine(const wxString& message) {
    if (!g_instance || !g_chain)
        return;
    wxLogRecordInfo info(__FILE__, __LINE__, "Logging::WriteLine", nullptr);
    // The toolkit stamps records only on their way through wxLog; this one
    // goes straight to the file.
    info.timestampMS = wxGetUTCTimeMillis().GetValue();
#if WXWIN_COMPATIBILITY_3_0
    info.timestamp = static_cast<time_t>(info.timestampMS / 1000);
#endif
    g_chain->WriteToFile(wxLOG_Info, message, info);
}

wxString LogHeaderText() {
    return wxString::Format("Log started on %s by %s V%s Build %d on %s\n", wxDateTime::Now().Format("%Y-%m-%d"),
                            kAppName, kProgramVersion, kProgramBuild, wxGetOsDescription());
}
