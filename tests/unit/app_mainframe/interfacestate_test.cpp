/*
 * Checks pure rules of the main window with no window built. IsCommandEnabled decides from an
 * InterfaceState of closing flag, device presence and detector type whether a menu command is
 * enabled. ParamsLayoutFor chooses the parameter panel layout per detector type. ParamsRowLabel
 * and AnalogOutputName name the rows and the analog outputs.
 */
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "mainframe/interfacestate.h"
#include "mainframe/mainframegui.h"
#include "mainframe/paramslayout.h"

namespace {

// Opening, saving, printing, the system parameters and background measurement follow device
// presence alone. Energy calibration also needs type 0, 2 or a type the program does not know,
// such as 7.
TEST(InterfaceState, DeviceCommandsPerDetectorTypeAndDevicePresence) {
    struct Case {
        int type;
        bool calibration;  // with a device
    };
    // 7: a DETTYPE the program does not know counts as type 0.
    const Case cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {4, false}, {7, true}};
    for (const Case& c : cases) {
        for (bool device : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " device " << device);
            // The fields are, in order: closing, device present and detector type.
            const InterfaceState state{false, device, c.type};
            for (int id : std::initializer_list<int>{wxID_OPEN, wxID_SAVEAS, wxID_PRINT,
                                                    MainFrameGUI::ID_SYSTEM_PARAMETERS,
                                                    MainFrameGUI::ID_BACKGROUND_MEASUREMENT})
                EXPECT_EQ(IsCommandEnabled(id, state), device) << "command " << id;
            EXPECT_EQ(IsCommandEnabled(MainFrameGUI::ID_ENERGY_CALIBRATION, state), device && c.calibration);
        }
    }
}

// Even with a device and type 2, which allows calibration, closing disables every id in
// kDeviceCommandIds. The commands listed below stay enabled both while closing and in the default
// state, which has no device.
TEST(InterfaceState, ClosingDisablesAllSixAndNothingElse) {
    const InterfaceState closing{true, true, 2};
    for (int id : kDeviceCommandIds)
        EXPECT_FALSE(IsCommandEnabled(id, closing)) << "command " << id;
    for (int id : std::initializer_list<int>{
             wxID_EXIT, wxID_ABOUT, wxID_HELP, wxID_PRINT_SETUP, MainFrameGUI::ID_COMM_SETUP,
             MainFrameGUI::ID_UPDATE_FIRMWARE, MainFrameGUI::ID_SHOW_LOG_FILES,
             MainFrameGUI::ID_CHANGE_LANGUAGE}) {
        EXPECT_TRUE(IsCommandEnabled(id, closing)) << "command " << id;
        EXPECT_TRUE(IsCommandEnabled(id, InterfaceState{})) << "command " << id;
    }
}

// Types 1, 3 and 4 drop the channel rows and rate B, draw both curves and label the rows by analog
// output. Types 3 and 4 also hide the energy. Type 9 is unknown and is laid out as type 0.
TEST(ParamsLayout, PerDetectorType) {
    struct Case {
        int type;
        bool energy, channelRows, rateB, bothCurves;
        const char* labelA;
        const char* labelB;
    };
    const Case cases[] = {
        {0, true, true, true, false, "Channel A:", "Channel B:"},
        {1, true, false, false, true, "AnOut 1:", "AnOut 2:"},
        {2, true, true, true, false, "Channel A:", "Channel B:"},
        {3, false, false, false, true, "AnOut 1:", "AnOut 2:"},
        {4, false, false, false, true, "AnOut 1:", "AnOut 2:"},
        {9, true, true, true, false, "Channel A:", "Channel B:"},  // unknown: as type 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        const ParamsLayout layout = ParamsLayoutFor(c.type);
        EXPECT_EQ(layout.showEnergy, c.energy);
        EXPECT_EQ(layout.channelRows, c.channelRows);
        EXPECT_EQ(layout.showRateB, c.rateB);
        EXPECT_EQ(layout.bothCurves, c.bothCurves);
        EXPECT_EQ(ParamsRowLabel(layout, 0), wxString(c.labelA));
        EXPECT_EQ(ParamsRowLabel(layout, 1), wxString(c.labelB));
    }
}

// Outputs are numbered among the enabled ones only. When A is off, B is "AnOut 1", and a disabled
// output reads "Off".
TEST(ParamsLayout, AnalogOutputNames) {
    struct Case {
        bool a, b;
        const char* nameA;
        const char* nameB;
    };
    const Case cases[] = {
        {true, true, "AnOut 1", "AnOut 2"},
        {true, false, "AnOut 1", "Off"},
        {false, true, "Off", "AnOut 1"},
        {false, false, "Off", "Off"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnalogOutputName(0, c.a, c.b), wxString(c.nameA));
        EXPECT_EQ(AnalogOutputName(1, c.a, c.b), wxString(c.nameB));
    }
}

}  // namespace
