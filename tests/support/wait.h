// The one bounded wait of the development host and the Windows tests: polls a
// state it can observe until it holds, and says what it waited for when it
// gives up.
#pragma once

#include <windows.h>

#include <cstdio>

namespace support {

// How often every wait looks again.
constexpr DWORD kPollMs = 5;

// What a wait does besides looking: `poll` runs at each poll while the state
// is unmet (the host tells its watchdog that the run still moves); `report`
// takes the give-up line (the host writes it through its own output lock).
// Null: nothing, and the line goes to stdout.
struct WaitHooks {
    void (*poll)() = nullptr;
    void (*report)(const char* line) = nullptr;
};

// Calls `done()` every kPollMs until it holds; false when `ms` milliseconds
// pass first (one last look included). Says nothing: for a state that may
// rightly never come, such as a menu that shows only sometimes.
template <class Done>
bool PollUntil(DWORD ms, Done&& done, void (*poll)() = nullptr) {
    const ULONGLONG start = ::GetTickCount64();
    while (!done()) {
        if (::GetTickCount64() - start >= ms) return done();
        if (poll) poll();
        ::Sleep(kPollMs);
    }
    return true;
}

// Says `host-wait: gave up after MS ms waiting for WHAT`.
inline void ReportGaveUp(const char* what, DWORD ms, const WaitHooks& hooks = {}) {
    char line[512];
    std::snprintf(line, sizeof(line), "host-wait: gave up after %lu ms waiting for %s",
                  static_cast<unsigned long>(ms), what);
    if (hooks.report) {
        hooks.report(line);
    } else {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
}

// Waits until `done()` holds; false when `ms` milliseconds pass first, after
// reporting that it gave up.
template <class Done>
bool WaitFor(const char* what, DWORD ms, Done&& done, const WaitHooks& hooks = {}) {
    if (PollUntil(ms, done, hooks.poll)) return true;
    ReportGaveUp(what, ms, hooks);
    return false;
}

}  // namespace support
