// HashInBackground in-process: cancels, at any moment and during a read that
// never returns, and the resources a cancelled run leaves.
#include "background_fixture.h"

using namespace background_test;

namespace {

// -------------------------------------------------------------------- cancel

class Cancel : public ::testing::TestWithParam<CancelBy> {};

struct Canceller {
    DWORD thread;
    HANDLE inChunk;
    CancelBy by;
};

DWORD WINAPI CancelOnceInChunk(LPVOID p) {
    auto* a = static_cast<Canceller*>(p);
    ::WaitForSingleObject(a->inChunk, 60000);
    HWND dialog = nullptr;
    support::WaitFor("the progress dialog to show", 60000,
                     [&] { return (dialog = FindProgressDialog(a->thread)); });
    if (dialog) CancelDialog(dialog, a->by);
    return 0;
}

// The worker is held inside its first chunk until the dialog has raised the
// stop flag; a second thread cancels in between. The chunk in hand is the
// only one fed, and nothing is sent after it.
TEST_P(Cancel, EndsTheRunAfterTheChunkInHand) {
    TempFile file(1 << 20);
    FeedLog log;
    CRecorder recorder;
    unique_kernel_handle inChunk(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HasherList hashers = Recorders(log, 2, [&](uint32_t call) {
        if (call != 1) return;
        ::SetEvent(inChunk.get());
        ::WaitForSingleObject(recorder.stopRaised.get(), 60000);
    });
    CInputFile input(file.path(), 0, 1 << 20);

    Canceller args{::GetCurrentThreadId(), inChunk.get(), GetParam()};
    unique_kernel_handle canceller(::CreateThread(nullptr, 0, CancelOnceInChunk, &args, 0, nullptr));
    ASSERT_TRUE(canceller);

    EXPECT_FALSE(HashInBackground(hashers, input, 1 << 20));
    ::WaitForSingleObject(canceller.get(), INFINITE);

    EXPECT_EQ(ChunksOf(log, 0), (std::vector<uint32_t>{4096}));
    EXPECT_EQ(ChunksOf(log, 1), (std::vector<uint32_t>{4096}));
    EXPECT_TRUE(recorder.sent.empty());
    EXPECT_EQ(recorder.stops, 1);
    EXPECT_EQ(input.remaining(), (1u << 20) - 4096u);
}

INSTANTIATE_TEST_SUITE_P(Ways, Cancel,
                         ::testing::Values(CancelBy::Button, CancelBy::Escape, CancelBy::Close, CancelBy::Command),
                         [](const auto& row) { return std::string(CancelName(row.param)); });

// The close arrives while the worker is about to deliver a notification: the
// worker is held just before its send until the dialog thread has raised the
// stop flag and begun to wait for it, then sends. The close must still end,
// and the result stays a cancel even when the held notification is the
// final 100 or the failure.
struct HeldCase {
    const char* name;
    size_t fileSize;
    uint64_t rangeLength;
    UINT message;
    LPARAM lParam;
    size_t chunksFed;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class CancelDuringNotification : public ::testing::TestWithParam<HeldCase> {};

TEST_P(CancelDuringNotification, EndsWithCancel) {
    const HeldCase& c = GetParam();
    TempFile file(c.fileSize);
    for (int round = 0; round < 25; ++round) {
        FeedLog log;
        HasherList hashers = Recorders(log, 1);
        CInputFile input(file.path(), 0, c.rangeLength);
        CRecorder recorder;
        const DWORD dialogThread = ::GetCurrentThreadId();
        recorder.beforeSend = [&](UINT message, LPARAM lParam) {
            if (message != c.message || lParam != c.lParam) return;
            if (HWND dialog = FindProgressDialog(dialogThread)) ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            ::WaitForSingleObject(recorder.stopRaised.get(), 60000);
        };
        bool result = true;
        std::string failure;
        try {
            result = HashInBackground(hashers, input, c.rangeLength);
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
        EXPECT_FALSE(result) << "round " << round;
        EXPECT_EQ(failure, "") << "round " << round;
        EXPECT_EQ(ChunksOf(log, 0).size(), c.chunksFed) << "round " << round;
        ASSERT_FALSE(recorder.sent.empty());
        EXPECT_EQ(recorder.sent.back(), std::make_pair(c.message, c.lParam)) << "round " << round;
        EXPECT_EQ(recorder.stops, 1);
        // The held notification was taken during the wait and shown nowhere.
        for (const Shown& s : recorder.shown) EXPECT_NE(s.percent, static_cast<unsigned>(c.lParam));
    }
}

INSTANTIATE_TEST_SUITE_P(Held, CancelDuringNotification,
                         ::testing::Values(HeldCase{"FirstPercent", 10000, 10000, WM_HASH_PROGRESS, 40, 1},
                                           HeldCase{"Complete", 10000, 10000, WM_HASH_PROGRESS, 100, 3},
                                           HeldCase{"Failure", 5000, 20000, WM_HASH_FAILED, 0, 2}),
                         [](const auto& row) { return std::string(row.param.name); });

// True once another thread's sent message waits for this thread, within 10 s.
bool SentMessageArrives() {
    return support::PollUntil(10000,
                              [] { return (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0; });
}

// The worker outruns the drawing: each notification is waiting by the time
// the one before has been drawn, so the dialog's queue never runs dry of sent
// messages. A cancel posted after 10% has been drawn is still taken with the
// next notification, before anything more is drawn, and the run ends cancelled.
TEST(CancelRace, CancelIsTakenWhileNotificationsKeepComing) {
    TempFile file(1 << 20);
    FeedLog log;
    HasherList hashers = Recorders(log, 1);
    CInputFile input(file.path(), 0, 1 << 20);
    CRecorder recorder;
    bool waited = true;
    recorder.onShown = [&](HWND dialog, unsigned percent) {
        if (percent < 10 || percent > 98) return;
        if (!SentMessageArrives()) {
            waited = false;
            ADD_FAILURE() << "no notification waiting after " << percent
                          << "% was drawn: the worker was not released";
        }
        if (percent == 10) ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_FALSE(HashInBackground(hashers, input, 1 << 20));
    EXPECT_TRUE(waited);
    ASSERT_FALSE(recorder.shown.empty());
    EXPECT_EQ(recorder.shown.back().percent, 10u);
    EXPECT_EQ(recorder.stops, 1);
    // The cancel was taken with 11 %: the worker ends after that chunk and
    // sends nothing more, even while the dialog's loop has not yet seen the end.
    ASSERT_FALSE(recorder.sent.empty());
    EXPECT_EQ(recorder.sent.back(), std::make_pair(static_cast<UINT>(WM_HASH_PROGRESS), static_cast<LPARAM>(11)));
    ASSERT_LT(log.bytes.size() * 100, file.bytes().size() * 12);
    EXPECT_TRUE(std::equal(log.bytes.begin(), log.bytes.end(), file.bytes().begin()));
}

struct RaceArgs {
    DWORD thread;
    int delay;
    std::atomic<bool> over{false};
};

DWORD WINAPI CancelAfterDelay(LPVOID p) {
    auto* a = static_cast<RaceArgs*>(p);
    HWND dialog = nullptr;
    support::WaitFor("the progress dialog to show or the run to end", 60000,
                     [&] { return a->over.load() || (dialog = FindProgressDialog(a->thread)); });
    ::Sleep(a->delay);  // the moment of the cancel is what the test varies
    if (dialog) ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return 0;
}

// No holding at all: a cancel at an arbitrary moment, many times over. Each
// run ends, either complete or cancelled; a cancelled one was fed a prefix.
TEST(CancelRace, CancelAtAnyMomentEnds) {
    TempFile file(256 * 1024);
    const DWORD dialogThread = ::GetCurrentThreadId();
    for (int round = 0; round < 50; ++round) {
        FeedLog log;
        HasherList hashers = Recorders(log, 1);
        CInputFile input(file.path(), 0, file.bytes().size());
        RaceArgs args;
        args.thread = dialogThread;
        args.delay = round % 10;
        unique_kernel_handle canceller(::CreateThread(nullptr, 0, CancelAfterDelay, &args, 0, nullptr));
        ASSERT_TRUE(canceller);
        const bool complete = HashInBackground(hashers, input, file.bytes().size());
        args.over.store(true);
        ::WaitForSingleObject(canceller.get(), INFINITE);
        ASSERT_LE(log.bytes.size(), file.bytes().size());
        EXPECT_TRUE(std::equal(log.bytes.begin(), log.bytes.end(), file.bytes().begin()));
        if (complete) {
            EXPECT_EQ(log.bytes.size(), file.bytes().size());
        }
    }
}

// ------------------------------------------------- a read that never returns

// Where a stand-in reader and the test meet. It outlives the reader, which a
// worker left behind may be the last to hold.
struct StuckMeeting {
    unique_kernel_handle entered{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};    // in the read that blocks
    unique_kernel_handle destroyed{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};  // the reader is gone
    unique_kernel_handle release{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};    // lets an event wait end
    unique_kernel_handle pipeWrite;  // the writer of the pipe read, which never writes
    unique_kernel_handle worker;     // the thread that went into the read that blocks
    DWORD pipeError = 0;             // of that pipe read, once it has failed
};

// Gives `chunks` full chunks, then blocks in its next read until released.
class CStuckReader : public CRangeReader {
public:
    CStuckReader(StuckMeeting& meeting, int chunks) : meeting_(meeting), chunks_(chunks) {}
    ~CStuckReader() override { ::SetEvent(meeting_.destroyed.get()); }
    uint32_t Read(void* buffer, uint32_t max) override {
        if (given_ < chunks_) {
            std::memset(buffer, ++given_, max);
            return max;
        }
        meeting_.worker.reset(::OpenThread(SYNCHRONIZE, FALSE, ::GetCurrentThreadId()));
        ::SetEvent(meeting_.entered.get());
        return Block(buffer, max);
    }

protected:
    virtual uint32_t Block(void* buffer, uint32_t max) = 0;
    StuckMeeting& meeting_;

private:
    int chunks_;
    int given_ = 0;
};

// Blocks in a real synchronous ReadFile on a pipe that gets no data, which
// CancelSynchronousIo can cancel; it fails once the writer is closed.
class CPipeReader : public CStuckReader {
public:
    CPipeReader(StuckMeeting& meeting, int chunks) : CStuckReader(meeting, chunks) {
        HANDLE read = nullptr, write = nullptr;
        if (::CreatePipe(&read, &write, nullptr, 0)) {
            read_.reset(read);
            meeting.pipeWrite.reset(write);
        }
    }

private:
    uint32_t Block(void* buffer, uint32_t max) override {
        DWORD got = 0;
        if (::ReadFile(read_.get(), buffer, max, &got, nullptr)) return got;
        meeting_.pipeError = ::GetLastError();
        throw std::runtime_error("ReadFile() failed");
    }
    unique_kernel_handle read_;
};

// Blocks in a wait that no cancel of I/O reaches, then delivers a full chunk
// of data that must not be hashed.
class CEventReader : public CStuckReader {
public:
    CEventReader(StuckMeeting& meeting, int chunks, HANDLE release)
        : CStuckReader(meeting, chunks), release_(release) {}

private:
    uint32_t Block(void* buffer, uint32_t max) override {
        ::WaitForSingleObject(release_, 60000);
        std::memset(buffer, 0xEE, max);
        return max;
    }
    HANDLE release_;
};

// Lets the stuck read go when the test says so, or by itself after 30 s, so
// that a run which waits for the read without end fails instead of hanging.
struct Releaser {
    StuckMeeting* meeting;
    unique_kernel_handle now{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> timedOut{false};
};

DWORD WINAPI ReleaseStuckRead(LPVOID p) {
    auto* r = static_cast<Releaser*>(p);
    if (::WaitForSingleObject(r->now.get(), 30000) != WAIT_OBJECT_0) r->timedOut.store(true);
    r->meeting->pipeWrite.reset();
    ::SetEvent(r->meeting->release.get());
    return 0;
}

enum class Stuck {
    PipeRead,            // the read gives way to CancelSynchronousIo
    UncancellableWait,   // nothing ends it: the worker is left behind
    ReturnsOnceStopped,  // it returns a chunk just after the stop flag rose
};

struct StuckCase {
    const char* name;
    Stuck kind;
    bool leftBehind;           // the worker must still be in its read when the run has returned
    bool throughWork = false;  // read by a work of RunInBackground, not HashInBackground
};

void PrintTo(const StuckCase& c, std::ostream* os) { *os << c.name; }

class StuckRead : public ::testing::TestWithParam<StuckCase> {};

// Two chunks are hashed, then the third read blocks and the user cancels. The
// run ends cancelled, promptly, having fed only those two chunks; whatever the
// read gives later is fed to no hasher and sent nowhere, and a worker left
// behind ends once its read returns, letting go of the reader last.
TEST_P(StuckRead, CancelEndsTheRunWithoutWaitingForTheRead) {
    const StuckCase& c = GetParam();
    constexpr uint64_t kLength = 10 * 4096;
    FeedLog log;
    HasherList hashers = Recorders(log, 2);
    CRecorder recorder;
    StuckMeeting meeting;
    std::shared_ptr<CRangeReader> reader;
    switch (c.kind) {
    case Stuck::PipeRead:
        reader = std::make_shared<CPipeReader>(meeting, 2);
        ASSERT_TRUE(meeting.pipeWrite);
        break;
    case Stuck::UncancellableWait:
        reader = std::make_shared<CEventReader>(meeting, 2, meeting.release.get());
        break;
    case Stuck::ReturnsOnceStopped:
        reader = std::make_shared<CEventReader>(meeting, 2, recorder.stopRaised.get());
        break;
    }

    Releaser releaser;
    releaser.meeting = &meeting;
    unique_kernel_handle releaseThread(::CreateThread(nullptr, 0, ReleaseStuckRead, &releaser, 0, nullptr));
    ASSERT_TRUE(releaseThread);
    Canceller args{::GetCurrentThreadId(), meeting.entered.get(), CancelBy::Button};
    unique_kernel_handle canceller(::CreateThread(nullptr, 0, CancelOnceInChunk, &args, 0, nullptr));
    // However the test ends, the stuck read is let go, and the helpers and the
    // reader (which a worker left behind lets go of last) are gone before the
    // frame they use.
    struct Teardown {
        Releaser& releaser;
        HANDLE releaseThread;
        HANDLE canceller;
        std::shared_ptr<CRangeReader>& reader;
        HANDLE destroyed;
        ~Teardown() {
            ::SetEvent(releaser.now.get());
            ::WaitForSingleObject(releaseThread, 60000);
            if (canceller) ::WaitForSingleObject(canceller, 60000);
            reader.reset();
            ::WaitForSingleObject(destroyed, 60000);
        }
    } teardown{releaser, releaseThread.get(), canceller.get(), reader, meeting.destroyed.get()};
    ASSERT_TRUE(canceller);

    // How the work's read ended: 0 it never returned (a worker left behind
    // unwinds without going on), 1 it said cancelled, 2 it went on.
    std::atomic<int> workEnd{0};
    const ULONGLONG began = ::GetTickCount64();
    bool result = true;
    std::string failure;
    try {
        if (c.throughWork) {
            result = RunInBackground(kLength, [&](CBackgroundFeed& feed) {
                workEnd.store(feed.Read(SinksOf(hashers), reader, kLength) ? 2 : 1);
            });
        } else {
            result = HashInBackground(hashers, reader, kLength);
        }
    } catch (const std::runtime_error& e) {
        failure = e.what();
    }
    const ULONGLONG took = ::GetTickCount64() - began;
    reader.reset();

    EXPECT_FALSE(result);
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(releaser.timedOut.load()) << "the run waited for a read that never returns";
    EXPECT_LT(took, 30000u) << "hang detector";
    EXPECT_EQ(recorder.stops, 1);
    ASSERT_EQ(::WaitForSingleObject(canceller.get(), 60000), WAIT_OBJECT_0) << "the canceller did not end";
    ASSERT_TRUE(meeting.worker) << "the worker never went into the read that blocks";
    // A read that gave way usually lets the worker end within the wait, but a
    // busy machine may not run it in time; then it is left behind as well.
    const bool stillReading = ::WaitForSingleObject(meeting.worker.get(), 0) == WAIT_TIMEOUT;
    if (c.leftBehind) {
        EXPECT_TRUE(stillReading) << "the run waited for the worker's read";
        EXPECT_EQ(::WaitForSingleObject(meeting.destroyed.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
            << "the worker left behind does not hold the reader";
    } else if (!stillReading) {
        EXPECT_EQ(::WaitForSingleObject(meeting.destroyed.get(), 0), WAIT_OBJECT_0)
            << "the worker kept the reader";
    }

    const std::vector<uint32_t> twoChunks{4096, 4096};
    const std::vector<std::pair<UINT, LPARAM>> twoPercents{{WM_HASH_PROGRESS, 10}, {WM_HASH_PROGRESS, 20}};
    EXPECT_EQ(ChunksOf(log, 0), twoChunks);
    EXPECT_EQ(ChunksOf(log, 1), twoChunks);
    EXPECT_EQ(recorder.sent, twoPercents);

    ::SetEvent(releaser.now.get());
    ASSERT_EQ(::WaitForSingleObject(releaseThread.get(), 60000), WAIT_OBJECT_0) << "the releaser did not end";
    ASSERT_EQ(::WaitForSingleObject(meeting.worker.get(), 30000), WAIT_OBJECT_0)
        << "the worker did not end within 30 s of its read returning";
    EXPECT_EQ(::WaitForSingleObject(meeting.destroyed.get(), 0), WAIT_OBJECT_0) << "the reader was never let go";
    // Cancelled, not ended by the writer's closing at the release.
    if (c.kind == Stuck::PipeRead) {
        EXPECT_EQ(meeting.pipeError, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    }
    {
        std::lock_guard<std::mutex> g(log.lock);
        EXPECT_EQ(ChunksOf(log, 0), twoChunks);
        EXPECT_EQ(ChunksOf(log, 1), twoChunks);
    }
    EXPECT_EQ(recorder.sent, twoPercents);
    EXPECT_NE(workEnd.load(), 2) << "the work went on after the cancel";
    if (c.leftBehind) {
        EXPECT_EQ(workEnd.load(), 0) << "the work left behind used its read";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StuckRead,
    ::testing::Values(StuckCase{"PipeReadIsCancelled", Stuck::PipeRead, false},
                      StuckCase{"UncancellableWorkerIsLeftBehind", Stuck::UncancellableWait, true},
                      StuckCase{"ChunkReadAfterTheStopIsNotFed", Stuck::ReturnsOnceStopped, false},
                      StuckCase{"WorkPipeReadIsCancelled", Stuck::PipeRead, false, true},
                      StuckCase{"WorkLeftBehindUnwinds", Stuck::UncancellableWait, true, true},
                      StuckCase{"WorkChunkReadAfterTheStopIsNotFed", Stuck::ReturnsOnceStopped, false, true}),
    [](const auto& row) { return std::string(row.param.name); });

// ------------------------------------------------------------------- leaks

using support::CountHandles;
using support::CountThreads;

TEST(BackgroundResources, FiftyCancelledRunsLeaveNothingBehind) {
    TempFile file(1 << 20);
    auto cancelledRun = [&] {
        FeedLog log;
        CRecorder recorder;
        const DWORD dialogThread = ::GetCurrentThreadId();
        recorder.beforeSend = [&](UINT, LPARAM) {
            if (HWND dialog = FindProgressDialog(dialogThread)) ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            ::WaitForSingleObject(recorder.stopRaised.get(), 60000);
        };
        HasherList hashers = Recorders(log, 1);
        CInputFile input(file.path(), 0, 1 << 20);
        return HashInBackground(hashers, input, 1 << 20);
    };
    auto completeRun = [&] {
        FeedLog log;
        HasherList hashers = Recorders(log, 1);
        CInputFile input(file.path(), 0, 9000);
        return HashInBackground(hashers, input, 9000);
    };
    // The first runs load what the process keeps (common controls, fonts).
    ASSERT_FALSE(cancelledRun());
    ASSERT_TRUE(completeRun());
    const unsigned handles = CountHandles();
    const unsigned threads = CountThreads();
    // Each cancel is followed by a new run; every tenth of those runs to the end.
    for (int i = 0; i < 50; ++i) {
        ASSERT_FALSE(cancelledRun()) << "run " << i;
        if (i % 10 == 9) {
            ASSERT_TRUE(completeRun()) << "run " << i;
        }
    }
    EXPECT_EQ(CountHandles(), handles);
    EXPECT_EQ(CountThreads(), threads);
}


}  // namespace
