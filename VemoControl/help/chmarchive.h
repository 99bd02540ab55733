#pragma once

#include <memory>
#include <optional>
#include <string>

struct chmFile;

// One compiled help file opened read-only through chmlib. Paths inside the
// archive start with "/" ("/index.html", "/#SYSTEM").
class ChmArchive {
public:
    // An archive that is not open when the file is missing or not a CHM.
    explicit ChmArchive(const std::string& path);
    ~ChmArchive();
    ChmArchive(const ChmArchive&) = delete;
    ChmArchive& operator=(const ChmArchive&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // The whole object, or nothing when the archive lacks it.
    std::optional<std::string> Read(const std::string& objectPath) const;

private:
    chmFile* file_ = nullptr;
};

// The entries of a CHM's "#SYSTEM" object that a help viewer needs.
struct ChmSystemInfo {
    std::string contentsFile;  // record 0
    std::string indexFile;     // record 1
    std::string defaultTopic;  // record 2
    std::string title;         // record 3
};

// Decodes "#SYSTEM": a 4-byte version, then records of a little-endian
// 16-bit code, a 16-bit length and that many bytes (text ends with a NUL).
// A record cut short ends the decoding; what came before it stays.
ChmSystemInfo DecodeChmSystem(const std::string& bytes);

// A help project (.hhp) text naming the archive's contents, index, default
// topic and title, so that a viewer reading .hhp books can take the archive.
std::string BookProjectText(const ChmSystemInfo& info);
