// The dialog templates, as data: every control with its id, kind, text,
// position and size in dialog units.
#pragma once

#include "platform/dialog.h"

extern const DlgTemplate dlgMain; // 1001, the main window
