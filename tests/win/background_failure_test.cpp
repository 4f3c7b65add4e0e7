// HashInBackground in-process: how its failures reach the caller.
#include "background_fixture.h"

using namespace background_test;

namespace {

// ------------------------------------------------------------------ failures

TEST(BackgroundFailure, RangeLongerThanTheFile) {
    TempFile file(10000);
    FeedLog log;
    HasherList hashers = Recorders(log, 1);
    CInputFile input(file.path(), 0, 20000);
    CRecorder recorder;
    EXPECT_EQ(FailureOf(hashers, input, 20000), "It looks like the file was modified in the background");
    EXPECT_EQ(log.bytes, file.bytes());
    ASSERT_FALSE(recorder.sent.empty());
    EXPECT_EQ(recorder.sent.back().first, WM_HASH_FAILED);
    for (size_t i = 0; i + 1 < recorder.sent.size(); ++i) EXPECT_NE(recorder.sent[i].second, 100);
}

TEST(BackgroundFailure, StartBeyondTheEnd) {
    TempFile file(100);
    FeedLog log;
    HasherList hashers = Recorders(log, 1);
    CInputFile input(file.path(), 50000, 9000);
    EXPECT_EQ(FailureOf(hashers, input, 9000), "It looks like the file was modified in the background");
    EXPECT_TRUE(log.calls.empty());
}

TEST(BackgroundFailure, FileShrinksDuringTheRun) {
    TempFile file(20000);
    FeedLog log;
    const std::string path = file.path();
    HasherList hashers = Recorders(log, 1, [&](uint32_t call) {
        if (call != 1) return;
        HANDLE w = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER at;
        at.QuadPart = 5000;
        ::SetFilePointerEx(w, at, nullptr, FILE_BEGIN);
        ::SetEndOfFile(w);
        ::CloseHandle(w);
    });
    CInputFile input(file.path(), 0, 20000);
    EXPECT_EQ(FailureOf(hashers, input, 20000), "It looks like the file was modified in the background");
    EXPECT_EQ(ChunksOf(log, 0), (std::vector<uint32_t>{4096, 904}));
}

// The Windows path Wine gives a Unix path, or "" when not under Wine.
std::string WinePath(const char* unixPath) {
    using ToDos = WCHAR*(CDECL*)(const char*);
    auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos) return "";
    WCHAR* wide = toDos(unixPath);
    if (!wide) return "";
    char path[MAX_PATH] = {};
    ::WideCharToMultiByte(CP_ACP, 0, wide, -1, path, sizeof(path), nullptr, nullptr);
    ::HeapFree(::GetProcessHeap(), 0, wide);
    return path;
}

TEST(BackgroundFailure, ReadFailure) {
    // A file that opens and positions but whose reads fail: the memory file of
    // a process, read at the unmapped address 0 (the system answers EIO).
    const std::string path = WinePath("/proc/self/mem");
    if (path.empty()) GTEST_SKIP() << "needs Wine's mapping of /proc";
    FeedLog log;
    HasherList hashers = Recorders(log, 1);
    CInputFile input(path.c_str(), 0, 10000);
    EXPECT_EQ(FailureOf(hashers, input, 10000), "ReadFile() failed");
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(input.remaining(), 10000u);
}

TEST(BackgroundFailure, HasherFailureTravelsBack) {
    TempFile file(9000);
    HasherList hashers;
    hashers.push_back(std::make_unique<CThrowingHasher>());
    CInputFile input(file.path(), 0, 9000);
    EXPECT_EQ(FailureOf(hashers, input, 9000), "BCryptHashData() failed");
}

// A run of 9000 bytes into one recording hasher, for the failures of the run
// around the reads.
class BackgroundRunFailure : public ::testing::Test {
protected:
    TempFile file{9000};
    FeedLog log;
    HasherList hashers = Recorders(log, 1);
    CInputFile input{file.path(), 0, 9000};
};

// A run that cannot start is a failure the user hears of, never a quiet cancel.
TEST_F(BackgroundRunFailure, WorkerThatCannotStartIsReported) {
    CRecorder recorder;
    recorder.allowStart = false;
    EXPECT_EQ(FailureOf(hashers, input, 9000), "CreateThread() failed");
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(input.remaining(), 9000u);
}

TEST_F(BackgroundRunFailure, DialogThatCannotBeCreatedIsReported) {
    { sumvane::ActivationScope made_from_the_own_instance; }
    const HINSTANCE own = sumvane::g_instance;
    sumvane::g_instance = ::GetModuleHandleA("kernel32.dll");  // holds no dialog 107
    const std::string failure = FailureOf(hashers, input, 9000);
    sumvane::g_instance = own;
    EXPECT_EQ(failure, "DialogBoxParam() failed");
    EXPECT_TRUE(log.calls.empty());
}

// A failure in the dialog's own procedure ends the run with it, as the
// worker's do, rather than being lost while the run goes on.
TEST_F(BackgroundRunFailure, DialogFailureTravelsBackAndStopsTheWorker) {
    CRecorder recorder;
    recorder.onShown = [](HWND, unsigned) { throw std::runtime_error("the dialog failed"); };
    EXPECT_EQ(FailureOf(hashers, input, 9000), "the dialog failed");
    EXPECT_EQ(recorder.stops, 1);
}


}  // namespace
