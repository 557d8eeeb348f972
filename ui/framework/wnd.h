// CWnd: a window of the dialog layer. A CWnd is attached to a framework widget (created from a
// dialog template) and receives its events through virtual message handlers; what a handler
// passes to Default() gets the widget's own handling at once.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <string>

#include "ui/framework/ui_types.h"

class QEvent;
class QWidget;

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The window handle equivalent: the widget, or null when no window is attached.
    QWidget* GetSafeHwnd() const { return hwnd; }
    // The CWnd attached to a widget, or null.
    static CWnd* FromHandle(QWidget* widget);

    // Attaches this object to a framework widget (PreSubclassWindow runs first).
    BOOL SubclassWindow(QWidget* widget);
    QWidget* UnsubclassWindow();

    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    DWORD GetStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add);
    BOOL EnableWindow(BOOL enable);
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    QFont GetFont() const;
    void SetFont(const QFont& font, BOOL redraw = TRUE_);

    // Rectangles: the client area (origin 0,0), the window on the screen, and the window in
    // its parent's client coordinates.
    QRect GetClientRect() const;
    QRect GetWindowRect() const;
    QRect GetRectInParent() const;
    void MoveWindow(const QRect& rect);
    void SetWindowSize(int width, int height);

    // Repainting: later (Invalidate), now if anything is pending (UpdateWindow), or at once.
    void Invalidate(BOOL erase = TRUE_);
    void UpdateWindow();
    void RedrawNow();

    void SetFocus();
    BOOL HasFocus() const;
    void SetCapture();
    static void ReleaseCapture();
    static QWidget* GetCapture();

    // A horizontal scroll notification to the parent, handled before this returns.
    void SendHScroll(UINT code, UINT position);

    // Routes one event of the attached widget to the handlers; true when it was dealt with.
    bool WindowProc(QEvent* event);

    // Message handlers. Each one's default is Default().
    virtual void PreSubclassWindow();
    // A key press before the widget sees it; TRUE swallows it.
    virtual BOOL PreTranslateKeyDown(int virtualKey);
    virtual void OnPaint();
    virtual void OnLButtonDown(UINT flags, QPoint point);
    virtual void OnLButtonUp(UINT flags, QPoint point);
    virtual void OnMouseMove(UINT flags, QPoint point);
    virtual void OnSetFocus();
    virtual void OnKillFocus();
    virtual void OnEnable(BOOL enabled);
    virtual void OnSysColorChange();
    // The mouse entered the window: TRUE when the handler set the cursor.
    virtual BOOL OnSetCursor();
    // A click on a notifying static (the notification reflected to the control itself).
    virtual void OnClicked();
    virtual void OnHScroll(UINT code, UINT position, CWnd* sender);

protected:
    // The widget's own handling of the event being dispatched.
    void Default();

    QWidget* hwnd;

private:
    friend class CFrameworkWindow;
    QEvent* currentEvent;
    bool leftPressedInside;
};

// The key code a Qt key stands for (0 for keys the dialogs do not use).
int VirtualKeyOf(int qtKey);
