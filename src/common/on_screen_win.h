// Centring a dialog over the console window, inside the work area of the
// monitor that holds the console: the Windows side of on_screen.h.
#pragma once

#include <windows.h>

#include "common/on_screen.h"

namespace sumvane {

inline ScreenRect ToScreenRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The work area of the monitor that holds `window` (the nearest one).
inline bool WorkAreaOf(HWND window, RECT* area) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    const HMONITOR monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (!monitor || !::GetMonitorInfoA(monitor, &info)) return false;
    *area = info.rcWork;
    return true;
}

// Moves `window`, size and z-order unchanged, to the centre of `over`, then
// inside the work area of `over`'s monitor. Nothing happens when a rectangle
// cannot be read; without a work area the window stays centred.
inline void CentreOnScreen(HWND window, HWND over) {
    RECT o, w;
    if (!::GetWindowRect(over, &o) || !::GetWindowRect(window, &w)) return;
    const int width = w.right - w.left;
    const int height = w.bottom - w.top;
    ScreenPoint p = CentreOver(ToScreenRect(o), width, height);
    RECT area;
    if (WorkAreaOf(over, &area)) p = KeepInside(p, width, height, ToScreenRect(area));
    ::SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

}  // namespace sumvane
