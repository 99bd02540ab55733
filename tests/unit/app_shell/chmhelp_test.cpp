// Reading the compiled help: the #SYSTEM records, the made-up book project,
// pages through the file system handler and the help file per language.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include <wx/filesys.h>
#include <wx/stream.h>
#include <wx/txtstrm.h>

#include "help/chmarchive.h"
#include "help/chmfshandler.h"
#include "help/showhelp.h"
#include "tempdir.h"

namespace {

// VEMO_BIN_DIR is supplied by the build. The tests that read these files need the build to have
// compiled both help files.
const std::string kEnglishHelp = std::string(VEMO_BIN_DIR) + "/VemoControlHelp.chm";
const std::string kGermanHelp = std::string(VEMO_BIN_DIR) + "/VemoControlHelp_de.chm";

// Encodes one #SYSTEM record: a 16-bit code and a 16-bit data length, both low byte first, then
// the data. For example, Record(3, "Title") gives 03 00 05 00 followed by the five letters.
std::string Record(unsigned code, const std::string& data) {
    std::string r;
    r += static_cast<char>(code & 0xFF);
    r += static_cast<char>(code >> 8);
    r += static_cast<char>(data.size() & 0xFF);
    r += static_cast<char>(data.size() >> 8);
    return r + data;
}

// Appends exactly LastRead bytes per pass. The zero check ends the loop for a stream that reports
// neither more data nor Eof.
std::string ReadAll(wxFSFile& file) {
    std::string bytes;
    char buffer[4096];
    wxInputStream* in = file.GetStream();
    while (!in->Eof()) {
        in->Read(buffer, sizeof buffer);
        bytes.append(buffer, in->LastRead());
        if (in->LastRead() == 0)
            break;
    }
    return bytes;
}

}  // namespace

TEST(DecodeChmSystem, TakesTheFourRecordsAndSkipsOthers) {
    struct Case {
        const char* name;
        std::string bytes;
        ChmSystemInfo expected;
    };
    // Four leading bytes that DecodeChmSystem passes over before the first record.
    const std::string version("\x03\x00\x00\x00", 4);
    // Codes 0 to 3 fill contentsFile, indexFile, defaultTopic and title; codes 9 and 4 are
    // skipped. Text ends at the first NUL, or at the record's end when there is none. In the third
    // case, the last record claims 0x20 = 32 bytes but only 3 follow. Decoding stops there and
    // keeps a.html.
    const Case cases[] = {
        {"all four, NUL-ended, among others",
         version + Record(9, std::string("chmcmd\0", 7)) + Record(0, std::string("toc.hhc\0", 8)) +
             Record(1, std::string("idx.hhk\0", 8)) + Record(2, std::string("index.html\0", 11)) +
             Record(3, std::string("Help\0", 5)) + Record(4, std::string(36, '\x01')),
         {"toc.hhc", "idx.hhk", "index.html", "Help"}},
        {"text without NUL", version + Record(3, "Title"), {"", "", "", "Title"}},
        {"record cut short keeps what came before",
         version + Record(2, std::string("a.html\0", 7)) + std::string("\x03\x00\x20\x00Hel", 7),
         {"", "", "a.html", ""}},
        {"only the version", version, {"", "", "", ""}},
        {"empty", std::string(), {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        const ChmSystemInfo info = DecodeChmSystem(c.bytes);
        EXPECT_EQ(info.contentsFile, c.expected.contentsFile) << c.name;
        EXPECT_EQ(info.indexFile, c.expected.indexFile) << c.name;
        EXPECT_EQ(info.defaultTopic, c.expected.defaultTopic) << c.name;
        EXPECT_EQ(info.title, c.expected.title) << c.name;
    }
}

// The four fields appear in that order under [OPTIONS], followed by a fixed Charset=UTF-8 line.
TEST(BookProjectText, NamesContentsIndexTopicAndTitle) {
    EXPECT_EQ(BookProjectText({"a.hhc", "b.hhk", "index.html", "Vemo Control Help"}),
              "[OPTIONS]\nContents file=a.hhc\nIndex file=b.hhk\nDefault topic=index.html\n"
              "Title=Vemo Control Help\nCharset=UTF-8\n");
}

// fake.chm starts with ITSF like a real compiled help file but has no valid structure. It must
// still count as not open, and Read on it must give nothing.
TEST(ChmArchive, MissingOrForeignFileIsNotOpen) {
    TempDir tmp;
    WriteFileText(tmp / "fake.chm", "ITSF but not really a help file");
    EXPECT_FALSE(ChmArchive(tmp / "missing.chm").IsOpen());
    EXPECT_FALSE(ChmArchive(tmp / "fake.chm").IsOpen());
    EXPECT_FALSE(ChmArchive(tmp / "fake.chm").Read("/index.html"));
}

// The files the build compiled: both have every window's page and their
// #SYSTEM names the contents, index, start page and title of the project.
TEST(ChmArchive, BuiltHelpFilesHoldTheirPages) {
    struct Case {
        std::string path;
        const char* title;
        const char* heading;
    };
    const Case cases[] = {{kEnglishHelp, "Vemo Control Help", "<h1>Change Language</h1>"},
                          {kGermanHelp, "Vemo Control Hilfe", "<h1>Sprache \xC3\xA4ndern</h1>"}};
    for (const Case& c : cases) {
        const ChmArchive archive(c.path);
        ASSERT_TRUE(archive.IsOpen()) << c.path;
        const auto system = archive.Read("/#SYSTEM");
        ASSERT_TRUE(system) << c.path;
        const ChmSystemInfo info = DecodeChmSystem(*system);
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(info.defaultTopic, "index.html");
        EXPECT_EQ(info.contentsFile, "VemoControlHelp.hhc");
        EXPECT_EQ(info.indexFile, "VemoControlHelp.hhk");
        const auto page = archive.Read("/ChangeLanguagedialogbox.html");
        ASSERT_TRUE(page) << c.path;
        EXPECT_NE(page->find(c.heading), std::string::npos) << *page;
        EXPECT_FALSE(archive.Read("/NoSuchPage.html"));
    }
}

// BookUrl appends #chmlib:/book.hhp to the file path. That project file is not stored in the
// archive; the handler builds it from #SYSTEM with BookProjectText, as the expected text shows.
TEST(ChmFSHandler, OpensPagesAndTheMadeUpBookThroughTheFileSystem) {
    InstallChmFSHandler();
    wxFileSystem fs;
    const wxString book = ChmFSHandler::BookUrl(kEnglishHelp);
    EXPECT_TRUE(book.EndsWith(".chm#chmlib:/book.hhp")) << book;
    std::unique_ptr<wxFSFile> project(fs.OpenFile(book));
    ASSERT_TRUE(project);
    EXPECT_EQ(ReadAll(*project),
              "[OPTIONS]\nContents file=VemoControlHelp.hhc\nIndex file=VemoControlHelp.hhk\n"
              "Default topic=index.html\nTitle=Vemo Control Help\nCharset=UTF-8\n");

    // Relative to the book, as the help controller opens its pages.
    fs.ChangePathTo(project->GetLocation());
    // The #top part becomes the anchor and is not part of the name looked up in the archive.
    std::unique_ptr<wxFSFile> page(fs.OpenFile("AboutBox.html#top"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetMimeType(), "text/html");
    EXPECT_EQ(page->GetAnchor(), "top");
    EXPECT_NE(ReadAll(*page).find("<h1>About Vemo Control</h1>"), std::string::npos);
    EXPECT_FALSE(std::unique_ptr<wxFSFile>(fs.OpenFile("Missing.html")));

    TempDir tmp;
    // A book URL for a file that does not exist opens nothing rather than an empty project.
    EXPECT_FALSE(std::unique_ptr<wxFSFile>(fs.OpenFile(ChmFSHandler::BookUrl(tmp / "none.chm"))));
}

TEST(ChmFSHandler, MimeTypesByExtension) {
    // The extension is matched without regard to case, and contents files (.hhc) are served as
    // HTML.
    const std::pair<const char*, const char*> cases[] = {
        {"/a.html", "text/html"}, {"/a.htm", "text/html"},  {"/A.HTML", "text/html"},
        {"/t.hhc", "text/html"},  {"/i/s.png", "image/png"}, {"/s.css", "text/css"},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(ChmFSHandler::MimeTypeFor(path), type) << path;
}

// The part of the language before the underscore picks the _de file when the exists test finds it.
// Otherwise, as for fr_FR, or for an empty language, the English file is used.
TEST(HelpFilePath, TranslatedFileWhenPresentElseEnglish) {
    const std::set<wxString> present = {"/p/VemoControlHelp.chm", "/p/VemoControlHelp_de.chm"};
    const auto exists = [&](const wxString& path) { return present.count(path) > 0; };
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE", "/p/VemoControlHelp_de.chm"}, {"de_AT", "/p/VemoControlHelp_de.chm"},
        {"de", "/p/VemoControlHelp_de.chm"},    {"fr_FR", "/p/VemoControlHelp.chm"},
        {"en_GB", "/p/VemoControlHelp.chm"},    {"", "/p/VemoControlHelp.chm"},
    };
    for (const auto& [language, expected] : cases)
        EXPECT_EQ(HelpFilePath("/p/", language, exists), expected) << language;
}
