// Stands in for a system program (netsh.exe) in the installer's checks:
// appends its command line as one UTF-8 line to the file that the
// environment variable VEMO_RECORD_FILE names, and succeeds.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    wchar_t file[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VEMO_RECORD_FILE", file, MAX_PATH))
        return 0;
    const wchar_t* line = GetCommandLineW();
    const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, &text[0], size, nullptr, nullptr);
    text.resize(text.size() - 1);
    if (FILE* out = _wfopen(file, L"ab")) {
        std::fprintf(out, "%s\n", text.c_str());
        std::fclose(out);
    }
    return 0;
}
