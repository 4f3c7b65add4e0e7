// Counts of what the process holds: kernel handles, threads, top-level windows.
#include "sumhost.h"

#include <psapi.h>
#include <tlhelp32.h>

namespace {

// Wine answers 0 to GetProcessHandleCount, so probe handle values instead: a
// value names an open handle exactly when it can be duplicated.
unsigned CountHandles() {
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

unsigned CountThreads() {
    HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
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

BOOL CALLBACK CountWindow(HWND w, LPARAM lp) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    if (pid == ::GetCurrentProcessId()) ++*reinterpret_cast<unsigned*>(lp);
    return TRUE;
}

}  // namespace

void PrintStats() {
    unsigned windows = 0;
    ::EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&windows));
    Out("stats: handles=%u threads=%u windows=%u", CountHandles(), CountThreads(), windows);
    PROCESS_MEMORY_COUNTERS_EX pmc = {};
    pmc.cb = sizeof(pmc);
    if (::K32GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc),
                                  sizeof(pmc)))
        Out("memory: working=%lu peak-working=%lu private=%lu peak-pagefile=%lu",
            static_cast<unsigned long>(pmc.WorkingSetSize), static_cast<unsigned long>(pmc.PeakWorkingSetSize),
            static_cast<unsigned long>(pmc.PrivateUsage), static_cast<unsigned long>(pmc.PeakPagefileUsage));
}
