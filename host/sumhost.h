// The development host: loads Sumvane.hem, performs the handshake, answers the
// module's requests and, with --auto, drives the module's windows from a
// second thread the way a user would.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "wait.h"

struct ScriptAction {
    enum Kind { Set, Check, Preset, Click } kind;
    int id = 0;          // control id (Set, Check, Click) or row (Preset)
    std::string text;    // Set: the text; Check: "0" or "1"
    std::string name;    // the control's label instead of its id, looked up in the dialog
};

struct Options {
    std::string module;              // --module
    std::string file;                // FILE as given
    std::string path;                // FILE as a Windows path, reported to the module
    unsigned host_version = 0x0030;  // --host-version
    uint64_t offset = 0;             // --offset
    bool has_block = false;
    uint64_t block_end1 = 0, block_end2 = 0, block_length = 0;  // --block, --block-raw
    bool has_size = false;
    uint64_t size = 0;               // --size
    uint32_t call_size = 140;        // --call-size
    bool refuse_info = false;        // --refuse-info
    int error_result = 0;            // --error-result: what the error request answers
    bool has_clipboard = false;
    std::string clipboard;           // --clipboard
    unsigned runs = 1;               // --runs
    enum { Interactive, AutoOk, AutoCancel } mode = Interactive;  // --auto
    std::vector<ScriptAction> actions;  // --set, --check, --preset, --click in order
    bool dump_dialog = false;        // --dump-dialog
    bool cancel_progress = false;    // --cancel-progress, --cancel-progress-after
    int cancel_progress_after = -1;  // --cancel-progress-after N: once the text shows N% or more
    enum { ByButton, ByEscape, ByClose } cancel_progress_by = ByButton;  // --cancel-progress-by
    bool dump_progress = false;      // --dump-progress: print each progress text seen
    bool stats = false;              // --stats
    bool timing = false;             // --timing: microseconds from the entry call to the selection dialog and to the results window
    bool dump_info = false;          // --dump-info: print the handshake's records
    bool console_window = false;     // --console-window: give the process a real console window
    bool fill_path = false;          // --fill-path: path field filled to all 260 bytes, no zero
    std::string fill_path_text;      // --fill-path-text TEXT: the field starts with TEXT, then 'A's
    std::string plan;                // --plan FILE: one invocation per non-empty line
    int truncate_at_percent = -1;    // --truncate-at-percent N: cut the file to 0 bytes at N% shown
    int grow_at_percent = -1;        // --grow-at-percent N: append 64 KiB to the file at N% shown
    bool delete_before_open = false; // --delete-before-open: delete FILE once it has been reported
    bool lock_file = false;          // --lock-file: hold FILE open without read sharing during the run
    bool volatile_hkcu = false;      // --volatile-hkcu: HKCU is a volatile key, no settings key can be made
    bool read_only_settings = false; // --read-only-settings: the settings key grants this user reading only
    bool has_clipboard_after_run = false;
    std::string clipboard_after_run; // --clipboard-after-run TEXT: once the results window is open
    std::vector<std::string> results_script;  // --results-script STEP,STEP*N,...: see drive_results.cpp
};

extern Options g_opts;
extern DWORD g_main_thread;

// One line to stdout, whole and flushed, from any thread.
void Out(const char* format, ...);

// Marks that the run is still moving (the watchdog ends the host after 120 s without).
void Progress();

// The host's waits: support::WaitFor with each poll counted as progress for
// the watchdog (only while `done` is unmet for less than `ms`, so a wait that
// runs out is reported, not killed) and the give-up line
// `host-wait: gave up after MS ms waiting for WHAT` written through Out.
inline const support::WaitHooks kHostWait = {Progress, [](const char* line) { Out("%s", line); }};

template <class Done>
bool WaitFor(const char* what, DWORD ms, Done&& done) {
    return support::WaitFor(what, ms, done, kHostWait);
}

// How long the automation waits for one state of the module's windows before
// it says so: far beyond any step on a loaded machine, well inside the watchdog.
constexpr DWORD kStateWaitMs = 60000;

// Waits until the main thread's message loop has taken every message posted
// to it so far (so a posted click has been handled, or has opened a nested
// loop such as a message box), or until `window` is gone. False (reported)
// when neither happens in time.
bool WaitPostedTaken(HWND window, const char* what);

// Automation of the module's windows, each called on the automation thread
// once per window it recognises. They return when they have done what the
// options ask (usually: closed the window).
void DriveSelectDialog(HWND dialog);
void DriveProgressDialog(HWND dialog);
void DriveResultsWindow(HWND window);
// A message box that none of the module's dialogs owns (those are part of
// driving the dialog): prints `message: TITLE: TEXT`, then presses OK with
// --auto or waits for the user to close it.
bool IsMessageBox(HWND window);
void DriveMessageBox(HWND box);

// Puts --clipboard text on the clipboard before each run.
void PrepareClipboard();
// Puts `text` on the clipboard as 8-bit text; false when the clipboard stayed busy.
bool PutClipboardText(const std::string& text);
// The clipboard's 8-bit text, empty when it holds none.
std::string GetClipboardText();
// --console-window: a console with a real window, stdout still reaching the pipe.
void PrepareConsole();
// The console window, found once: asking the console again blocks while its
// process runs a modal loop (its own popup menu, say).
HWND HostConsoleWindow();
// Closes a popup menu of the console window's own process if one shows within
// MS milliseconds; true when there was one.
bool CloseConsoleMenu(DWORD ms);
// Ends the console of --console-window before the host leaves.
void ReleaseConsole();
// --volatile-hkcu: HKEY_CURRENT_USER of this process becomes a fresh volatile
// key, under which the module's non-volatile settings key cannot be created;
// RestoreCurrentUser removes it again.
void PrepareVolatileCurrentUser();
void RestoreCurrentUser();
// --read-only-settings: the module's settings key (created when absent) gets
// an access list that lets this user read it only, so the module cannot open
// it for writing; RestoreSettingsAccess puts the key's own list back.
void PrepareReadOnlySettings();
void RestoreSettingsAccess();
// `sumhost.exe --unlock-settings`: gives the settings key, if there is one,
// an access list that lets this user do anything with it (and so delete it),
// for a key that a host ended from outside left read-only. Exit code 1 when
// it cannot.
int UnlockSettings();
// `sumhost.exe --hold-clipboard`: holds the clipboard open until its standard
// input ends (whoever started it closes the pipe once its run is over),
// printing `holding` once it has it and `released` after. Exit code 1 when it
// cannot open the clipboard, or when the input has not ended after
// `limit_ms` (then it says so).
int HoldClipboard(DWORD limit_ms);

// `stats: handles=N threads=N windows=N` for this process.
void PrintStats();
