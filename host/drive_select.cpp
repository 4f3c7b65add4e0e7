// Drives the selection dialog: scripted actions, then OK or Cancel.
#include "sumhost.h"

void DriveSelectDialog(HWND dialog) {
    const WPARAM button = g_opts.mode == Options::AutoCancel ? IDCANCEL : IDOK;
    ::PostMessageA(dialog, WM_COMMAND, button, 0);
    while (::IsWindow(dialog)) ::Sleep(10);
}
