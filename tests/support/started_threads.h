// Ending a process only once every thread of it has started.
//
// Under Wine, a thread that the process's end overtakes while the thread is
// still starting (before it has run any Windows code) takes the whole process
// down with SIGSEGV: Wine's handler for the signal that ends the thread finds
// the thread's state not yet set up and faults again. On a loaded machine a
// thread created just before the end is often still starting: GoogleTest starts
// one the first time a test skips, fails or traces, and the host one to leave
// its console. The programs therefore wait, before they end, until every thread
// has reached its thread-attach notification, which Wine gives only after that
// setup.
#pragma once

#include <windows.h>

namespace support::started_threads {

// Waits until every other thread of this process has started, at most `ms`.
// On timeout it says on stderr which thread it waited for and returns false.
bool WaitForAll(DWORD ms);

}  // namespace support::started_threads
