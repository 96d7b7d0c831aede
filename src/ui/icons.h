// The program's own icons, drawn at run time so that no binary resource is needed.
#pragma once

#include <windows.h>

#include "ui/graphics.h"

namespace zut::ui {

// A 32 × 32 floppy disk in the 16 standard colours; with motion lines, the disk is on its way
// (the preparation dialog).
TIcon MakeFloppyIcon(bool motionLines);

}  // namespace zut::ui
