// The program's bitmaps and icons (XPM sources drawn by tools/make_bitmaps.cpp), by id.
#include "ui/framework/resources.h"

#include <map>

#include "ui/resource.h"

namespace {
#include "ui/res/app_icon_16.xpm"
#include "ui/res/app_icon_32.xpm"
#include "ui/res/dial_face.xpm"
#include "ui/res/globe.xpm"
#include "ui/res/slider_thumb.xpm"

struct BitmapResource {
    int id;
    const char* const* xpm;
};
constexpr BitmapResource kBitmaps[] = {
    {IDB_DIAL_FACE, dial_face_xpm},
    {IDB_GLOBE, globe_xpm},
    {IDB_SLIDER_THUMB, slider_thumb_xpm},
};

// An icon resource holds the same picture at several sizes.
struct IconResource {
    int id;
    const char* const* xpm;
};
constexpr IconResource kIcons[] = {
    {IDI_MAINFRAME, app_icon_32_xpm},
    {IDI_MAINFRAME, app_icon_16_xpm},
};

// Each picture is decoded from its XPM text once; the dialogs ask for the same ones again
// and again (every dial its face). Copies share the pixels until one is changed.
const QImage& Decoded(const char* const* xpm) {
    static std::map<const char* const*, QImage> decoded;
    auto it = decoded.find(xpm);
    if (it == decoded.end()) it = decoded.emplace(xpm, QImage(xpm)).first;
    return it->second;
}
}  // namespace

QImage LoadBitmapResource(int resourceId) {
    for (const BitmapResource& row : kBitmaps)
        if (row.id == resourceId) return Decoded(row.xpm);
    return QImage();
}

QIcon LoadIconResource(int resourceId) {
    QIcon icon;
    for (const IconResource& row : kIcons)
        if (row.id == resourceId) icon.addPixmap(QPixmap::fromImage(Decoded(row.xpm)));
    return icon;
}
