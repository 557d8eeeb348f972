// render_pictures: draws the dialogs as they look on the built-in simulated board and writes
// them as PNG files (offscreen, no screen needed):
//
//   render_pictures [output directory]        (default: docs/images)
//
// main-dialog.png          the main dialog after "Get Values"
// main-dialog-fresh.png    the main dialog as it opens
// main-dialog-selected.png with a new FSB chosen (not written yet)
// about-box.png            the about box
//
// The run works on a copy of the built-in board, on its virtual clock, so it takes no time
// and leaves the board's saved state alone.
#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/launcher.h"
#include "ui/about_dlg.h"
#include "ui/framework/classic_look.h"
#include "ui/framework/resources.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"

namespace {

namespace fs = std::filesystem;

// A window frame of the classic desktop around a dialog's client area: raised border,
// gradient caption with the icon and the caption buttons.
QImage Framed(QWidget* window, bool minimizeBox) {
    // grab() renders the widget and its children into a pixmap, so no visible screen is needed.
    // Besides the two borders the height adds 18 caption rows and one spare row: a 300 by 200
    // client gives a 308 by 227 image.
    const QImage client = window->grab().toImage();
    const int border = 4, caption = 18;
    QImage image(client.width() + 2 * border, client.height() + 2 * border + caption + 1, QImage::Format_RGB32);
    const QColor face(212, 208, 200), light(255, 255, 255), shadow(128, 128, 128), dark(64, 64, 64);
    image.fill(face);
    QPainter p(&image);
    const int w = image.width(), h = image.height();
    // The bevel is two one-pixel rings. The top and left lines stop short of the far corners,
    // which belong to the darker bottom and right lines.
    p.setPen(face);
    p.drawLine(0, 0, w - 2, 0);
    p.drawLine(0, 0, 0, h - 2);
    p.setPen(light);
    p.drawLine(1, 1, w - 3, 1);
    p.drawLine(1, 1, 1, h - 3);
    p.setPen(dark);
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.setPen(shadow);
    p.drawLine(1, h - 2, w - 2, h - 2);
    p.drawLine(w - 2, 1, w - 2, h - 2);

    // The caption overlaps the 4-pixel border by one and covers rows 3 to 20. The client starts at
    // row 23, so rows 21 and 22 keep the face colour.
    const QRect bar(border - 1 + 0, border - 1 + 0, w - 2 * (border - 1), caption);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, QColor(10, 36, 106));
    gradient.setColorAt(1, QColor(166, 202, 240));
    p.fillRect(bar, gradient);
    const QPixmap icon = LoadIconResource(IDI_MAINFRAME).pixmap(16, 16);
    p.drawPixmap(bar.left() + 2, bar.top() + 1, icon);
    QFont bold = DialogFont("MS Sans Serif", 8);
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::white);
    p.drawText(bar.adjusted(21, 0, -60, 0), Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());

    // Caption buttons: close, and minimise / maximise when the window has them.
    auto button = [&](int right, const char* glyph, bool enabled) {
        // The right argument is the column just past the button, which covers right - 16 to right
        // - 1.
        const QRect r(right - 16, bar.top() + 2, 16, 14);
        p.fillRect(r, face);
        p.setPen(light);
        p.drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
        p.drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
        p.setPen(dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(shadow);
        p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() - QPoint(1, 1));
        p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() - QPoint(1, 1));
        p.setPen(enabled ? Qt::black : shadow);
        const int cx = r.left() + 4, cy = r.top() + 3;
        // Each of the seven rows sets two pixels per diagonal: row 0 has columns 0, 1, 6 and 7,
        // and in row 3 both strokes meet on columns 3 and 4.
        if (glyph[0] == 'x') {
            for (int i = 0; i < 7; ++i) {
                p.drawPoint(cx + i, cy + i + 0);
                p.drawPoint(cx + i + 1, cy + i);
                p.drawPoint(cx + 6 - i, cy + i);
                p.drawPoint(cx + 7 - i, cy + i);
            }
        } else if (glyph[0] == '_') {
            p.fillRect(cx + 1, cy + 6, 6, 2, enabled ? Qt::black : shadow);
        } else {
            p.drawRect(cx, cy, 8, 7);
            p.drawLine(cx, cy + 1, cx + 8, cy + 1);
        }
    };
    int right = bar.right() - 1;
    button(right, "x", true);
    if (minimizeBox) {
        // An offset of 18 leaves a two-pixel gap beside the 16-pixel close button, while 34 sets
        // the minimise button directly against the maximise button.
        button(right - 18, "o", false);
        button(right - 34, "_", true);
    }
    p.drawImage(border, border + caption + 1, client);
    return image;
}

bool Save(const QImage& image, const fs::path& path) {
    if (image.save(QString::fromStdString(path.string()), "PNG")) {
        std::printf("%s\n", path.c_str());
        return true;
    }
    std::fprintf(stderr, "render_pictures: cannot write %s\n", path.c_str());
    return false;
}

void Click(CDialog& dialog, int id, int times = 1) {
    // The cast gives null when the control is absent or is no push button, and the loop then does
    // nothing. A disabled button ignores click().
    auto* button = dynamic_cast<QPushButton*>(dialog.GetDlgItem(id));
    for (int i = 0; i < times && button; ++i) button->click();
}

}  // namespace

int main(int argc, char** argv) {
    // A leading dash brings up the usage text, so a mistyped option does not become a directory
    // name.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: render_pictures [output directory]  (default docs/images)\n");
        return 2;
    }
    const fs::path out = argc > 1 ? argv[1] : "docs/images";
    // Qt chooses its platform plugin while QApplication is constructed, so the default must be in
    // the environment before that. A value already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ApplyClassicLook(application);

    std::error_code error;
    fs::create_directories(out, error);
    // The process id keeps the copies of runs going on at the same time apart.
    const fs::path work = fs::temp_directory_path() / ("pulsmark-pictures-" + std::to_string(::getpid()));
    fs::create_directories(work, error);
    // Each call overwrites error, so the check below sees only this copy's result. An output
    // directory that could not be made shows up later, when Save fails.
    fs::copy(ProgramDirectory() + "/boards", work / "boards", fs::copy_options::recursive, error);
    if (error) {
        std::fprintf(stderr, "render_pictures: cannot copy the built-in boards: %s\n", error.message().c_str());
        return 1;
    }

    bool ok = true, shown = false;
    LaunchHooks hooks;
    hooks.virtualClock = 1;
    hooks.lockDirectory = work.string();
    hooks.runMainDialog = [&] {
        CMainDlg dialog;
        // The zero timer fires once DoModal runs its event loop, so it must be set before that
        // blocking call. Borrowing dialog by reference works because it outlives the loop.
        QTimer::singleShot(0, [&] {
            shown = true;
            QWidget* window = dialog.GetSafeHwnd();
            // The untouched dialog has to be drawn before the first click. Using &= keeps the run
            // going after a failed file, yet still remembers the failure for the exit code.
            ok &= Save(Framed(window, true), out / "main-dialog-fresh.png");
            Click(dialog, IDC_GET_VALUES);
            ok &= Save(Framed(window, true), out / "main-dialog.png");
            Click(dialog, IDC_FSB_UP, 20);  // ten megahertz more
            ok &= Save(Framed(window, true), out / "main-dialog-selected.png");

            CAboutDlg about;
            about.Create();
            ok &= Save(Framed(about.GetSafeHwnd(), false), out / "about-box.png");
            about.DestroyWindow();
            // Ends the modal loop, so that DoModal returns and the run can finish.
            dialog.EndDialog(IDOK);
        });
        dialog.DoModal();
    };
    const int status = RunPulsmark({"-sim=" + (work / "boards" / "default.json").string()}, hooks);
    // The overload with an error code does not throw, so a failed clean-up leaves the exit code as
    // it is.
    fs::remove_all(work, error);
    // The flag is set inside the dialog's event loop, so false means the loop was never reached.
    // Otherwise the exit code depends on the saved files alone.
    if (!shown) {
        std::fprintf(stderr, "render_pictures: the program ended before its dialog (status %d)\n", status);
        return 1;
    }
    return ok ? 0 : 1;
}
