// The modal selection dialog 103 over `parent`. Returns 1 when OK passed and
// CurrentSettings holds the user's choice, 2 when cancelled, -1 when the dialog
// could not be created.
#pragma once

#include <windows.h>

INT_PTR RunSelectDialog(HWND parent);
