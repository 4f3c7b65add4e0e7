#include "module/identify_run.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "module/background.h"
#include "module/hash_range.h"
#include "module/input_file.h"
#include "module/range.h"
#include "workbench/parallel_scan.h"

using namespace sumvane::workbench;

namespace sumvane {

namespace {

// The workbench reads a range or a whole file again: in chunks longer than a
// run's, as under Wine a 4096-byte read costs as much again as its bytes
// (512 MiB in 108 ms against 56 in 64 KiB reads).
constexpr uint32_t kWorkbenchChunk = 64 << 10;

// How a range is read and hashed: behind a dialog of its own, or through a
// feed shared with more reads behind one dialog.
using PassThrough = std::function<bool(const HasherSinks& hashers, CInputFile& file, uint64_t length)>;

PassThrough OwnDialog(HWND owner) {
    return [owner](const HasherSinks& hashers, CInputFile& file, uint64_t length) {
        return HashRange(hashers, file, length, owner, nullptr, kWorkbenchChunk);
    };
}

PassThrough Through(CBackgroundFeed& feed) {
    return [&feed](const HasherSinks& hashers, const CInputFile& file, uint64_t length) {
        return HashRangeThrough(feed, hashers, file, length);
    };
}

// Nothing is read of a file that is no longer the one of the results (written
// to, replaced or renamed over since): the pass would take minutes to say so.
RangePass ReadAgain(const PassThrough& through, const char* path, uint64_t start, uint64_t length,
                    const sumvane::FileFacts& facts) {
    return [=](const HasherSinks& hashers) {
        CInputFile file(path, start, length);
        if (file.Facts() != facts) return RangePassEnd::FileChanged;
        const uint64_t size = file.SizeOnDisk();
        if (sumvane::range::FitInFile(start, length, size) == sumvane::range::Fit::kShort)
            return RangePassEnd::FileShorter;
        return through(hashers, file, length) ? RangePassEnd::Complete : RangePassEnd::Cancelled;
    };
}

// `n` (a few KiB at most) bytes of `path` from `at`; fewer where the file ends first.
std::vector<uint8_t> ReadAt(const char* path, uint64_t at, uint64_t n) {
    CInputFile file(path, at, n);
    std::vector<uint8_t> out(static_cast<size_t>(n));
    size_t got = 0;
    while (got < out.size()) {
        const uint32_t r = file.Read(out.data() + got, static_cast<uint32_t>(out.size() - got));
        if (r == 0) break;
        got += r;
    }
    out.resize(got);
    return out;
}

// Hands every byte of a pass to the scanner, whose threads scan one block
// while the pass reads the next.
class CScanFeeder : public CHasher {
public:
    explicit CScanFeeder(CParallelScanner& scanner) : CHasher("scan"), scanner_(scanner) {}
    void Update(const void* data, uint32_t length) override { scanner_.Update(data, length); }
    void Finish() override {}

private:
    CParallelScanner& scanner_;
};

std::optional<Surroundings> ReadSurroundingsThrough(const PassThrough& through, const char* path, uint64_t start,
                                                    uint64_t length, const sumvane::FileFacts& facts,
                                                    const std::vector<ScanValue>& wide) {
    // The bytes around the range belong with it only while the file is the
    // results' own: its facts are asked before the reads and after them.
    const auto unchanged = [&] { return CInputFile(path, 0, 0).Facts() == facts; };
    if (!unchanged()) return std::nullopt;
    Surroundings s;
    s.fileSize = facts.size;
    if (s.fileSize < start || s.fileSize - start < length) return std::nullopt;
    const uint64_t end = start + length;
    const uint64_t reach = kBesideBytes + kNearBytes;
    const uint64_t before = std::min<uint64_t>(start, reach), after = std::min<uint64_t>(s.fileSize - end, reach);
    const uint64_t edge = std::min<uint64_t>(s.fileSize, kNearBytes);
    s.before = ReadAt(path, start - before, before);
    s.after = ReadAt(path, end, after);
    s.head = ReadAt(path, 0, edge);
    s.foot = ReadAt(path, s.fileSize - edge, edge);
    // A file cut while it was read.
    if (s.before.size() != before || s.after.size() != after || s.head.size() != edge || s.foot.size() != edge)
        return std::nullopt;
    // The whole file, for the wide checksums: read in one pass, behind the
    // progress dialog for a large file (Ctrl+F's own, after the range's pass).
    if (!wide.empty()) {
        CParallelScanner scanner(wide, kWideHitsPerValue);
        HasherList feeders;
        feeders.push_back(std::make_unique<CScanFeeder>(scanner));
        CInputFile file(path, 0, s.fileSize);
        if (file.Facts() != facts) return std::nullopt;
        if (!through(SinksOf(feeders), file, s.fileSize)) {
            s.cancelled = true;
            return s;
        }
        scanner.Finish();
        s.scanned = wide;
        s.wide = scanner.Hits();
    }
    if (!unchanged()) return std::nullopt;
    return s;
}

}  // namespace

std::optional<std::vector<Answer>> IdentifyInRange(HWND owner, const char* path, uint64_t start, uint64_t length,
                                                   const RangeEvidence& evidence,
                                                   const std::vector<ReadValue>& readings) {
    return IdentifyOverEvidence(readings, start, length, evidence,
                                ReadAgain(OwnDialog(owner), path, start, length, evidence.facts));
}

// The range's pass and the scan of the whole file behind one dialog, its bar
// over both: the scan's values come from the pass, so the two run as one work
// on the worker.
std::optional<std::vector<Answer>> FindInRange(HWND owner, const char* path, uint64_t start, uint64_t length,
                                               const RangeEvidence& evidence,
                                               const std::optional<CrcParameters>& crcT) {
    const sumvane::FileFacts& facts = evidence.facts;
    const uint64_t covered = EvidenceLength(evidence, length);
    // A file changed since the results is answered so without reading, and
    // without the dialog showing.
    const bool unchanged = covered == 0 || CInputFile(path, 0, 0).Facts() == facts;
    const uint64_t total = covered == 0 || !unchanged ? 0 : (evidence.kept ? 0 : covered) + facts.size;
    std::optional<std::vector<Answer>> answers;
    const bool done = RunInBackground(
        total,
        [&](CBackgroundFeed& feed) {
            const PassThrough through = Through(feed);
            answers = FindOverEvidence(
                start, length, evidence, ReadAgain(through, path, start, length, facts),
                [&](uint64_t from, uint64_t n, const std::vector<ScanValue>& wide) {
                    return ReadSurroundingsThrough(through, path, from, n, facts, wide);
                },
                crcT);
        },
        owner, kWorkbenchChunk);
    if (!done) return std::nullopt;
    return answers;
}

std::optional<Surroundings> ReadSurroundings(const char* path, uint64_t start, uint64_t length,
                                             const sumvane::FileFacts& facts, const std::vector<ScanValue>& wide,
                                             HWND owner) {
    if (CInputFile(path, 0, 0).Facts() != facts) return std::nullopt;  // before any dialog shows
    std::optional<Surroundings> s;
    const bool done = RunInBackground(
        wide.empty() ? 0 : facts.size,
        [&](CBackgroundFeed& feed) {
            s = ReadSurroundingsThrough(Through(feed), path, start, length, facts, wide);
        },
        owner, kWorkbenchChunk);
    if (done) return s;
    Surroundings cancelled;
    cancelled.cancelled = true;
    return cancelled;
}

}  // namespace sumvane
