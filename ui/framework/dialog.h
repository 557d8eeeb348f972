// CDialog: a dialog built from a template of controls, run modally (or shown modeless), with
// its controls reached by id and bound to control objects by the data exchange.
//
// Templates give positions and sizes in dialog units. The base units are fixed at 6 x 13
// pixels (the 8-point dialog font the bitmaps were drawn for): x pixels = x * 6 / 4 and
// y pixels = y * 13 / 8, each rounded.
#pragma once

#include <QIcon>
#include <QRect>
#include <map>
#include <span>
#include <string>

#include "ui/framework/wnd.h"

enum class ControlKind { kGroupBox, kLeftText, kCenteredText, kRightText, kPushButton, kDefPushButton, kBitmap, kFrame };

struct DialogItem {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;
    int bitmapId = 0;  // kBitmap: the bitmap resource shown
    bool hidden = false;
};

struct DialogTemplate {
    int id;
    const char* caption;
    const char* fontFace;
    int fontPoints;
    int cx, cy;
    std::span<const DialogItem> items;
    bool minimizeBox = false;
};

constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// Rounds a * b / c to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);
// A rectangle of dialog units in pixels.
QRect MapDialogRect(int x, int y, int cx, int cy);

class CDialog : public CWnd {
public:
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Builds the window, runs OnInitDialog and the modal loop; the window is destroyed when it
    // ends. Returns the code given to EndDialog (-1 when the window could not be built).
    int DoModal();
    // Builds and shows the window without a modal loop; it lives until DestroyWindow.
    BOOL Create();
    void DestroyWindow();
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void DoDataExchange();
    virtual void OnOK();
    virtual void OnCancel();
    // A push button was clicked; TRUE when the dialog handled it.
    virtual BOOL OnCommand(int id);

    // Binds a control object to the template's control of that id.
    void DdxControl(int id, CWnd& control);

    QWidget* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void EnableDlgItem(int id, BOOL enable);
    BOOL IsDlgItemEnabled(int id) const;
    void SetIcon(const QIcon& icon, BOOL big);
    BOOL IsIconic() const;
    const DialogTemplate& Template() const { return dialogTemplate; }

protected:
    const DialogTemplate& dialogTemplate;
    CWnd* parentWnd;

private:
    BOOL BuildWindow();
    void DeleteWindow();

    std::map<int, QWidget*> items;
    bool modal = false;
    int focusWhileDisabled = 0;
};
