// Placeholder until the selection dialog lands: confirms the loaded choice.
#include "settings/select_dialog.h"

INT_PTR RunSelectDialog(HWND) { return IDOK; }
