// System colours, taken from the application's palette (the desktop's colour scheme).
#pragma once

#include <QRgb>

// One of the COLOR_ indexes of ui_types.h; black for an index the dialogs do not use.
QRgb GetSysColor(int index);
