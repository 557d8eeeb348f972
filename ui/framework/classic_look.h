// The look the dialogs were drawn for: the classic desktop style and colour scheme, and the
// 8-point dialog font (with the nearest font the system has in its place).
#pragma once

#include <QFont>

class QApplication;

// Sets the style, the palette and the font substitutions for the whole application.
void ApplyClassicLook(QApplication& application);
// The dialog font of a template: its face (or a substitute) at its point size, fixed in
// pixels so the layout does not depend on the screen's resolution.
QFont DialogFont(const char* face, int pointSize);
