/*
 * Builds the about box from a fixed template and fills in what is known only at run time: the chip
 * caption and the link address. OnInitDialog also prepares a picture and a mask of the same size,
 * and OnPaint combines the two with the dialog's background. Both steps rely on the same mask, so
 * picture and mask must change together.
 */
#include "ui/about_dlg.h"

#include <QWidget>

#include "app/system.h"
#include "ui/framework/dc.h"
#include "ui/resource.h"

namespace {
using K = ControlKind;
constexpr DialogItem kAboutItems[] = {
    {IDOK, K::kDefPushButton, "OK", 56, 60, 50, 14},
    {IDC_PRODUCT_LINE, K::kCenteredText, "", 35, 11, 97, 9},  // the chip of the run, set in OnInitDialog
    {IDC_STATIC, K::kCenteredText, "Version 1.07 - December 2004", 33, 27, 106, 9},
    {IDC_STATIC, K::kRightText, kAuthorCredit, 8, 44, 86, 9},
    {IDC_WEB_LINK, K::kLeftText, kProjectSiteName, 97, 44, 58, 9},
    {IDC_PICTURE_FRAME, K::kFrame, "", 7, 7, 21, 20, 0, true},
};
// The credit is right-aligned and ends at 8 + 86 = 94; the link starts at 97 on the same row, so
// the two read as one line.
constexpr DialogTemplate kAboutTemplate{IDD_ABOUT_BOX, "About Pulsmark", "MS Sans Serif", 8, 162, 81, kAboutItems};

constexpr int kPictureSize = 32;
}  // namespace

CAboutDlg::CAboutDlg() : CDialog(kAboutTemplate) {}

void CAboutDlg::DoDataExchange() {
    CDialog::DoDataExchange();
    DdxControl(IDC_WEB_LINK, link);
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PRODUCT_LINE, CurrentChip().caption);
    if (picture.LoadBitmap(IDB_GLOBE)) {
        // The colour at (1, 1) is the picture's background: the mask marks it white, and the
        // picture gets black there so that the two copies in OnPaint leave the dialog showing.
        const QRgb transparent = picture.GetPixel(1, 1);
        const QSize size = picture.GetSize();
        pictureMask.CreateBitmap(size.width(), size.height(), 1);
        pictureMask.CopyFromColor(picture, transparent);
        CDc dc(&picture.Image());
        dc.SetTextColor(kWhite);
        dc.SetBkColor(kBlack);
        dc.BitBlt(0, 0, size.width(), size.height(), pictureMask, 0, 0, RasterOp::kSrcAnd);
    }
    link.SetAddress(kProjectAddress);
    return TRUE_;
}

void CAboutDlg::OnPaint() {
    QWidget* frame = GetDlgItem(IDC_PICTURE_FRAME);
    if (!frame || !picture.IsLoaded()) return;
    const QPoint at = frame->geometry().topLeft();
    CDc dc(hwnd);
    // Where the mask is white, a dialog value of 212 survives the AND, and OR with black leaves it
    // at 212. Where it is black, the AND gives 0 and the OR puts in the picture's own colour.
    dc.BitBlt(at.x(), at.y(), kPictureSize, kPictureSize, pictureMask, 0, 0, RasterOp::kSrcAnd);
    dc.BitBlt(at.x(), at.y(), kPictureSize, kPictureSize, picture, 0, 0, RasterOp::kSrcPaint);
}
