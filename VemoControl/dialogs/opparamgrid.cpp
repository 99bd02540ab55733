/*
 * Builds the grid of operating parameters for channels A and B, either editable or read-only with
 * disabled fields. ShowLayout later shows or hides parts of it to match a ParamsLayout. Build
 * makes an eight-column flex grid that GridBuilder fills strictly in order: a header row, then one
 * row per channel. Each row adds exactly eight cells, so a cell added or removed in one row must
 * be matched in the others, or every later cell shifts column. The returned OpParamGrid keeps the
 * controls.
 */
#include "dialogs/opparamgrid.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "mainframe/paramslayout.h"

namespace {

// Suffix of each window name by channel. For example, channel 1's background field is named
// "bkgB".
constexpr const char* kLetter[2] = {"A", "B"};
// Flags of an ordinary cell: horizontal margins, centred vertically.
constexpr int kCell = wxLEFT | wxRIGHT | wxALIGN_CENTRE_VERTICAL;

class GridBuilder {
public:
    GridBuilder(wxWindow* parent, OpParamGrid::Mode mode, OpParamGrid& grid)
        : parent_(parent), mode_(mode), grid_(grid) {}

    void AddHeaders() {
        // The empty cell above the row labels keeps the headers over their columns.
        grid_.sizer->AddSpacer(0);
        grid_.energyHeader = AddHeader(_("Energy"));
        // An empty heading above the ".." column keeps the header row at eight cells.
        grid_.dotsHeader = AddHeader(wxEmptyString);
        grid_.keVHeader = AddHeader(_("[keV]"));
        AddHeader(_("Bkg [cps]"));
        AddHeader(_("Smooth [s]"));
        AddHeader(_("Range [cps/V]"));
        grid_.outputHeader = AddHeader(_("Output"));
    }

    void AddRow(int channel, int outputId) {
        OpParamRowControls& row = grid_.row[channel];
        row.label = new wxStaticText(parent_, wxID_ANY, channel == 0 ? _("Channel A:") : _("Channel B:"),
                                     wxDefaultPosition, wxDefaultSize, 0, wxString("rowLabel") + kLetter[channel]);
        grid_.sizer->Add(row.label, 0, kCell, 4);
        row.lowerLevel = AddField("lowerLevel", channel);
        row.dots = new wxStaticText(parent_, wxID_ANY, wxT(".."));
        grid_.sizer->Add(row.dots, 0, kCell | wxALIGN_CENTRE_HORIZONTAL, 2);
        row.upperLevel = AddField("upperLevel", channel);
        row.bkg = AddField("bkg", channel);
        row.smooth = AddField("smooth", channel);
        row.range = AddField("range", channel);
        // The analog outputs' names are the device's labels, not translated.
        row.output = new wxCheckBox(parent_, outputId, channel == 0 ? wxT("AnOut1") : wxT("AnOut2"),
                                    wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                    wxString("output") + kLetter[channel]);
        // In a read-only grid the outputs are shown but cannot be changed.
        row.output->Enable(mode_ == OpParamGrid::Mode::Editable);
        grid_.sizer->Add(row.output, 0, kCell, 4);
    }

private:
    wxStaticText* AddHeader(const wxString& text) {
        auto* label = new wxStaticText(parent_, wxID_ANY, text);
        grid_.sizer->Add(label, 0, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_BOTTOM | wxLEFT | wxRIGHT, 4);
        return label;
    }

    wxTextCtrl* AddField(const char* stem, int channel) {
        auto* field = new wxTextCtrl(parent_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, wxString(stem) + kLetter[channel]);
        if (mode_ == OpParamGrid::Mode::Editable) {
            // GTK's default entry is far wider than eight digits need.
            field->SetMinSize(parent_->FromDIP(wxSize(90, -1)));
            grid_.sizer->Add(field, 0, wxEXPAND | wxALL, 2);
        } else {
            // The main window widens its fields to the widest value in its font.
            field->SetMinSize(wxSize(60, -1));
            field->Disable();
            grid_.sizer->Add(field, 0, kCell, 4);
        }
        return field;
    }

    wxWindow* parent_;
    OpParamGrid::Mode mode_;
    OpParamGrid& grid_;
};

}  // namespace

OpParamGrid OpParamGrid::Build(wxWindow* parent, Mode mode, int outputIdA, int outputIdB) {
    OpParamGrid grid;
    // Three rows of eight columns, 2 px between rows and none between columns.
    grid.sizer = new wxFlexGridSizer(3, 8, 2, 0);
    // Only the editable grid stretches with its window; the read-only grid keeps its natural size.
    if (mode == Mode::Editable) {
        for (int col = 0; col < 8; ++col)
            grid.sizer->AddGrowableCol(col);
        for (int row = 0; row < 3; ++row)
            grid.sizer->AddGrowableRow(row);
    }
    // Headers first, then channel 0 and channel 1, since the flex grid places cells in the order
    // they are added.
    GridBuilder builder(parent, mode, grid);
    builder.AddHeaders();
    builder.AddRow(0, outputIdA);
    builder.AddRow(1, outputIdB);
    return grid;
}

void OpParamGrid::ShowLayout(const ParamsLayout& layout) {
    // The energy headings and the lower level, dots and upper level of both rows fill columns 1 to
    // 3. Hiding them all together removes those whole columns from the grid.
    energyHeader->Show(layout.showEnergy);
    dotsHeader->Show(layout.showEnergy);
    keVHeader->Show(layout.showEnergy);
    outputHeader->Show(layout.channelRows);
    for (int channel = 0; channel < 2; ++channel) {
        OpParamRowControls& r = row[channel];
        r.lowerLevel->Show(layout.showEnergy);
        r.dots->Show(layout.showEnergy);
        r.upperLevel->Show(layout.showEnergy);
        // The row label follows the layout, so it changes with each call.
        r.label->SetLabel(ParamsRowLabel(layout, channel));
        r.output->Show(layout.channelRows);
    }
}
