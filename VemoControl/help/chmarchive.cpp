/*
 * Reads objects out of a compiled help file through chmlib and decodes its "#SYSTEM" object.
 * ChmArchive holds the chmlib handle from construction to destruction. Read resolves a path, then
 * retrieves the whole object in one call. DecodeChmSystem walks the record list and keeps records
 * 0 to 3, which BookProjectText turns into help project options.
 */
#include "help/chmarchive.h"

#include <chm_lib.h>

// When chm_open fails, file_ stays null and every Read returns nothing.
ChmArchive::ChmArchive(const std::string& path) : file_(chm_open(path.c_str())) {}

ChmArchive::~ChmArchive() {
    if (file_)
        chm_close(file_);
}

std::optional<std::string> ChmArchive::Read(const std::string& objectPath) const {
    if (!file_)
        return std::nullopt;
    chmUnitInfo info{};
    if (chm_resolve_object(file_, objectPath.c_str(), &info) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    // The buffer is sized first and filled in place. A zero-length object is returned empty
    // without a retrieve call.
    std::string bytes(static_cast<size_t>(info.length), '\0');
    if (info.length == 0)
        return bytes;
    const LONGINT64 got = chm_retrieve_object(file_, &info, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                              static_cast<LONGINT64>(info.length));
    // A short read counts the same as a missing object.
    if (got != static_cast<LONGINT64>(info.length))
        return std::nullopt;
    return bytes;
}

namespace {

unsigned Word(const std::string& bytes, size_t at) {
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// Record texts carry a terminating NUL (chmcmd writes one, others may not).
std::string RecordText(const std::string& bytes, size_t at, size_t length) {
    // The text is cut at its first NUL, so "Title\0" with length 6 gives "Title". The caller has
    // already checked that at + length lies within bytes.
    std::string text = bytes.substr(at, length);
    const size_t nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}

}  // namespace

ChmSystemInfo DecodeChmSystem(const std::string& bytes) {
    ChmSystemInfo info;
    std::string* const fields[] = {&info.contentsFile, &info.indexFile, &info.defaultTopic, &info.title};
    // Skips the 4-byte version.
    size_t at = 4;
    while (at + 4 <= bytes.size()) {
        const unsigned code = Word(bytes, at);
        const size_t length = Word(bytes, at + 2);
        at += 4;
        if (at + length > bytes.size())
            break;
        // Codes of 4 and above are skipped, and a repeated code overwrites the earlier one.
        // Example: after the version, 03 00 06 00 "Title\0" sets title to "Title" and moves at
        // past 4 + 6 bytes.
        if (code < 4)
            *fields[code] = RecordText(bytes, at, length);
        at += length;
    }
    return info;
}

std::string BookProjectText(const ChmSystemInfo& info) {
    return "[OPTIONS]\nContents file=" + info.contentsFile + "\nIndex file=" + info.indexFile +
           "\nDefault topic=" + info.defaultTopic + "\nTitle=" + info.title + "\nCharset=UTF-8\n";
}
