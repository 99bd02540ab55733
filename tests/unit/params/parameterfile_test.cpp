// Parameter files: the bytes written and the rules by which a file is taken.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "params/parameterfile.h"
#include "tempdir.h"
#include "util/wruntimeerror.h"

namespace {

// Channel 1's bkg of 0.125 is 12.5 hundredths. The writer rounds that half up to 13, and the file
// gives back 0.13.
OpParameters Sample() {
    OpParameters p;
    // Fields in the order WrittenFileReadsBack checks them: enable, lowerLevel, upperLevel, bkg,
    // smooth, range.
    p[0] = {true, 400, 600, 1.5, 3, 5000};
    p[1] = {false, 30, 2000, 0.125, 10, 100};
    return p;
}

// Written by hand from the file format: BOM, declaration, four spaces per
// level, CR LF, the enable flag last, bkg in hundredths rounded half up.
const char kSampleFile[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<TeskParameters device=\"Vemo\">\r\n"
    "    <channel index=\"0\">\r\n"
    "        <lowerLevel value=\"400\"/>\r\n"
    "        <upperLevel value=\"600\"/>\r\n"
    "        <bkg value=\"150\"/>\r\n"
    "        <smooth value=\"3\"/>\r\n"
    "        <range value=\"5000\"/>\r\n"
    "        <enable value=\"1\"/>\r\n"
    "    </channel>\r\n"
    "    <channel index=\"1\">\r\n"
    "        <lowerLevel value=\"30\"/>\r\n"
    "        <upperLevel value=\"2000\"/>\r\n"
    "        <bkg value=\"13\"/>\r\n"
    "        <smooth value=\"10\"/>\r\n"
    "        <range value=\"100\"/>\r\n"
    "        <enable value=\"0\"/>\r\n"
    "    </channel>\r\n"
    "</TeskParameters>\r\n";

// A channel element with the six values; `extra` goes before the closing tag.
std::string Channel(const char* index, const char* bkg = "150", const char* smooth = "3",
                    const char* enable = "1", const char* extra = "") {
    // lowerLevel 400, upperLevel 600 and range 5000 are fixed. The index, bkg, smooth and enable
    // are raw text, so a case can give non-numbers, spaces or empty values.
    return std::string("<channel index=\"") + index + "\"><lowerLevel value=\"400\"/>"
           "<upperLevel value=\"600\"/><bkg value=\"" + bkg + "\"/><smooth value=\"" + smooth +
           "\"/><range value=\"5000\"/><enable value=\"" + enable + "\"/>" + extra + "</channel>\n";
}

// Unlike kSampleFile this has no BOM and uses LF line ends. The root name and the device attribute
// are arguments so reject cases can misname or drop them; an empty device leaves only a space
// after the root name.
std::string Document(const std::string& channels, const char* root = "TeskParameters",
                     const char* device = "device=\"Vemo\"") {
    return std::string("<?xml version=\"1.0\"?>\n<") + root + " " + device + ">\n" + channels + "</" + root +
           ">\n";
}

// The program's own messages come back through wruntime_error::FromWhat. Other runtime errors come
// back as "runtime: " plus their text, here an XML library error name. The wruntime_error handler
// comes first so it wins if that type is also a std::runtime_error.
std::string ErrorOf(const std::string& text) {
    try {
        ParameterFile::Parse(text);
    } catch (const wruntime_error& e) {
        return wruntime_error::FromWhat(e).utf8_string();
    } catch (const std::runtime_error& e) {
        return std::string("runtime: ") + e.what();
    }
    return "accepted";
}

// Any change in BOM, indentation, line ends, element order or bkg rounding fails this byte
// comparison.
TEST(ParameterFileTest, WritesTheDocumentByteForByte) {
    EXPECT_EQ(ParameterFile::Format(Sample()), kSampleFile);
}

TEST(ParameterFileTest, WrittenFileReadsBack) {
    const OpParameters back = ParameterFile::Parse(kSampleFile);
    EXPECT_TRUE(back[0].enable);
    EXPECT_EQ(back[0].lowerLevel, 400);
    EXPECT_EQ(back[0].upperLevel, 600);
    EXPECT_DOUBLE_EQ(back[0].bkg, 1.5);
    EXPECT_EQ(back[0].smooth, 3);
    EXPECT_EQ(back[0].range, 5000);
    EXPECT_FALSE(back[1].enable);
    // 0.13, not the 0.125 given to Format: the file holds whole hundredths.
    EXPECT_DOUBLE_EQ(back[1].bkg, 0.13);
}

// Save and Load go through the same bytes as Format and Parse.
TEST(ParameterFileTest, SavesAndLoadsThroughAFile) {
    TempDir tmp;
    ParameterFile::Save(wxString::FromUTF8(tmp / "setup.par"), Sample());
    EXPECT_EQ(ReadFileText(tmp / "setup.par"), kSampleFile);
    EXPECT_EQ(ParameterFile::Load(wxString::FromUTF8(tmp / "setup.par"))[0].range, 5000);
}

struct RejectCase {
    const char* title;
    std::string text;
    const char* error;
};

class ParameterFileRejectTest : public ::testing::TestWithParam<RejectCase> {};

// Messages are pinned word for word, as ErrorOf renders them.
TEST_P(ParameterFileRejectTest, RejectsWithItsText) {
    EXPECT_EQ(ErrorOf(GetParam().text), GetParam().error);
}

// Library failures show as "runtime: " plus the XML error name, and content failures as program
// messages. Exactly channels 0 and 1 are needed: one alone, a repeat, index 2 or a non-number each
// fails. The device value is compared case by case, and a non-integer bkg or smooth counts as
// missing.
const RejectCase kRejects[] = {
    {"Empty", "", "runtime: XML_ERROR_EMPTY_DOCUMENT"},
    {"Malformed", "<TeskParameters device=\"Vemo\"><channel></TeskParameters>",
     "runtime: XML_ERROR_MISMATCHED_ELEMENT"},
    {"WrongRoot", Document(Channel("0") + Channel("1"), "Parameters"), "Invalid parameter file"},
    {"DeviceLowerCase", Document(Channel("0") + Channel("1"), "TeskParameters", "device=\"vemo\""),
     "Wrong device type in parameter file"},
    {"NoDevice", Document(Channel("0") + Channel("1"), "TeskParameters", ""),
     "Wrong device type in parameter file"},
    {"NoChannel", Document(""), "Missing channel data in parameter file"},
    {"OnlyChannel0", Document(Channel("0")), "Missing channel data in parameter file"},
    {"ThirdRepeats0", Document(Channel("0") + Channel("1") + Channel("0")),
     "Duplicate channel index in parameter file"},
    {"Index2", Document(Channel("0") + Channel("2")), "Missing or invalid channel index in parameter file"},
    {"IndexText", Document(Channel("0") + Channel("x")), "Missing or invalid channel index in parameter file"},
    {"BkgText", Document(Channel("0", "abc") + Channel("1")), "Missing parameter in parameter file: bkg"},
    {"SmoothEmpty", Document(Channel("0") + Channel("1", "150", "")),
     "Missing parameter in parameter file: smooth"},
};

// The title becomes the test name, so each must be a distinct identifier.
std::string RejectName(const testing::TestParamInfo<RejectCase>& info) {
    return info.param.title;
}

INSTANTIATE_TEST_SUITE_P(Files, ParameterFileRejectTest, ::testing::ValuesIn(kRejects), RejectName);

// A missing file is a plain std::runtime_error with only the library's error name, with no program
// message.
TEST(ParameterFileTest, MissingFileGivesTheLibraryName) {
    TempDir tmp;
    try {
        ParameterFile::Load(wxString::FromUTF8(tmp / "none.par"));
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "XML_ERROR_FILE_NOT_FOUND");
    }
}

// Channels are placed by their index attribute, not their order: bkg 200 on index 1 lands in p[1]
// as 2.0.
TEST(ParameterFileTest, ChannelOneBeforeZeroLoads) {
    const OpParameters p = ParameterFile::Parse(Document(Channel("1", "200") + Channel("0", "100")));
    EXPECT_DOUBLE_EQ(p[0].bkg, 1.0);
    EXPECT_DOUBLE_EQ(p[1].bkg, 2.0);
}

TEST(ParameterFileTest, IntegersFollowScanfRules) {
    // bkg 12.5 stops at the dot: 12 hundredths; enable 5 is on; smoothing
    // outside the dialog's range goes through, the device decides.
    const OpParameters p = ParameterFile::Parse(Document(Channel("0", "12.5", "500", "5") + Channel(" 1", "+7")));
    // Channel 1's index " 1" is taken and bkg "+7" gives 7 hundredths, since scanf skips leading
    // space and reads a sign.
    EXPECT_DOUBLE_EQ(p[0].bkg, 0.12);
    EXPECT_EQ(p[0].smooth, 500);
    EXPECT_TRUE(p[0].enable);
    EXPECT_DOUBLE_EQ(p[1].bkg, 0.07);
    // An enable of 5 is not written back as 5.
    EXPECT_EQ(ParameterFile::Format(p).find("<enable value=\"5\"/>"), std::string::npos);
}

TEST(ParameterFileTest, AcceptsLfWithoutByteOrderMark) {
    // Drops the three BOM bytes, then each CR of a CR LF pair, leaving LF line ends.
    std::string lf = std::string(kSampleFile).substr(3);
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    ASSERT_EQ(lf.find('\r'), std::string::npos);
    const OpParameters p = ParameterFile::Parse(lf);
    EXPECT_EQ(p[0].range, 5000);
    EXPECT_EQ(p[1].upperLevel, 2000);
}

TEST(ParameterFileTest, SecondValueElementOfANameIsIgnored) {
    const OpParameters p =
        ParameterFile::Parse(Document(Channel("0", "150", "3", "1", "<smooth value=\"9\"/>") + Channel("1")));
    // The extra smooth of 9 comes after the first one, and the first (3) is the one kept.
    EXPECT_EQ(p[0].smooth, 3);
}

}  // namespace
