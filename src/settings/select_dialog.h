// The modal selection dialog 103 over `parent`. Returns 1 when OK passed and
// CurrentSettings holds the user's choice, 2 when cancelled, -1 when the dialog
// could not be created. A failure inside the dialog other than a field error
// (only running out of memory) closes it and is thrown from here.
#pragma once

#include <windows.h>

INT_PTR RunSelectDialog(HWND parent);
