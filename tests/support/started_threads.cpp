#include "started_threads.h"

#include <tlhelp32.h>

#include <atomic>
#include <cstdio>

#include "wait.h"

namespace support::started_threads {
namespace {

// Ids of the threads that have started and not yet ended. Filled under the
// loader lock, so no allocation and no lock of our own: a free slot is 0.
constexpr int kSlots = 1024;
std::atomic<DWORD> g_started[kSlots];
static_assert(std::atomic<DWORD>::is_always_lock_free, "filled under the loader lock");

void Add(DWORD id) {
    for (std::atomic<DWORD>& slot : g_started) {
        DWORD free = 0;
        if (slot.compare_exchange_strong(free, id)) return;
    }
}

void Remove(DWORD id) {
    for (std::atomic<DWORD>& slot : g_started) {
        DWORD expected = id;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}

bool Started(DWORD id) {
    for (const std::atomic<DWORD>& slot : g_started)
        if (slot.load() == id) return true;
    return false;
}

void NTAPI OnThread(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) Add(::GetCurrentThreadId());
    if (reason == DLL_THREAD_DETACH) Remove(::GetCurrentThreadId());
}

// A thread of this process that has not started yet, or 0 when there is none.
DWORD FirstNotStarted() {
    const HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    DWORD waiting = 0;
    THREADENTRY32 e = {};
    e.dwSize = sizeof(e);
    const DWORD self = ::GetCurrentProcessId(), me = ::GetCurrentThreadId();
    for (BOOL more = ::Thread32First(snap, &e); more && !waiting; more = ::Thread32Next(snap, &e))
        if (e.th32OwnerProcessID == self && e.th32ThreadID != me && !Started(e.th32ThreadID))
            waiting = e.th32ThreadID;
    ::CloseHandle(snap);
    return waiting;
}

}  // namespace

bool WaitForAll(DWORD ms) {
    DWORD waiting = 0;
    if (PollUntil(ms, [&] { return (waiting = FirstNotStarted()) == 0; })) return true;
    std::fprintf(stderr, "started-threads: gave up after %lu ms waiting for thread %lu to start\n",
                 static_cast<unsigned long>(ms), static_cast<unsigned long>(waiting));
    std::fflush(stderr);
    return false;
}

}  // namespace support::started_threads

// The program's own thread-attach notification: a TLS callback of the EXE.
#ifdef _MSC_VER
#ifdef _M_IX86
#pragma comment(linker, "/INCLUDE:__tls_used")
#else
#pragma comment(linker, "/INCLUDE:_tls_used")
#endif
#pragma section(".CRT$XLF", long, read)
extern "C" __declspec(allocate(".CRT$XLF")) const PIMAGE_TLS_CALLBACK sumvane_started_threads_callback =
    support::started_threads::OnThread;
#else
extern "C" __attribute__((section(".CRT$XLF"), used))
const PIMAGE_TLS_CALLBACK sumvane_started_threads_callback = support::started_threads::OnThread;
#endif
