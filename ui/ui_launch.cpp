#include "ui/ui_launch.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "ui/framework/classic_look.h"
#include "ui/framework/resources.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"

bool DisplayAvailable() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

namespace {
std::unique_ptr<QApplication> g_application;
int g_argc = 1;

// A terminal's Ctrl+C or a TERM signal ends the dialog as its close box would, so the exit
// sequence still runs: hidden chipset functions hidden again, the log flushed, the board's
// state kept.
volatile std::sig_atomic_t g_stopRequested = 0;
void RequestStop(int) { g_stopRequested = 1; }
}  // namespace

void InstallUiHooks(int argc, char** argv, LaunchHooks* hooks) {
    if (!DisplayAvailable()) return;
    g_argc = argc > 0 ? 1 : 0;
    g_application = std::make_unique<QApplication>(g_argc, argv);
    // Qt takes every locale category from the environment; numbers keep their decimal point.
    std::setlocale(LC_NUMERIC, "C");
    ApplyClassicLook(*g_application);
    QApplication::setWindowIcon(LoadIconResource(IDI_MAINFRAME));
    hooks->presenter = [](const char* text, const char* caption, unsigned) {
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::Ok);
        box.exec();
        return 1;
    };
    hooks->runMainDialog = [] {
        CMainDlg dialog;
        std::signal(SIGINT, RequestStop);
        std::signal(SIGTERM, RequestStop);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&dialog] {
            if (g_stopRequested) dialog.EndDialog(IDCANCEL);
        });
        watch.start(100);
        dialog.DoModal();
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    };
    // Batch mode raises the wait cursor once and leaves it up until the program ends.
    hooks->beginWaitCursor = [] { QApplication::setOverrideCursor(Qt::WaitCursor); };
}

void ReleaseUi() { g_application.reset(); }
