/*
 * Lays out the communication setup as one column: the TCP/IP radio button, an indented host row,
 * the USB radio button and the OK/Cancel row. CreateHostRow stores host_ and detect_ as it builds
 * the row. CreateOkCancelButtons stores okButton_ and cancelButton_. So all these pointers are set
 * only once the constructor has run.
 */
#include "dialogs/commsetupdlggui.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dialogs/dialogbuttons.h"

CommSetupDlgGUI::CommSetupDlgGUI(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP starts a new group, and USB, made after it, joins that group, so the two exclude
    // each other.
    tcp_ = new wxRadioButton(this, ID_TCP, _("Connect via TCP/IP"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    sizer->Add(tcp_, 0, wxALL, 5);
    sizer->Add(CreateHostRow(), 0, wxLEFT | wxRIGHT | wxEXPAND, 5);
    usb_ = new wxRadioButton(this, ID_USB, _("Connect via USB"));
    sizer->Add(usb_, 0, wxALL, 5);
    sizer->Add(CreateOkCancelButtons(this, okButton_, cancelButton_), 0, wxALL | wxEXPAND, 5);
    SetSizer(sizer);
}

wxSizer* CommSetupDlgGUI::CreateHostRow() {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Indented below its radio button, to which it belongs.
    row->AddSpacer(20);
    row->Add(new wxStaticText(this, wxID_ANY, _("Host name or IP Address:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             5);
    host_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(220, -1), 0,
                           wxDefaultValidator, "host");
    // Proportion 1 gives the field the row's spare width, ahead of the fixed label and button.
    row->Add(host_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    detect_ = new wxButton(this, ID_DETECT, _("Detect!"));
    row->Add(detect_, 0, wxALIGN_CENTER_VERTICAL);
    return row;
}
