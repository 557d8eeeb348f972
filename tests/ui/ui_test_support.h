// What the dialog tests share: the Qt application with the dialogs' look, a dialog that hosts
// the controls on their own, and helpers to reach widgets the way a user does.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "ui/dial_ctrl.h"
#include "ui/framework/dialog.h"
#include "ui/freq_slider.h"

// The application object, made once with the classic look (offscreen platform in tests).
void EnsureApplication();
// A first base for fixtures whose members need the application already.
struct CApplicationFirst {
    CApplicationFirst() { EnsureApplication(); }
};
// Makes a shown window the active one so that it takes the keyboard focus.
void Activate(QWidget* window);
// What the widget shows, as an image of its own size.
QImage Snapshot(QWidget* widget);

struct ScrollNote {
    UINT code;
    UINT position;
    CWnd* sender;
};

// A dialog with one dial (id 100, 33 x 31 units) and one slider (id 101, 190 x 9 units) as
// the main dialog places them; it records the scroll notifications it gets.
class CControlHost : public CDialog {
public:
    static constexpr int kDialId = 100;
    static constexpr int kSliderId = 101;
    static constexpr int kButtonId = 102;

    CControlHost();
    BOOL OnInitDialog() override;
    void DoDataExchange() override;
    void OnHScroll(UINT code, UINT position, CWnd* sender) override;
    BOOL OnCommand(int id) override;

    CDialCtrl dial;
    CFreqSlider slider;
    std::vector<ScrollNote> notes;
    std::vector<int> commands;
    bool disableDialAtStart = false;
};
