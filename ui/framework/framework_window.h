// The Qt widgets the dialog layer creates for template items. Each carries the item's id and
// style and hands every event to the CWnd attached to it (subclassing); what the CWnd leaves
// to default handling goes to the widget's own Qt handling.
#pragma once

#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QWidget>

#include "ui/framework/ui_types.h"

class CWnd;

class CFrameworkWindow {
public:
    virtual ~CFrameworkWindow();
    // The widget's own handling of an event (what the attached CWnd calls its default).
    virtual bool BaseEvent(QEvent* event) = 0;
    // Called after the style changed.
    virtual void StyleChanged() {}
    virtual QWidget* Widget() = 0;

    int id = IDC_STATIC;
    DWORD windowStyle = 0;
    CWnd* owner = nullptr;
};

// A framework window over a Qt widget class.
template <class Base>
class CWindowOf : public Base, public CFrameworkWindow {
public:
    using Base::Base;
    bool BaseEvent(QEvent* event) override { return Base::event(event); }
    QWidget* Widget() override { return this; }

protected:
    bool event(QEvent* event) override;
};

// A static control: text with its alignment, a bitmap, a frame, or nothing (owner-drawn, the
// attached CWnd paints it).
class CStaticWidget : public QWidget {
public:
    explicit CStaticWidget(QWidget* parent);
    // Bitmap shown by a bitmap static.
    void SetImage(const QImage& image);
    void SetText(const QString& text);
    const QString& Text() const { return text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image;
    QString text;
};

class CStaticWindow : public CWindowOf<CStaticWidget> {
public:
    using CWindowOf<CStaticWidget>::CWindowOf;
    void StyleChanged() override;
};

using CButtonWindow = CWindowOf<QPushButton>;
using CGroupBoxWindow = CWindowOf<QGroupBox>;

// The framework window behind a widget, or null for a widget the dialog layer did not make.
CFrameworkWindow* FrameworkWindow(QWidget* widget);

// The text of a control (a button's label, a group box's title, a static's text, a dialog's
// caption).
void SetControlText(QWidget* widget, const QString& text);
QString ControlText(QWidget* widget);

// Dispatch to the attached CWnd; declared here, defined with CWnd.
bool DispatchToOwner(CWnd* owner, QEvent* event);

template <class Base>
bool CWindowOf<Base>::event(QEvent* event) {
    if (owner && DispatchToOwner(owner, event)) return true;
    return Base::event(event);
}
