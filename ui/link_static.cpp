/*
 * Turns a static control into a clickable link and opens its address on a worker thread.
 * PreSubclassWindow prepares style, text, font, size and cursor; mouse moves then drive the hover
 * state, with the capture reporting when the mouse leaves. A click starts the worker, which stores
 * a result code and posts a notice to the UI thread, where TakeOpenResult joins it and marks the
 * link visited or shows the error. A joinable thread stands for an open under way, so another
 * click meanwhile starts nothing. Result codes above 32 mean success, and the others pick a
 * message from the table.
 */
#include "ui/link_static.h"

#include <QApplication>
#include <QPointer>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "ui/framework/dc.h"
#include "ui/framework/sys_color.h"

namespace {

struct OpenError {
    int code;
    const char* text;
};
constexpr OpenError kOpenErrors[] = {
    {0, "The operating system is out\nof memory or resources."},
    {2, "The specified file was not found."},
    {3, "The specified path was not found."},
    {5, "The operating system denied\naccess to the specified file."},
    {8, "There was not enough memory to complete the operation."},
    {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {26, "A sharing violation occurred. "},
    {27, "The filename association is\nincomplete or invalid."},
    {28, "The DDE transaction could not\nbe completed because the request timed out."},
    {29, "The DDE transaction failed."},
    {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
    {31, "There is no application associated\nwith the given filename extension."},
    {32, "The specified dynamic-link library was not found."},
};

// The code of the OS layer's last failure, as a result of an open.
int FailureCode() {
    const DWORD error = Os().GetLastError();
    // Callers read a code above 32 as success, so a larger error is folded into 31, the "no
    // application associated" message. An error of 40 passed on unchanged would mark the link as
    // visited.
    return error <= 32 ? static_cast<int>(error) : 31;
}

// The program's name: the base name of its file, without an extension.
std::string ApplicationTitle() {
    char path[4096] = {0};
    const DWORD n = Os().GetModuleFileName(path, sizeof(path));
    std::string name = n ? std::string(path, n) : std::string("pulsmark");
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

}  // namespace

CLinkStatic::CLinkStatic(const QFont* font)
    : linkColor(qRgb(0, 0, 238)),
      visitedColor(qRgb(85, 26, 139)),
      hoverColor(GetSysColor(COLOR_HIGHLIGHT)),
      hovering(0),
      visited(0),
      underline(1),
      adjustToFit(1),
      defaultFont(font) {}

// Destruction waits for an open under way. The worker writes openResult in this object, and
// destroying a std::thread that is still joinable would end the program.
CLinkStatic::~CLinkStatic() {
    if (opener.joinable()) opener.join();  // the opener still uses the OS layer
}

void CLinkStatic::SetAddress(const std::string& address) {
    url = address;
    if (hwnd) FitToText();
}

void CLinkStatic::MarkVisited(int value) {
    visited = value;
    if (hwnd) RedrawNow();
}

QRgb CLinkStatic::OnCtlColor() const { return hovering ? hoverColor : visited ? visitedColor : linkColor; }

std::string CLinkStatic::ShownText() const {
    std::string text = GetWindowText();
    return text.empty() ? url : text;
}

void CLinkStatic::PreSubclassWindow() {
    ModifyStyle(0, SS_NOTIFY);
    const std::string text = GetWindowText();
    // Text and address stand in for each other when one is missing: a label without an address is
    // taken as the address, and an address without a label becomes the label.
    if (url.empty()) url = text;
    if (text.empty()) SetWindowText(url);

    // Every widget has a font (the dialog's, by inheritance); the given default stands in
    // only for a control that has no window yet.
    QFont font = hwnd ? GetFont() : defaultFont ? *defaultFont : QApplication::font();
    font.setUnderline(underline != 0);
    linkFont = font;
    SetFont(linkFont, TRUE_);
    // Windows hear of every mouse move over them, with or without a button held.
    hwnd->setMouseTracking(true);

    // Measuring uses linkFont and the shown text, so it has to come after both are set.
    FitToText();
    LoadHandCursor();
    CStatic::PreSubclassWindow();
}

void CLinkStatic::FitToText() {
    if (!hwnd || !adjustToFit) return;
    QRect rect = GetRectInParent();
    const QSize text = QFontMetrics(linkFont).size(Qt::TextSingleLine, QString::fromStdString(ShownText()));
    const DWORD style = GetStyle();
    int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    if (style & SS_CENTERIMAGE) {
        // Trimming the same amount above and below keeps the middle in place: a height of 20 for a
        // text 13 high gives d = 3, so y moves down by 3 and the height becomes 14.
        const int d = (h - text.height()) / 2;
        y += d;
        h -= 2 * d;
    } else {
        h = text.height();
    }
    const DWORD type = style & SS_TYPEMASK;
    if (type == SS_CENTER) {
        const int d = (w - text.width()) / 2;
        x += d;
        w -= 2 * d;
    } else if (type == SS_RIGHT) {
        // The right edge stays put: x 10, width 100 and a text 40 wide give x 70.
        x = x + w - text.width();
        w = text.width();
    } else {
        w = text.width();
    }
    MoveWindow(QRect(x, y, w, h));
}

namespace {
// The themes an index.theme line "Inherits=a,b" names.
std::vector<std::string> InheritedThemes(const std::filesystem::path& indexFile) {
    std::vector<std::string> names;
    std::ifstream in(indexFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Inherits", 0) != 0) continue;
        const size_t eq = line.find('=');
        // Only blanks may stand between the eight letters of the key and the equals sign, so
        // "Inherits = a" passes and "InheritsFrom=a" does not.
        if (eq == std::string::npos || line.find_first_not_of(" \t", 8) != eq) continue;
        std::stringstream list(line.substr(eq + 1));
        std::string name;
        while (std::getline(list, name, ',')) {
            // For a name made of blanks only, the first search finds nothing and the erase empties
            // the string. The second search then returns npos, and npos + 1 is 0, a valid place to
            // erase from in an empty string.
            name.erase(0, name.find_first_not_of(" \t\r"));
            name.erase(name.find_last_not_of(" \t\r") + 1);
            // A name is used as one directory step below each icon directory, so names that would
            // lead to another place are dropped.
            if (!name.empty() && name.find('/') == std::string::npos && name != "..") names.push_back(name);
        }
    }
    return names;
}
}  // namespace

bool DesktopHasHandCursor() {
    namespace fs = std::filesystem;
    std::vector<std::string> directories;
    const char* paths = std::getenv("XCURSOR_PATH");
    const char* home = std::getenv("HOME");
    const std::string h = home && *home ? home : "";
    std::string list = paths && *paths ? paths
                                       : h + "/.local/share/icons:" + h + "/.icons:/usr/share/icons:/usr/share/pixmaps";
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) directories.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    const char* theme = std::getenv("XCURSOR_THEME");
    std::vector<std::string> themes;
    if (theme && *theme) themes.push_back(theme);
    themes.push_back("default");
    static const char* const kHandNames[] = {"pointing_hand", "hand2", "hand1", "pointer", "hand"};
    std::error_code error;
    // A theme without the cursor takes it from the themes it inherits ("default" usually only
    // inherits the desktop's real theme), as the cursor library does; each theme is tried once.
    for (size_t next = 0; next < themes.size() && next < 64; ++next) {
        // A copy, because the push_back below can move the vector's storage and would leave a
        // reference dangling.
        const std::string t = themes[next];
        for (const std::string& directory : directories) {
            for (const char* name : kHandNames)
                if (fs::exists(fs::path(directory) / t / "cursors" / name, error)) return true;
            for (const std::string& inherited : InheritedThemes(fs::path(directory) / t / "index.theme"))
                if (std::find(themes.begin(), themes.end(), inherited) == themes.end()) themes.push_back(inherited);
        }
    }
    return false;
}

void CLinkStatic::LoadHandCursor() {
    if (cursor) return;
    // The hand of the desktop's cursor set; without one the arrow stays.
    if (DesktopHasHandCursor()) cursor = QCursor(Qt::PointingHandCursor);
}

BOOL CLinkStatic::OnSetCursor() {
    if (!cursor) return FALSE_;
    hwnd->setCursor(*cursor);
    return TRUE_;
}

void CLinkStatic::OnMouseMove(UINT flags, QPoint point) {
    CStatic::OnMouseMove(flags, point);
    if (hovering) {
        if (GetClientRect().contains(point)) return;
        // The state changes before the redraw because OnPaint takes its colour from it.
        hovering = 0;
        ReleaseCapture();
        RedrawNow();
    } else {
        hovering = 1;
        RedrawNow();
        // Holding the mouse tells us when it leaves.
        SetCapture();
    }
}

void CLinkStatic::OnPaint() {
    CDc dc(hwnd);
    QPainter& painter = dc.Painter();
    painter.setFont(GetFont());
    painter.setPen(QColor::fromRgb(OnCtlColor()));
    painter.drawText(GetClientRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(ShownText()));
}

void CLinkStatic::OnClicked() { OnLinkClicked(); }

void CLinkStatic::OnLinkClicked() {
    // Let go of the mouse before a browser or a message box needs it.
    hovering = 0;
    if (GetCapture() == hwnd) ReleaseCapture();
    RedrawNow();
    if (opener.joinable()) return;  // the last click is still being opened
    QPointer<QWidget> window(hwnd);
    // The address goes in by copy, so SetAddress can change url while the worker runs. openResult
    // is written by the worker and read in TakeOpenResult only after the join, which orders the
    // two accesses without a lock.
    opener = std::thread([this, window, address = url] {
        openResult = OpenAddress(address, SW_SHOW);
        // The link lives as long as its window; a closed about box drops the notice.
        QMetaObject::invokeMethod(
            qApp, [this, window] { if (window) TakeOpenResult(); }, Qt::QueuedConnection);
    });
}

void CLinkStatic::FinishOpen() { TakeOpenResult(); }

void CLinkStatic::TakeOpenResult() {
    // FinishOpen and the queued notice both end up here. If FinishOpen came first and no new open
    // has begun, the notice finds nothing to join and leaves, so the result is not reported twice.
    if (!opener.joinable()) return;
    opener.join();
    if (openResult > 32) {
        MarkVisited(1);
    } else {
        QApplication::beep();
        ShowOpenError(openResult);
    }
}

std::vector<std::string> BuildOpenCommand(const std::vector<std::string>& registered, const std::string& address) {
    if (registered.empty() || registered[0].find("%1") != std::string::npos) return {};
    std::vector<std::string> command;
    for (const std::string& argument : registered) {
        const size_t at = argument.find("%1");
        if (at == std::string::npos) {
            command.push_back(argument);
            continue;
        }
        // Cut at the placeholder; a quotation mark just before it goes with it.
        std::string before = argument.substr(0, at);
        if (!before.empty() && before.back() == '"') before.pop_back();
        // For a registration of browser, -u, "%1", -x the part before the placeholder is a lone
        // quotation mark, which is removed and leaves nothing to add. The command becomes browser,
        // -u and the address, and -x is dropped.
        if (!before.empty()) command.push_back(before);
        command.push_back(address);
        return command;
    }
    command.push_back(address);
    return command;
}

int CLinkStatic::OpenAddress(const std::string& address, int) {
    // An address that looks like an option would change what the browser does.
    if (address.empty() || address[0] == '-') return 2;
    if (Os().ShellOpen(address.c_str())) return kOpenedCode;
    // The first failure is read at once and kept: when no web-page command is registered or
    // usable, the caller gets the reason ShellOpen failed. Only a command that was tried and
    // failed replaces it with its own error.
    const int shellResult = FailureCode();

    std::vector<std::string> registered;
    if (!Os().GetWebPageCommand(&registered)) return shellResult;
    const std::vector<std::string> command = BuildOpenCommand(registered, address);
    if (command.empty()) return shellResult;
    if (Os().RunCommand(command)) return kOpenedCode;
    return FailureCode();
}

std::string CLinkStatic::OpenErrorMessage(int code) {
    std::string message = "Unable to open hyperlink:\n\n";
    for (const OpenError& row : kOpenErrors)
        if (row.code == code) return message + row.text;
    char unknown[64];
    // A code without a row in the table, such as 1, gets this generic text; even the longest int
    // keeps it well within 64 characters.
    std::snprintf(unknown, sizeof(unknown), "Unknown Error (%d) occurred.", code);
    return message + unknown;
}

void CLinkStatic::ShowOpenError(int code) {
    Os().MessageBox(OpenErrorMessage(code).c_str(), ApplicationTitle().c_str(), MB_ICONWARNING | MB_OK);
}
