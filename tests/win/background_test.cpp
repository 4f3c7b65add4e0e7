// HashInBackground in-process: the real dialog 107 and worker over temp files,
// with recording hashers: the chunks and percents the worker and the dialog see,
// the drawing of the bar, and the dialog's template.
#include "background_fixture.h"

using namespace background_test;

using namespace sumvane;

namespace {

// ----------------------------------------------------------- chunks and percents

struct SequenceCase {
    const char* name;
    size_t length;
    std::vector<uint32_t> chunks;  // empty: not listed, all 4096 but the last
    std::vector<unsigned> percents;
    uint32_t chunk = sumvane::progress::kChunkSize;  // the read's, as asked
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class ChunksAndPercents : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ChunksAndPercents, WorkerAndDialogSeeTheSequence) {
    const SequenceCase& c = GetParam();
    TempFile file(c.length);
    FeedLog log;
    HasherList hashers = Recorders(log, 2);
    CInputFile input(file.path(), 0, c.length);
    CRecorder recorder;

    ASSERT_TRUE(HashInBackground(SinksOf(hashers), input, c.length, nullptr, c.chunk));

    // Every chunk goes to every hasher in list order before the next is read.
    ASSERT_EQ(log.calls.size() % 2, 0u);
    for (size_t i = 0; i < log.calls.size(); ++i) EXPECT_EQ(log.calls[i].first, static_cast<int>(i % 2));
    EXPECT_EQ(ChunksOf(log, 0), ChunksOf(log, 1));
    if (!c.chunks.empty()) {
        EXPECT_EQ(ChunksOf(log, 0), c.chunks);
    }
    EXPECT_EQ(log.bytes, file.bytes());

    std::vector<unsigned> sent;
    for (auto& [message, lParam] : recorder.sent) {
        EXPECT_EQ(message, WM_HASH_PROGRESS);
        sent.push_back(static_cast<unsigned>(lParam));
    }
    EXPECT_EQ(sent, c.percents);

    // The dialog took each one: the text and the bar follow the percent.
    ASSERT_EQ(recorder.shown.size(), c.percents.size());
    for (size_t i = 0; i < recorder.shown.size(); ++i) {
        const Shown& s = recorder.shown[i];
        EXPECT_EQ(s.percent, c.percents[i]);
        EXPECT_EQ(s.text, "(" + std::to_string(c.percents[i]) + "% done)");
        EXPECT_EQ(s.position, static_cast<LRESULT>(c.percents[i]));
        EXPECT_EQ(s.low, 0);
        EXPECT_EQ(s.high, 100);
    }
    EXPECT_EQ(recorder.stops, 1);
}

std::vector<unsigned> OneToHundred() {
    std::vector<unsigned> v;
    for (unsigned p = 1; p <= 100; ++p) v.push_back(p);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ChunksAndPercents,
    ::testing::Values(
        SequenceCase{"Bytes8193", 8193, {4096, 4096, 1}, {49, 99, 100}},
        SequenceCase{"Bytes10000", 10000, {4096, 4096, 1808}, {40, 81, 100}},
        // 256 chunks of 0.39% each: most percents hold over two or three chunks.
        SequenceCase{"OneMebibyte", 1 << 20, {}, OneToHundred()},
        SequenceCase{"Bytes12289", 12289, {4096, 4096, 4096, 1}, {33, 66, 99, 100}},
        // The workbench's longer reads: the same rule for the percents.
        SequenceCase{"Bytes200000In64KiB", 200000, {65536, 65536, 65536, 3392}, {32, 65, 98, 100}, 65536}),
    [](const auto& row) { return std::string(row.param.name); });

// ------------------------------------------------- several reads, one dialog

// The percents ProgressPlan gives for these chunks of `total` bytes.
std::vector<unsigned> PlannedPercents(uint64_t total, const std::vector<uint32_t>& chunks) {
    sumvane::progress::ProgressPlan plan(total);
    std::vector<unsigned> out;
    for (uint32_t c : chunks)
        if (const unsigned p = plan.Advance(c)) out.push_back(p);
    return out;
}

// Two reads of two files under one dialog: each chunk counted against the
// one total, every chunk fed to the hashers of its read, one dialog and one
// full bar at the end.
TEST(RunInBackground, SeveralReadsShareOneDialogAndOneBar) {
    TempFile first(10000), second(20000);
    FeedLog log;
    HasherList a = Recorders(log, 1), b;
    b.push_back(std::make_unique<CRecordingHasher>(1, log));
    CRecorder recorder;
    int dialogs = 0;
    recorder.onShown = [&](HWND, unsigned percent) { dialogs += percent == 100; };
    DWORD workThread = 0;
    bool read = false;
    ASSERT_TRUE(RunInBackground(30000, [&](CBackgroundFeed& feed) {
        workThread = ::GetCurrentThreadId();
        CInputFile one(first.path(), 0, 10000), two(second.path(), 0, 20000);
        read = feed.Read(SinksOf(a), one.Shared(), 10000) && feed.Read(SinksOf(b), two.Shared(), 20000);
    }));
    EXPECT_TRUE(read);
    EXPECT_NE(workThread, ::GetCurrentThreadId()) << "the work runs on the worker";
    EXPECT_EQ(ChunksOf(log, 0), (std::vector<uint32_t>{4096, 4096, 1808}));
    EXPECT_EQ(ChunksOf(log, 1), (std::vector<uint32_t>{4096, 4096, 4096, 4096, 3616}));
    EXPECT_EQ(log.bytes, first.bytes());  // hasher 0's, the first read's
    std::vector<unsigned> sent;
    for (auto& [message, lParam] : recorder.sent) sent.push_back(static_cast<unsigned>(lParam));
    EXPECT_EQ(sent, PlannedPercents(30000, {4096, 4096, 1808, 4096, 4096, 4096, 4096, 3616}));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(recorder.stops, 1);
}

// A work that reads less than it said (its question needed no more) ends
// with the bar full; one that fails has its failure thrown; a total of at
// most 8192 bytes runs on the calling thread without the dialog.
TEST(RunInBackground, ShortWorkFailuresAndSmallTotals) {
    TempFile file(20000);
    FeedLog log;
    HasherList hashers = Recorders(log, 1);
    {
        CRecorder recorder;
        ASSERT_TRUE(RunInBackground(1000000, [&](CBackgroundFeed& feed) {
            CInputFile input(file.path(), 0, 20000);
            EXPECT_TRUE(feed.Read(SinksOf(hashers), input.Shared(), 20000));
        }));
        ASSERT_FALSE(recorder.sent.empty());
        EXPECT_EQ(recorder.sent.back().second, 100);
        EXPECT_EQ(recorder.sent.size(), 3u) << "0.4%, 1.2%, 2%, then the end";
        ASSERT_FALSE(recorder.shown.empty());
        EXPECT_EQ(recorder.shown.back().percent, 100u);
    }
    {
        CRecorder recorder;
        std::string failure;
        try {
            RunInBackground(20000, [&](CBackgroundFeed&) { throw std::runtime_error("the question failed"); });
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, "the question failed");
    }
    {
        CRecorder recorder;
        recorder.allowStart = false;  // a dialog would fail the run
        DWORD workThread = 0;
        ASSERT_TRUE(RunInBackground(8192, [&](CBackgroundFeed& feed) {
            workThread = ::GetCurrentThreadId();
            CInputFile input(file.path(), 100, 8192);
            EXPECT_TRUE(feed.Read(SinksOf(hashers), input.Shared(), 8192));
        }));
        EXPECT_EQ(workThread, ::GetCurrentThreadId());
        EXPECT_TRUE(recorder.sent.empty());
        EXPECT_EQ(std::vector<unsigned char>(log.bytes.end() - 8192, log.bytes.end()),
                  std::vector<unsigned char>(file.bytes().begin() + 100, file.bytes().begin() + 8292));
    }
}

// ------------------------------------------------------------------- drawing

// One paint of the bar or the percent text, with what it showed.
struct Paint {
    bool bar;
    LRESULT position;  // the bar's, at the paint
    int high;          // the bar's range end, at the paint
    std::string text;  // the percent text's, at the paint
    bool inNotification;
};

// Sees every WM_PAINT of the bar and the percent text, and whether it came
// while the dialog was taking a progress notification below 100.
class CPaintWatch : public CRecorder {
public:
    bool AllowWorkerStart() override {
        HWND dialog = FindProgressDialog(::GetCurrentThreadId());
        EXPECT_TRUE(dialog) << "the dialog exists when its worker starts";
        if (dialog) {
            ::SetWindowSubclass(dialog, DialogProc, 0, reinterpret_cast<DWORD_PTR>(this));
            ::SetWindowSubclass(::GetDlgItem(dialog, IDC_PROGRESS_BAR), ControlProc, 1,
                                reinterpret_cast<DWORD_PTR>(this));
            ::SetWindowSubclass(::GetDlgItem(dialog, IDC_PROGRESS_TEXT), ControlProc, 2,
                                reinterpret_cast<DWORD_PTR>(this));
        }
        return CRecorder::AllowWorkerStart();
    }
    // True once the bar, and the text unless `barOnly`, have been painted
    // showing `percent`. (The text's own drawing of a new text at once, as at
    // 100, is no paint message.)
    bool Painted(unsigned percent, bool barOnly = false) {
        const std::string text = "(" + std::to_string(percent) + "% done)";
        std::lock_guard<std::mutex> g(lock);
        bool bar = false, label = barOnly;
        for (const Paint& p : paints) {
            if (p.bar && p.position == static_cast<LRESULT>(percent) && p.high == 100) bar = true;
            if (!p.bar && p.text == text) label = true;
        }
        return bar && label;
    }

    std::mutex lock;  // paints: written by the dialog thread, read by the worker
    std::vector<Paint> paints;
    bool inNotification = false;  // dialog thread

private:
    static LRESULT CALLBACK DialogProc(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
        auto* watch = reinterpret_cast<CPaintWatch*>(self);
        if (m == WM_NCDESTROY) ::RemoveWindowSubclass(w, DialogProc, 0);
        if (m != WM_HASH_PROGRESS || lp == 100) return ::DefSubclassProc(w, m, wp, lp);
        watch->inNotification = true;
        const LRESULT r = ::DefSubclassProc(w, m, wp, lp);
        watch->inNotification = false;
        return r;
    }
    static LRESULT CALLBACK ControlProc(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self) {
        auto* watch = reinterpret_cast<CPaintWatch*>(self);
        if (m == WM_NCDESTROY) ::RemoveWindowSubclass(w, ControlProc, id);
        if (m == WM_PAINT) {
            Paint p{id == 1, 0, 0, {}, watch->inNotification};
            if (p.bar) {
                PBRANGE range = {};
                ::SendMessageA(w, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
                p.position = ::SendMessageA(w, PBM_GETPOS, 0, 0);
                p.high = range.iHigh;
            } else {
                char text[64] = {};
                ::GetWindowTextA(w, text, sizeof(text));
                p.text = text;
            }
            std::lock_guard<std::mutex> g(watch->lock);
            watch->paints.push_back(p);
        }
        return ::DefSubclassProc(w, m, wp, lp);
    }
};

// One whole run over a file of `length` bytes, with `watch` looking on.
bool RunWatched(size_t length, CPaintWatch& watch) {
    TempFile file(length);
    FeedLog log;
    HasherList hashers = Recorders(log, 1);
    CInputFile input(file.path(), 0, length);
    return HashInBackground(hashers, input, length);
}

// A worker far faster than the drawing: no percent below 100 is painted while
// its notification is being taken (the worker's next one would wait for the
// paint), and the last paint of the bar shows it full, in its 0 to 100 range,
// as the completion sequence leaves it.
TEST(ProgressDrawing, PaintsOnlyWhenTheDialogIsIdleAndEndsFull) {
    CPaintWatch watch;
    ASSERT_TRUE(RunWatched(1 << 20, watch));
    EXPECT_EQ(watch.shown.size(), 100u);
    const Paint* lastBar = nullptr;
    for (const Paint& p : watch.paints) {
        EXPECT_FALSE(p.inNotification) << (p.bar ? "the bar" : "the text") << " was painted at "
                                       << (p.bar ? std::to_string(p.position) : p.text)
                                       << " while its notification was taken";
        if (p.bar) lastBar = &p;
    }
    ASSERT_TRUE(lastBar) << "the bar was never painted";
    EXPECT_EQ(lastBar->position, 100);
    EXPECT_EQ(lastBar->high, 100);
}

// A worker slower than the drawing (held before each send until the percent
// before has been painted): every percent is painted, bar and text, once the
// dialog thread is idle. A percent that is set but left undrawn holds the
// worker until the wait gives up.
TEST(ProgressDrawing, EachPercentIsPaintedWhileTheWorkerWaits) {
    CPaintWatch watch;
    unsigned last = 0;
    std::vector<unsigned> unpainted;
    watch.beforeSend = [&](UINT message, LPARAM lParam) {
        if (message == WM_HASH_PROGRESS && last != 0 &&
            !support::WaitFor("the bar and the text to be painted at the percent before", 10000,
                              [&] { return watch.Painted(last); }))
            unpainted.push_back(last);
        last = static_cast<unsigned>(lParam);
    };
    ASSERT_TRUE(RunWatched(12289, watch));
    EXPECT_EQ(unpainted, std::vector<unsigned>{});
    for (const Paint& p : watch.paints) EXPECT_FALSE(p.inNotification);
    EXPECT_TRUE(watch.Painted(100, true)) << "the bar full";
}

// ----------------------------------------------------------------- template

// Walks the extended dialog template of dialog 107.
class TemplateReader {
public:
    explicit TemplateReader(const unsigned char* p) : p_(p), start_(p) {}
    uint16_t Word() {
        uint16_t v;
        std::memcpy(&v, p_, 2);
        p_ += 2;
        return v;
    }
    uint32_t Dword() {
        uint32_t v;
        std::memcpy(&v, p_, 4);
        p_ += 4;
        return v;
    }
    // A name or ordinal field: 0xFFFF then an ordinal, or a zero-ended UTF-16 text.
    std::string Field() {
        uint16_t first = Word();
        if (first == 0xFFFF) return "#" + std::to_string(Word());
        std::string s;
        for (uint16_t c = first; c != 0; c = Word()) s += static_cast<char>(c);
        return s;
    }
    void AlignDword() {
        while ((p_ - start_) % 4) ++p_;
    }

private:
    const unsigned char* p_;
    const unsigned char* start_;
};

TEST(ProgressTemplate, IsDialog107AsDesigned) {
    HRSRC res = ::FindResourceA(sumvane::g_instance, MAKEINTRESOURCEA(IDD_PROGRESS), MAKEINTRESOURCEA(5));
    ASSERT_NE(res, nullptr);
    auto* data = static_cast<const unsigned char*>(::LockResource(::LoadResource(sumvane::g_instance, res)));
    ASSERT_NE(data, nullptr);
    TemplateReader r(data);
    EXPECT_EQ(r.Word(), 1);       // dlgVer
    EXPECT_EQ(r.Word(), 0xFFFF);  // extended
    r.Dword();                    // helpID
    EXPECT_EQ(r.Dword(), 0u);     // exStyle
    EXPECT_EQ(r.Dword(), 0x90800240u);
    EXPECT_EQ(r.Word(), 4);  // controls
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 253);
    EXPECT_EQ(r.Word(), 56);
    EXPECT_EQ(r.Field(), "");  // menu
    EXPECT_EQ(r.Field(), "");  // class
    EXPECT_EQ(r.Field(), "");  // caption
    EXPECT_EQ(r.Word(), 10);   // points
    EXPECT_EQ(r.Word(), 400);  // weight
    const uint16_t italicCharset = r.Word();
    EXPECT_EQ(italicCharset & 0xFF, 0);
    EXPECT_EQ(italicCharset >> 8, 204);
    EXPECT_EQ(r.Field(), "Courier New");

    struct Control {
        std::string cls;
        uint32_t id;
        std::string text;
        int x, y, cx, cy;
        uint32_t styleBits;
    };
    const Control expected[] = {
        {"#128", IDCANCEL, "Cancel", 102, 34, 49, 15, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        {"msctls_progress32", IDC_PROGRESS_BAR, "", 7, 19, 239, 10, WS_CHILD | WS_VISIBLE | PBS_SMOOTH},
        {"#130", 0xFFFFFFFFu, "Calculating, please wait", 52, 7, 97, 8, WS_CHILD | WS_VISIBLE | WS_GROUP},
        {"#130", IDC_PROGRESS_TEXT, "(0% done)", 153, 7, 45, 8, WS_CHILD | WS_VISIBLE | WS_GROUP},
    };
    for (const Control& c : expected) {
        r.AlignDword();
        r.Dword();  // helpID
        r.Dword();  // exStyle
        const uint32_t style = r.Dword();
        const int x = static_cast<int16_t>(r.Word()), y = static_cast<int16_t>(r.Word());
        const int cx = static_cast<int16_t>(r.Word()), cy = static_cast<int16_t>(r.Word());
        const uint32_t id = r.Dword();
        const std::string cls = r.Field();
        const std::string text = r.Field();
        const uint16_t extra = r.Word();
        SCOPED_TRACE(c.text);
        EXPECT_EQ(::lstrcmpiA(cls.c_str(), c.cls.c_str()), 0) << cls;
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(cx, c.cx);
        EXPECT_EQ(cy, c.cy);
        EXPECT_EQ(style & c.styleBits, c.styleBits);
        if (c.cls == "#130") {
            EXPECT_EQ(style & SS_TYPEMASK, static_cast<uint32_t>(SS_LEFT));
        }
        if (c.cls == "#128") {
            EXPECT_EQ(style & BS_TYPEMASK, static_cast<uint32_t>(BS_PUSHBUTTON));
        }
        EXPECT_EQ(extra, 0);
    }
}


}  // namespace
