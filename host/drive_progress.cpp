// Drives the progress dialog: follows its percentage text (each change keeps
// the watchdog quiet; --dump-progress prints it) and, with --cancel-progress,
// cancels the way a user would: the Cancel button, Escape or the close command,
// as soon as the dialog shows or once --cancel-progress-after's percent is shown;
// with --truncate-at-percent or --grow-at-percent it changes the file's size,
// with --rewrite-file-at-percent its bytes in place, once that percent is shown.
#include "res/resource.h"
#include "sumhost.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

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

enum class Change { kTruncate, kGrow, kRewrite };

// Zeros over the first and the last MiB of the file (all of it when smaller),
// its size kept: the bytes the worker has read and those it has still to
// read both change, as when a build or a download writes the file again.
bool WriteZerosAtBothEnds(HANDLE f) {
    constexpr uint64_t kMiB = 1 << 20;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(f, &size)) return false;
    const uint64_t total = static_cast<uint64_t>(size.QuadPart);
    const uint64_t n = std::min(total, kMiB);
    const std::string zeros(static_cast<size_t>(n), '\0');
    for (const uint64_t at : {uint64_t{0}, total - n}) {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(at);
        DWORD written = 0;
        if (!::SetFilePointerEx(f, to, nullptr, FILE_BEGIN) ||
            !::WriteFile(f, zeros.data(), static_cast<DWORD>(n), &written, nullptr) || written != n)
            return false;
    }
    return true;
}

// The file changes under the running worker, as another program might change it.
void ChangeFile(Change change) {
    HANDLE f = ::CreateFileA(g_opts.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        Out("host: cannot change %s", g_opts.path.c_str());
        return;
    }
    if (change == Change::kRewrite) {
        if (!WriteZerosAtBothEnds(f)) Out("host: cannot rewrite %s", g_opts.path.c_str());
    } else if (change == Change::kGrow) {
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
        if (!changed && percent >= 0) {
            // One change a run; the first option given in this order wins.
            const std::pair<int, Change> at[] = {{g_opts.grow_at_percent, Change::kGrow},
                                                 {g_opts.truncate_at_percent, Change::kTruncate},
                                                 {g_opts.rewrite_at_percent, Change::kRewrite}};
            for (const auto& [when, change] : at) {
                if (when < 0) continue;
                if (percent >= when) {
                    ChangeFile(change);
                    changed = true;
                }
                break;
            }
        }
        if (!cancelled && g_opts.cancel_progress && percent >= 0 && percent >= g_opts.cancel_progress_after) {
            Cancel(dialog);
            cancelled = true;
        }
    }
}
