// How the program meets its display: a named display that cannot be opened is said, not
// aborted on; TERM or Ctrl+C ends every open dialog and message box.
#include <gtest/gtest.h>

#include "support/test_support.h"  // before Qt: plain names like "slots" stay plain

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <optional>

#include "app/main_app.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"
#include "ui/ui_launch.h"
#include "ui_test_support.h"

namespace {

// Sets environment variables for a test and puts the old values back.
class CEnvironment {
public:
    void Set(const char* name, const char* value) {
        if (!saved.count(name)) {
            const char* old = std::getenv(name);
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~CEnvironment() {
        for (const auto& [name, value] : saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved;
};

// No X server answers on display 4242 (no socket of that number).
constexpr const char* kDeadDisplay = ":4242";

TEST(DisplayProblem, ANamedDisplayWithoutAServerIsSaid) {
    struct Case {
        const char* display;
        const char* platform;
        const char* wayland;
        bool problem;
    };
    const Case cases[] = {
        {kDeadDisplay, nullptr, nullptr, true},
        {kDeadDisplay, "xcb", nullptr, true},
        {kDeadDisplay, "xcb", "wayland-0", true},
        {kDeadDisplay, "offscreen", nullptr, false},
        {kDeadDisplay, nullptr, "wayland-0", false},  // Qt may take the Wayland one
        {nullptr, "offscreen", nullptr, false},
    };
    for (const Case& c : cases) {
        CEnvironment environment;
        environment.Set("DISPLAY", c.display);
        environment.Set("QT_QPA_PLATFORM", c.platform);
        environment.Set("WAYLAND_DISPLAY", c.wayland);
        const std::string problem = DisplayProblem();
        EXPECT_EQ(problem.empty(), !c.problem) << (c.platform ? c.platform : "-") << ": " << problem;
        if (c.problem) {
            EXPECT_EQ(problem, "cannot open the display \":4242\"");
        }
    }
}

// Qt would abort (exit 134); the program says why and that it can run unattended, status 2.
TEST(DisplayProblem, TheProgramEndsWithTheNoDisplayHint) {
    CEnvironment environment;
    environment.Set("DISPLAY", kDeadDisplay);
    environment.Set("QT_QPA_PLATFORM", nullptr);
    environment.Set("WAYLAND_DISPLAY", nullptr);
    const std::string dir = MakeTempDir();
    environment.Set("XDG_STATE_HOME", dir.c_str());
    char name[] = "pulsmark";
    char* argv[] = {name, nullptr};
    LaunchHooks hooks;
    InstallUiHooks(1, argv, &hooks);
    EXPECT_FALSE(hooks.runMainDialog);
    hooks.lockDirectory = dir;
    hooks.virtualClock = 1;
    ::testing::internal::CaptureStderr();
    const int status = RunPulsmark({"-sim=default"}, hooks);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, CMainApp::kNoDisplay);
    EXPECT_NE(said.find("pulsmark: cannot open the display \":4242\"\n"), std::string::npos) << said;
    EXPECT_NE(said.find(kNoDisplayNotice), std::string::npos) << said;
}

// TERM with the about box and a message box over it open: all three windows go, innermost first.
TEST(StopOnSignals, TermEndsEveryOpenDialog) {
    EnsureApplication();
    StopDialogsOnSignals();
    std::vector<std::string> seen;
    bool hung = false;
    CMainDlg dialog;
    auto title = [] {
        QWidget* modal = QApplication::activeModalWidget();
        return modal ? modal->windowTitle().toStdString() : std::string("-");
    };
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {  // in the about box's loop
            seen.push_back(title());
            QTimer::singleShot(0, [&] {  // in the message box's loop
                seen.push_back(title());
                std::raise(SIGTERM);
            });
            QMessageBox box(QMessageBox::Warning, "pulsmark", "Unable to open hyperlink:", QMessageBox::Ok);
            box.exec();
            seen.push_back("box closed");
        });
        QTest::mouseClick(dialog.GetDlgItem(IDC_ABOUT), Qt::LeftButton);
        seen.push_back("about closed");
    });
    QTimer guard;  // only a failing run gets here: it would hang otherwise
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        hung = true;
        while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    guard.start(20000);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(hung);
    EXPECT_EQ(seen, (std::vector<std::string>{"About Pulsmark", "pulsmark", "box closed", "about closed"}));
    ReleaseUi();  // the default signal handling again
}

}  // namespace
