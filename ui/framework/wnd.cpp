/*
 * Connects a CWnd to a Qt widget and turns the widget's events into calls of virtual handlers. The
 * widget's event() asks DispatchToOwner, which calls WindowProc; a false result sends the event on
 * to Qt. A handler can reach Qt's own handling through Default, which uses the event stored in
 * currentEvent. The link has two ends, hwnd here and owner in the framework window, and whichever
 * side goes first clears the other's pointer. Most other methods forward to the widget and do
 * nothing, or return an empty value, without one.
 */
#include "ui/framework/wnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "ui/framework/framework_window.h"

// CFrameworkWindow is the second base of CWindowOf, so this runs before the Qt base is destroyed,
// and events from that teardown no longer find a handle.
CFrameworkWindow::~CFrameworkWindow() {
    // The widget goes first: its CWnd must not reach it any more.
    if (owner) owner->hwnd = nullptr;
}

CFrameworkWindow* FrameworkWindow(QWidget* widget) { return dynamic_cast<CFrameworkWindow*>(widget); }

bool DispatchToOwner(CWnd* owner, QEvent* event) { return owner->WindowProc(event); }

CWnd::CWnd() : hwnd(nullptr), currentEvent(nullptr), leftPressedInside(false) {}

CWnd::~CWnd() { UnsubclassWindow(); }

CWnd* CWnd::FromHandle(QWidget* widget) {
    CFrameworkWindow* window = widget ? FrameworkWindow(widget) : nullptr;
    return window ? window->owner : nullptr;
}

// Keeps the link one to one: it refuses a foreign widget, one that already has an owner, and a
// second window for this object.
BOOL CWnd::SubclassWindow(QWidget* widget) {
    CFrameworkWindow* window = widget ? FrameworkWindow(widget) : nullptr;
    if (!window || window->owner || hwnd) return FALSE_;
    hwnd = widget;
    // The hook can already use hwnd, but the owner is not set yet, so events it triggers go
    // straight to Qt.
    PreSubclassWindow();
    window->owner = this;
    return TRUE_;
}

// Returns the widget without deleting it; CDialog uses this to detach first and delete afterwards.
QWidget* CWnd::UnsubclassWindow() {
    QWidget* widget = hwnd;
    if (CFrameworkWindow* window = widget ? FrameworkWindow(widget) : nullptr) {
        if (window->owner == this) window->owner = nullptr;
    }
    hwnd = nullptr;
    return widget;
}

int CWnd::GetDlgCtrlID() const {
    CFrameworkWindow* window = hwnd ? FrameworkWindow(hwnd) : nullptr;
    return window ? window->id : 0;
}

CWnd* CWnd::GetParent() const { return hwnd ? FromHandle(hwnd->parentWidget()) : nullptr; }

// Visibility and enabled state are taken from the widget, since the stored bits do not follow
// show, hide or setEnabled. isVisibleTo counts a control as visible even while its dialog is not
// shown yet.
DWORD CWnd::GetStyle() const {
    CFrameworkWindow* window = hwnd ? FrameworkWindow(hwnd) : nullptr;
    if (!window) return 0;
    DWORD style = window->windowStyle & ~(WS_VISIBLE | WS_DISABLED);
    if (hwnd->isVisibleTo(hwnd->parentWidget()) || (!hwnd->parentWidget() && hwnd->isVisible())) style |= WS_VISIBLE;
    if (!hwnd->isEnabled()) style |= WS_DISABLED;
    return style;
}

// Bits are removed before others are added, so a bit in both masks ends up set. Removing
// SS_TYPEMASK and adding SS_OWNERDRAW turns 0x1000000E into 0x1000000D. Returns FALSE when nothing
// changed.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add) {
    CFrameworkWindow* window = hwnd ? FrameworkWindow(hwnd) : nullptr;
    if (!window) return FALSE_;
    DWORD before = window->windowStyle;
    window->windowStyle = (window->windowStyle & ~remove) | add;
    if (window->windowStyle == before) return FALSE_;
    window->StyleChanged();
    return TRUE_;
}

// Returns the earlier state, TRUE if the window was disabled, and not whether the call succeeded.
BOOL CWnd::EnableWindow(BOOL enable) {
    if (!hwnd) return FALSE_;
    BOOL wasDisabled = !hwnd->isEnabled();
    hwnd->setEnabled(enable != 0);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return hwnd && hwnd->isEnabled(); }

BOOL CWnd::IsWindowVisible() const { return hwnd && hwnd->isVisible(); }

void CWnd::SetWindowText(const std::string& text) {
    if (hwnd) SetControlText(hwnd, QString::fromStdString(text));
}

std::string CWnd::GetWindowText() const { return hwnd ? ControlText(hwnd).toStdString() : std::string(); }

QFont CWnd::GetFont() const { return hwnd ? hwnd->font() : QFont(); }

void CWnd::SetFont(const QFont& font, BOOL redraw) {
    if (!hwnd) return;
    hwnd->setFont(font);
    if (redraw) hwnd->update();
}

QRect CWnd::GetClientRect() const { return hwnd ? QRect(QPoint(0, 0), hwnd->size()) : QRect(); }

QRect CWnd::GetWindowRect() const {
    if (!hwnd) return {};
    return QRect(hwnd->mapToGlobal(QPoint(0, 0)), hwnd->size());
}

QRect CWnd::GetRectInParent() const { return hwnd ? hwnd->geometry() : QRect(); }

void CWnd::MoveWindow(const QRect& rect) {
    if (hwnd) hwnd->setGeometry(rect);
}

void CWnd::SetWindowSize(int width, int height) {
    if (hwnd) hwnd->resize(width, height);
}

// Qt fills a widget's background before every paint, so "erase" needs nothing of its own.
void CWnd::Invalidate(BOOL) {
    // Only schedules a paint, so several calls can merge into one; UpdateWindow and RedrawNow
    // paint before they return.
    if (hwnd) hwnd->update();
}

void CWnd::UpdateWindow() {
    if (hwnd && hwnd->isVisible()) hwnd->repaint();
}

void CWnd::RedrawNow() {
    if (hwnd && hwnd->isVisible()) hwnd->repaint();
}

void CWnd::SetFocus() {
    if (hwnd) hwnd->setFocus(Qt::OtherFocusReason);
}

BOOL CWnd::HasFocus() const { return hwnd && hwnd->hasFocus(); }

void CWnd::SetCapture() {
    if (hwnd) hwnd->grabMouse();
}

void CWnd::ReleaseCapture() {
    // Frees whichever widget holds the mouse, not just this one.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

QWidget* CWnd::GetCapture() { return QWidget::mouseGrabber(); }

void CWnd::SendHScroll(UINT code, UINT position) {
    // The position is cut to 16 bits, so 70000 arrives as 4464. Nothing is sent if the parent
    // widget has no CWnd attached.
    if (CWnd* parent = GetParent()) parent->OnHScroll(code, position & 0xFFFF, this);
}

int VirtualKeyOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    default: return 0;
    }
}

namespace {
UINT MouseFlags(const QMouseEvent* event) { return (event->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0; }
}  // namespace

// Returns true when the event is finished here and false when Qt should still handle it. The
// object must outlive its handlers, because currentEvent is written after they return.
bool CWnd::WindowProc(QEvent* event) {
    // A disabled window gets no mouse or keyboard input.
    if (hwnd && !hwnd->isEnabled() && (event->isPointerEvent() || event->type() == QEvent::KeyPress)) return false;
    // A handler can set off another event before it returns, for example through repaint(). Saving
    // the outer event lets its handler still call Default afterwards.
    QEvent* outer = currentEvent;
    currentEvent = event;
    bool dispatched = true;
    switch (event->type()) {
    case QEvent::Paint:
        OnPaint();
        break;
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it counts as a press here and quick
    // clicks are not lost.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            dispatched = false;
            break;
        }
        leftPressedInside = true;
        OnLButtonDown(MouseFlags(mouse), mouse->position().toPoint());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            dispatched = false;
            break;
        }
        const QPoint point = mouse->position().toPoint();
        // Worked out before OnLButtonUp, which may move or resize the window. A click needs a
        // press that began here and a release inside the client area.
        const bool click = leftPressedInside && hwnd && QRect(QPoint(0, 0), hwnd->size()).contains(point);
        leftPressedInside = false;
        OnLButtonUp(MouseFlags(mouse), point);
        // OnLButtonUp may have destroyed the window, so the handle is checked again. Only windows
        // with SS_NOTIFY report clicks.
        if (click && hwnd && (GetStyle() & SS_NOTIFY)) OnClicked();
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        OnMouseMove(MouseFlags(mouse), mouse->position().toPoint());
        break;
    }
    case QEvent::KeyPress: {
        int key = VirtualKeyOf(static_cast<QKeyEvent*>(event)->key());
        // Keys other than the four arrows, and arrows the hook declines, go on to Qt.
        if (!key || !PreTranslateKeyDown(key)) dispatched = false;
        break;
    }
    case QEvent::FocusIn:
        // Qt's handling runs first, so the hook sees the widget after Qt has dealt with the focus
        // change.
        Default();
        OnSetFocus();
        break;
    case QEvent::FocusOut:
        Default();
        OnKillFocus();
        break;
    case QEvent::EnabledChange:
        Default();
        if (hwnd) OnEnable(hwnd->isEnabled());
        break;
    case QEvent::PaletteChange:
        OnSysColorChange();
        break;
    case QEvent::Enter:
        if (!OnSetCursor()) Default();
        break;
    default:
        dispatched = false;
        break;
    }
    currentEvent = outer;
    return dispatched;
}

// BaseEvent calls the Qt class directly and not the overridden event(), so it does not loop back
// into WindowProc. Clearing currentEvent makes a second call for the same event do nothing.
void CWnd::Default() {
    if (!currentEvent || !hwnd) return;
    if (CFrameworkWindow* window = FrameworkWindow(hwnd)) {
        QEvent* event = currentEvent;
        currentEvent = nullptr;  // one default handling per event
        window->BaseEvent(event);
    }
}

void CWnd::PreSubclassWindow() {}
BOOL CWnd::PreTranslateKeyDown(int) { return FALSE_; }
// WindowProc reports paint, left-button, move and palette events as handled, so these handlers
// must call Default for Qt to see them; an override that leaves it out suppresses Qt's handling.
// The focus and enable hooks are empty because WindowProc has already called Default for them.
void CWnd::OnPaint() { Default(); }
void CWnd::OnLButtonDown(UINT, QPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, QPoint) { Default(); }
void CWnd::OnMouseMove(UINT, QPoint) { Default(); }
void CWnd::OnSetFocus() {}
void CWnd::OnKillFocus() {}
void CWnd::OnEnable(BOOL) {}
void CWnd::OnSysColorChange() { Default(); }
BOOL CWnd::OnSetCursor() { return FALSE_; }
void CWnd::OnClicked() {}
void CWnd::OnHScroll(UINT, UINT, CWnd*) {}
