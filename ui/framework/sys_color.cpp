/*
 * Looks up a system colour index in a small table of palette roles and returns that role's colour.
 */
#include "ui/framework/sys_color.h"

#include <QGuiApplication>
#include <QPalette>

#include "ui/framework/ui_types.h"

namespace {
struct SysColorRole {
    int index;
    QPalette::ColorRole role;
};
constexpr SysColorRole kSysColorRoles[] = {
    {COLOR_BTNFACE, QPalette::Button},
    {COLOR_BTNHIGHLIGHT, QPalette::Light},
    {COLOR_HIGHLIGHT, QPalette::Highlight},
    {COLOR_BTNTEXT, QPalette::ButtonText},
    {COLOR_BTNSHADOW, QPalette::Dark},
};
}  // namespace

QRgb GetSysColor(int index) {
    // Read anew on each call, so a changed palette shows at once; the Active group avoids the
    // disabled greys.
    const QPalette palette = QGuiApplication::palette();
    for (const SysColorRole& row : kSysColorRoles)
        if (row.index == index) return palette.color(QPalette::Active, row.role).rgb();
    return qRgb(0, 0, 0);
}
