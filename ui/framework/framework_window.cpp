/*
 * Paints the static controls and gives the dialog layer one way to read and write the text of
 * different widget kinds. The setters store a value and schedule a repaint, and paintEvent then
 * picks text, bitmap or frame from the style held by the framework window. A CWnd attached to the
 * widget sees the paint event first, so paintEvent runs only if that object passes it on.
 */
#include "ui/framework/framework_window.h"

#include <QPainter>
#include <QStyle>

CStaticWidget::CStaticWidget(QWidget* parent) : QWidget(parent) {}

void CStaticWidget::SetImage(const QImage& picture) {
    image = picture;
    update();
}

void CStaticWidget::SetText(const QString& value) {
    text = value;
    update();
}

void CStaticWidget::paintEvent(QPaintEvent*) {
    CFrameworkWindow* window = FrameworkWindow(this);
    const DWORD style = window ? window->windowStyle : SS_LEFT;
    QPainter painter(this);
    // The mask strips the flag bits: SS_CENTER with SS_CENTERIMAGE is 0x201, and its type is 0x1.
    switch (style & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT: {
        // Static texts wrap at word boundaries; the centre-image style centres them vertically.
        int flags = Qt::TextWordWrap | ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop);
        DWORD type = style & SS_TYPEMASK;
        flags |= type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
        this->style()->drawItemText(&painter, rect(), flags, palette(), isEnabled(), text, QPalette::WindowText);
        break;
    }
    case SS_BITMAP:
        painter.drawImage(0, 0, image);
        break;
    case SS_BLACKFRAME:
        painter.setPen(Qt::black);
        // A one-pixel pen draws its right and bottom lines just outside the rectangle's size, so
        // without the adjustment they would be clipped.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        break;
    default:  // owner-drawn: the attached window paints
        break;
    }
}

// A static can take the keyboard focus by Tab only while WS_TABSTOP is set, so changing that bit
// at run time takes effect here.
void CStaticWindow::StyleChanged() {
    setFocusPolicy((windowStyle & WS_TABSTOP) ? Qt::TabFocus : Qt::NoFocus);
    update();
}

// Widgets that are neither button, group box nor static fall through to the window title.
// ControlText tests in the same order, so both reach the same text.
void SetControlText(QWidget* widget, const QString& text) {
    if (auto* button = dynamic_cast<QAbstractButton*>(widget)) button->setText(text);
    else if (auto* group = dynamic_cast<QGroupBox*>(widget)) group->setTitle(text);
    else if (auto* label = dynamic_cast<CStaticWidget*>(widget)) label->SetText(text);
    else widget->setWindowTitle(text);
}

QString ControlText(QWidget* widget) {
    if (auto* button = dynamic_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* group = dynamic_cast<QGroupBox*>(widget)) return group->title();
    if (auto* label = dynamic_cast<CStaticWidget*>(widget)) return label->Text();
    return widget->windowTitle();
}
