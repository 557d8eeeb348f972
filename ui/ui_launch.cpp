#include "ui/ui_launch.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

std::string DisplayProblem() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool x11 = platform && *platform ? std::strncmp(platform, "xcb", 3) == 0 : !(wayland && *wayland);
    const char* display = std::getenv("DISPLAY");
    if (!x11 || !display || !*display) return "";
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened ? "" : std::string("cannot open the display \"") + display + "\"";
}

namespace {
std::unique_ptr<QApplication> g_application;
int g_argc = 1;

// A terminal's Ctrl+C or a TERM signal ends the open dialogs as their close boxes would, so the
// exit sequence still runs: hidden chipset functions hidden again, the log flushed, the board's
// state kept. The handler only writes to a pipe; the event loop, nested or not, reads it.
int g_stopPipe[2] = {-1, -1};
std::unique_ptr<QSocketNotifier> g_stopNotifier;
void RequestStop(int) {
    const char byte = 1;
    (void)!::write(g_stopPipe[1], &byte, 1);
}

void CloseModalWindows() {
    QWidget* previous = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == previous) break;  // it would not go
        previous = modal;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(IDCANCEL);
        else modal->close();
    }
}
}  // namespace

void StopDialogsOnSignals() {
    if (g_stopNotifier) return;
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_stopNotifier = std::make_unique<QSocketNotifier>(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(g_stopNotifier.get(), &QSocketNotifier::activated, [] {
        char bytes[16];
        while (::read(g_stopPipe[0], bytes, sizeof(bytes)) > 0) {
        }
        CloseModalWindows();
    });
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
}

void InstallUiHooks(int argc, char** argv, LaunchHooks* hooks) {
    if (!DisplayAvailable()) return;
    hooks->displayProblem = DisplayProblem();
    if (!hooks->displayProblem.empty()) return;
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
    StopDialogsOnSignals();
    hooks->runMainDialog = [] {
        CMainDlg dialog;
        dialog.DoModal();
    };
    // Batch mode raises the wait cursor once and leaves it up until the program ends.
    hooks->beginWaitCursor = [] { QApplication::setOverrideCursor(Qt::WaitCursor); };
}

void ReleaseUi() {
    if (g_stopNotifier) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        g_stopNotifier.reset();
        ::close(g_stopPipe[0]);
        ::close(g_stopPipe[1]);
    }
    g_application.reset();
}
