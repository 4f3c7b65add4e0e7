// sumhost.exe [options] FILE — stands in for the host editor. See README.
#include "sumhost.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <algorithm>
#include <set>

#include "module/host_records.h"
#include "started_threads.h"

Options g_opts;
DWORD g_main_thread = 0;
LARGE_INTEGER g_entry_time;

namespace {

CRITICAL_SECTION g_out_lock;
volatile LONG g_last_progress = 0;
volatile LONG g_stop_automation = 0;  // the host is leaving: the automation thread returns
volatile LONG g_marker_taken = 0;     // the last marker the main thread's message loop took
LONG g_marker_posted = 0;             // the last marker posted (automation thread only)
// A thread message without a window: whichever loop the main thread runs
// takes it, and dispatching it does nothing.
constexpr UINT kMarkerMessage = WM_APP + 0x3A1;
volatile LONG g_driving_results = 0;  // the automation thread still reports on a results window
volatile LONG g_driving = 0;          // the automation thread works a window (reads g_opts)
constexpr uint32_t kCookie = 0x5A17C0DE;
constexpr DWORD kWatchdogMs = 120000;

constexpr char kUsage[] =
    "usage: sumhost.exe [--module PATH] [--host-version N] [--offset N] [--block A:B]\n"
    "       [--block-raw A:B:LEN] [--size N] [--call-size N] [--refuse-info]\n"
    "       [--error-result N] [--clipboard TEXT] [--runs N] [--auto ok|cancel]\n"
    "       [--set ID=TEXT] [--check ID=0|1] [--preset N] [--click ID] [--dump-dialog]\n"
    "       [--cancel-progress] [--cancel-progress-after N] [--cancel-progress-by button|escape|close]\n"
    "       [--dump-progress] [--stats] [--dump-info] [--console-window]\n"
    "       [--results-script STEP,STEP*N,...] [--timing] [--fill-path] [--fill-path-text TEXT]\n"
    "       [--truncate-at-percent N] [--grow-at-percent N] [--delete-before-open] [--lock-file]\n"
    "       [--clipboard-after-run TEXT]\n"
    "       [--plan FILE] [--volatile-hkcu] [--read-only-settings] FILE\n"
    "       sumhost.exe --hold-clipboard\n"
    "       sumhost.exe --unlock-settings\n"
    "       sumhost.exe --help\n"
    "  ID of --set, --check and --click: the control's id (1018) or its label in the dialog,\n"
    "    letter case aside (MD5, cm_poly, CRC<T>, CRC32, None, Cancel).\n"
    "  --plan FILE: each non-empty line of FILE is one invocation, given as options (and\n"
    "    optionally its own FILE) added to the command line's; --runs repeats the plan.\n"
    "  --truncate-at-percent N / --grow-at-percent N: once the progress dialog shows N%,\n"
    "    cut FILE to 0 bytes / append 64 KiB to it.\n"
    "  --delete-before-open: delete FILE right after answering the file-information request.\n"
    "  --lock-file: hold FILE open for reading and writing, without read sharing, during each run.\n"
    "  --fill-path-text TEXT: the path field holds TEXT padded with 'A' to all 260 bytes, no zero.\n"
    "  --hold-clipboard: hold the clipboard open until standard input ends (at most 120 s).\n";

[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr, "sumhost: %s\n%s", why, kUsage);
    std::exit(2);
}

uint64_t Number(const char* text, const char* option) {
    if (!text || !*text) Usage(option);
    char* end = nullptr;
    errno = 0;
    uint64_t v;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        v = std::strtoull(text + 2, &end, 16);
    else
        v = std::strtoull(text, &end, 10);
    if (*end != 0 || errno != 0 || text[0] == '-') {
        std::fprintf(stderr, "sumhost: %s: not a number: %s\n", option, text);
        std::exit(2);
    }
    return v;
}

// "A:B" or "A:B:C" into numbers.
std::vector<uint64_t> Numbers(const char* text, const char* option, size_t count) {
    std::vector<uint64_t> out;
    std::string s = text ? text : "";
    size_t pos = 0;
    while (true) {
        size_t colon = s.find(':', pos);
        out.push_back(Number(s.substr(pos, colon - pos).c_str(), option));
        if (colon == std::string::npos) break;
        pos = colon + 1;
    }
    if (out.size() != count) Usage(option);
    return out;
}

// A control given by id, or by name when the text is no number.
ScriptAction Control(ScriptAction::Kind kind, const std::string& control, const char* option) {
    if (control.empty()) Usage(option);
    const bool number = control.find_first_not_of("0123456789") == std::string::npos ||
                        ((control.rfind("0x", 0) == 0 || control.rfind("0X", 0) == 0) && control.size() > 2 &&
                         control.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos);
    if (number) return {kind, static_cast<int>(Number(control.c_str(), option)), "", ""};
    return {kind, 0, "", control};
}

// ID=TEXT or NAME=TEXT; names hold no '='.
ScriptAction ControlValue(ScriptAction::Kind kind, const char* text, const char* option) {
    if (!text) Usage(option);
    const char* eq = std::strchr(text, '=');
    if (!eq) Usage(option);
    ScriptAction a = Control(kind, std::string(text, eq), option);
    a.text = eq + 1;
    return a;
}

// Fills `o` from host options; a FILE among them replaces the one `o` holds
// when `file_replaces` (a plan line over the command line's FILE).
void ParseArgs(Options& o, const std::vector<std::string>& words, bool file_replaces) {
    bool file_given = false;
    const int argc = static_cast<int>(words.size());
    for (int i = 0; i < argc; ++i) {
        const char* a = words[i].c_str();
        auto next = [&]() -> const char* { return i + 1 < argc ? words[++i].c_str() : nullptr; };
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) { std::fputs(kUsage, stdout); std::exit(0); }
        else if (!std::strcmp(a, "--module")) { const char* v = next(); if (!v) Usage(a); o.module = v; }
        else if (!std::strcmp(a, "--host-version")) o.host_version = static_cast<unsigned>(Number(next(), a));
        else if (!std::strcmp(a, "--offset")) o.offset = Number(next(), a);
        else if (!std::strcmp(a, "--block")) {
            auto v = Numbers(next(), a, 2);
            o.has_block = true;
            o.block_end1 = v[0];
            o.block_end2 = v[1];
            o.block_length = (v[1] > v[0] ? v[1] - v[0] : v[0] - v[1]) + 1;
        } else if (!std::strcmp(a, "--block-raw")) {
            auto v = Numbers(next(), a, 3);
            o.has_block = true;
            o.block_end1 = v[0];
            o.block_end2 = v[1];
            o.block_length = v[2];
        } else if (!std::strcmp(a, "--size")) { o.has_size = true; o.size = Number(next(), a); }
        else if (!std::strcmp(a, "--call-size")) o.call_size = static_cast<uint32_t>(Number(next(), a));
        else if (!std::strcmp(a, "--refuse-info")) o.refuse_info = true;
        else if (!std::strcmp(a, "--error-result")) o.error_result = static_cast<int>(Number(next(), a));
        else if (!std::strcmp(a, "--clipboard")) { const char* v = next(); if (!v) Usage(a); o.has_clipboard = true; o.clipboard = v; }
        else if (!std::strcmp(a, "--clipboard-after-run")) {
            const char* v = next();
            if (!v) Usage(a);
            o.has_clipboard_after_run = true;
            o.clipboard_after_run = v;
        }
        else if (!std::strcmp(a, "--runs")) o.runs = static_cast<unsigned>(Number(next(), a));
        else if (!std::strcmp(a, "--auto")) {
            const char* v = next();
            if (v && !std::strcmp(v, "ok")) o.mode = Options::AutoOk;
            else if (v && !std::strcmp(v, "cancel")) o.mode = Options::AutoCancel;
            else Usage("--auto takes ok or cancel");
        } else if (!std::strcmp(a, "--set")) {
            o.actions.push_back(ControlValue(ScriptAction::Set, next(), a));
        } else if (!std::strcmp(a, "--check")) {
            o.actions.push_back(ControlValue(ScriptAction::Check, next(), a));
            if (o.actions.back().text != "0" && o.actions.back().text != "1") Usage("--check takes ID=0 or ID=1");
        } else if (!std::strcmp(a, "--preset")) {
            o.actions.push_back({ScriptAction::Preset, static_cast<int>(Number(next(), a)), "", ""});
        } else if (!std::strcmp(a, "--click")) {
            const char* v = next();
            o.actions.push_back(Control(ScriptAction::Click, v ? v : "", a));
        } else if (!std::strcmp(a, "--dump-dialog")) o.dump_dialog = true;
        else if (!std::strcmp(a, "--cancel-progress")) o.cancel_progress = true;
        else if (!std::strcmp(a, "--cancel-progress-after")) {
            o.cancel_progress = true;
            o.cancel_progress_after = static_cast<int>(Number(next(), a));
        } else if (!std::strcmp(a, "--cancel-progress-by")) {
            const char* v = next();
            o.cancel_progress = true;
            if (v && !std::strcmp(v, "button")) o.cancel_progress_by = Options::ByButton;
            else if (v && !std::strcmp(v, "escape")) o.cancel_progress_by = Options::ByEscape;
            else if (v && !std::strcmp(v, "close")) o.cancel_progress_by = Options::ByClose;
            else Usage("--cancel-progress-by takes button, escape or close");
        } else if (!std::strcmp(a, "--dump-progress")) o.dump_progress = true;
        else if (!std::strcmp(a, "--stats")) o.stats = true;
        else if (!std::strcmp(a, "--timing")) o.timing = true;
        else if (!std::strcmp(a, "--dump-info")) o.dump_info = true;
        else if (!std::strcmp(a, "--console-window")) o.console_window = true;
        else if (!std::strcmp(a, "--fill-path")) o.fill_path = true;
        else if (!std::strcmp(a, "--volatile-hkcu")) o.volatile_hkcu = true;
        else if (!std::strcmp(a, "--read-only-settings")) o.read_only_settings = true;
        else if (!std::strcmp(a, "--results-script")) {
            const char* v = next();
            if (!v || !*v) Usage(a);
            std::string list = v;
            for (size_t pos = 0, comma; pos <= list.size(); pos = comma + 1) {
                comma = list.find(',', pos);
                if (comma == std::string::npos) comma = list.size();
                if (comma > pos) o.results_script.push_back(list.substr(pos, comma - pos));
            }
        }
        else if (!std::strcmp(a, "--plan")) { const char* v = next(); if (!v) Usage(a); o.plan = v; }
        else if (!std::strcmp(a, "--truncate-at-percent")) o.truncate_at_percent = static_cast<int>(Number(next(), a));
        else if (!std::strcmp(a, "--grow-at-percent")) o.grow_at_percent = static_cast<int>(Number(next(), a));
        else if (!std::strcmp(a, "--delete-before-open")) o.delete_before_open = true;
        else if (!std::strcmp(a, "--lock-file")) o.lock_file = true;
        else if (!std::strcmp(a, "--fill-path-text")) {
            const char* v = next();
            if (!v) Usage(a);
            o.fill_path = true;
            o.fill_path_text = v;
        }
        else if (a[0] == '-' && a[1] == '-') Usage(("unknown option " + words[i]).c_str());
        else if (file_given) Usage("more than one FILE");
        else if (o.file.empty() || file_replaces) { o.file = a; file_given = true; }
        else Usage("more than one FILE");
    }
}

std::wstring Widen(const std::string& text, UINT codepage) {
    const int n = ::MultiByteToWideChar(codepage, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    if (n > 0) ::MultiByteToWideChar(codepage, 0, text.c_str(), -1, &wide[0], n);
    wide.resize(std::wcslen(wide.c_str()));
    return wide;
}

std::string Narrow(const std::wstring& wide, UINT codepage) {
    const int n = ::WideCharToMultiByte(codepage, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(n > 0 ? static_cast<size_t>(n) : 1, '\0');
    if (n > 0) ::WideCharToMultiByte(codepage, 0, wide.c_str(), -1, &text[0], n, nullptr, nullptr);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Words of one plan line: split at blanks, "..." keeps blanks (no escapes, so
// Windows paths stay as written).
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') { quoted = !quoted; any = true; }
        else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (any) out.push_back(word);
            word.clear();
            any = false;
        } else { word += c; any = true; }
    }
    if (any) out.push_back(word);
    return out;
}

// One Options per invocation: the command line's alone, or each plan line over it.
std::vector<Options> Invocations(const Options& base) {
    std::vector<Options> out;
    if (base.plan.empty()) {
        if (base.file.empty()) Usage("no FILE");
        out.push_back(base);
        return out;
    }
    FILE* f = std::fopen(base.plan.c_str(), "r");
    if (!f) { std::fprintf(stderr, "sumhost: cannot read plan %s\n", base.plan.c_str()); std::exit(2); }
    char buf[8192];
    while (std::fgets(buf, sizeof(buf), f)) {
        // Plan files are UTF-8 text; options are taken in the ANSI code page, as from the command line.
        std::vector<std::string> words = Words(Narrow(Widen(buf, CP_UTF8), CP_ACP));
        if (words.empty()) continue;
        Options o = base;
        ParseArgs(o, words, true);
        if (o.file.empty()) Usage("a plan line without FILE");
        out.push_back(std::move(o));
    }
    std::fclose(f);
    if (out.empty()) Usage("empty plan");
    return out;
}

// A Unix path (as scripts pass it under Wine) becomes the Windows path Wine
// maps it to, as `winepath -w` does: Wine reads Unix names as UTF-8, while
// the command line reaches this program in the ANSI code page. Anything else
// is already a Windows path and is only made absolute.
std::string WindowsPath(const std::string& file) {
    if (!file.empty() && file[0] == '/') {
        using ToDos = WCHAR*(CDECL*)(const char*);
        auto to_dos = reinterpret_cast<ToDos>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
        if (to_dos) {
            if (WCHAR* w = to_dos(Narrow(Widen(file, CP_ACP), CP_UTF8).c_str())) {
                std::string path = Narrow(w, CP_ACP);
                ::HeapFree(::GetProcessHeap(), 0, w);
                if (!path.empty()) return path;
            }
        }
    }
    char full[1024];
    DWORD n = ::GetFullPathNameA(file.c_str(), sizeof(full), full, nullptr);
    if (n == 0 || n >= sizeof(full)) return file;
    return full;
}

// A FILE the host cannot open itself would reach the module as an empty file.
// With --size (the host is told what to report) or --fill-path the file is
// deliberately odd and goes to the module as it is.
void RequireOpenable(const Options& o) {
    if (o.has_size || o.fill_path) return;
    const HANDLE f = ::CreateFileA(o.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        ::CloseHandle(f);
        return;
    }
    const DWORD error = ::GetLastError();
    char reason[512] = {};
    if (!::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason,
                          sizeof(reason), nullptr))
        std::snprintf(reason, sizeof(reason), "error %lu", error);
    for (size_t n = std::strlen(reason); n && (reason[n - 1] == '\n' || reason[n - 1] == '\r' || reason[n - 1] == '.' ||
                                               reason[n - 1] == ' ');)
        reason[--n] = 0;
    std::fprintf(stderr, "sumhost: cannot open %s: %s\n", o.file.c_str(), reason);
    std::exit(2);
}

int __cdecl HostRequest(void* record) {
    auto* hdr = static_cast<sumvane::host::HostRequestHeader*>(record);
    if (hdr->cookie != kCookie) Out("bad-cookie: %u", hdr->cookie);
    if (hdr->command == sumvane::host::kCommandFileInfo) {
        Out("request: 1");
        if (g_opts.refuse_info) return 1;
        auto* info = static_cast<sumvane::host::HostFileInfo*>(record);
        if (g_opts.fill_path) {
            std::memset(info->path, 'A', sizeof(info->path));
            std::memcpy(info->path, g_opts.fill_path_text.data(),
                        std::min(g_opts.fill_path_text.size(), sizeof(info->path)));
        } else {
            std::strncpy(info->path, g_opts.path.c_str(), sizeof(info->path) - 1);
            info->path[sizeof(info->path) - 1] = 0;
        }
        uint64_t size = 0;
        WIN32_FILE_ATTRIBUTE_DATA fad;
        if (::GetFileAttributesExA(g_opts.path.c_str(), GetFileExInfoStandard, &fad))
            size = (static_cast<uint64_t>(fad.nFileSizeHigh) << 32) | fad.nFileSizeLow;
        info->file_size = g_opts.has_size ? g_opts.size : size;
        info->offset = g_opts.offset;
        info->block_end1 = g_opts.has_block ? g_opts.block_end1 : 0;
        info->block_end2 = g_opts.has_block ? g_opts.block_end2 : 0;
        info->block_length = g_opts.has_block ? g_opts.block_length : 0;
        // Reported, then gone before the module opens it.
        if (g_opts.delete_before_open && !::DeleteFileA(g_opts.path.c_str()))
            Out("host: cannot delete %s", g_opts.path.c_str());
        return 0;
    }
    if (hdr->command == sumvane::host::kCommandErrorMessage) {
        auto* e = static_cast<sumvane::host::HostErrorRequest*>(record);
        const char* title = reinterpret_cast<const char*>(static_cast<uintptr_t>(e->title));
        const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(e->message));
        Out("error: %s: %s", title ? title : "(null)", text ? text : "(null)");
        return g_opts.error_result;
    }
    Out("request: unknown command %u", hdr->command);
    return 1;
}

bool IsDialog(HWND w) {
    char cls[64];
    return ::GetClassNameA(w, cls, sizeof(cls)) && !std::strcmp(cls, "#32770");
}

BOOL CALLBACK CollectWindow(HWND w, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
    return TRUE;
}

// --timing: microseconds from the entry call to a window being found.
void PrintTiming(const char* what) {
    if (!g_opts.timing) return;
    LARGE_INTEGER now, freq;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&freq);
    Out("timing: %s=%lld", what, (now.QuadPart - g_entry_time.QuadPart) * 1000000 / freq.QuadPart);
}

// Sees every message the main thread's loops take off its queue.
LRESULT CALLBACK MarkerHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->message == kMarkerMessage && !msg->hwnd)
            ::InterlockedExchange(&g_marker_taken, static_cast<LONG>(msg->wParam));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

DWORD WINAPI AutomationThread(void* started) {
    std::set<HWND> handled;
    // A thread still setting itself up when the process leaves can take the
    // process down with it: the main thread waits for this first.
    ::SetEvent(static_cast<HANDLE>(started));
    for (;;) {
        if (g_stop_automation) return 0;
        std::vector<HWND> windows;
        ::EnumThreadWindows(g_main_thread, CollectWindow, reinterpret_cast<LPARAM>(&windows));
        for (auto it = handled.begin(); it != handled.end();) {
            if (!::IsWindow(*it)) it = handled.erase(it);
            else ++it;
        }
        for (HWND w : windows) {
            if (handled.count(w)) continue;
            // Raised before the window is looked at: the main thread changes
            // g_opts only while the flag is down, and only once the windows of
            // the invocation are gone, so a window still shown here is one of
            // the invocation g_opts describes.
            ::InterlockedExchange(&g_driving, 1);
            if (!::IsWindowVisible(w) || !IsDialog(w)) {
                ::InterlockedExchange(&g_driving, 0);
                continue;
            }
            if (::GetDlgItem(w, 1028)) {
                handled.insert(w);
                Progress();
                PrintTiming("entry-to-dialog-us");
                DriveSelectDialog(w);
                Progress();
            }
            else if (::GetDlgItem(w, 1032)) { handled.insert(w); Progress(); DriveProgressDialog(w); Progress(); }
            else if (::GetDlgItem(w, 1001)) {
                handled.insert(w);
                Progress();
                PrintTiming("entry-to-results-us");
                ::InterlockedExchange(&g_driving_results, 1);
                DriveResultsWindow(w);
                ::InterlockedExchange(&g_driving_results, 0);
                Progress();
            }
            else if (IsMessageBox(w)) { handled.insert(w); Progress(); DriveMessageBox(w); Progress(); }
            ::InterlockedExchange(&g_driving, 0);
        }
        if (::GetTickCount() - static_cast<DWORD>(g_last_progress) > kWatchdogMs) {
            Out("host-timeout");
            RestoreSettingsAccess();  // nothing unless --read-only-settings changed it
            ReleaseConsole();
            ::ExitProcess(3);
        }
        ::Sleep(10);
    }
}

}  // namespace

void Out(const char* format, ...) {
    char buf[8192];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof(buf), format, ap);
    va_end(ap);
    ::EnterCriticalSection(&g_out_lock);
    std::fputs(buf, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    ::LeaveCriticalSection(&g_out_lock);
}

void Progress() { ::InterlockedExchange(&g_last_progress, static_cast<LONG>(::GetTickCount())); }

bool WaitPostedTaken(HWND window, const char* what) {
    // Messages posted before the marker are taken before it, in order.
    const LONG marker = ++g_marker_posted;
    if (!::PostThreadMessageA(g_main_thread, kMarkerMessage, static_cast<WPARAM>(marker), 0)) {
        Out("host: cannot post to the main thread (error %lu)", ::GetLastError());
        return false;
    }
    return WaitFor(what, kStateWaitMs, [&] { return g_marker_taken == marker || !::IsWindow(window); });
}

// `sumhost.exe --keep-desktop`: holds a hidden window until killed. Under Wine
// the desktop process ends with its last client and takes about a second to
// start again, so a test run keeps one client alive for all its programs.
int KeepDesktop() {
    HWND w = ::CreateWindowExA(0, "STATIC", "sumhost-keep-desktop", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               ::GetModuleHandleA(nullptr), nullptr);
    if (!w) return 2;
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) ::DispatchMessageA(&msg);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--keep-desktop")) return KeepDesktop();
    if (argc == 2 && !std::strcmp(argv[1], "--hold-clipboard")) return HoldClipboard(kWatchdogMs);
    if (argc == 2 && !std::strcmp(argv[1], "--unlock-settings")) return UnlockSettings();
    ::InitializeCriticalSection(&g_out_lock);
    Options base;
    ParseArgs(base, std::vector<std::string>(argv + 1, argv + argc), false);
    std::vector<Options> plan = Invocations(base);
    for (Options& o : plan) {
        o.path = WindowsPath(o.file);
        RequireOpenable(o);
    }
    g_opts = plan.front();
    g_main_thread = ::GetCurrentThreadId();
    if (g_opts.console_window) PrepareConsole();
    if (g_opts.volatile_hkcu) PrepareVolatileCurrentUser();
    if (g_opts.read_only_settings) PrepareReadOnlySettings();

    std::string module = g_opts.module;
    if (module.empty()) {
        char self[MAX_PATH];
        DWORD n = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string dir(self, n);
        module = dir.substr(0, dir.find_last_of("\\/") + 1) + "Sumvane.hem";
    } else {
        module = WindowsPath(module);
    }
    HMODULE lib = ::LoadLibraryA(module.c_str());
    if (!lib) {
        std::fprintf(stderr, "sumhost: cannot load module %s (error %lu)\n", module.c_str(), ::GetLastError());
        ReleaseConsole();
        return 2;
    }
    using LoadFn = int(__cdecl*)(void*);
    auto load = reinterpret_cast<LoadFn>(reinterpret_cast<void*>(::GetProcAddress(lib, "Hem_Load")));
    if (!load) {
        std::fprintf(stderr, "sumhost: %s has no export Hem_Load\n", module.c_str());
        ReleaseConsole();
        return 2;
    }

    // At least 280 bytes; the bytes the module must leave alone carry a pattern.
    alignas(8) unsigned char load_info[512];
    std::memset(load_info, 0xA5, sizeof(load_info));
    load_info[4] = static_cast<unsigned char>(g_opts.host_version >> 8);
    load_info[5] = static_cast<unsigned char>(g_opts.host_version);
    uint32_t request = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&HostRequest));
    uint32_t cookie = kCookie;
    std::memcpy(load_info + 8, &request, 4);
    std::memcpy(load_info + 12, &cookie, 4);
    const int loaded = load(load_info);
    Out("load: %d", loaded);
    uint32_t info_address;
    std::memcpy(&info_address, load_info + 276, 4);
    if (g_opts.dump_info) Out("offset276: 0x%08x", info_address);
    if (loaded != 0) {
        ReleaseConsole();
        return 1;
    }

    const unsigned char* info = reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(info_address));
    if (g_opts.dump_info) {
        std::string hex;
        char b[3];
        for (size_t i = 0; i < sizeof(sumvane::host::HostModuleInfo); ++i) {
            if (i == 20) { hex += "<entry>"; i += 3; continue; }
            std::snprintf(b, sizeof(b), "%02x", info[i]);
            hex += b;
        }
        Out("info: %s", hex.c_str());
    }
    uint32_t entry_address;
    std::memcpy(&entry_address, info + 20, 4);
    using EntryFn = int(__cdecl*)(const void*);
    auto entry = reinterpret_cast<EntryFn>(static_cast<uintptr_t>(entry_address));

    Progress();
    bool automated = false;
    for (const Options& o : plan)
        automated = automated || o.mode != Options::Interactive || o.cancel_progress || o.dump_progress;
    HANDLE automation = nullptr;
    if (automated) {
        ::SetWindowsHookExA(WH_GETMESSAGE, MarkerHook, nullptr, g_main_thread);
        HANDLE started = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        automation = started ? ::CreateThread(nullptr, 0, AutomationThread, started, 0, nullptr) : nullptr;
        if (!automation) { std::fprintf(stderr, "sumhost: cannot start automation thread\n"); return 2; }
        HANDLE both[] = {started, automation};
        if (::WaitForMultipleObjects(2, both, FALSE, kStateWaitMs) == WAIT_TIMEOUT)
            Out("host-wait: gave up after %lu ms waiting for the automation thread to start",
                static_cast<unsigned long>(kStateWaitMs));
        ::CloseHandle(started);
    }

    for (unsigned run = 0; run < base.runs; ++run) {
        for (const Options& invocation : plan) {
            // The automation thread reads g_opts only while it works a window,
            // and every window of the previous invocation is gone by now.
            WaitFor("the automation to let go of the previous invocation's windows", kStateWaitMs,
                    [] { return !g_driving; });
            g_opts = invocation;
            std::vector<unsigned char> call(g_opts.call_size < 4096 ? 4096 : g_opts.call_size + 16, 0);
            std::memcpy(call.data(), &g_opts.call_size, 4);
            if (g_opts.has_clipboard) PrepareClipboard();
            HANDLE lock = INVALID_HANDLE_VALUE;
            if (g_opts.lock_file) {
                // Open for reading and writing, sharing neither reading nor deleting.
                lock = ::CreateFileA(g_opts.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (lock == INVALID_HANDLE_VALUE) Out("host: cannot lock %s", g_opts.path.c_str());
            }
            Progress();
            ::QueryPerformanceCounter(&g_entry_time);
            const int result = entry(call.data());
            // What the automation prints about a results window comes before the result.
            WaitFor("the automation to finish reporting on the results window", kStateWaitMs,
                    [] { return !g_driving_results; });
            if (lock != INVALID_HANDLE_VALUE) ::CloseHandle(lock);
            Progress();
            Out("result: %d", result);
            if (g_opts.stats) PrintStats();
        }
    }
    if (g_opts.read_only_settings) RestoreSettingsAccess();
    if (g_opts.volatile_hkcu) RestoreCurrentUser();
    if (automation) {
        ::InterlockedExchange(&g_stop_automation, 1);
        if (::WaitForSingleObject(automation, kStateWaitMs) == WAIT_TIMEOUT)
            Out("host-wait: gave up after %lu ms waiting for the automation thread to end",
                static_cast<unsigned long>(kStateWaitMs));
        ::CloseHandle(automation);
    }
    std::fflush(stdout);
    ReleaseConsole();
    // The console's release may leave a thread still starting (see started_threads.h).
    support::started_threads::WaitForAll(10000);
    // Leave without unloading: a real host keeps its modules until it exits.
    ::ExitProcess(0);
}
