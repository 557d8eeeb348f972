// The program's bitmap and icon resources by id; defined with the resources themselves.
#pragma once

#include <QIcon>
#include <QImage>

// The bitmap of a resource id, or a null image for an id the program does not have.
QImage LoadBitmapResource(int resourceId);
// The icon of a resource id (all its sizes), or a null icon.
QIcon LoadIconResource(int resourceId);
