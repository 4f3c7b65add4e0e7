// Reads the results window and closes it with Esc.
#include "sumhost.h"

void DriveResultsWindow(HWND window) {
    Out("--- results");
    if (g_opts.mode != Options::Interactive) ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
}
