// One pass over a file that finds every place holding any of a set of
// values: the offsets where the next 4 to 8 bytes equal one of the byte
// patterns asked for. Ctrl+F uses it to look for the wide checksums of a
// range in the whole file at once.
//
// Each place is tested through a bitmap of the patterns' first four bytes,
// so the time is one load, one multiply and one bit test per byte whatever
// the number of patterns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sumvane::workbench {

struct BytePattern {
    unsigned bytes = 4;  // 4..8
    uint64_t le = 0;     // the pattern's bytes read little-endian
};

struct PatternHit {
    uint64_t offset = 0;
    BytePattern pattern;
};

class CValueFinder {
public:
    explicit CValueFinder(std::vector<BytePattern> patterns);

    // The file's next bytes, in order, in pieces of any size.
    void Update(const void* data, size_t n);
    // The last places, those less than 8 bytes before the end.
    void Finish();

    // Every place found, by offset (then by pattern order).
    const std::vector<PatternHit>& Hits() const { return hits_; }

private:
    void Scan(const uint8_t* p, size_t offsets, size_t avail, uint64_t base);

    std::vector<BytePattern> patterns_;
    std::vector<uint64_t> bitmap_;
    std::vector<uint8_t> pending_;  // bytes from `pendingAt_` not yet scanned as a window's start
    uint64_t pendingAt_ = 0;
    std::vector<PatternHit> hits_;
};

}  // namespace sumvane::workbench
