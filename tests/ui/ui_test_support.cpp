#include "ui_test_support.h"

#include <QApplication>
#include <QFontInfo>
#include <cstdio>
// GCC says so by a macro, clang by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define PM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PM_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(PM_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#include "ui/framework/classic_look.h"
#include "ui/resource.h"

namespace {
int g_argc = 1;
char g_name[] = "test_ui";
char* g_argv[] = {g_name, nullptr};
QApplication* g_application = nullptr;

constexpr DialogItem kHostItems[] = {
    {CControlHost::kDialId, ControlKind::kBitmap, "", 55, 32, 33, 31, IDB_DIAL_FACE},
    {CControlHost::kSliderId, ControlKind::kLeftText, "", 59, 100, 190, 9},
    {CControlHost::kButtonId, ControlKind::kPushButton, "Other", 6, 134, 54, 13},
};
constexpr DialogTemplate kHostTemplate{900, "Controls", "MS Sans Serif", 8, 283, 151, kHostItems};

// The offscreen platform cannot grab the mouse for real (the dialog layer's capture works
// inside Qt all the same); its notice about that is noise here.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains("does not support grabbing") || text.startsWith("QStandardPaths:")) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}
}  // namespace

// The font library keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

void EnsureApplication() {
    if (g_application) return;
    qInstallMessageHandler(QuietMessages);
    {
        // The font library's cache, made here, is no leak of ours. Matching a leak against
        // the suppression above costs a process a fifth of a second (symbols of the sanitizer
        // library are read), so it is not left for the exit check to find.
#if defined(PM_ADDRESS_SANITIZER)
        __lsan::ScopedDisabler fontCache;
#endif
        g_application = new QApplication(g_argc, g_argv);
        (void)QFontInfo(QApplication::font()).family();
    }
    ApplyClassicLook(*g_application);
}

void Activate(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
}

QImage Snapshot(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

CControlHost::CControlHost() : CDialog(kHostTemplate) {}

BOOL CControlHost::OnInitDialog() {
    CDialog::OnInitDialog();
    if (disableDialAtStart) dial.EnableWindow(FALSE_);
    return TRUE_;
}

void CControlHost::DoDataExchange() {
    DdxControl(kDialId, dial);
    DdxControl(kSliderId, slider);
}

void CControlHost::OnHScroll(UINT code, UINT position, CWnd* sender) { notes.push_back({code, position, sender}); }

BOOL CControlHost::OnCommand(int id) {
    commands.push_back(id);
    return CDialog::OnCommand(id);
}
