// How the main window keeps every text whole: fields and rate texts sized for
// the widest value they can show, in the current font and language, and a
// window that never gets narrower than its fitted layout.
#include <algorithm>

#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "mainframe/fieldwidths.h"
#include "mainframe/mainframe.h"
#include "device/channelfields.h"

namespace {

// Room for the static border and GTK's padding around a rate text.
const wxSize kRateTextMargin(8, 4);
// The panel's historic field width, kept as the least.
constexpr int kMinFieldWidth = 60;
// Rates as "%1.1lf cps" up to eight digits before the point.
const wxString kWidestRate = wxT("00000000.0");

}  // namespace

void MainFrame::SizeRateTexts() {
    wxFont font = rateText_[0]->GetFont();
    font.SetPointSize(20);
    for (wxStaticText* text : rateText_) {
        text->SetFont(font);
        // Measured with the font itself: GTK reports the preferred size of
        // the old font until the new style has been applied. The unit is
        // part of the text and must fit as well.
        const wxString widest = WidestInFont(*text, kWidestRate) + wxT(" cps");
        text->SetMinSize(text->GetTextExtent(widest) + kRateTextMargin);
        text->SetLabel(wxEmptyString);
    }
}

bool MainFrame::SizeValueFields() {
    bool grown = false;
    for (const ChannelField& field : ChannelFields()) {
        if (field.kind == ChannelFieldKind::Output)
            continue;
        const wxString digits = WidestValueTemplate(field);
        for (const char* letter : {"A", "B"}) {
            auto* text = dynamic_cast<wxTextCtrl*>(
                FindWindowByName(wxString(field.fileName) + letter, paramPanel_));
            if (!text)
                continue;
            const int textWidth = text->GetTextExtent(WidestInFont(*text, digits)).x;
            const int width = std::max(kMinFieldWidth, text->GetSizeFromTextSize(textWidth).x);
            if (width > text->GetMinSize().x) {
                // The height stays the entry's first one, like its neighbours'.
                text->SetMinSize(wxSize(width, text->GetSize().y));
                grown = true;
            }
        }
    }
    return grown;
}

void MainFrame::SizeStatusText() {
    // Two lines are always reserved and the text wraps into them, so the
    // longest line (every flag set) fits and a status change moves nothing.
    wxClientDC dc(statusText_);
    dc.SetFont(statusText_->GetFont());
    statusText_->SetMinSize(wxSize(1, dc.GetMultiLineTextExtent(wxT("Ag\nAg")).y));
}

void MainFrame::WrapStatusText() {
    statusText_->SetLabel(statusLine_);
    const int width = statusText_->GetClientSize().x;
    if (width > 0)
        statusText_->Wrap(width);
}

void MainFrame::SetMinSizeFromLayout() {
    wxWindow* const panels[] = {disconnectedPanel_, paramPanel_, ratePanel_, chartPanel_};
    bool shown[4];
    for (int i = 0; i < 4; ++i)
        shown[i] = panels[i]->IsShown();
    const auto fitting = [&](bool connectedView) {
        panels[0]->Show(!connectedView);
        for (int i = 1; i < 4; ++i)
            panels[i]->Show(connectedView);
        return mainSizer_->ComputeFittingWindowSize(this);
    };
    wxSize least = fitting(true);
    least.IncTo(fitting(false));
    for (int i = 0; i < 4; ++i)
        panels[i]->Show(shown[i]);
    SetMinSize(least);
}

void MainFrame::OnParamPanelSize(wxSizeEvent& event) {
    event.Skip();
    // GTK knows an entry's padding only once the entry has its place on
    // screen: the fields are measured again then, and the window's least
    // size follows them. Fields only grow, so this settles at once.
    CallAfter([this] {
        if (!SizeValueFields())
            return;
        SetMinSizeFromLayout();
        wxSize size = GetSize();
        size.IncTo(GetMinSize());
        SetSize(size);
        Layout();
    });
}
