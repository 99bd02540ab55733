#pragma once

#include <wx/frame.h>

#include "dialogs/opparamgrid.h"

class BitmapPanel;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

// Layout of the main window: menus, the disconnected panel and the three
// panels of the connected view. It only creates and arranges controls;
// MainFrame gives them life. The panels, rate texts, status text and chart
// carry window names ("ratePanel", "rateA", "status", ...) so that tests and
// accessibility tools can find them.
class MainFrameGUI : public wxFrame {
public:
    // Command identifiers the main window's event table binds. The file,
    // help and about commands use the toolkit's standard identifiers.
    enum {
        ID_COMM_SETUP = 2000,
        ID_SYSTEM_PARAMETERS = 2001,
        ID_ENERGY_CALIBRATION = 2002,
        ID_BACKGROUND_MEASUREMENT = 2003,
        ID_UPDATE_FIRMWARE = 2004,
        ID_SHOW_LOG_FILES = 2005,
        ID_CHANGE_LANGUAGE = 2006,
        ID_RETRY_CONNECTION = 2007,
        ID_ANOUT1 = 2008,
        ID_ANOUT2 = 2009,
        ID_CHANGE_PARAMETERS = 2010,
        ID_INIT_DEVICE = 2011,
        ID_SAVE_PDF = 2012,
        // The lab record's commands.
        ID_RECORD_START = 2020,
        ID_RECORD_STOP = 2021,
        ID_RATE_ALARMS = 2022,
        ID_SHOW_STATISTICS = 2023,
        ID_QC_HISTORY = 2024,
    };

    explicit MainFrameGUI(const wxString& title);

protected:
    // One row of the operational parameter grid (channel A or B).
    using ParamRow = OpParamRowControls;

    wxBoxSizer* mainSizer_ = nullptr;

    wxPanel* disconnectedPanel_ = nullptr;
    wxStaticText* disconnectedText_ = nullptr;
    wxButton* retryButton_ = nullptr;
    wxButton* commSetupButton_ = nullptr;

    wxPanel* paramPanel_ = nullptr;
    OpParamGrid paramGrid_;
    wxButton* changeParamsButton_ = nullptr;

    wxPanel* ratePanel_ = nullptr;
    wxStaticText* rateLabel_[2] = {nullptr, nullptr};
    wxStaticText* rateText_[2] = {nullptr, nullptr};
    wxStaticText* statusText_ = nullptr;
    wxButton* initDeviceButton_ = nullptr;
    // Lab record: a channel's alarm word beside its rate, its counting
    // statistics below it, and the recording marker beside the status line.
    wxStaticText* alarmText_[2] = {nullptr, nullptr};
    wxStaticText* statsText_[2] = {nullptr, nullptr};
    wxStaticText* recordingText_ = nullptr;

    wxPanel* chartPanel_ = nullptr;
    BitmapPanel* stripChart_ = nullptr;
    wxStaticText* maxRangeLabel_ = nullptr;
    wxStaticText* legend_[2] = {nullptr, nullptr};

private:
    void CreateMenus();
    wxPanel* CreateDisconnectedPanel();
    wxPanel* CreateParamPanel();
    wxPanel* CreateRatePanel();
    wxSizer* CreateRateColumn(int channel);
    wxPanel* CreateChartPanel();
};
