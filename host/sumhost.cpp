// sumhost.exe [options] FILE — stands in for the host editor. See README.
#include "sumhost.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "module/host_records.h"

Options g_opts;
DWORD g_main_thread = 0;
LARGE_INTEGER g_entry_time;

namespace {

CRITICAL_SECTION g_out_lock;
volatile LONG g_last_progress = 0;
volatile LONG g_driving_results = 0;  // the automation thread still reports on a results window
constexpr uint32_t kCookie = 0x5A17C0DE;
constexpr DWORD kWatchdogMs = 120000;

[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr, "sumhost: %s\n", why);
    std::fprintf(stderr,
                 "usage: sumhost.exe [--module PATH] [--host-version N] [--offset N] [--block A:B]\n"
                 "       [--block-raw A:B:LEN] [--size N] [--call-size N] [--refuse-info]\n"
                 "       [--error-result N] [--clipboard TEXT] [--runs N] [--auto ok|cancel]\n"
                 "       [--set ID=TEXT] [--check ID=0|1] [--preset N] [--click ID] [--dump-dialog]\n"
                 "       [--cancel-progress] [--cancel-progress-after N] [--cancel-progress-by button|escape|close]\n"
                 "       [--dump-progress] [--stats] [--dump-info] [--console-window]\n"
                 "       [--results-script STEP,STEP*N,...] [--timing] [--volatile-hkcu] FILE\n"
                 "       sumhost.exe --hold-clipboard MS\n");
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

std::pair<int, std::string> IdValue(const char* text, const char* option) {
    if (!text) Usage(option);
    const char* eq = std::strchr(text, '=');
    if (!eq) Usage(option);
    return {static_cast<int>(Number(std::string(text, eq).c_str(), option)), eq + 1};
}

void ParseArgs(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (!std::strcmp(a, "--module")) { const char* v = next(); if (!v) Usage(a); g_opts.module = v; }
        else if (!std::strcmp(a, "--host-version")) g_opts.host_version = static_cast<unsigned>(Number(next(), a));
        else if (!std::strcmp(a, "--offset")) g_opts.offset = Number(next(), a);
        else if (!std::strcmp(a, "--block")) {
            auto v = Numbers(next(), a, 2);
            g_opts.has_block = true;
            g_opts.block_end1 = v[0];
            g_opts.block_end2 = v[1];
            g_opts.block_length = (v[1] > v[0] ? v[1] - v[0] : v[0] - v[1]) + 1;
        } else if (!std::strcmp(a, "--block-raw")) {
            auto v = Numbers(next(), a, 3);
            g_opts.has_block = true;
            g_opts.block_end1 = v[0];
            g_opts.block_end2 = v[1];
            g_opts.block_length = v[2];
        } else if (!std::strcmp(a, "--size")) { g_opts.has_size = true; g_opts.size = Number(next(), a); }
        else if (!std::strcmp(a, "--call-size")) g_opts.call_size = static_cast<uint32_t>(Number(next(), a));
        else if (!std::strcmp(a, "--refuse-info")) g_opts.refuse_info = true;
        else if (!std::strcmp(a, "--error-result")) g_opts.error_result = static_cast<int>(Number(next(), a));
        else if (!std::strcmp(a, "--clipboard")) { const char* v = next(); if (!v) Usage(a); g_opts.has_clipboard = true; g_opts.clipboard = v; }
        else if (!std::strcmp(a, "--runs")) g_opts.runs = static_cast<unsigned>(Number(next(), a));
        else if (!std::strcmp(a, "--auto")) {
            const char* v = next();
            if (v && !std::strcmp(v, "ok")) g_opts.mode = Options::AutoOk;
            else if (v && !std::strcmp(v, "cancel")) g_opts.mode = Options::AutoCancel;
            else Usage("--auto takes ok or cancel");
        } else if (!std::strcmp(a, "--set")) {
            auto [id, text] = IdValue(next(), a);
            g_opts.actions.push_back({ScriptAction::Set, id, text});
        } else if (!std::strcmp(a, "--check")) {
            auto [id, text] = IdValue(next(), a);
            if (text != "0" && text != "1") Usage("--check takes ID=0 or ID=1");
            g_opts.actions.push_back({ScriptAction::Check, id, text});
        } else if (!std::strcmp(a, "--preset")) {
            g_opts.actions.push_back({ScriptAction::Preset, static_cast<int>(Number(next(), a)), ""});
        } else if (!std::strcmp(a, "--click")) {
            g_opts.actions.push_back({ScriptAction::Click, static_cast<int>(Number(next(), a)), ""});
        } else if (!std::strcmp(a, "--dump-dialog")) g_opts.dump_dialog = true;
        else if (!std::strcmp(a, "--cancel-progress")) g_opts.cancel_progress = true;
        else if (!std::strcmp(a, "--cancel-progress-after")) {
            g_opts.cancel_progress = true;
            g_opts.cancel_progress_after = static_cast<int>(Number(next(), a));
        } else if (!std::strcmp(a, "--cancel-progress-by")) {
            const char* v = next();
            g_opts.cancel_progress = true;
            if (v && !std::strcmp(v, "button")) g_opts.cancel_progress_by = Options::ByButton;
            else if (v && !std::strcmp(v, "escape")) g_opts.cancel_progress_by = Options::ByEscape;
            else if (v && !std::strcmp(v, "close")) g_opts.cancel_progress_by = Options::ByClose;
            else Usage("--cancel-progress-by takes button, escape or close");
        } else if (!std::strcmp(a, "--dump-progress")) g_opts.dump_progress = true;
        else if (!std::strcmp(a, "--stats")) g_opts.stats = true;
        else if (!std::strcmp(a, "--timing")) g_opts.timing = true;
        else if (!std::strcmp(a, "--dump-info")) g_opts.dump_info = true;
        else if (!std::strcmp(a, "--console-window")) g_opts.console_window = true;
        else if (!std::strcmp(a, "--fill-path")) g_opts.fill_path = true;
        else if (!std::strcmp(a, "--volatile-hkcu")) g_opts.volatile_hkcu = true;
        else if (!std::strcmp(a, "--results-script")) {
            const char* v = next();
            if (!v || !*v) Usage(a);
            std::string list = v;
            for (size_t pos = 0, comma; pos <= list.size(); pos = comma + 1) {
                comma = list.find(',', pos);
                if (comma == std::string::npos) comma = list.size();
                if (comma > pos) g_opts.results_script.push_back(list.substr(pos, comma - pos));
            }
        }
        else if (a[0] == '-' && a[1] == '-') { std::fprintf(stderr, "sumhost: unknown option %s\n", a); std::exit(2); }
        else if (g_opts.file.empty()) g_opts.file = a;
        else Usage("more than one FILE");
    }
    if (g_opts.file.empty()) Usage("no FILE");
}

// A Unix path (as scripts pass it under Wine) becomes the Windows path Wine
// maps it to; anything else is made absolute.
std::string WindowsPath(const std::string& file) {
    if (!file.empty() && file[0] == '/') {
        using ToDos = WCHAR*(CDECL*)(const char*);
        auto to_dos = reinterpret_cast<ToDos>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
        if (to_dos) {
            if (WCHAR* w = to_dos(file.c_str())) {
                char buf[1024];
                int n = ::WideCharToMultiByte(CP_ACP, 0, w, -1, buf, sizeof(buf), nullptr, nullptr);
                ::HeapFree(::GetProcessHeap(), 0, w);
                if (n > 0) return buf;
            }
        }
    }
    char full[1024];
    DWORD n = ::GetFullPathNameA(file.c_str(), sizeof(full), full, nullptr);
    if (n == 0 || n >= sizeof(full)) return file;
    return full;
}

int __cdecl HostRequest(void* record) {
    auto* hdr = static_cast<host::HostRequestHeader*>(record);
    if (hdr->cookie != kCookie) Out("bad-cookie: %u", hdr->cookie);
    if (hdr->command == host::kCommandFileInfo) {
        Out("request: 1");
        if (g_opts.refuse_info) return 1;
        auto* info = static_cast<host::HostFileInfo*>(record);
        if (g_opts.fill_path) {
            std::memset(info->path, 'A', sizeof(info->path));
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
        return 0;
    }
    if (hdr->command == host::kCommandErrorMessage) {
        auto* e = static_cast<host::HostErrorRequest*>(record);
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

DWORD WINAPI AutomationThread(void*) {
    std::set<HWND> handled;
    for (;;) {
        std::vector<HWND> windows;
        ::EnumThreadWindows(g_main_thread, CollectWindow, reinterpret_cast<LPARAM>(&windows));
        for (auto it = handled.begin(); it != handled.end();) {
            if (!::IsWindow(*it)) it = handled.erase(it);
            else ++it;
        }
        for (HWND w : windows) {
            if (handled.count(w) || !::IsWindowVisible(w) || !IsDialog(w)) continue;
            if (::GetDlgItem(w, 1028)) {
                handled.insert(w);
                Progress();
                if (g_opts.timing) {
                    LARGE_INTEGER now, freq;
                    ::QueryPerformanceCounter(&now);
                    ::QueryPerformanceFrequency(&freq);
                    Out("timing: entry-to-dialog-us=%lld",
                        (now.QuadPart - g_entry_time.QuadPart) * 1000000 / freq.QuadPart);
                }
                DriveSelectDialog(w);
                Progress();
            }
            else if (::GetDlgItem(w, 1032)) { handled.insert(w); Progress(); DriveProgressDialog(w); Progress(); }
            else if (::GetDlgItem(w, 1001)) {
                handled.insert(w);
                Progress();
                if (g_opts.timing) {
                    LARGE_INTEGER now, freq;
                    ::QueryPerformanceCounter(&now);
                    ::QueryPerformanceFrequency(&freq);
                    Out("timing: entry-to-results-us=%lld",
                        (now.QuadPart - g_entry_time.QuadPart) * 1000000 / freq.QuadPart);
                }
                ::InterlockedExchange(&g_driving_results, 1);
                DriveResultsWindow(w);
                ::InterlockedExchange(&g_driving_results, 0);
                Progress();
            }
        }
        if (::GetTickCount() - static_cast<DWORD>(g_last_progress) > kWatchdogMs) {
            Out("host-timeout");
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
    if (argc == 3 && !std::strcmp(argv[1], "--hold-clipboard")) return HoldClipboard(static_cast<unsigned>(std::atoi(argv[2])));
    ::InitializeCriticalSection(&g_out_lock);
    ParseArgs(argc, argv);
    g_main_thread = ::GetCurrentThreadId();
    g_opts.path = WindowsPath(g_opts.file);
    if (g_opts.console_window) PrepareConsole();
    if (g_opts.volatile_hkcu) PrepareVolatileCurrentUser();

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
        return 2;
    }
    using LoadFn = int(__cdecl*)(void*);
    auto load = reinterpret_cast<LoadFn>(reinterpret_cast<void*>(::GetProcAddress(lib, "Hem_Load")));
    if (!load) {
        std::fprintf(stderr, "sumhost: %s has no export Hem_Load\n", module.c_str());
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
    if (loaded != 0) return 1;

    const unsigned char* info = reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(info_address));
    if (g_opts.dump_info) {
        std::string hex;
        char b[3];
        for (size_t i = 0; i < sizeof(host::HostModuleInfo); ++i) {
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
    const bool automated = g_opts.mode != Options::Interactive || g_opts.cancel_progress || g_opts.dump_progress;
    if (automated) {
        HANDLE t = ::CreateThread(nullptr, 0, AutomationThread, nullptr, 0, nullptr);
        if (!t) { std::fprintf(stderr, "sumhost: cannot start automation thread\n"); return 2; }
        ::CloseHandle(t);
    }

    std::vector<unsigned char> call(g_opts.call_size < 4096 ? 4096 : g_opts.call_size + 16, 0);
    std::memcpy(call.data(), &g_opts.call_size, 4);
    for (unsigned run = 0; run < g_opts.runs; ++run) {
        if (g_opts.has_clipboard) PrepareClipboard();
        Progress();
        ::QueryPerformanceCounter(&g_entry_time);
        const int result = entry(call.data());
        // What the automation prints about a results window comes before the result.
        for (int i = 0; i < 500 && g_driving_results; ++i) ::Sleep(10);
        Progress();
        Out("result: %d", result);
        if (g_opts.stats) PrintStats();
    }
    if (g_opts.volatile_hkcu) RestoreCurrentUser();
    std::fflush(stdout);
    // Leave without unloading: a real host keeps its modules until it exits.
    ::ExitProcess(0);
}
