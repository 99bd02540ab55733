/*
 * Builds the main window's widgets, which MainFrame then drives: the menu bar from the MainMenus
 * table, and four panels stacked in one vertical sizer. The disconnected panel and the chart panel
 * both stretch; MainFrame shows the disconnected panel alone or the other three, so the spare
 * height goes to whichever is visible. Every panel is created shown. Rates, alarms, statistics and
 * legends come in pairs indexed by channel 0 and 1, and the member pointers are kept for the
 * derived class to fill, size and show. Buttons and menu items carry the command ids the derived
 * class binds to.
 */
#include "mainframe/mainframegui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "mainframe/bitmappanel.h"
#include "mainframe/chartcolours.h"
#include "mainframe/mainmenus.h"

namespace {

// The accelerator follows the translated label after a tab, so translators
// never see (or break) it.
wxString WithAccel(const wxString& label, const wxString& accel) {
    // With no accelerator the label is used as it is, without a trailing tab.
    return accel.empty() ? label : label + wxT("\t") + accel;
}

}  // namespace

MainFrameGUI::MainFrameGUI(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(686, 682),
              wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL) {
    // The window receives idle events even when idle processing is limited to windows that ask for
    // it; MainFrame starts its device search from one.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // The menus come before the panels are laid out, so the menu bar is part of the layout.
    CreateMenus();

    mainSizer_ = new wxBoxSizer(wxVERTICAL);
    // The proportion of 1 for the disconnected and chart panels lets whichever of them is shown
    // take the spare height.
    mainSizer_->Add(CreateDisconnectedPanel(), 1, wxEXPAND);
    mainSizer_->Add(CreateParamPanel(), 0, wxEXPAND);
    mainSizer_->Add(CreateRatePanel(), 0, wxEXPAND);
    mainSizer_->Add(CreateChartPanel(), 1, wxEXPAND);
    SetSizer(mainSizer_);
    Layout();
}

void MainFrameGUI::CreateMenus() {
    auto* bar = new wxMenuBar;
    for (const MainMenu& rows : MainMenus()) {
        auto* menu = new wxMenu;
        for (const MainMenuItem& row : rows.items) {
            // Separator rows carry no label or help and are only appended as a separator.
            if (row.id == wxID_SEPARATOR) {
                menu->AppendSeparator();
                continue;
            }
            // An empty help text stays empty instead of going through translation.
            const wxString help = *row.help ? wxGetTranslation(row.help) : wxString();
            // The label is translated first and the untranslated accelerator appended after it.
            menu->Append(row.id, WithAccel(wxGetTranslation(row.label), row.shortcut), help, row.kind);
        }
        bar->Append(menu, wxGetTranslation(rows.title));
    }
    SetMenuBar(bar);
}

wxPanel* MainFrameGUI::CreateDisconnectedPanel() {
    disconnectedPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL, wxT("disconnectedPanel"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    disconnectedText_ = new wxStaticText(
        disconnectedPanel_, wxID_ANY,
        _("The device could not be connected.\nIt might be disconnected, not powered on, or the "
          "communication setup is invalid."),
        wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    retryButton_ = new wxButton(disconnectedPanel_, ID_RETRY_CONNECTION, _("Retry Connection"));
    commSetupButton_ = new wxButton(disconnectedPanel_, ID_COMM_SETUP, _("Communication Setup..."));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(retryButton_, 0, wxALL, 5);
    buttons->Add(commSetupButton_, 0, wxALL, 5);

    // The two stretch spacers centre the text and buttons vertically in the panel.
    sizer->AddStretchSpacer();
    sizer->Add(disconnectedText_, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 10);
    sizer->Add(buttons, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 5);
    sizer->AddStretchSpacer();
    disconnectedPanel_->SetSizer(sizer);
    return disconnectedPanel_;
}

wxPanel* MainFrameGUI::CreateParamPanel() {
    paramPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                              wxT("paramPanel"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, paramPanel_, _("Operational Parameters"));
    // The grid's controls are made children of the static box, the parent wx expects for a
    // wxStaticBoxSizer's contents.
    wxWindow* parent = box->GetStaticBox();

    // Read-only: the panel only shows parameters; changes go through the Change Parameters button.
    paramGrid_ = OpParamGrid::Build(parent, OpParamGrid::Mode::ReadOnly, ID_ANOUT1, ID_ANOUT2);
    box->Add(paramGrid_.sizer, 0, wxALL, 5);
    changeParamsButton_ = new wxButton(paramPanel_, ID_CHANGE_PARAMETERS, _("Change Parameters..."));
    sizer->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(changeParamsButton_, 0, wxALL, 8);
    paramPanel_->SetSizer(sizer);
    return paramPanel_;
}

wxPanel* MainFrameGUI::CreateRatePanel() {
    ratePanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                             wxT("ratePanel"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* rates = new wxBoxSizer(wxHORIZONTAL);
    for (int channel = 0; channel < 2; ++channel) {
        rateLabel_[channel] = new wxStaticText(
            ratePanel_, wxID_ANY, channel == 0 ? _("Channel A:") : _("Channel B:"), wxDefaultPosition,
            wxDefaultSize, 0, channel == 0 ? wxT("rateLabelA") : wxT("rateLabelB"));
        rates->Add(rateLabel_[channel], 0, wxALIGN_TOP | wxTOP | wxLEFT | wxRIGHT, 8);
        rates->Add(CreateRateColumn(channel), 0, wxALIGN_TOP | wxRIGHT, 16);
    }

    auto* status = new wxBoxSizer(wxHORIZONTAL);
    // wxST_NO_AUTORESIZE: a new status label never resizes the control; its size comes from the
    // sizing code and from wrapping.
    statusText_ = new wxStaticText(ratePanel_, wxID_ANY, _("Status"), wxDefaultPosition,
                                   wxDefaultSize, wxST_NO_AUTORESIZE, wxT("status"));
    initDeviceButton_ = new wxButton(ratePanel_, ID_INIT_DEVICE, _("Init Device!"));
    // The button keeps its place while hidden: a status change must not move
    // the chart below.
    recordingText_ = new wxStaticText(ratePanel_, wxID_ANY, _("Recording"), wxDefaultPosition, wxDefaultSize, 0,
                                      wxT("recording"));
    recordingText_->SetForegroundColour(wxColour(192, 0, 0));
    // Hidden until a recording starts; its place is reserved, so showing it moves nothing.
    recordingText_->Hide();
    // The status text takes all spare width in its row.
    status->Add(statusText_, 1, wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT, 8);
    status->Add(recordingText_, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 8);
    status->Add(initDeviceButton_, 0,
                wxALIGN_CENTRE_VERTICAL | wxRIGHT | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 8);

    sizer->Add(rates, 0, wxEXPAND | wxTOP | wxBOTTOM, 6);
    sizer->Add(status, 0, wxEXPAND | wxBOTTOM, 6);
    ratePanel_->SetSizer(sizer);
    return ratePanel_;
}

wxSizer* MainFrameGUI::CreateRateColumn(int channel) {
    // The rate is right-aligned in a field that keeps its size whatever number it shows; the
    // sizing code gives it the width.
    rateText_[channel] = new wxStaticText(ratePanel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                          wxALIGN_RIGHT | wxST_NO_AUTORESIZE | wxBORDER_STATIC,
                                          channel == 0 ? wxT("rateA") : wxT("rateB"));
    alarmText_[channel] = new wxStaticText(ratePanel_, wxID_ANY, _("ALARM"), wxDefaultPosition, wxDefaultSize, 0,
                                           channel == 0 ? wxT("alarmA") : wxT("alarmB"));
    alarmText_[channel]->SetForegroundColour(wxColour(255, 0, 0));
    // The bold font is set here, before SizeLabTexts measures the word with it.
    alarmText_[channel]->SetFont(alarmText_[channel]->GetFont().Bold());
    alarmText_[channel]->Hide();
    statsText_[channel] = new wxStaticText(ratePanel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                           wxALIGN_RIGHT | wxST_NO_AUTORESIZE,
                                           channel == 0 ? wxT("statsA") : wxT("statsB"));
    // Hidden until the statistics setting or menu item shows it.
    statsText_[channel]->Hide();
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(rateText_[channel], 0, wxALIGN_CENTRE_VERTICAL);
    // Reserved while hidden: an alarm must not move the rates.
    line->Add(alarmText_[channel], 0, wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 6);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(line, 0);
    // The statistics sit under the rate and alarm line of the same channel.
    column->Add(statsText_[channel], 0, wxTOP, 2);
    return column;
}

wxPanel* MainFrameGUI::CreateChartPanel() {
    chartPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                              wxT("chartPanel"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    stripChart_ = new BitmapPanel(chartPanel_);
    stripChart_->SetName(wxT("stripChart"));
    stripChart_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // The chart keeps at least this size; with proportion 1 below, it takes the chart panel's
    // spare room.
    stripChart_->SetMinSize(wxSize(600, 200));

    auto* legend = new wxBoxSizer(wxHORIZONTAL);
    maxRangeLabel_ = new wxStaticText(chartPanel_, wxID_ANY, _("Max Range:"));
    // Placeholder text until UpdateParamsDisplay sets the legend from the channel's range.
    legend_[0] = new wxStaticText(chartPanel_, wxID_ANY, wxT("ChA: ????"), wxDefaultPosition,
                                  wxDefaultSize, 0, wxT("legendA"));
    // Each legend takes its channel's chart colour, so it matches its trace.
    legend_[0]->SetForegroundColour(ChartColours::ChannelA());
    legend_[1] = new wxStaticText(chartPanel_, wxID_ANY, wxT("ChB: ????"), wxDefaultPosition,
                                  wxDefaultSize, 0, wxT("legendB"));
    legend_[1]->SetForegroundColour(ChartColours::ChannelB());
    legend->Add(maxRangeLabel_, 0, wxRIGHT, 12);
    legend->Add(legend_[0], 0, wxRIGHT, 12);
    legend->Add(legend_[1], 0, 0, 0);

    sizer->Add(stripChart_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(legend, 0, wxALL, 8);
    chartPanel_->SetSizer(sizer);
    return chartPanel_;
}
