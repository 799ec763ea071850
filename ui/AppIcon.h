#pragma once
// The program's icon, in the sizes the window system and the About box ask for.

#include <QIcon>

QIcon KestrovaIcon();
