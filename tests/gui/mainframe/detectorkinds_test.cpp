// What the main window shows for each kind of detector head, against a
// simulated device that reports that head.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "guiloop.h"
#include "programworld.h"
#include "mainframe/mainframe.h"
#include "simprocess.h"
#include "device/vemo/detectorkind.h"
#include "tempdir.h"


namespace {

struct KindCase {
    const char* title;
    int firmware;
    int dettype;  // DETTYPE answer
    // What the window shows.
    bool energy;       // "Energy" header and the level fields
    const char* rowA;  // row labels
    const char* rowB;
    bool outputs;          // "Output" header and check boxes
    const char* outputA;   // check box labels when shown
    const char* outputB;
    bool rateB;            // channel B's rate
    bool legendB;          // channel B's curve (its output is off on the device)
    bool calibration;      // "Energy Calibration..." enabled
};

// The simulated device has channel B's output off (ANOUTCHB 0): channel rows
// show that, analog-output rows switch both outputs on.
const KindCase kCases[] = {
    {"Unnamed", 242, 0, true, "Channel A:", "Channel B:", true, "AnOut 1", "Off", true, false, true},
    {"SiPM", 242, 1, true, "AnOut 1:", "AnOut 2:", false, "", "", false, true, false},
    {"PMT", 242, 2, true, "Channel A:", "Channel B:", true, "AnOut 1", "Off", true, false, true},
    {"PrepProbe", 242, 3, false, "AnOut 1:", "AnOut 2:", false, "", "", false, true, false},
    {"SiPM4", 242, 4, false, "AnOut 1:", "AnOut 2:", false, "", "", false, true, false},
    // DETTYPE outside the table: handled as the unnamed head.
    {"UnknownType", 242, 7, true, "Channel A:", "Channel B:", true, "AnOut 1", "Off", true, false, true},
    // Firmware before DETTYPE existed: a PMT.
    {"OldFirmware", 209, 3, true, "Channel A:", "Channel B:", true, "AnOut 1", "Off", true, false, true},
};

// Test names and failures name the case, not its bytes.
void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.title;
}


class DetectorKindTest : public ::testing::TestWithParam<KindCase> {
protected:
    void SetUp() override {
        PrepareProgramWorld(tmp_);
        const KindCase& c = GetParam();
        sim_ = std::make_unique<SimProcess>(std::vector<std::string>{
            "--fw", std::to_string(c.firmware), "--dettype", std::to_string(c.dettype), "--param", "ANOUTCHB=0"});
        setenv("VEMO_USB_SIM", sim_->UsbSocket().c_str(), 1);
        frame_ = new MainFrame();
        frame_->Show();
    }

    void TearDown() override {
        if (frame_) {
            frame_->Close(true);
            EXPECT_TRUE(PumpUntil([&] { return !frame_; }, 10000)) << "main window not destroyed";
        }
        delete wxConfigBase::Set(nullptr);
    }

    bool Shown(const char* name) { return Find<wxWindow>(frame_, name)->IsShown(); }
    wxString Label(const char* name) { return Find<wxWindow>(frame_, name)->GetLabel(); }

    bool WaitConnected() {
        return PumpUntil([&] { return Shown("ratePanel") && !Label("rateA").empty(); }, 15000);
    }

    TempDir tmp_;
    std::unique_ptr<SimProcess> sim_;
    wxWeakRef<MainFrame> frame_;
};

TEST_P(DetectorKindTest, MainWindowAdaptsToTheHead) {
    const KindCase& c = GetParam();
    ASSERT_TRUE(WaitConnected()) << "no live rates";

    wxWindow* energyHeader = wxWindow::FindWindowByLabel("Energy", frame_);
    ASSERT_NE(energyHeader, nullptr);
    EXPECT_EQ(energyHeader->IsShown(), c.energy);
    for (const char* level : {"lowerLevelA", "upperLevelA", "lowerLevelB", "upperLevelB"})
        EXPECT_EQ(Shown(level), c.energy) << level;

    EXPECT_EQ(Label("rowLabelA"), c.rowA);
    EXPECT_EQ(Label("rowLabelB"), c.rowB);

    wxWindow* outputHeader = wxWindow::FindWindowByLabel("Output", frame_);
    ASSERT_NE(outputHeader, nullptr);
    EXPECT_EQ(outputHeader->IsShown(), c.outputs);
    auto* outputA = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(MainFrameGUI::ID_ANOUT1, frame_));
    auto* outputB = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(MainFrameGUI::ID_ANOUT2, frame_));
    ASSERT_NE(outputA, nullptr);
    ASSERT_NE(outputB, nullptr);
    EXPECT_EQ(outputA->IsShown(), c.outputs);
    EXPECT_EQ(outputB->IsShown(), c.outputs);
    if (c.outputs) {
        EXPECT_EQ(outputA->GetLabel(), c.outputA);
        EXPECT_EQ(outputB->GetLabel(), c.outputB);
        EXPECT_TRUE(outputA->GetValue());
        EXPECT_FALSE(outputB->GetValue());
    }

    EXPECT_TRUE(Shown("rateA"));
    EXPECT_EQ(Shown("rateLabelB"), c.rateB);
    EXPECT_EQ(Shown("rateB"), c.rateB);
    EXPECT_TRUE(Shown("legendA"));
    EXPECT_EQ(Shown("legendB"), c.legendB);

    EXPECT_EQ(frame_->GetMenuBar()->IsEnabled(MainFrameGUI::ID_ENERGY_CALIBRATION), c.calibration);
}

std::string CaseName(const testing::TestParamInfo<KindCase>& param) {
    return param.param.title;
}

INSTANTIATE_TEST_SUITE_P(Heads, DetectorKindTest, ::testing::ValuesIn(kCases), CaseName);

// Every row of the detector-kind table has its case above.
TEST(DetectorKindCases, CoverEveryKind) {
    for (const Vemo::DetectorKind& kind : Vemo::DetectorKinds()) {
        bool covered = false;
        for (const KindCase& c : kCases)
            covered = covered || (c.firmware >= 210 && c.dettype == kind.type);
        EXPECT_TRUE(covered) << "type " << kind.type;
    }
}

}  // namespace
