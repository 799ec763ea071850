/*
 * Collects the program's icon from resource images in four sizes.
 */
#include "ui/AppIcon.h"

QIcon KestrovaIcon() {
    QIcon icon;
    for (const int size : {16, 32, 64, 128}) {
        // Each file is registered under its own size, so QIcon picks the closest image and does
        // not scale one.
        icon.addFile(QStringLiteral(":/icons/kestrova-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
