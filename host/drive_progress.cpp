// Drives the progress dialog: with --cancel-progress, presses Cancel.
#include "sumhost.h"

void DriveProgressDialog(HWND dialog) {
    if (g_opts.cancel_progress) ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}
