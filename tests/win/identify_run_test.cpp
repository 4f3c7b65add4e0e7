// Ctrl+I and Ctrl+F over a range of a real file, in-process, over what a
// run's own pass gathered: the catalogue's check values found in a block of a
// file as written and byte-swapped, and stored beside it; a range of at most
// 8192 bytes answered from the bytes kept, whatever became of the file; a
// longer one read again and checked against the run's pass; the cancel of the
// background read, and the failures of that read and of the surroundings.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "module/background.h"
#include "module/background_observer.h"
#include "module/hash_range.h"
#include "module/identify_run.h"
#include "module/input_file.h"
#include "module/range.h"
#include "workbench/byte_order.h"
#include "workbench/identify.h"
#include "temp_file.h"
#include "vectors.h"

using namespace sumvane;

using namespace sumvane::workbench;

namespace {

// `size` bytes with "123456789" at `at`.
std::string CheckBytes(size_t size, size_t at) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 253);
    return bytes.replace(at, 9, "123456789");
}

// What the run's pass gathers over the range, made as the driver makes it.
// The file is aged first, so that every write the test makes afterwards
// changes its last write time.
RangeEvidence FirstPass(const TempFile& f, uint64_t start, uint64_t length) {
    f.Age();
    RangeEvidence evidence;
    HasherList hashers;
    hashers.push_back(CreateEvidenceTap(evidence, sumvane::range::IsSmall(length)));
    CInputFile file(f.path(), start, length);
    EXPECT_TRUE(HashRange(hashers, file, length, nullptr, &evidence.facts));
    hashers.back()->Finish();
    return evidence;
}

ReadValue ValueOf(const char* clipboard) {
    const ClipboardValue v = ParseClipboardValue(clipboard);
    EXPECT_EQ(v.kind, ClipboardValue::Kind::kValue) << clipboard;
    return v.value;
}

std::optional<std::vector<std::string>> Identify(const TempFile& f, uint64_t start, uint64_t length,
                                                 const RangeEvidence& evidence, const char* clipboard) {
    return Texts(IdentifyInRange(nullptr, f.path(), start, length, evidence, {ValueOf(clipboard)}));
}

std::optional<std::vector<std::string>> Find(const TempFile& f, uint64_t start, uint64_t length,
                                             const RangeEvidence& evidence) {
    return Texts(FindInRange(nullptr, f.path(), start, length, evidence));
}

// The failure of Ctrl+I, or of Ctrl+F with `find`.
std::string FailureOf(const TempFile& f, uint64_t start, uint64_t length, const RangeEvidence& evidence,
                      bool find = false) {
    try {
        if (find) Find(f, start, length, evidence);
        else Identify(f, start, length, evidence, "0x4b37");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no failure";
}

using Notes = std::vector<std::string>;

// A 16-bit match among the 16-bit candidates, both byte orders: 1 in 710.
const Notes kModbus{"0x4b37 = CRC-16/MODBUS (0x8005) (could be chance: about 1 in 710)"};
const Notes kChanged{FileChangedNote()};

TEST(IdentifyInRange, CheckValuesInABlockAsWrittenAndSwapped) {
    const TempFile file(CheckBytes(20000, 12345));
    const RangeEvidence nine = FirstPass(file, 12345, 9);
    // CRC-16/MODBUS of "123456789" is 0x4b37, CRC-32/ISO-HDLC 0xcbf43926, CRC-64/XZ 0x995dc9bbdf1939fa.
    EXPECT_EQ(Identify(file, 12345, 9, nine, "0x4b37"), kModbus);
    EXPECT_EQ(Identify(file, 12345, 9, nine, "{0x37, 0x4b}"),
              (Notes{"0x374b = CRC-16/MODBUS (0x8005), bytes swapped (could be chance: about 1 in 710)"}));
    EXPECT_EQ(Identify(file, 12345, 9, nine, "26:39:f4:cb"),
              (Notes{"0x2639f4cb = CRC-32/ISO-HDLC (0x04c11db7), bytes swapped"}));
    EXPECT_EQ(Identify(file, 12345, 9, nine, "995dc9bbdf1939fa"),
              (Notes{"0x995dc9bbdf1939fa = CRC-64/XZ (0x42f0e1eba9ea3693)"}));
    // One byte more and nothing matches: every CRC and checksum of 13 bits
    // and more was tried.
    const Notes none = *Identify(file, 12345, 10, FirstPass(file, 12345, 10), "0x4b37");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].rfind("0x4b37: none of the ", 0), 0u) << none[0];
}

// 20000 zero bytes, then "123456789": a CRC whose init is 0 stays 0 over the
// zeros, so over the whole 20009 bytes it gives its published check value.
std::string ZerosThenCheckInput() { return std::string(20000, '\0') + "123456789"; }

std::string Hex4(uint64_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04x", static_cast<unsigned>(v & 0xFFFF));
    return text;
}

// "123456789" at 100 with its CRC-32/ISO-HDLC (0xcbf43926) stored after it,
// big-endian, in a file of `size` bytes.
std::string CheckThenCrcAt100(size_t size) {
    std::string bytes = CheckBytes(size, 100);
    return bytes.replace(109, 4, "\xcb\xf4\x39\x26");
}

const Notes kCrcAfter{"CRC-32/ISO-HDLC (0x04c11db7) of [0x64...0x6c] at 0x6d, big-endian (right after the range)"};

TEST(FindInRange, TheStoredChecksumBesideAKeptRangeIsReadFromTheFileNow) {
    const TempFile file(CheckThenCrcAt100(20000));
    const RangeEvidence kept = FirstPass(file, 100, 9);
    ASSERT_TRUE(kept.kept);
    const Notes found = *Find(file, 100, 9, kept);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], kCrcAfter[0]);
    // The bytes around the range are read now, and belong with the kept ones
    // only while the file is the results' own.
    file.Overwrite(CheckBytes(200, 0));
    EXPECT_EQ(Find(file, 100, 9, kept), kChanged);
    // A file now too short to hold the range.
    file.Resize(105);
    EXPECT_EQ(Find(file, 100, 9, kept), kChanged);
    file.Delete();
    EXPECT_EQ(FailureOf(file, 100, 9, kept, true), "Could not open input file");
}

TEST(FindInRange, ALongerRangeIsReadAgainAndMustBeUnchanged) {
    // CRC-16/XMODEM starts at 0, so over the zeros and "123456789" it gives
    // its published check value; stored big-endian after the range.
    const uint64_t check = vectors::CatalogueRow("CRC-16/XMODEM").check;
    const std::string bytes = ZerosThenCheckInput() +
                              std::string{static_cast<char>(check >> 8), static_cast<char>(check)};
    const TempFile file(bytes);
    const RangeEvidence checked = FirstPass(file, 0, 20009);
    ASSERT_FALSE(checked.kept);
    const Notes found = *Find(file, 0, 20009, checked);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(
        found[0].rfind("CRC-16/XMODEM (0x1021) of [0x0...0x4e28] at 0x4e29, big-endian (right after the range) "
                       "(could be chance: about 1 in ",
                       0),
        0u)
        << found[0];
    file.Overwrite(std::string(1, '\x01'));
    EXPECT_EQ(Find(file, 0, 20009, checked), kChanged);
    file.Resize(20008);
    EXPECT_EQ(Find(file, 0, 20009, checked), kChanged);
}

TEST(ReadSurroundings, TheBytesNearTheRangeAndTheFilesEndsAndEveryPlaceOfTheWideValues) {
    std::string bytes(10000, '\0');
    uint32_t x = 2463534242u;
    for (char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x >> 24);
    }
    // One value twice, another once: found wherever they are, in one pass
    // over the whole file (more than one read's worth).
    bytes.replace(9000, 4, bytes.substr(20, 4));
    const TempFile file(bytes);
    const sumvane::FileFacts facts = CInputFile(file.path(), 0, 0).Facts();
    const auto of = [&](size_t from, size_t n) {
        return std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + from + n);
    };
    const auto le = [&](size_t at, unsigned n) {
        uint64_t v = 0;
        for (unsigned i = n; i-- > 0;) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    const std::vector<ScanValue> wide{{le(20, 4), 4}, {le(5000, 8), 8}};
    const std::optional<Surroundings> mid = ReadSurroundings(file.path(), 6000, 50, facts, wide);
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->fileSize, 10000u);
    EXPECT_EQ(mid->before, of(6000 - 4104, 4104));
    EXPECT_EQ(mid->after, of(6050, 3950));
    EXPECT_EQ(mid->head, of(0, 4096));
    EXPECT_EQ(mid->foot, of(10000 - 4096, 4096));
    std::vector<uint64_t> at;
    for (const ScanHit& h : mid->wide) at.push_back(h.offset);
    EXPECT_EQ(at, (std::vector<uint64_t>{20, 5000, 9000}));
    EXPECT_FALSE(mid->cancelled);
    // At the file's edges: fewer bytes, never more than the file holds.
    const std::optional<Surroundings> edges = ReadSurroundings(file.path(), 3, 9994, facts, {});
    ASSERT_TRUE(edges);
    EXPECT_EQ(edges->before, of(0, 3));
    EXPECT_EQ(edges->after, of(9997, 3));
    EXPECT_TRUE(edges->wide.empty());
    const std::optional<Surroundings> all = ReadSurroundings(file.path(), 0, 10000, facts, wide);
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->before.empty());
    EXPECT_TRUE(all->after.empty());
    EXPECT_FALSE(ReadSurroundings(file.path(), 9950, 51, facts, wide));
    EXPECT_FALSE(ReadSurroundings(file.path(), 10001, 0, facts, wide));
    // Another file's facts: nothing is read.
    sumvane::FileFacts other = facts;
    ++other.index;
    EXPECT_FALSE(ReadSurroundings(file.path(), 6000, 50, other, wide));
}

TEST(IdentifyInRange, ARangeOfAtMost8192BytesIsAnsweredFromTheBytesKept) {
    const std::string bytes = CheckBytes(20000, 12345);
    std::string other = bytes;
    for (char& c : other) c = static_cast<char>(~c);
    const TempFile file(bytes);
    const RangeEvidence kept = FirstPass(file, 12345, 9);
    ASSERT_TRUE(kept.kept);
    file.Overwrite(other);
    EXPECT_EQ(Identify(file, 12345, 9, kept, "0x4b37"), kModbus);
    file.Resize(100);
    EXPECT_EQ(Identify(file, 12345, 9, kept, "0x4b37"), kModbus);
    file.Delete();
    EXPECT_EQ(Identify(file, 12345, 9, kept, "0x4b37"), kModbus);
}

TEST(IdentifyInRange, ALongerRangeIsReadAgainAndAnsweredWhenUnchanged) {
    const TempFile file(ZerosThenCheckInput());
    const RangeEvidence checked = FirstPass(file, 0, 20009);
    ASSERT_FALSE(checked.kept);
    const vectors::CrcRow& xmodem = vectors::CatalogueRow("CRC-16/XMODEM");
    const vectors::CrcRow& kermit = vectors::CatalogueRow("CRC-16/KERMIT");
    ASSERT_EQ(xmodem.init, "0x0000");
    ASSERT_EQ(kermit.init, "0x0000");
    const std::string written = Hex4(xmodem.check);
    EXPECT_EQ(Identify(file, 0, 20009, checked, written.c_str()),
              (Notes{written + " = CRC-16/XMODEM (0x1021) (could be chance: about 1 in 710)"}));
    const std::string swapped = Hex4(SwapBytes(kermit.check, 2));
    EXPECT_EQ(Identify(file, 0, 20009, checked, swapped.c_str()),
              (Notes{swapped + " = CRC-16/KERMIT (0x1021), bytes swapped (could be chance: about 1 in 710)"}));
}

struct Change {
    const char* what;
    void (*apply)(const TempFile&);
    Notes want;
};

TEST(IdentifyInRange, ALongerRangeThatChangedSinceTheResultsSaysSo) {
    const Change changes[] = {
        {"one byte rewritten", [](const TempFile& f) { f.Overwrite(std::string(1, '\x01')); }, kChanged},
        // The same bytes and the same check, but written: nothing says which
        // bytes a write left, so the file counts as changed.
        {"the same bytes written again", [](const TempFile& f) { f.Overwrite(ZerosThenCheckInput()); }, kChanged},
        {"a byte shorter", [](const TempFile& f) { f.Resize(20008); }, kChanged},
        {"cut to nothing", [](const TempFile& f) { f.Resize(0); }, kChanged},
        {"grown behind the range", [](const TempFile& f) { f.Resize(30000); }, kChanged},
        {"untouched", [](const TempFile&) {}, (Notes{"CRC-16/XMODEM (0x1021)"})},
    };
    const std::string xmodem = Hex4(vectors::CatalogueRow("CRC-16/XMODEM").check);
    for (const Change& c : changes) {
        Notes want = c.want;
        if (want != kChanged) want[0] = xmodem + " = " + want[0] + " (could be chance: about 1 in 710)";
        const TempFile file(ZerosThenCheckInput());
        const RangeEvidence checked = FirstPass(file, 0, 20009);
        c.apply(file);
        EXPECT_EQ(Identify(file, 0, 20009, checked, xmodem.c_str()), want) << c.what;
    }
}

// A copy of the same bytes with the same last write time renamed over the
// file: size, time and range check all agree, and only the file's identity
// tells it from the results' own. Ctrl+I on a kept range answers about the
// kept bytes, as ever; everything that reads the file says it changed.
TEST(FindInRange, AFileRenamedOverByAnIdenticalCopySaysSo) {
    for (const uint64_t length : {9, 20009}) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        const std::string bytes = CheckThenCrcAt100(30000);
        const TempFile file(bytes);
        const RangeEvidence evidence = FirstPass(file, 100, length);
        const TempFile copy(bytes);
        {
            const sumvane::unique_file from(
                ::CreateFileA(file.path(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            const sumvane::unique_file to(
                ::CreateFileA(copy.path(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            FILETIME written;
            ASSERT_TRUE(::GetFileTime(from.get(), nullptr, nullptr, &written));
            ASSERT_TRUE(::SetFileTime(to.get(), nullptr, nullptr, &written));
        }
        ASSERT_TRUE(::MoveFileExA(copy.path(), file.path(), MOVEFILE_REPLACE_EXISTING));
        const sumvane::FileFacts now = CInputFile(file.path(), 0, 0).Facts();
        ASSERT_EQ(now.size, evidence.facts.size);
        ASSERT_EQ(now.lastWrite, evidence.facts.lastWrite);
        ASSERT_NE(now.index, evidence.facts.index);
        EXPECT_EQ(Find(file, 100, length, evidence), kChanged);
        if (evidence.kept) EXPECT_EQ(Identify(file, 100, length, evidence, "0x4b37"), kModbus);
        else EXPECT_EQ(Identify(file, 100, length, evidence, "0x4b37"), kChanged);
    }
}

TEST(IdentifyInRange, ALongerRangeWhoseFileIsGoneFailsWithTheRunsMessage) {
    const TempFile file(CheckBytes(20000, 0));
    const RangeEvidence checked = FirstPass(file, 0, 20000);
    file.Delete();
    EXPECT_EQ(FailureOf(file, 0, 20000, checked), "Could not open input file");
}

// Cuts the file to nothing on the worker, just before its first percent goes out.
class TruncateAtFirstPercent : public CBackgroundObserver {
public:
    explicit TruncateAtFirstPercent(const TempFile& file) : file_(file) { g_backgroundObserver = this; }
    ~TruncateAtFirstPercent() override { g_backgroundObserver = nullptr; }
    void BeforeSend(UINT message, LPARAM) override {
        if (done_ || message != WM_HASH_PROGRESS) return;
        done_ = true;
        file_.Resize(0);
    }

private:
    const TempFile& file_;
    bool done_ = false;
};

TEST(IdentifyInRange, AFileCutDuringTheReadFailsWithTheWorkersMessage) {
    const size_t size = 1 << 20;  // the first percent comes long before the end
    for (bool find : {false, true}) {
        const TempFile file(CheckBytes(size, 0));
        const RangeEvidence checked = FirstPass(file, 0, size);
        const TruncateAtFirstPercent truncate(file);
        EXPECT_EQ(FailureOf(file, 0, size, checked, find), "It looks like the file was modified in the background")
            << (find ? "find" : "identify");
    }
}

// Cancels the progress dialog once it shows its first percent, below 100, so
// the cancel is taken before the run can complete.
class CancelAtFirstPercent : public CBackgroundObserver {
public:
    CancelAtFirstPercent() { g_backgroundObserver = this; }
    ~CancelAtFirstPercent() override { g_backgroundObserver = nullptr; }
    void Shown(HWND dialog, unsigned percent) override {
        if (posted_ || percent >= 100) return;
        posted_ = true;
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }

private:
    bool posted_ = false;
};

TEST(IdentifyInRange, ACancelledBackgroundReadGivesNothing) {
    const size_t size = 1 << 20;  // many percents, so the first is far from 100
    const TempFile file(CheckBytes(size, 0));
    const RangeEvidence checked = FirstPass(file, 0, size);
    {
        const CancelAtFirstPercent cancel;
        EXPECT_EQ(Identify(file, 0, size, checked, "0x4b37"), std::nullopt);
    }
    const CancelAtFirstPercent cancel;
    EXPECT_EQ(Find(file, 0, size, checked), std::nullopt);
}

// Counts the progress dialogs and the percents they show, and cancels at the
// first percent from `cancelAt` on (below 100).
class CDialogWatch : public CBackgroundObserver {
public:
    explicit CDialogWatch(unsigned cancelAt = 100) : cancelAt_(cancelAt) { g_backgroundObserver = this; }
    ~CDialogWatch() override { g_backgroundObserver = nullptr; }
    bool AllowWorkerStart() override {
        ++dialogs;
        return true;
    }
    void Shown(HWND dialog, unsigned percent) override {
        percents.push_back(percent);
        if (posted_ || percent < cancelAt_ || percent >= 100) return;
        posted_ = true;
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    int dialogs = 0;
    std::vector<unsigned> percents;

private:
    unsigned cancelAt_;
    bool posted_ = false;
};

// Ctrl+F reads the range again and then the whole file for the wide values:
// one dialog for both, its bar over the bytes of both, and a cancel while the
// file is read gives nothing. The range is a fifth of the bytes read.
TEST(FindInRange, TheRangeAndTheWholeFileAreReadBehindOneDialog) {
    const size_t size = 1 << 20, length = size / 4;
    const TempFile file(CheckBytes(size, 0));
    const RangeEvidence checked = FirstPass(file, 0, length);
    ASSERT_FALSE(checked.kept);
    {
        CDialogWatch watch;
        ASSERT_TRUE(Find(file, 0, length, checked));
        EXPECT_EQ(watch.dialogs, 1);
        ASSERT_FALSE(watch.percents.empty());
        EXPECT_EQ(watch.percents.back(), 100u);
        EXPECT_TRUE(std::is_sorted(watch.percents.begin(), watch.percents.end()));
        EXPECT_TRUE(std::any_of(watch.percents.begin(), watch.percents.end(), [](unsigned p) {
            return p > 20 && p < 100;
        })) << "the whole file's read moves the same bar";
    }
    CDialogWatch watch(40);
    EXPECT_EQ(Find(file, 0, length, checked), std::nullopt);
    EXPECT_EQ(watch.dialogs, 1);
}

// The worker of the background read cannot start: reported like any failure.
class NoWorker : public CBackgroundObserver {
public:
    NoWorker() { g_backgroundObserver = this; }
    ~NoWorker() override { g_backgroundObserver = nullptr; }
    bool AllowWorkerStart() override { return false; }
};

TEST(IdentifyInRange, AWorkerThatCannotStartIsReported) {
    const TempFile file(CheckBytes(20000, 0));
    const RangeEvidence checked = FirstPass(file, 0, 20000);
    const NoWorker no_worker;
    EXPECT_EQ(FailureOf(file, 0, 20000, checked), "CreateThread() failed");
    EXPECT_EQ(FailureOf(file, 0, 20000, checked, true), "CreateThread() failed");
}

TEST(IdentifyInRange, NoCandidatesReadsNothing) {
    const RangeEvidence checked;  // of a longer range
    EXPECT_EQ(Texts(IdentifyInRange(nullptr, "Z:\\no\\such\\file", 0, 20000, checked,
                                    {ValueOf("1 ff (1 1111 1111)")})),
              (Notes{"0x1ff: no catalogue CRC or checksum can hold it"}));
}

}  // namespace
