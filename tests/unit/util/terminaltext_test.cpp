// Text from outside shown on a terminal: control characters and direction
// overrides appear as escapes and act on nothing; everything else stays.
#include <gtest/gtest.h>

#include "util/terminaltext.h"

TEST(TerminalSafe, ControlCharactersBecomeVisibleEscapes) {
    const struct {
        const wchar_t* text;
        const char* shown;
    } cases[] = {
        {L"VEMO-1234", "VEMO-1234"},
        {L"VEMO-\x1b]0;owned\x07", "VEMO-\\x1b]0;owned\\x07"},
        {L"\x1b[2J\r\n\t", "\\x1b[2J\\x0d\\x0a\\x09"},
        {L"del\x7f", "del\\x7f"},
        {L"csi\x9b" L"31m", "csi\\u009b31m"},
        {L"abc\x202e" L"cba\x2066\x2069", "abc\\u202ecba\\u2066\\u2069"},
        {L"Z\x00e4hler \x2013 \x03bc\x00b7Sv", "Z\xc3\xa4hler \xe2\x80\x93 \xce\xbc\xc2\xb7Sv"},
        {L"back\\slash", "back\\slash"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalSafe(wxString(c.text)).utf8_string(), c.shown) << c.shown;
}
