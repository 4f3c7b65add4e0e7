// Counts of what the process holds: kernel handles, threads, top-level windows.
#include "sumhost.h"
#include "probe.h"

#include <psapi.h>

namespace {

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
    Out("stats: handles=%u threads=%u windows=%u", probe::CountHandles(), probe::CountThreads(), windows);
    PROCESS_MEMORY_COUNTERS_EX pmc = {};
    pmc.cb = sizeof(pmc);
    if (::K32GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc),
                                  sizeof(pmc)))
        Out("memory: working=%lu peak-working=%lu private=%lu peak-pagefile=%lu",
            static_cast<unsigned long>(pmc.WorkingSetSize), static_cast<unsigned long>(pmc.PeakWorkingSetSize),
            static_cast<unsigned long>(pmc.PrivateUsage), static_cast<unsigned long>(pmc.PeakPagefileUsage));
}
