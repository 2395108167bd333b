#pragma once

#include <QIcon>

namespace ui {

// The program's icon (the one the package installs for the desktop), built into the program.
// A null icon where Qt cannot read SVG images (the Qt SVG library is missing).
QIcon ProgramIcon();

}  // namespace ui
