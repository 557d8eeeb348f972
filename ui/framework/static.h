// CStatic: a static control of a dialog template, the base of the owner-drawn controls.
#pragma once

#include "ui/framework/wnd.h"

class CStatic : public CWnd {
public:
    CStatic() = default;
};
