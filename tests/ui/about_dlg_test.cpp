// The about box: its template and the globe drawn through its mask.
#include <gtest/gtest.h>

#include "ui/about_dlg.h"
#include "ui/resource.h"
#include "ui_test_support.h"

namespace {

TEST(AboutBox, TemplateTextsAndPlaces) {
    EnsureApplication();
    CAboutDlg about;
    ASSERT_TRUE(about.Create());
    QWidget* window = about.GetSafeHwnd();
    EXPECT_EQ(window->windowTitle(), "About Pulsmark");
    EXPECT_EQ(window->size(), QSize(243, 132));
    EXPECT_EQ(about.GetDlgItemText(IDOK), "OK");
    EXPECT_EQ(about.GetDlgItemText(IDC_PRODUCT_LINE), "Pulsmark for ICS952607");
    // The template gives places in dialog units, so the expected pixels come from the same
    // mapping.
    EXPECT_EQ(about.GetDlgItem(IDOK)->geometry(), MapDialogRect(56, 60, 50, 14));
    EXPECT_FALSE(about.GetDlgItem(IDC_PICTURE_FRAME)->isVisible());
    EXPECT_EQ(about.link.GetSafeHwnd(), about.GetDlgItem(IDC_WEB_LINK));
    const std::string credit = kAuthorCredit;
    // The credit must have at least three characters, or the start index wraps round and substr
    // throws.
    EXPECT_EQ(credit.substr(credit.size() - 3), " - ");
}

TEST(AboutBox, TheGlobeIsDrawnThroughItsMask) {
    EnsureApplication();
    CAboutDlg about;
    ASSERT_TRUE(about.Create());
    CBitmap original;
    ASSERT_TRUE(original.LoadBitmap(IDB_GLOBE));
    ASSERT_EQ(original.GetSize(), QSize(32, 32));
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    ASSERT_EQ(original.GetPixel(1, 1), white);

    // The mask is white exactly where the picture is white, and the picture black there.
    int transparent = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool clear = original.GetPixel(x, y) == white;
            transparent += clear;
            EXPECT_EQ(about.pictureMask.GetPixel(x, y), clear ? white : black);
            EXPECT_EQ(about.picture.GetPixel(x, y), clear ? black : original.GetPixel(x, y));
        }
    }
    // Of 1024 pixels, more than 100 must be transparent and more than 400 opaque. A blank or solid
    // picture would otherwise pass the loop without proving anything.
    EXPECT_GT(transparent, 100);
    EXPECT_LT(transparent, 1024 - 400);

    const QImage shown = Snapshot(about.GetSafeHwnd());
    // The frame is hidden, but its geometry still says where the globe goes.
    const QPoint at = about.GetDlgItem(IDC_PICTURE_FRAME)->geometry().topLeft();
    EXPECT_EQ(at, MapDialogRect(7, 7, 21, 20).topLeft());
    // The background is read from the dialog's own palette, so the test holds under any colour
    // scheme.
    const QRgb face = about.GetSafeHwnd()->palette().color(QPalette::Window).rgb();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // White pixels must show the dialog's face through; the others keep the bitmap's
            // colour.
            const QRgb expected = original.GetPixel(x, y) == white ? face : original.GetPixel(x, y);
            EXPECT_EQ(shown.pixel(at + QPoint(x, y)), expected) << x << "," << y;
        }
    }
}

}  // namespace
