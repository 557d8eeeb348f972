/*
 * Builds a dialog's Qt window from its template and runs it modally or modeless. BuildWindow
 * creates the controls, records them by id and connects the push buttons to OnCommand, which leads
 * to OnOK or OnCancel and from there to EndDialog. OnInitDialog runs once the window exists but
 * before it is shown, and binds control objects through DoDataExchange. DeleteWindow undoes all of
 * this, so the same object can build its window again.
 */
#include "ui/framework/dialog.h"

#include <QDialog>
#include <cstdlib>

#include "ui/framework/classic_look.h"
#include "ui/framework/framework_window.h"
#include "ui/framework/resources.h"

namespace {

// The dialog window: Escape and the close box come to the dialog's OnCancel.
class CDialogWindow : public CWindowOf<QDialog> {
public:
    using CWindowOf<QDialog>::CWindowOf;
    // The cast holds because BuildWindow makes a CDialog the owner. Once the owner is detached,
    // Qt's own handling applies. EndDialog closes through done() or hide(), so it does not come
    // back here.
    void reject() override {
        if (owner) static_cast<CDialog*>(owner)->OnCancel();
        else QDialog::reject();
    }
    void accept() override {
        if (owner) static_cast<CDialog*>(owner)->OnOK();
        else QDialog::accept();
    }
};

struct KindStyle {
    ControlKind kind;
    DWORD style;
};
constexpr KindStyle kKindStyles[] = {
    {ControlKind::kGroupBox, BS_GROUPBOX},
    {ControlKind::kLeftText, SS_LEFT | WS_GROUP},
    {ControlKind::kCenteredText, SS_CENTER},
    {ControlKind::kRightText, SS_RIGHT},
    {ControlKind::kPushButton, BS_PUSHBUTTON | WS_TABSTOP},
    {ControlKind::kDefPushButton, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::kBitmap, SS_BITMAP},
    {ControlKind::kFrame, SS_BLACKFRAME},
};

// A kind without a row gets 0, which is a left-aligned static without a tab stop.
DWORD StyleOf(ControlKind kind) {
    for (const KindStyle& row : kKindStyles)
        if (row.kind == kind) return row.style;
    return 0;
}

// Makes the widget as a child of the dialog window, which therefore deletes it. Texts, bitmaps and
// frames share one widget class, and the style decides what it paints.
QWidget* CreateControl(const DialogItem& item, QWidget* parent) {
    const QString text = QString::fromLatin1(item.text ? item.text : "");
    CFrameworkWindow* window = nullptr;
    switch (item.kind) {
    case ControlKind::kGroupBox:
        window = new CGroupBoxWindow(text, parent);
        break;
    case ControlKind::kPushButton:
    case ControlKind::kDefPushButton: {
        auto* button = new CButtonWindow(text, parent);
        button->setAutoDefault(true);
        button->setDefault(item.kind == ControlKind::kDefPushButton);
        window = button;
        break;
    }
    default: {
        auto* label = new CStaticWindow(parent);
        label->SetText(text);
        window = label;
        break;
    }
    }
    // The style must be stored before StyleChanged, which derives the focus policy of a static
    // from it.
    window->id = item.id;
    window->windowStyle = StyleOf(item.kind) | (item.hidden ? 0 : WS_VISIBLE);
    window->StyleChanged();
    QWidget* widget = window->Widget();
    widget->setGeometry(MapDialogRect(item.x, item.y, item.cx, item.cy));
    if (item.kind == ControlKind::kBitmap) {
        // A bitmap static takes the size of its bitmap.
        QImage image = LoadBitmapResource(item.bitmapId);
        static_cast<CStaticWidget*>(widget)->SetImage(image);
        if (!image.isNull()) widget->resize(image.size());
    }
    if (item.hidden) widget->hide();
    return widget;
}

}  // namespace

// Adding half the divisor to the absolute value rounds halves away from zero: 7 * 6 / 4 gives (42
// + 2) / 4 = 11, and -7 gives -11. The product is formed in 64 bits so it cannot overflow. A zero
// divisor returns -1.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long p = static_cast<long long>(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const long long n = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
    return static_cast<int>(negative ? -n : n);
}

// Position and size are rounded separately, so edges can differ by a pixel from a mapped sum: x =
// 1 and cx = 1 give 2 + 2 = 4 pixels, while 2 units map to 3.
QRect MapDialogRect(int x, int y, int cx, int cy) {
    return QRect(MulDiv(x, kBaseUnitX, 4), MulDiv(y, kBaseUnitY, 8), MulDiv(cx, kBaseUnitX, 4),
                 MulDiv(cy, kBaseUnitY, 8));
}

// The template is held by reference, so it must outlive the dialog.
CDialog::CDialog(const DialogTemplate& t, CWnd* parent) : dialogTemplate(t), parentWnd(parent) {}

CDialog::~CDialog() { DeleteWindow(); }

// Fails if a window already exists. It does not show the window or call OnInitDialog; DoModal and
// Create do that.
BOOL CDialog::BuildWindow() {
    if (hwnd) return FALSE_;
    QWidget* parent = parentWnd ? parentWnd->GetSafeHwnd() : nullptr;
    auto* window = new CDialogWindow(parent);
    window->id = dialogTemplate.id;
    window->setWindowTitle(QString::fromLatin1(dialogTemplate.caption));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    if (dialogTemplate.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    window->setWindowFlags(flags);
    // Set on the window so that the controls created below inherit it.
    window->setFont(DialogFont(dialogTemplate.fontFace, dialogTemplate.fontPoints));
    const QRect client = MapDialogRect(0, 0, dialogTemplate.cx, dialogTemplate.cy);
    window->setFixedSize(client.size());
    items.clear();
    for (const DialogItem& item : dialogTemplate.items) {
        QWidget* widget = CreateControl(item, window);
        // Items with IDC_STATIC cannot be looked up by id. If an id occurs twice, the later item
        // replaces the earlier one in the map.
        if (item.id != IDC_STATIC) items[item.id] = widget;
        if (auto* button = dynamic_cast<QPushButton*>(widget)) {
            const int id = item.id;
            // The window is the connection's context object, so the connection ends with it.
            // OnCommand is virtual, so a derived dialog sees the click first.
            QObject::connect(button, &QPushButton::clicked, window, [this, id] { OnCommand(id); });
        }
    }
    // Attached last, so events raised while the controls are being built do not reach a half-built
    // dialog.
    hwnd = window;
    window->owner = this;
    return TRUE_;
}

// Detaches first, so events sent during destruction no longer reach this object. Control objects
// bound to child widgets lose their handles as those widgets are destroyed. Without a window this
// does nothing harmful, as deleting null is allowed.
void CDialog::DeleteWindow() {
    QWidget* window = UnsubclassWindow();
    items.clear();
    focusWhileDisabled = 0;
    delete window;
}

int CDialog::DoModal() {
    if (!BuildWindow()) return -1;
    // Set before OnInitDialog, because EndDialog chooses between done() and hide() by it.
    modal = true;
    OnInitDialog();
    auto* window = static_cast<QDialog*>(hwnd);
    // OnInitDialog may have destroyed the window, hence the check. Otherwise exec() returns the
    // code that EndDialog passed to done().
    const int result = window ? window->exec() : -1;
    modal = false;
    DeleteWindow();
    return result;
}

BOOL CDialog::Create() {
    if (!BuildWindow()) return FALSE_;
    modal = false;
    OnInitDialog();
    if (hwnd) hwnd->show();
    return TRUE_;
}

void CDialog::DestroyWindow() { DeleteWindow(); }

// A modeless dialog is only hidden and the result dropped; its window and bindings stay until
// DestroyWindow.
void CDialog::EndDialog(int result) {
    auto* window = static_cast<QDialog*>(hwnd);
    if (!window) return;
    if (modal) window->done(result);
    else window->hide();
}

// An override that does not call this must run DoDataExchange itself, or its control objects stay
// unbound.
BOOL CDialog::OnInitDialog() {
    DoDataExchange();
    return TRUE_;
}

void CDialog::DoDataExchange() {}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(int id) {
    if (id == IDOK) {
        OnOK();
        return TRUE_;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE_;
    }
    return FALSE_;
}

// A control that already has a window is skipped, so the exchange can run more than once. An
// unknown id leaves the control unbound.
void CDialog::DdxControl(int id, CWnd& control) {
    if (!control.GetSafeHwnd()) control.SubclassWindow(GetDlgItem(id));
}

QWidget* CDialog::GetDlgItem(int id) const {
    auto it = items.find(id);
    return it == items.end() ? nullptr : it->second;
}

void CDialog::SetDlgItemText(int id, const std::string& text) {
    if (QWidget* widget = GetDlgItem(id)) SetControlText(widget, QString::fromStdString(text));
}

std::string CDialog::GetDlgItemText(int id) const {
    QWidget* widget = GetDlgItem(id);
    return widget ? ControlText(widget).toStdString() : std::string();
}

// The focus has to be read before setEnabled, which takes it away. The id is remembered (0 means
// none), and the focus returns only when that same control is enabled again.
void CDialog::EnableDlgItem(int id, BOOL enable) {
    QWidget* widget = GetDlgItem(id);
    if (!widget) return;
    // A control keeps the focus while it is disabled for a moment (Qt would hand it on).
    if (!enable && widget->hasFocus()) focusWhileDisabled = id;
    widget->setEnabled(enable != 0);
    // Painted now: a sequence that follows keeps the event loop from doing it until it ends.
    if (!enable && widget->isVisible()) widget->repaint();
    if (enable && focusWhileDisabled == id) {
        focusWhileDisabled = 0;
        widget->setFocus(Qt::OtherFocusReason);
    }
}

BOOL CDialog::IsDlgItemEnabled(int id) const {
    QWidget* widget = GetDlgItem(id);
    return widget && widget->isEnabled();
}

void CDialog::SetIcon(const QIcon& icon, BOOL) {
    // One icon object carries both the big and the small size.
    if (hwnd) hwnd->setWindowIcon(icon);
}

BOOL CDialog::IsIconic() const { return hwnd && hwnd->isMinimized(); }
