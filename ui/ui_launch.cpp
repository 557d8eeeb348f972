#include "ui/ui_launch.h"

#include <QApplication>
#include <QMessageBox>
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
}  // namespace

void InstallUiHooks(int argc, char** argv, LaunchHooks* hooks) {
    if (!DisplayAvailable()) return;
    g_argc = argc > 0 ? 1 : 0;
    g_application = std::make_unique<QApplication>(g_argc, argv);
    ApplyClassicLook(*g_application);
    QApplication::setWindowIcon(LoadIconResource(IDI_MAINFRAME));
    hooks->presenter = [](const char* text, const char* caption, unsigned) {
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::Ok);
        box.exec();
        return 1;
    };
    hooks->runMainDialog = [] {
        CMainDlg dialog;
        dialog.DoModal();
    };
    // Batch mode raises the wait cursor once and leaves it up until the program ends.
    hooks->beginWaitCursor = [] { QApplication::setOverrideCursor(Qt::WaitCursor); };
}
