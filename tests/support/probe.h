// What the development host and the Windows tests share to watch and work a
// run from the outside:
// - the results window's text and which of its values show highlighted;
// - what the process holds (handles, threads);
// - a console window to run the module over, and closing the console's own menu.
#pragma once

#include <windows.h>
#include <richedit.h>
#include <tlhelp32.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wait.h"

namespace support {

struct ResultsText {
    std::vector<std::string> lines;
    std::vector<std::string> highlighted;  // labels of the highlighted result lines
    LRESULT first_line = 0;
    CHARRANGE selection = {0, 0};
};

// The control's text split at its paragraph ends (CR, or CR LF).
inline std::vector<std::string> ReadLines(HWND control) {
    const LRESULT n = ::SendMessageA(control, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    text.resize(static_cast<size_t>(
        ::SendMessageA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    std::vector<std::string> lines;
    size_t pos = 0;
    for (;;) {
        const size_t end = text.find('\r', pos);
        lines.push_back(text.substr(pos, end - pos));
        if (end == std::string::npos) break;
        pos = end + 1;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    return lines;
}

// A value shows highlighted when it is underlined and bold. The control tells
// the format of a range only through its selection, which is put back to
// what it was afterwards (the text the user had selected, or the caret where
// it stood); the selection it had comes back in the result. Moving the selection may scroll
// the text, so the view is put back as it was too.
inline ResultsText ReadResultsText(HWND control) {
    ResultsText t;
    t.first_line = ::SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0);
    POINT view = {};
    ::SendMessageA(control, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
    ::SendMessageA(control, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&t.selection));
    t.lines = ReadLines(control);
    LONG cp = 0;  // one character per paragraph end
    for (const std::string& line : t.lines) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            CHARRANGE value = {cp + static_cast<LONG>(colon) + 2, cp + static_cast<LONG>(line.size())};
            ::SendMessageA(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&value));
            CHARFORMATA f = {};
            f.cbSize = sizeof(f);
            ::SendMessageA(control, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
            const DWORD mask = CFM_UNDERLINE | CFM_BOLD;
            const DWORD effects = CFE_UNDERLINE | CFE_BOLD;
            if ((f.dwMask & mask) == mask && (f.dwEffects & effects) == effects) {
                const size_t first = line.find_first_not_of(' ');
                t.highlighted.push_back(line.substr(first, colon - first));
            }
        }
        cp += static_cast<LONG>(line.size()) + 1;
    }
    // The selection or the caret the user left stays for what they do next
    // (a copy, a menu entry that takes the answer the caret is on).
    ::SendMessageA(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&t.selection));
    ::SendMessageA(control, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
    return t;
}

// Wine answers 0 to GetProcessHandleCount, so handle values are probed
// instead: a value names an open handle exactly when it can be duplicated.
inline unsigned CountHandles() {
    unsigned count = 0;
    unsigned misses = 0;
    const HANDLE self = ::GetCurrentProcess();
    for (uintptr_t v = 4; misses < 1024; v += 4) {
        HANDLE dup = nullptr;
        if (::DuplicateHandle(self, reinterpret_cast<HANDLE>(v), self, &dup, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            ::CloseHandle(dup);
            ++count;
            misses = 0;
        } else {
            ++misses;
        }
    }
    return count;
}

inline unsigned CountThreads() {
    const HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    unsigned count = 0;
    THREADENTRY32 te = {};
    te.dwSize = sizeof(te);
    const DWORD pid = ::GetCurrentProcessId();
    for (BOOL ok = ::Thread32First(snap, &te); ok; ok = ::Thread32Next(snap, &te))
        if (te.th32OwnerProcessID == pid) ++count;
    ::CloseHandle(snap);
    return count;
}

// Gives a process started from a pipe, which has a console without a window,
// a fresh console with one; a duplicate of the old output keeps reaching the
// pipe. The console's own process inherits every inheritable handle and would
// hold the caller's pipes open for as long as it lives, so the standard
// handles are made non-inheritable first. Returns the console window.
inline HWND OpenConsoleWindow() {
    if (const HWND existing = ::GetConsoleWindow()) return existing;
    HANDLE out = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_OUTPUT_HANDLE), ::GetCurrentProcess(), &out, 0,
                      FALSE, DUPLICATE_SAME_ACCESS);
    for (DWORD std_handle : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE h = ::GetStdHandle(std_handle);
        if (h && h != INVALID_HANDLE_VALUE) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    }
    ::FreeConsole();
    ::AllocConsole();
    if (out) ::SetStdHandle(STD_OUTPUT_HANDLE, out);
    return ::GetConsoleWindow();
}

// The first visible popup menu window of thread `thread` (of any thread when
// 0) that shows within `ms` milliseconds; null when none does.
inline HWND WaitForMenu(DWORD thread, DWORD ms) {
    HWND found = nullptr;
    PollUntil(ms, [&] {
        for (HWND menu = ::FindWindowExA(nullptr, nullptr, "#32768", nullptr); menu;
             menu = ::FindWindowExA(nullptr, menu, "#32768", nullptr)) {
            if (::IsWindowVisible(menu) && (!thread || ::GetWindowThreadProcessId(menu, nullptr) == thread)) {
                found = menu;
                return true;
            }
        }
        return false;
    });
    return found;
}

// A right press over the console window opens the console's own menu, and
// while that menu runs its process answers no console request: even
// GetConsoleWindow waits for it. Closes such a menu if one shows within `ms`
// milliseconds; true when there was one.
inline bool CloseConsoleMenu(HWND console, DWORD ms, const WaitHooks& hooks = {}) {
    if (!console) return false;
    const HWND menu = WaitForMenu(::GetWindowThreadProcessId(console, nullptr), ms);
    if (!menu) return false;
    // The menu's loop takes keys from its thread's queue, whichever window
    // has the keyboard.
    ::PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    ::PostMessageA(menu, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    WaitFor(
        "the console's menu to close", 3000, [&] { return !::IsWindow(menu) || !::IsWindowVisible(menu); }, hooks);
    return true;
}

}  // namespace support
