// Counts of what the process holds: kernel handles, threads, top-level windows,
// and where its memory is: the live blocks of each heap, the private memory.
#include "sumhost.h"
#include "probe.h"

#include <malloc.h>
#include <psapi.h>

#include <string>
#include <vector>

namespace {

BOOL CALLBACK CountWindow(HWND w, LPARAM lp) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    if (pid == ::GetCurrentProcessId()) ++*reinterpret_cast<unsigned*>(lp);
    return TRUE;
}

struct HeapCount {
    unsigned long blocks = 0, bytes = 0, committed = 0;
};

// The live (busy) blocks of one heap and what its regions have committed.
HeapCount CountHeap(HANDLE heap) {
    HeapCount c;
    if (!::HeapLock(heap)) return c;
    PROCESS_HEAP_ENTRY e = {};
    while (::HeapWalk(heap, &e)) {
        if (e.wFlags & PROCESS_HEAP_REGION) c.committed += e.Region.dwCommittedSize;
        else if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
            ++c.blocks;
            c.bytes += e.cbData;
        }
    }
    ::HeapUnlock(heap);
    return c;
}

// Committed private memory as the address space shows it: heaps and everything else.
unsigned long PrivateCommitted() {
    unsigned long total = 0;
    MEMORY_BASIC_INFORMATION m;
    for (const char* p = nullptr; ::VirtualQuery(p, &m, sizeof(m)) == sizeof(m);) {
        if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) total += static_cast<unsigned long>(m.RegionSize);
        const char* next = static_cast<const char*>(m.BaseAddress) + m.RegionSize;
        if (next <= p) break;
        p = next;
    }
    return total;
}

// `heap: NAME blocks=N bytes=N committed=N` for each heap: `process` (the
// process heap, where Windows' own DLLs allocate), `crt` (the C runtime's,
// behind malloc and new of both the module and the host; `process` too when
// the two are one), then the others by number; then `heaps:` with the sums.
void PrintHeaps() {
    std::vector<HANDLE> heaps(64);
    DWORD n = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (n > heaps.size()) {
        heaps.resize(n + 16);
        n = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    }
    heaps.resize(n < heaps.size() ? n : heaps.size());
    const HANDLE process = ::GetProcessHeap();
    const HANDLE crt = reinterpret_cast<HANDLE>(_get_heap_handle());
    HeapCount all;
    unsigned other = 0;
    for (HANDLE h : heaps) {
        const HeapCount c = CountHeap(h);
        const std::string name = h == process && h == crt ? "process+crt"
                                 : h == process           ? "process"
                                 : h == crt               ? "crt"
                                                          : std::to_string(++other);
        Out("heap: %s blocks=%lu bytes=%lu committed=%lu", name.c_str(), c.blocks, c.bytes, c.committed);
        all.blocks += c.blocks;
        all.bytes += c.bytes;
        all.committed += c.committed;
    }
    Out("heaps: count=%lu blocks=%lu bytes=%lu committed=%lu private-committed=%lu",
        static_cast<unsigned long>(heaps.size()), all.blocks, all.bytes, all.committed, PrivateCommitted());
}

}  // namespace

void PrintStats() {
    unsigned windows = 0;
    ::EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&windows));
    Out("stats: handles=%u threads=%u windows=%u", support::CountHandles(), support::CountThreads(), windows);
    PROCESS_MEMORY_COUNTERS_EX pmc = {};
    pmc.cb = sizeof(pmc);
    if (::K32GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc),
                                  sizeof(pmc)))
        Out("memory: working=%lu peak-working=%lu private=%lu peak-pagefile=%lu",
            static_cast<unsigned long>(pmc.WorkingSetSize), static_cast<unsigned long>(pmc.PeakWorkingSetSize),
            static_cast<unsigned long>(pmc.PrivateUsage), static_cast<unsigned long>(pmc.PeakPagefileUsage));
    PrintHeaps();
}
