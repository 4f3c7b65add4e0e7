// Finds, in one pass over a file's bytes, every place where 2, 4 or 8
// consecutive bytes hold one of a set of values, in either byte order: where
// a file may store a checksum computed elsewhere.
//
// Usage: construct with the values, Update with the file's bytes in order in
// pieces of any size (a field that spans pieces is found as in one piece),
// then read Hits() and Count(), also between updates:
//
//     CValueScanner scan({{0xcbf43926, 4}, {0x906e, 2}});
//     while (more) scan.Update(buffer, got);
//     for (const ScanHit& h : scan.Hits()) ...  // h.offset, h.value, h.order
//
// A hit is reported once all its bytes have been fed. Hits() holds them in
// the order of their offsets, then of the value's index, big-endian before
// little-endian; a value whose bytes read the same both ways (0x1212) gives
// two hits at one place, one per order. Only the first `hitsPerValue` hits of
// each value by offset are kept; Count() counts them all, so a value found
// everywhere (in zero fill) cannot fill memory.
//
// Speed: the bytes are checked at every (shortest value's width - 1)th
// offset against the 16-bit pieces the values hold there, in an 8 KiB bit
// table that stays in the first-level cache; a rare match is checked against
// a hash of the values' first 4 bytes, and only then exactly. On random bytes
// with 200 values of 4 and 8 bytes that is about 4.5 GB/s natively and 2.8
// under Wine (docs/performance.md). 2-byte values make it check every
// offset; values with zero bytes make zero fill slower to pass; a few
// thousand values of 4 bytes set a quarter of the table, and the scan slows
// by the exact checks that lets through.
//
// Nothing fails after construction except by running out of memory (the
// kept hits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sumvane::workbench {

enum class ByteOrder : uint8_t { Big, Little };

struct ScanValue {
    uint64_t value;  // cut to its `bytes`
    unsigned bytes;  // 2, 4 or 8
};

struct ScanHit {
    uint64_t offset;  // of the field's first byte, from the first byte fed
    uint32_t value;   // index into the values given
    ByteOrder order;
    friend bool operator==(const ScanHit&, const ScanHit&) = default;
};

class CValueScanner {
public:
    static constexpr size_t kDefaultHitsPerValue = 64;

    // Throws std::invalid_argument for a width other than 2, 4 or 8.
    explicit CValueScanner(const std::vector<ScanValue>& values, size_t hitsPerValue = kDefaultHitsPerValue);

    // The file's next `length` bytes (`data` may be null when length is 0).
    void Update(const void* data, size_t length);

    // The bytes fed so far.
    uint64_t Length() const { return length_; }
    // The kept hits, in order (see above).
    const std::vector<ScanHit>& Hits() const { return found_.hits; }
    // Every hit of value `value` so far, kept or not.
    uint64_t Count(size_t value) const { return found_.counts[value]; }

    // What one scan of some bytes found: the first hits of each value by
    // offset, in order, and the count of all.
    struct Found {
        std::vector<ScanHit> hits;
        std::vector<uint64_t> counts;  // by value
    };
    // The fields that start at [from, to) of `data`, whose `n` bytes hold
    // the rest of those fields too, with offsets counted from `base`. The
    // scanner is only read: threads may scan slices of one stretch at once,
    // each into its own Found, and MergeSlices gives what one scan of the
    // whole would have (a slice finds nothing that another does).
    void ScanSlice(const uint8_t* data, size_t n, size_t from, size_t to, uint64_t base, Found& out) const;
    // `slices` of one stretch, cut anywhere, appended to `into` (whose hits
    // all lie before theirs) as one Found capped as this scanner caps.
    void MergeSlices(std::vector<Found>& slices, Found& into) const;
    size_t ValueCount() const { return found_.counts.size(); }

private:
    // One value in one byte order: its bytes as they lie in the file.
    struct Pattern {
        uint64_t bytes;  // the first byte lowest
        uint32_t key;    // its first 2 or 4 bytes
        uint32_t value;
        uint8_t width;
        ByteOrder order;
    };
    struct KeyTable {
        std::vector<uint64_t> slots;  // key << 32 | (first pattern + 1), 0 for an empty slot
        std::vector<uint32_t> ends;   // by slot: the end of the key's patterns
        unsigned shift = 0;
        void Build(const std::vector<Pattern>& patterns, bool wide);
        // The patterns with this key, [*first, *end), or false.
        bool Find(uint32_t key, uint32_t* first, uint32_t* end) const;
    };

    // Where a scan of bytes [0, n) at p looks: pieces at from, from + step_,
    // ... below `pieceEnd`, for the fields that start in [lo, hi), their
    // offsets counted from `base`.
    struct Window {
        const uint8_t* p;
        size_t n, lo, hi;
        uint64_t base;
    };
    template <unsigned Step>
    void ScanPiece(const Window& w, size_t from, size_t pieceEnd, Found& out) const;
    void ScanWindow(const Window& w, size_t from, size_t pieceEnd, Found& out) const;
    void Candidates(const Window& w, size_t at, Found& out) const;
    void Verify(const uint8_t* at, size_t avail, uint64_t offset, size_t done, Found& out) const;
    void Stitch(const uint8_t* p, size_t n);
    void Add(uint64_t offset, uint32_t value, ByteOrder order, Found& out) const;

    std::vector<Pattern> patterns_;  // 2-byte ones first, then by key, value and order
    KeyTable keys16_, keys32_;       // 2-byte patterns by their bytes, the rest by their first 4
    unsigned step_ = 0;              // the check's stride, 0 for no values
    std::vector<uint32_t> bits_;     // 2^16: a 16-bit piece some value holds at 0..step_-1
    std::vector<uint32_t> second_;   // 2^16: a hash of the first 4 bytes of a value of 4 or 8
    size_t cap_;
    Found found_;
    uint64_t length_ = 0;
    uint8_t last_[7] = {};  // the last min(7, length_) bytes fed, the oldest first
    unsigned lastSize_ = 0;
};

}  // namespace sumvane::workbench
