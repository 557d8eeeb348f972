// The web link of the about box: the command it falls back to, what it reports when the page
// does not open, and how it looks and behaves under the mouse.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "fake_shell_os.h"
#include "support/test_support.h"
#include "ui/about_dlg.h"
#include "ui/resource.h"
#include "ui_test_support.h"

namespace {

// Checks the web link in layers: building the fallback command and the error texts as plain
// functions, then OpenAddress against CFakeShellOs, then the colours, mouse handling and opening
// of the link in a real about box. COsScope puts the fake in place of the OS layer, so no browser
// starts; a test sets the answers of the fake before the call and reads its records afterwards. A
// click returns without waiting for the opener, so FinishOpen has to run before the outcome is
// checked. The cursor tests steer the lookup through environment variables and temporary
// directories instead.
const std::string kUrl = "https://pulsmark.org/";

// Both lists are argument vectors with the program first. An empty command means that there is
// nothing to run.
struct CommandCase {
    const char* what;
    std::vector<std::string> registered;
    std::vector<std::string> command;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.what; }

class OpenCommand : public ::testing::TestWithParam<CommandCase> {};

// Arguments before the one with %1 are kept, that one is cut at the placeholder, and the address
// follows as an argument of its own. So "--url=%1" becomes "--url=" and the address, a lone
// opening quote before %1 is dropped, and whatever comes after is lost. Without a program in front
// of the placeholder the result is empty, since the address itself would be run.
TEST_P(OpenCommand, ArgumentsUpToThePlaceholderThenTheAddress) {
    EXPECT_EQ(BuildOpenCommand(GetParam().registered, kUrl), GetParam().command) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenCommand,
    ::testing::Values(
        CommandCase{"plain placeholder", {"firefox", "%1"}, {"firefox", kUrl}},
        CommandCase{"quoted placeholder", {"/opt/browser/run", "-nohome", "\"%1\""}, {"/opt/browser/run", "-nohome", kUrl}},
        CommandCase{"the rest is cut", {"browser", "--new", "%1", "--after"}, {"browser", "--new", kUrl}},
        CommandCase{"no placeholder", {"lynx", "-accept_all_cookies"}, {"lynx", "-accept_all_cookies", kUrl}},
        CommandCase{"placeholder inside an argument", {"app", "--url=%1"}, {"app", "--url=", kUrl}},
        CommandCase{"nothing registered", {}, {}},
        CommandCase{"the address as the program", {"%1", "x"}, {}}));

// The error fields are what the fake answers, with 0 for success. The field ran lists the commands
// expected to be started and is empty when none may be.
struct OpenCase {
    const char* what;
    DWORD shellError;
    std::optional<std::vector<std::string>> registered;
    DWORD runError;
    int result;
    std::vector<std::vector<std::string>> ran;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.what; }

class OpenAddress : public ::testing::TestWithParam<OpenCase> {};

// The desktop opener is tried first with the address as given. The registered command is asked for
// only after that has failed, and it is run only if BuildOpenCommand leaves something to run.
TEST_P(OpenAddress, BrowserFirstThenTheRegisteredCommand) {
    const OpenCase& c = GetParam();
    CFakeShellOs os;
    COsScope scope(os);
    os.shellError = c.shellError;
    os.registered = c.registered;
    os.runError = c.runError;
    EXPECT_EQ(CLinkStatic::OpenAddress(kUrl, SW_SHOW), c.result) << c.what;
    EXPECT_EQ(os.opened, std::vector<std::string>{kUrl});
    EXPECT_EQ(os.asked, c.shellError != 0);
    EXPECT_EQ(os.ran, c.ran) << c.what;
}

const std::vector<std::string> kFirefox{"firefox", "%1"};
// With no usable command the opener's own code comes back, 31 or 27 here. Once a command has been
// tried its code counts instead: the opener fails with 2, the command with 5, and the result is 5.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenAddress,
    ::testing::Values(OpenCase{"the browser opens it", 0, kFirefox, 0, kOpenedCode, {}},
                      OpenCase{"the registered command", 31, kFirefox, 0, kOpenedCode, {{"firefox", kUrl}}},
                      OpenCase{"nothing registered: the shell's code", 31, std::nullopt, 0, 31, {}},
                      OpenCase{"the command fails: its code", 2, kFirefox, 5, 5, {{"firefox", kUrl}}},
                      OpenCase{"a registration that would run the address", 27, std::vector<std::string>{"%1"}, 0, 27,
                               {}}));

TEST(OpenAddressInput, AnAddressThatLooksLikeAnOptionIsNotOpened) {
    CFakeShellOs os;
    COsScope scope(os);
    // A working command is registered so that an address slipping past the check would show up in
    // ran.
    os.registered = kFirefox;
    // A browser would take this text as one of its options. It is turned down with 2, the code for
    // a file not found, before the opener or the command sees it.
    EXPECT_EQ(CLinkStatic::OpenAddress("--new-instance", SW_SHOW), 2);
    EXPECT_EQ(CLinkStatic::OpenAddress("", SW_SHOW), 2);
    EXPECT_TRUE(os.opened.empty());
    EXPECT_TRUE(os.ran.empty());
}

struct ErrorCase {
    int code;
    const char* text;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << "code " << c.code; }

class OpenErrors : public ::testing::TestWithParam<ErrorCase> {};

// The text is the fixed heading, a blank line and the sentence for the code. The comparison is
// exact, down to the line breaks and the space that ends the text for 26.
TEST_P(OpenErrors, HeadingAndTheTextForTheCode) {
    EXPECT_EQ(CLinkStatic::OpenErrorMessage(GetParam().code),
              std::string("Unable to open hyperlink:\n\n") + GetParam().text);
}

// Codes without a text of their own, among them 1 and negative ones, fall through to "Unknown
// Error" with the number in brackets. 0 is not success here but stands for lack of memory or
// resources.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenErrors,
    ::testing::Values(ErrorCase{0, "The operating system is out\nof memory or resources."},
                      ErrorCase{2, "The specified file was not found."},
                      ErrorCase{3, "The specified path was not found."},
                      ErrorCase{5, "The operating system denied\naccess to the specified file."},
                      ErrorCase{8, "There was not enough memory to complete the operation."},
                      ErrorCase{11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
                      ErrorCase{26, "A sharing violation occurred. "},
                      ErrorCase{27, "The filename association is\nincomplete or invalid."},
                      ErrorCase{28, "The DDE transaction could not\nbe completed because the request timed out."},
                      ErrorCase{29, "The DDE transaction failed."},
                      ErrorCase{30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
                                    "being processed."},
                      ErrorCase{31, "There is no application associated\nwith the given filename extension."},
                      ErrorCase{32, "The specified dynamic-link library was not found."},
                      ErrorCase{4, "Unknown Error (4) occurred."},
                      ErrorCase{-7, "Unknown Error (-7) occurred."},
                      ErrorCase{1, "Unknown Error (1) occurred."}));

TEST(OpenErrorBox, ShowsAWarningCaptionedWithTheProgramsName) {
    CFakeShellOs os;
    os.SetModulePath("/opt/tools/pulsmark");
    COsScope scope(os);
    CLinkStatic::ShowOpenError(26);
    ASSERT_EQ(os.messages.size(), 1u);
    // The caption is the last part of the module path, without the directories.
    EXPECT_EQ(os.messages[0].caption, "pulsmark");
    EXPECT_EQ(os.messages[0].text, "Unable to open hyperlink:\n\nA sharing violation occurred. ");
    // In a message box type these bits select the icon; the mask leaves out the choice of buttons
    // and other flags.
    EXPECT_EQ(os.messages[0].type & 0xF0, MB_ICONWARNING);
}

// The about box's link, on a fake desktop.
class LinkInAboutBox : public CApplicationFirst, public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        os.SetModulePath("/opt/tools/pulsmark");
        ASSERT_TRUE(about.Create());
        Activate(about.GetSafeHwnd());
        Snapshot(about.GetSafeHwnd());
    }
    QWidget* Link() { return about.link.GetSafeHwnd(); }
    // Moves the mouse in first, so that the link is hovering and holds the capture when the click
    // comes, as under a real mouse. The point lies near the left edge because the link is shrunk
    // to its text.
    void Click() {
        const QPoint inside(2, Link()->height() / 2);
        QTest::mouseMove(Link(), inside);
        QTest::mouseClick(Link(), Qt::LeftButton, Qt::NoModifier, inside);
        // Brings the opening to its end, so that the records of the fake and the visited state are
        // settled when Click returns.
        about.link.FinishOpen();
    }
    // Looks for one pixel of exactly this colour. Smoothed letter edges are blends and do not
    // match, so some part of the text or its underline has to be drawn in the full colour.
    bool Shows(QRgb colour) {
        const QImage shown = Snapshot(Link());
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) == colour) return true;
        return false;
    }
    // The order of these members matters. The fake must exist before the scope that installs it,
    // and since members are destroyed in reverse, the dialog goes while the fake is still in
    // place.
    CFakeShellOs os;
    COsScope scope{os};
    CAboutDlg about;
};

TEST_F(LinkInAboutBox, SubclassingUnderlinesNotifiesAndFitsTheText) {
    CLinkStatic& link = about.link;
    EXPECT_EQ(link.url, kProjectAddress);
    EXPECT_EQ(link.GetWindowText(), kProjectSiteName);
    // A Windows static reports clicks to its parent only with this style, so subclassing has to
    // add it.
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    EXPECT_TRUE(link.linkFont.underline());
    EXPECT_TRUE(link.GetFont().underline());
    const QSize text = QFontMetrics(link.linkFont).size(Qt::TextSingleLine, kProjectSiteName);
    const QRect planned = MapDialogRect(97, 44, 58, 9);
    // The corner stays where the template puts it, 97,44 in units or 146,72 in pixels, and the
    // size is that of the underlined text instead of the planned box. Blank space beside the text
    // is thus no part of the link.
    EXPECT_EQ(Link()->geometry(), QRect(planned.topLeft(), text));  // left text: from the left edge
    EXPECT_EQ(link.linkColor, qRgb(0, 0, 238));
    EXPECT_EQ(link.visitedColor, qRgb(85, 26, 139));
    EXPECT_FALSE(link.visited);
    EXPECT_TRUE(Shows(link.linkColor));
}

TEST_F(LinkInAboutBox, HoveringHoldsTheMouseUntilItLeaves) {
    CLinkStatic& link = about.link;
    QTest::mouseMove(Link(), QPoint(3, 3));
    EXPECT_TRUE(link.hovering);
    EXPECT_EQ(CWnd::GetCapture(), Link());
    // OnCtlColor gives the colour the text is drawn in. The hover colour takes precedence while
    // the mouse is inside, and the link colour returns once it has left.
    EXPECT_EQ(link.OnCtlColor(), link.hoverColor);
    EXPECT_TRUE(Shows(link.hoverColor));
    QTest::mouseMove(Link(), QPoint(4, 3));  // still inside
    EXPECT_TRUE(link.hovering);
    QTest::mouseMove(Link(), QPoint(-20, 40));  // the capture brings the move outside
    EXPECT_FALSE(link.hovering);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(link.OnCtlColor(), link.linkColor);
}

TEST_F(LinkInAboutBox, AnOpenedLinkTurnsVisited) {
    Click();
    EXPECT_EQ(os.opened, std::vector<std::string>{kProjectAddress});
    EXPECT_TRUE(about.link.visited);
    // The pointer has not moved since the click, so it is the opening that ends the hover state
    // and gives up the capture.
    EXPECT_FALSE(about.link.hovering);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);  // a browser or a message box may need the mouse
    EXPECT_TRUE(os.messages.empty());
    EXPECT_TRUE(Shows(about.link.visitedColor));
}

// A desktop opener that answers only when the test lets it (or after 10 s, which fails).
class CSlowShellOs : public CFakeShellOs {
public:
    BOOL ShellOpen(const char* address) override {
        std::unique_lock<std::mutex> lock(mutex);
        started = true;
        // Waiting gives the mutex back, so Release can take it. The predicate covers both a
        // Release that came before the wait began and a wake-up without cause. The result is false
        // when ten seconds pass without a Release.
        answeredInTime = answer.wait_for(lock, std::chrono::seconds(10), [this] { return released; });
        return CFakeShellOs::ShellOpen(address);
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the same mutex that guards the wait, so the opener cannot miss the change
        // between testing the flag and going to sleep.
        released = true;
        answer.notify_all();
    }
    std::mutex mutex;
    std::condition_variable answer;
    bool started = false, released = false, answeredInTime = false;
};

// The click comes back at once: the dialog keeps painting and answering while the opener waits.
TEST(LinkOpening, TheUiThreadDoesNotWaitForTheOpener) {
    EnsureApplication();
    CSlowShellOs os;
    // Comes before the dialog, so the dialog is destroyed first and its link does not outlive the
    // fake it calls.
    COsScope scope{os};
    CAboutDlg about;
    ASSERT_TRUE(about.Create());
    QWidget* link = about.link.GetSafeHwnd();
    // The fixture's Click is no use here: it would call FinishOpen before the opener has been
    // released.
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(2, link->height() / 2));
    EXPECT_FALSE(about.link.visited);  // not yet: the opener has not answered
    // Has to come before FinishOpen, which would otherwise wait for an opener that nobody lets go
    // until its time runs out.
    os.Release();
    about.link.FinishOpen();
    // Tells a click that returned from one that blocked: had the click waited for the opener, the
    // ten seconds would have run out before Release and left this false.
    EXPECT_TRUE(os.answeredInTime);
    EXPECT_TRUE(about.link.visited);
    // The notice that comes later finds nothing left to do.
    QCoreApplication::processEvents();
    EXPECT_TRUE(os.messages.empty());
}

TEST_F(LinkInAboutBox, AFailedOpenIsReportedAndTheLinkStaysUnvisited) {
    // No command is registered in the fake, so this code comes back unchanged and picks the text
    // of the message.
    os.shellError = 31;
    Click();
    EXPECT_FALSE(about.link.visited);
    ASSERT_EQ(os.messages.size(), 1u);
    EXPECT_EQ(os.messages[0].caption, "pulsmark");
    EXPECT_EQ(os.messages[0].text,
              "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST(LinkCursor, TheHandComesFromTheDesktopsCursorSetElseTheArrowStays) {
    EnsureApplication();
    const std::string dir = MakeTempDir();
    const char* old = std::getenv("XCURSOR_PATH");
    // Copied because setenv may invalidate the pointer from getenv. The pointer itself is still
    // used at the end, to tell a variable that was unset from one that was empty.
    const std::string saved = old ? old : "";
    // The case without a hand runs first, in the same directory that then receives one. The second
    // pass therefore also fails if the answer of the first were remembered.
    for (bool withHand : {false, true}) {
        if (withHand) {
            std::filesystem::create_directories(dir + "/default/cursors");
            WriteTextFile(dir + "/default/cursors", "hand2", "Xcur");
        }
        ::setenv("XCURSOR_PATH", dir.c_str(), 1);
        EXPECT_EQ(DesktopHasHandCursor(), withHand);
        CAboutDlg about;
        ASSERT_TRUE(about.Create());
        EXPECT_EQ(about.link.cursor.has_value(), withHand);
        // A hand-made enter event stands for the mouse coming in. The shape is checked after it,
        // against the arrow when the desktop has no hand.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(about.link.GetSafeHwnd(), &enter);
        EXPECT_EQ(about.link.GetSafeHwnd()->cursor().shape(), withHand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    if (old) ::setenv("XCURSOR_PATH", saved.c_str(), 1);
    else ::unsetenv("XCURSOR_PATH");
}

// A stock desktop: "default" has no cursors of its own, only an index.theme that inherits the
// real theme (Adwaita, DMZ-White), which may inherit further.
TEST(LinkCursor, TheHandIsFoundThroughTheThemesInheritsChain) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // path under the icon dir, text
        bool hand;
    };
    // The search starts at "default" and follows Inherits with or without a section line, with
    // blanks around the signs, and past themes that do not exist. The hand may be called pointer,
    // hand1 or hand2. Two themes that inherit each other must end in "no hand" and not in an
    // endless loop, and a name such as ../escape is not followed, although escape/ holds a hand.
    const Case cases[] = {
        {"inherited", {{"default/index.theme", "[Icon Theme]\nInherits=Adwaita\n"}, {"Adwaita/cursors/pointer", "Xcur"}}, true},
        {"secondInList",
         {{"default/index.theme", "[Icon Theme]\nInherits = missing, DMZ-White\n"}, {"DMZ-White/cursors/hand2", "Xcur"}},
         true},
        {"twoSteps",
         {{"default/index.theme", "Inherits=a\n"}, {"a/index.theme", "Inherits=b\n"}, {"b/cursors/hand1", "Xcur"}},
         true},
        {"cycleWithoutHand", {{"default/index.theme", "Inherits=a\n"}, {"a/index.theme", "Inherits=default\n"}}, false},
        {"pathsAreNotThemes", {{"default/index.theme", "Inherits=../escape\n"}, {"escape/cursors/hand2", "Xcur"}}, false},
    };
    const char* old = std::getenv("XCURSOR_PATH");
    const std::string saved = old ? old : "";
    const char* oldTheme = std::getenv("XCURSOR_THEME");
    // XCURSOR_THEME is saved and then removed, because a theme chosen on the machine running the
    // test could change where the search begins.
    const std::string savedTheme = oldTheme ? oldTheme : "";
    ::unsetenv("XCURSOR_THEME");
    for (const Case& c : cases) {
        const std::string dir = MakeTempDir() + "/icons";
        for (const auto& [path, text] : c.files) {
            // The path in the table may contain directories, while WriteTextFile takes the
            // directory and the file name apart, so the path is split after its parents have been
            // made.
            const std::filesystem::path file = std::filesystem::path(dir) / path;
            std::filesystem::create_directories(file.parent_path());
            WriteTextFile(file.parent_path().string(), file.filename().string(), text);
        }
        ::setenv("XCURSOR_PATH", dir.c_str(), 1);
        EXPECT_EQ(DesktopHasHandCursor(), c.hand) << c.name;
    }
    if (old) ::setenv("XCURSOR_PATH", saved.c_str(), 1);
    else ::unsetenv("XCURSOR_PATH");
    // Needs no else branch: the variable was removed above, so if it was unset at the start it is
    // so already.
    if (oldTheme) ::setenv("XCURSOR_THEME", savedTheme.c_str(), 1);
}

}  // namespace
