// CLinkStatic: a static text drawn as a web link. The hand cursor shows over it, the text
// takes the hover colour while the mouse is on it, and a click opens its address in the web
// browser (the visited colour after a successful open, a message box when it fails).
#pragma once

#include <QCursor>
#include <QFont>
#include <QRgb>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/framework/static.h"

class CLinkStatic : public CStatic {
public:
    explicit CLinkStatic(const QFont* defaultFont = nullptr);
    ~CLinkStatic() override;

    void SetAddress(const std::string& address);
    void MarkVisited(int visited);
    // Opens an address: the desktop's browser first, then the command registered for web
    // pages. Returns a code above 32 on success, else the code ShowOpenError explains.
    static int OpenAddress(const std::string& address, int showCommand);
    static void ShowOpenError(int code);
    // The message ShowOpenError shows for a code.
    static std::string OpenErrorMessage(int code);
    // The text colour for the link's state.
    QRgb OnCtlColor() const;
    // Waits for an open under way and takes its result now, as its notice would later.
    void FinishOpen();

    QRgb linkColor;
    QRgb visitedColor;
    QRgb hoverColor;
    int hovering;
    int visited;
    int underline;
    int adjustToFit;
    std::string url;
    QFont linkFont;
    std::optional<QCursor> cursor;
    const QFont* defaultFont;

protected:
    void PreSubclassWindow() override;
    BOOL OnSetCursor() override;
    void OnMouseMove(UINT flags, QPoint point) override;
    void OnPaint() override;
    void OnClicked() override;

private:
    void OnLinkClicked();
    void TakeOpenResult();
    void FitToText();
    void LoadHandCursor();
    std::string ShownText() const;

    // The opener may wait seconds for the desktop's answer: it runs beside the UI thread, one
    // at a time, and its result comes back to the UI thread.
    std::thread opener;
    int openResult = 0;
};

// What a click runs through the registered web-page command: its arguments up to the "%1"
// placeholder, then the address as one argument of its own (nothing goes through a shell).
// Empty when the registration would make the address the program to run.
std::vector<std::string> BuildOpenCommand(const std::vector<std::string>& registered, const std::string& address);
// Whether the desktop's cursor theme has a hand cursor.
bool DesktopHasHandCursor();

constexpr int SW_SHOW = 5;
// What OpenAddress returns for an address that was opened.
constexpr int kOpenedCode = 33;
