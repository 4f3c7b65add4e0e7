// Drives the progress dialog: follows its percentage text (each change keeps
// the watchdog quiet; --dump-progress prints it) and, with --cancel-progress,
// cancels the way a user would: the Cancel button, Escape or the close command,
// as soon as the dialog shows or once --cancel-progress-after's percent is shown;
// with --truncate-at-percent or --grow-at-percent it changes the file's size
// once that percent is shown.
#include "res/resource.h"
#include "sumhost.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kCancelButton = IDCANCEL;
constexpr int kPercentText = IDC_PROGRESS_TEXT;

// Read without sending a message: the dialog thread may be busy (it sleeps
// while showing the full bar) and must not be waited for.
std::string ReadText(HWND control) {
    WCHAR wide[256];
    const int n = ::InternalGetWindowText(control, wide, 256);
    std::string text;
    for (int i = 0; i < n; ++i) text += wide[i] < 128 ? static_cast<char>(wide[i]) : '?';
    return text;
}

void Cancel(HWND dialog) {
    HWND button = ::GetDlgItem(dialog, kCancelButton);
    switch (g_opts.cancel_progress_by) {
    case Options::ByButton: ::PostMessageA(button, BM_CLICK, 0, 0); break;
    case Options::ByEscape: {
        GUITHREADINFO gui = {};
        gui.cbSize = sizeof(gui);
        HWND target = button;
        if (::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &gui) && gui.hwndFocus)
            target = gui.hwndFocus;
        const UINT scan = ::MapVirtualKeyA(VK_ESCAPE, 0);
        ::PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 1 | (scan << 16));
        ::PostMessageA(target, WM_KEYUP, VK_ESCAPE, 1 | (scan << 16) | 0xC0000000u);
        break;
    }
    case Options::ByClose: ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
}

// The file changes under the running worker, as another program might change it.
void ChangeFile(bool grow) {
    HANDLE f = ::CreateFileA(g_opts.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        Out("host: cannot change %s", g_opts.path.c_str());
        return;
    }
    if (grow) {
        static const std::string tail(64 * 1024, '\xEE');
        LARGE_INTEGER zero = {};
        DWORD written = 0;
        if (!::SetFilePointerEx(f, zero, nullptr, FILE_END) ||
            !::WriteFile(f, tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr))
            Out("host: cannot grow %s", g_opts.path.c_str());
    } else if (!::SetEndOfFile(f)) {  // the new handle stands at offset 0
        Out("host: cannot truncate %s", g_opts.path.c_str());
    }
    ::CloseHandle(f);
}

}  // namespace

void DriveProgressDialog(HWND dialog) {
    HWND text = ::GetDlgItem(dialog, kPercentText);
    bool cancelled = false;
    if (g_opts.cancel_progress && g_opts.cancel_progress_after < 0) {
        Cancel(dialog);
        cancelled = true;
    }
    bool changed = false;
    std::string last, now;
    // Only a new text counts as progress: a dialog that stops moving is left
    // to the watchdog, or given up on once it has stood still this long.
    const support::WaitHooks still = {nullptr, kHostWait.report};
    while (support::WaitFor(
        "the progress text to change or the dialog to close", kStateWaitMs,
        [&] { return !::IsWindow(dialog) || (!(now = ReadText(text)).empty() && now != last); }, still)) {
        if (!::IsWindow(dialog)) return;
        last = now;
        Progress();
        if (g_opts.dump_progress) Out("progress: %s", now.c_str());
        int percent = -1;
        std::sscanf(now.c_str(), "(%d%%", &percent);
        if (!changed && percent >= 0 && (g_opts.truncate_at_percent >= 0 || g_opts.grow_at_percent >= 0)) {
            const bool grow = g_opts.grow_at_percent >= 0;
            if (percent >= (grow ? g_opts.grow_at_percent : g_opts.truncate_at_percent)) {
                ChangeFile(grow);
                changed = true;
            }
        }
        if (!cancelled && g_opts.cancel_progress && percent >= 0 && percent >= g_opts.cancel_progress_after) {
            Cancel(dialog);
            cancelled = true;
        }
    }
}
