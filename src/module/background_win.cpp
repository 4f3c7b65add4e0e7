#include "module/background.h"

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/dialog_guard.h"
#include "common/module_state.h"
#include "common/on_screen_win.h"
#include "common/win_handles.h"
#include "module/background_observer.h"
#include "module/progress_plan.h"
#include "module/range.h"
#include "res/resource.h"

namespace sumvane {

CBackgroundObserver* g_backgroundObserver = nullptr;

namespace {

constexpr INT_PTR kResultFailed = 3;

// The percent is drawn when the dialog thread is idle, at most once a frame
// (a display shows no more), and with at most an eighth of the thread's time:
// under Wine the themed bar takes milliseconds to paint, and a worker that
// sends its next percent meanwhile waits for the paint to end.
constexpr UINT_PTR kDrawTimer = 1;
constexpr ULONGLONG kFrameUs = 16000;
constexpr ULONGLONG kDrawShare = 8;

// Microseconds from the performance counter: a paint is shorter than the
// tick count's steps.
ULONGLONG NowUs() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        return ::QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : 1000;
    }();
    LARGE_INTEGER c;
    if (!::QueryPerformanceCounter(&c)) return ::GetTickCount64() * 1000;
    return static_cast<ULONGLONG>(c.QuadPart / frequency * 1000000 + c.QuadPart % frequency * 1000000 / frequency);
}

// SetTimer's interval for a wait of `us`, rounded up.
UINT TimerMs(ULONGLONG us) { return static_cast<UINT>((us + 999) / 1000); }

// How long a cancel waits for the worker before it cancels the worker's read.
// A chunk of a local file is read and hashed in milliseconds even on a busy
// machine; a worker that takes longer is stuck in its read (a stalled network
// share holds a read for the system's own timeout, which can be minutes), and
// the editor must not freeze for that. Short enough to pass for a slow close.
constexpr DWORD kStopWaitMs = 1500;
// A read that gives way to CancelSynchronousIo ends the worker at once; this
// is only the room for the thread to be scheduled on a busy machine.
constexpr DWORD kCancelledReadWaitMs = 500;

// Where the worker is, as far as leaving it behind goes.
enum WorkerPhase : int {
    kWorking,     // may touch the job and the hashers: is waited for
    kReading,     // inside the reader and nothing else: may be left behind
    kLeftBehind,  // left behind: once its read returns it touches only its share
};

// What the worker may still touch after HashInBackground has returned, held
// jointly by the job and the worker.
struct WorkerShare {
    std::shared_ptr<CRangeReader> reader;
    std::atomic<bool> stopRequested{false};
    std::atomic<int> phase{kWorking};
    // A reference on the module for a worker left behind, so that the code it
    // returns into stays loaded; written before the phase says so.
    HMODULE pin = nullptr;
};

// The record of one background run, shared by HashInBackground, the dialog
// and the worker. The worker touches it only while its phase is kWorking;
// workerThread and dialogEnding belong to the dialog thread.
struct HashJob {
    uint64_t total;
    uint32_t chunk;  // bytes a read, kChunkSize or more
    const HasherSinks& hashers;
    std::shared_ptr<WorkerShare> share;
    HWND dialog;
    std::string failureText;
    sumvane::unique_thread workerThread;
    // A result has been chosen (or the dialog is being destroyed): later
    // notifications are taken but change nothing, so the first ending stands.
    bool dialogEnding = false;
    // The percent shown has not been drawn yet; the draw timer runs.
    bool drawPending = false;
    // When the next draw may come (NowUs).
    ULONGLONG nextDrawAt = 0;
    // A failure of the dialog's own procedure, thrown again by HashInBackground.
    sumvane::DialogFailure dialogFailure{};
    // RunInBackground's work, run in place of the one read of `hashers`.
    const std::function<void(CBackgroundFeed&)>* work = nullptr;
};

// The worker's start argument, which the worker takes over.
struct WorkerStart {
    std::shared_ptr<WorkerShare> share;
    HashJob* job;
};

// The dialog's job, stored at WM_INITDIALOG; null for the messages before it.
HashJob* JobOf(HWND dialog) { return reinterpret_cast<HashJob*>(::GetWindowLongPtrA(dialog, DWLP_USER)); }

// Once the flag is up the dialog may already be waiting for this thread;
// skipping the send keeps the normal cancel short. A send that passed the
// check just before the flag rose is taken by the dialog's wait.
void Notify(const HashJob& job, const WorkerShare& share, UINT message, LPARAM lParam) {
    if (share.stopRequested.load()) return;
    if (g_backgroundObserver) g_backgroundObserver->BeforeSend(message, lParam);
    ::SendMessageA(job.dialog, message, 0, lParam);
}

// One chunk from the reader, in the only phase in which the dialog may leave
// this thread behind. False when it did: the job may be gone, and nothing but
// the share may be touched any more. A failure of the read is thrown only
// once the job is known to be still there.
bool ReadChunk(WorkerShare& share, unsigned char* buffer, uint32_t size, uint32_t& count) {
    share.phase.store(kReading);
    std::exception_ptr failure;
    try {
        count = share.reader->Read(buffer, size);
    } catch (...) {
        failure = std::current_exception();
    }
    int expected = kReading;
    if (!share.phase.compare_exchange_strong(expected, kWorking)) return false;
    if (failure) std::rethrow_exception(failure);
    return true;
}

// Thrown through the work of RunInBackground once its worker has been left
// behind in a read: nothing of the job may be touched any more, so the work
// unwinds to the worker's start without using what it read. Not an
// exception of the standard's: the work's handlers let it pass.
struct LeftBehindInRead {};

// The reads of RunInBackground's work: each chunk as the one read of
// HashInBackground takes it, against one plan for them all.
class CWorkerFeed : public CBackgroundFeed {
public:
    CWorkerFeed(HashJob& job, WorkerShare& share, sumvane::progress::ProgressPlan& plan, unsigned char* buffer,
                uint32_t size)
        : job_(job), share_(share), plan_(plan), buffer_(buffer), size_(size) {}

    bool Read(const HasherSinks& hashers, const std::shared_ptr<CRangeReader>& reader, uint64_t length) override {
        // The share holds the reader, for a worker left behind in it.
        share_.reader = reader;
        for (uint64_t left = length; left > 0;) {
            if (share_.stopRequested.load()) return false;
            uint32_t count = 0;
            if (!ReadChunk(share_, buffer_, left < size_ ? static_cast<uint32_t>(left) : size_, count))
                throw LeftBehindInRead{};
            if (share_.stopRequested.load()) return false;
            if (count == 0) throw std::runtime_error(sumvane::range::kFileChangedMessage);
            for (CHasher* hasher : hashers) hasher->Update(buffer_, count);
            left -= count;
            // Reads beyond the total (it was the caller's estimate) are not counted.
            const uint64_t room = plan_.total() - plan_.done();
            const uint32_t counted = count < room ? count : static_cast<uint32_t>(room);
            if (const unsigned percent = counted ? plan_.Advance(counted) : 0)
                Notify(job_, share_, WM_HASH_PROGRESS, static_cast<LPARAM>(percent));
        }
        // Every byte is in: a stop raised now is the dialog ending at 100, or
        // a cancel that RunInBackground's result gives.
        return true;
    }

    // The work has ended: the bar goes full, unless the reads took it there.
    void End() {
        if (const unsigned percent = plan_.Finish()) Notify(job_, share_, WM_HASH_PROGRESS, percent);
    }

private:
    HashJob& job_;
    WorkerShare& share_;
    sumvane::progress::ProgressPlan& plan_;
    unsigned char* buffer_;
    uint32_t size_;
};

// The worker's run. Returns the module reference to let go of when it was
// left behind (possibly null), else null; every object of the run is gone by
// then, the buffer being on this thread's own stack or held by its frame.
HMODULE RunWorker(std::unique_ptr<WorkerStart> start) {
    const std::shared_ptr<WorkerShare> share = std::move(start->share);
    HashJob& job = *start->job;
    start.reset();
    try {
        sumvane::progress::ProgressPlan plan(job.total);
        unsigned char own[sumvane::progress::kChunkSize];
        std::vector<unsigned char> longer;  // a longer chunk asked for
        if (job.chunk > sizeof(own)) longer.resize(job.chunk);
        unsigned char* buffer = longer.empty() ? own : longer.data();
        const uint32_t size = longer.empty() ? sumvane::progress::kChunkSize : job.chunk;
        if (job.work) {
            CWorkerFeed feed(job, *share, plan, buffer, size);
            (*job.work)(feed);
            if (!share->stopRequested.load()) feed.End();
            return nullptr;
        }
        while (!share->stopRequested.load()) {
            uint32_t count = 0;
            if (!ReadChunk(*share, buffer, size, count)) return share->pin;
            // A read that returned after a cancel is not fed: the chunk in hand
            // is the one the hashers had when the flag rose.
            if (share->stopRequested.load()) break;
            if (count == 0) throw std::runtime_error(sumvane::range::kFileChangedMessage);
            for (CHasher* hasher : job.hashers) hasher->Update(buffer, count);
            if (const unsigned percent = plan.Advance(count))
                Notify(job, *share, WM_HASH_PROGRESS, static_cast<LPARAM>(percent));
            if (plan.Complete()) break;
        }
    } catch (const LeftBehindInRead&) {
        return share->pin;
    } catch (const std::exception& e) {
        try {
            job.failureText = e.what();
        } catch (...) {
        }
        Notify(job, *share, WM_HASH_FAILED, 0);
    } catch (...) {
        job.failureText.clear();
        Notify(job, *share, WM_HASH_FAILED, 0);
    }
    return nullptr;
}

DWORD WINAPI HashWorker(LPVOID parameter) {
    const HMODULE pin = RunWorker(std::unique_ptr<WorkerStart>(static_cast<WorkerStart*>(parameter)));
    if (pin) ::FreeLibraryAndExitThread(pin, 0);
    return 0;
}

// The worker is stopped here, not only once the window is destroyed: sent
// notifications come before the dialog's loop notices the ending, so on a
// busy machine a worker left running could hash on to the end of the range.
void EndWith(HashJob& job, INT_PTR result) {
    job.dialogEnding = true;
    job.share->stopRequested.store(true);
    ::EndDialog(job.dialog, result);
}

void Centre(HWND dialog) {
    HWND owner = ::GetConsoleWindow();
    if (!owner) owner = ::GetParent(dialog);
    if (owner) sumvane::CentreOnScreen(dialog, owner);
}

// Waits up to `ms` for the worker to end while taking the notifications it
// may still be sending; a plain wait would leave both threads blocked on each
// other. True when it ended.
bool WaitTakingSent(HANDLE thread, DWORD ms) {
    const ULONGLONG until = ::GetTickCount64() + ms;
    for (;;) {
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now < until ? static_cast<DWORD>(until - now) : 0;
        const DWORD r = ::MsgWaitForMultipleObjectsEx(1, &thread, left, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (r == WAIT_OBJECT_0) return true;
        if (r == WAIT_OBJECT_0 + 1 && left > 0) continue;
        if (r == WAIT_FAILED) {
            // Short plain waits instead, with the sent messages taken between them.
            if (::WaitForSingleObject(thread, left < 10 ? left : 10) == WAIT_OBJECT_0) return true;
            if (left > 0) continue;
        }
        return ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    }
}

// Leaves a worker that is inside its read to end on its own. True when it
// was: from its read's return on it touches only its share, and the module
// reference taken here keeps its code loaded until it has ended. Without the
// reference it is left all the same, as a frozen editor is the surer harm.
bool LeaveBehind(WorkerShare& share) {
    HMODULE pin = nullptr;  // stays null when the call fails
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&g_backgroundObserver),
                         &pin);
    share.pin = pin;
    int expected = kReading;
    if (share.phase.compare_exchange_strong(expected, kLeftBehind)) return true;
    share.pin = nullptr;
    if (pin) ::FreeLibrary(pin);
    return false;
}

// Ends the worker after the stop flag has risen. A worker stuck in its read
// has the read cancelled after a short wait, and is left behind when the read
// does not give way. Outside its read it hashes the chunk in hand or gives up
// a notification, which the waits take; both end, so it is waited for.
void StopWorker(HashJob& job) {
    const HANDLE thread = job.workerThread.get();
    if (WaitTakingSent(thread, kStopWaitMs)) return;
    for (;;) {
        // Fails harmlessly when the worker is not in a read; it is tried again
        // each round in case the worker went into one just after the flag rose.
        ::CancelSynchronousIo(thread);
        if (WaitTakingSent(thread, kCancelledReadWaitMs)) return;
        if (LeaveBehind(*job.share)) return;
    }
}

// Sent messages come before posted ones, input and painting, so a worker that
// always has its next notification ready by the time a percent is drawn would
// hold off the Cancel button, Escape and the close command until the run ends.
// Taken here, between two notifications, the user's input keeps its turn.
// Painting and timers are left for the idle loop: the draw they would do here
// would keep the worker waiting for this notification.
void TakeWaitingInput(const HashJob& job) {
    const HWND dialog = job.dialog;
    constexpr UINT kPosted = (QS_POSTMESSAGE | QS_HOTKEY) << 16;
    MSG msg;
    for (int n = 0;
         n < 64 && !job.dialogEnding && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT | kPosted);
         ++n) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (!::IsDialogMessageA(dialog, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

// Text and bar in one go, the text first, so that the bar is never drawn
// behind the text; each is drawn in full, its frame included.
void DrawPercent(HashJob& job) {
    const HWND dialog = job.dialog;
    const ULONGLONG start = NowUs();
    constexpr UINT kFull = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW;
    ::RedrawWindow(::GetDlgItem(dialog, IDC_PROGRESS_TEXT), nullptr, nullptr, kFull);
    ::RedrawWindow(::GetDlgItem(dialog, IDC_PROGRESS_BAR), nullptr, nullptr, kFull);
    const ULONGLONG end = NowUs();
    const ULONGLONG share = (end - start) * kDrawShare;
    job.nextDrawAt = end + (share > kFrameUs ? share : kFrameUs);
    job.drawPending = false;
}

void OnDrawTimer(HashJob& job) {
    ::KillTimer(job.dialog, kDrawTimer);
    if (!job.drawPending) return;
    const ULONGLONG now = NowUs();
    if (now < job.nextDrawAt && ::SetTimer(job.dialog, kDrawTimer, TimerMs(job.nextDrawAt - now), nullptr)) return;
    DrawPercent(job);
}

// The percent is set with drawing held off; it is drawn from the draw timer,
// which comes only once the thread has nothing else to do. (A thread that is
// never idle is one whose worker outruns a few window calls a percent: its
// run ends within milliseconds, with the full bar drawn at 100.)
void DeferDraw(HashJob& job) {
    if (job.drawPending) return;
    job.drawPending = true;
    const ULONGLONG now = NowUs();
    const ULONGLONG wait = now < job.nextDrawAt ? job.nextDrawAt - now : 0;
    // Without a timer the percent is drawn at once, as it always was.
    if (!::SetTimer(job.dialog, kDrawTimer, TimerMs(wait), nullptr)) DrawPercent(job);
}

void SetRedraw(HWND control, bool on) { ::SendMessageA(control, WM_SETREDRAW, on ? TRUE : FALSE, 0); }

void ShowPercent(HashJob& job, unsigned percent) {
    const HWND dialog = job.dialog;
    char text[256];
    std::snprintf(text, sizeof(text), "(%d%% done)", static_cast<int>(percent));
    HWND label = ::GetDlgItem(dialog, IDC_PROGRESS_TEXT);
    HWND bar = ::GetDlgItem(dialog, IDC_PROGRESS_BAR);
    if (percent != 100) {
        SetRedraw(label, false);
        SetRedraw(bar, false);
        ::SetDlgItemTextA(dialog, IDC_PROGRESS_TEXT, text);
        // Stepping back from one beyond makes the bar show the new position
        // at once, where a themed bar would otherwise fill towards it.
        ::SendMessageA(bar, PBM_SETPOS, percent + 1, 0);
        ::SendMessageA(bar, PBM_SETPOS, percent, 0);
        SetRedraw(label, true);
        SetRedraw(bar, true);
        DeferDraw(job);
        if (g_backgroundObserver) g_backgroundObserver->Shown(dialog, percent);
        return;
    }
    ::KillTimer(dialog, kDrawTimer);
    job.drawPending = false;
    ::SetDlgItemTextA(dialog, IDC_PROGRESS_TEXT, text);
    // The same step back, from one beyond the range's end, draws the bar full at once.
    ::SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 101));
    ::SendMessageA(bar, PBM_SETPOS, 101, 0);
    ::SendMessageA(bar, PBM_SETPOS, 100, 0);
    ::SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    // Whatever is still undrawn (the range put back, a text held off before)
    // is drawn now: the thread sleeps next, and the full bar must show.
    ::UpdateWindow(dialog);
    if (g_backgroundObserver) g_backgroundObserver->Shown(dialog, percent);
    ::Sleep(100);
    EndWith(job, IDOK);
}

INT_PTR HandleProgressMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* job = reinterpret_cast<HashJob*>(lParam);
        ::SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(job));
        job->dialogEnding = false;
        Centre(dialog);
        ::SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        job->dialog = dialog;
        job->share->stopRequested.exchange(false);
        const bool allowed = !g_backgroundObserver || g_backgroundObserver->AllowWorkerStart();
        if (allowed) {
            // Without the memory it is a start that failed like any other.
            // cppcheck-suppress unreadVariable ; the worker takes it, or it is deleted below
            if (auto* start = new (std::nothrow) WorkerStart{job->share, job}) {
                job->workerThread.reset(::CreateThread(nullptr, 0, HashWorker, start, 0, nullptr));
                if (!job->workerThread) delete start;
            }
        }
        if (!job->workerThread) {
            // Ended as a failure, not as a cancel: the user asked for digests
            // and must learn why there are none.
            job->failureText = "CreateThread() failed";
            EndWith(*job, kResultFailed);
        }
        return TRUE;
    }
    HashJob* job = JobOf(dialog);
    if (!job) return FALSE;
    switch (message) {
    case WM_TIMER:
        if (wParam != kDrawTimer) return FALSE;
        if (job->dialogEnding) {
            ::KillTimer(dialog, kDrawTimer);
            return TRUE;
        }
        OnDrawTimer(*job);
        return TRUE;
    case WM_HASH_PROGRESS:
        if (job->dialogEnding) return TRUE;
        // Every notification is released before anything is set, so the
        // worker hashes on meanwhile. A cancel the user gave meanwhile is
        // taken first, while the worker still waits.
        if (lParam != 100) TakeWaitingInput(*job);
        ::ReplyMessage(0);
        if (job->dialogEnding) return TRUE;
        ShowPercent(*job, static_cast<unsigned>(lParam));
        return TRUE;
    case WM_HASH_FAILED:
        ::ReplyMessage(0);
        if (!job->dialogEnding) EndWith(*job, kResultFailed);
        return TRUE;
    case WM_COMMAND:
        if (wParam != IDCANCEL) return FALSE;
        if (!job->dialogEnding) EndWith(*job, IDCANCEL);
        return TRUE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) != SC_CLOSE) return FALSE;
        if (!job->dialogEnding) EndWith(*job, IDCANCEL);
        return TRUE;
    case WM_DESTROY:
        job->dialogEnding = true;
        if (job->workerThread) {
            job->share->stopRequested.exchange(true);
            if (g_backgroundObserver) g_backgroundObserver->StopRaised();
            StopWorker(*job);
            job->workerThread.reset();
        }
        return FALSE;
    default: return FALSE;
    }
}

// A failure ends the dialog as the worker's do (its window's destruction
// stops the worker) and HashInBackground throws it again.
INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    HashJob* job = message == WM_INITDIALOG ? reinterpret_cast<HashJob*>(lParam) : JobOf(dialog);
    return sumvane::DialogFailure::Guard(job ? &job->dialogFailure : nullptr, dialog, kResultFailed,
                                         [&] { return HandleProgressMessage(dialog, message, wParam, lParam); });
}

}  // namespace

// cppcheck-suppress constParameter ; the file is read through the reader it hands out
bool HashInBackground(const HasherSinks& hashers, CInputFile& file, uint64_t length, HWND owner, uint32_t chunk) {
    return HashInBackground(hashers, file.Shared(), length, owner, chunk);
}

// The list's hashers are fed and the file read: neither is the caller's to keep as it was.
// cppcheck-suppress constParameter
bool HashInBackground(HasherList& hashers, CInputFile& file, uint64_t length, HWND owner) {
    return HashInBackground(SinksOf(hashers), file.Shared(), length, owner);
}

// cppcheck-suppress constParameter ; the list's hashers are fed
bool HashInBackground(HasherList& hashers, std::shared_ptr<CRangeReader> reader, uint64_t length, HWND owner) {
    return HashInBackground(SinksOf(hashers), std::move(reader), length, owner);
}

namespace {

// The dialog over a job set up by the caller; its result as HashInBackground gives it.
bool RunJob(HashJob& job, HWND owner) {
    INT_PTR result;
    {
        sumvane::ActivationScope scope;
        result = ::DialogBoxParamA(sumvane::g_instance, MAKEINTRESOURCEA(IDD_PROGRESS),
                                   owner ? owner : ::GetConsoleWindow(), ProgressDlgProc,
                                   reinterpret_cast<LPARAM>(&job));
    }
    job.dialogFailure.ThrowIfFailed();
    // 0 and -1 are DialogBoxParam's own failures; the dialog ends with 1 to 3.
    if (result == 0 || result == -1) throw std::runtime_error("DialogBoxParam() failed");
    if (result == kResultFailed) throw std::runtime_error(job.failureText.empty() ? "Exception" : job.failureText);
    return result == IDOK;
}

// RunInBackground's feed for a small total, on the calling thread.
class CInlineFeed : public CBackgroundFeed {
public:
    bool Read(const HasherSinks& hashers, const std::shared_ptr<CRangeReader>& reader, uint64_t length) override {
        unsigned char buffer[sumvane::progress::kChunkSize];
        for (uint64_t left = length; left > 0;) {
            const uint32_t got = reader->Read(buffer, left < sizeof(buffer)
                                                          ? static_cast<uint32_t>(left)
                                                          : static_cast<uint32_t>(sizeof(buffer)));
            if (got == 0) throw std::runtime_error(sumvane::range::kFileChangedMessage);
            for (CHasher* hasher : hashers) hasher->Update(buffer, got);
            left -= got;
        }
        return true;
    }
};

}  // namespace

bool HashInBackground(const HasherSinks& hashers, std::shared_ptr<CRangeReader> reader, uint64_t length,
                      HWND owner, uint32_t chunk) {
    HashJob job{length, chunk, hashers, std::make_shared<WorkerShare>(), nullptr, {}, {}, false};
    job.share->reader = std::move(reader);
    return RunJob(job, owner);
}

bool RunInBackground(uint64_t total, const std::function<void(CBackgroundFeed&)>& work, HWND owner,
                     uint32_t chunk) {
    if (sumvane::range::IsSmall(total)) {
        CInlineFeed feed;
        work(feed);
        return true;
    }
    const HasherSinks none;  // the work feeds its own
    HashJob job{total, chunk, none, std::make_shared<WorkerShare>(), nullptr, {}, {}, false};
    job.work = &work;
    return RunJob(job, owner);
}

}  // namespace sumvane
