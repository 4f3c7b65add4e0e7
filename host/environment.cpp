// What the host sets up around a run: the clipboard, the console window and
// the registry; and a second process that holds the clipboard.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sumhost.h"

void PrepareClipboard() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::OpenClipboard(nullptr)) break;
        ::Sleep(10);
        if (attempt == 49) { Out("host: clipboard busy"); return; }
    }
    ::EmptyClipboard();
    const std::string& text = g_opts.clipboard;
    HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (mem) {
        if (void* p = ::GlobalLock(mem)) {
            std::memcpy(p, text.c_str(), text.size() + 1);
            ::GlobalUnlock(mem);
            if (::SetClipboardData(CF_TEXT, mem)) mem = nullptr;  // the clipboard owns it now
        }
        if (mem) ::GlobalFree(mem);
    }
    ::CloseClipboard();
}

void PrepareConsole() {
    // Started from a pipe, the process has a console without a window; a fresh
    // console has one, while a duplicate of the old output keeps reaching the pipe.
    if (::GetConsoleWindow()) return;
    HANDLE out = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_OUTPUT_HANDLE), ::GetCurrentProcess(),
                      &out, 0, FALSE, DUPLICATE_SAME_ACCESS);
    ::FreeConsole();
    ::AllocConsole();
    if (out) ::SetStdHandle(STD_OUTPUT_HANDLE, out);
    std::fflush(stdout);
}

namespace {
HKEY g_volatile_root = nullptr;
char g_volatile_name[64] = {};
}  // namespace

void PrepareVolatileCurrentUser() {
    std::snprintf(g_volatile_name, sizeof(g_volatile_name), "Software\\SumhostVolatile-%lu", ::GetCurrentProcessId());
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, g_volatile_name, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, &g_volatile_root, nullptr) != ERROR_SUCCESS ||
        ::RegOverridePredefKey(HKEY_CURRENT_USER, g_volatile_root) != ERROR_SUCCESS) {
        Out("host: cannot make HKCU volatile");
        std::exit(2);
    }
}

void RestoreCurrentUser() {
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (g_volatile_root) ::RegCloseKey(g_volatile_root);
    g_volatile_root = nullptr;
    ::RegDeleteTreeA(HKEY_CURRENT_USER, g_volatile_name);
}

int HoldClipboard(unsigned ms) {
    // Opened for a window: Wine lets a second opener without a window in while
    // the holder has none either.
    HWND w = ::CreateWindowExA(0, "STATIC", "sumhost-hold-clipboard", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               ::GetModuleHandleA(nullptr), nullptr);
    if (!w || !::OpenClipboard(w)) return 1;
    std::puts("holding");  // before the output lock exists
    std::fflush(stdout);
    ::Sleep(ms);
    ::CloseClipboard();
    ::DestroyWindow(w);
    return 0;
}
