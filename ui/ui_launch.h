// How the program shows itself: the Qt application, message boxes as real windows, and the
// main dialog, when a display is there.
#pragma once

#include "app/launcher.h"

// Fills hooks with the dialog runner and the message presenter when a display exists.
void InstallUiHooks(int argc, char** argv, LaunchHooks* hooks);
// Ends the Qt application before the program's static objects go (Qt's own are gone by then).
void ReleaseUi();
// True when a window can be shown (a display, or Qt's offscreen platform chosen).
bool DisplayAvailable();
