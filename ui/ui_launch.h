// How the program shows itself: the Qt application, message boxes as real windows, and the
// main dialog, when a display is there.
#pragma once

#include <string>

#include "app/launcher.h"

// Fills hooks with the dialog runner and the message presenter when a display exists.
void InstallUiHooks(int argc, char** argv, LaunchHooks* hooks);
// Ends the Qt application before the program's static objects go (Qt's own are gone by then).
void ReleaseUi();
// True when a window can be shown (a display, or Qt's offscreen platform chosen).
bool DisplayAvailable();
// Why the display that DISPLAY names cannot be used ("cannot open the display \":9\""), or empty.
// Qt's X11 platform would end the process instead, so the display is tried first.
std::string DisplayProblem();
// From now on TERM and Ctrl+C end every open dialog and message box, innermost first, so the
// program still runs its exit sequence. Needs the Qt application; undone by ReleaseUi.
void StopDialogsOnSignals();
