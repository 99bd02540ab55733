/*
 * Checks StatusLine::Build for each flag combination in the table: the joined error text, whether
 * the line counts as OK, and what becomes of the init button.
 */
#include <gtest/gtest.h>

#include "session/statusline.h"

namespace {

using StatusLine::InitButton;

struct Case {
    int flags;
    const char* text;
    bool ok;
    InitButton button;
};

// In these rows the texts appear in the order 0x0020, 0x0100, 0x0040, 0x8000, 0x0080, joined by ",
// ". Any of 0x0040, 0x0080 or 0x0100 shows the init button, and other nonzero flags keep it as it
// is. Only 0 hides it and reads OK.
const Case kCases[] = {
    {0x0000, "Device status: OK", true, InitButton::Hide},
    {0x0020, "FPGA Interface Error", false, InitButton::Keep},
    {0x0100 | 0x0040, "Detector Error, Watchdog Alert", false, InitButton::Show},
    {0x0120, "FPGA Interface Error, Detector Error", false, InitButton::Show},
    {0x0080, "DAC not ready", false, InitButton::Show},
    {0x8000, "Device parameters damaged", false, InitButton::Keep},
    {0x8020, "FPGA Interface Error, Device parameters damaged", false, InitButton::Keep},
    {0x81E0,
     "FPGA Interface Error, Detector Error, Watchdog Alert, Device parameters damaged, DAC not "
     "ready",
     false, InitButton::Show},
    // Bits without a meaning for the program give an empty red line.
    {0x0001, "", false, InitButton::Keep},
    {0x0201, "", false, InitButton::Keep},
    {0x0041 | 0x0400, "Watchdog Alert", false, InitButton::Show},
};

TEST(StatusLine, TextColourAndInitButtonPerFlagCombination) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        const StatusLine::Line line = StatusLine::Build(c.flags);
        EXPECT_EQ(line.text, wxString::FromUTF8(c.text));
        EXPECT_EQ(line.ok, c.ok);
        EXPECT_EQ(line.initButton, c.button);
    }
}

}  // namespace
