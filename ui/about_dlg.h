// CAboutDlg: the about box: product line, version, author credit with a link to the project's
// page, and the globe picture drawn transparently.
#pragma once

#include "ui/framework/bitmap.h"
#include "ui/framework/dialog.h"
#include "ui/link_static.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

    BOOL OnInitDialog() override;
    void DoDataExchange() override;
    void OnPaint() override;

    CLinkStatic link;
    CBitmap picture;
    CBitmap pictureMask;
};

// Where the link leads, and what the box says of its makers.
constexpr const char* kProjectAddress = "https://pulsmark.org/";
constexpr const char* kProjectSiteName = "pulsmark.org";
constexpr const char* kAuthorCredit = "The Pulsmark team - ";
