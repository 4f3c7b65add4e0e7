// The wait the test program and the host make before they end: a thread that
// has not begun is waited for, and the wait ends once it runs.
#include <gtest/gtest.h>
#include <windows.h>

#include "started_threads.h"

namespace {

DWORD WINAPI Idle(void*) { return 0; }

TEST(StartedThreads, ASuspendedNewThreadIsWaitedForUntilItRuns) {
    HANDLE thread = ::CreateThread(nullptr, 0, Idle, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    testing::internal::CaptureStderr();
    const bool before = support::started_threads::WaitForAll(50);
    const std::string said = testing::internal::GetCapturedStderr();
    ::ResumeThread(thread);
    EXPECT_FALSE(before);
    EXPECT_NE(said.find("waiting for thread"), std::string::npos) << said;
    EXPECT_TRUE(support::started_threads::WaitForAll(10000));
    EXPECT_EQ(::WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    ::CloseHandle(thread);
}

}  // namespace
