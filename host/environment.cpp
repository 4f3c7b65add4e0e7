// What the host sets up around a run: the clipboard and the console window.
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
