#include "workbench/value_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace sumvane::workbench {

namespace {

// The bytes at p as a little-endian number: the first byte lowest, as the
// patterns are packed.
uint64_t Swap64(uint64_t v) {
    uint64_t r = 0;
    for (int i = 0; i < 8; ++i, v >>= 8) r = r << 8 | (v & 0xFF);
    return r;
}

template <typename T>
T LoadLe(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::big) {
        T v = 0;
        for (size_t i = sizeof(T); i-- > 0;) v = static_cast<T>(v << 8 | p[i]);
        return v;
    } else {
        T v;
        std::memcpy(&v, p, sizeof(T));
        return v;
    }
}

// The index in the second table of a field's first 4 bytes.
uint32_t Second(uint32_t first4) { return (first4 * 0x9E3779B1u) >> 16; }

bool Before(const ScanHit& a, const ScanHit& b) {
    if (a.offset != b.offset) return a.offset < b.offset;
    if (a.value != b.value) return a.value < b.value;
    return a.order < b.order;
}

}  // namespace

void CValueScanner::KeyTable::Build(const std::vector<Pattern>& patterns, bool wide) {
    auto keyed = [&](size_t i) { return (patterns[i].width > 2) == wide; };
    size_t distinct = 0;
    for (size_t i = 0; i < patterns.size(); ++i)
        if (keyed(i) && (i == 0 || !keyed(i - 1) || patterns[i].key != patterns[i - 1].key)) ++distinct;
    if (!distinct) return;
    unsigned bits = 1;
    while ((size_t{1} << bits) < 2 * distinct) ++bits;
    shift = 32 - bits;
    slots.assign(size_t{1} << bits, 0);
    ends.assign(slots.size(), 0);
    const uint32_t mask = static_cast<uint32_t>(slots.size() - 1);
    for (size_t i = 0; i < patterns.size();) {
        if (!keyed(i)) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < patterns.size() && keyed(end) && patterns[end].key == patterns[i].key) ++end;
        uint32_t s = (patterns[i].key * 0x9E3779B1u) >> shift;
        while (slots[s]) s = (s + 1) & mask;
        slots[s] = uint64_t{patterns[i].key} << 32 | (i + 1);
        ends[s] = static_cast<uint32_t>(end);
        i = end;
    }
}

bool CValueScanner::KeyTable::Find(uint32_t key, uint32_t* first, uint32_t* end) const {
    if (slots.empty()) return false;
    const uint32_t mask = static_cast<uint32_t>(slots.size() - 1);
    for (uint32_t s = (key * 0x9E3779B1u) >> shift;; s = (s + 1) & mask) {
        const uint64_t slot = slots[s];
        if (!slot) return false;
        if (slot >> 32 == key) {
            *first = static_cast<uint32_t>(slot) - 1;
            *end = ends[s];
            return true;
        }
    }
}

CValueScanner::CValueScanner(const std::vector<ScanValue>& values, size_t hitsPerValue) : cap_(hitsPerValue) {
    found_.counts.assign(values.size(), 0);
    unsigned shortest = 8;
    for (uint32_t v = 0; v < values.size(); ++v) {
        const unsigned w = values[v].bytes;
        if (w != 2 && w != 4 && w != 8) throw std::invalid_argument("a scanned value has 2, 4 or 8 bytes");
        shortest = std::min(shortest, w);
        const uint64_t little = w == 8 ? values[v].value : values[v].value & ((uint64_t{1} << (8 * w)) - 1);
        const uint64_t big = Swap64(little) >> (64 - 8 * w);
        for (const auto& [bytes, order] : {std::pair{big, ByteOrder::Big}, std::pair{little, ByteOrder::Little}}) {
            const uint32_t key = static_cast<uint32_t>(w == 2 ? bytes : bytes & 0xFFFFFFFFu);
            patterns_.push_back({bytes, key, v, static_cast<uint8_t>(w), order});
        }
    }
    if (values.empty()) return;
    // Every field of w bytes at offset i holds the piece at i + j, for the one
    // j in 0..step-1 that makes i + j a multiple of step: checking those
    // offsets alone misses none.
    step_ = shortest - 1;
    bits_.assign(65536 / 32, 0);
    second_.assign(65536 / 32, 0);
    for (const Pattern& p : patterns_)
        for (unsigned j = 0; j < step_; ++j) {
            const unsigned piece = (p.bytes >> (8 * j)) & 0xFFFF;
            bits_[piece / 32] |= uint32_t{1} << (piece % 32);
        }
    for (const Pattern& p : patterns_)
        if (p.width > 2) {
            const uint32_t h = Second(static_cast<uint32_t>(p.bytes));
            second_[h / 32] |= uint32_t{1} << (h % 32);
        }
    std::sort(patterns_.begin(), patterns_.end(), [](const Pattern& a, const Pattern& b) {
        if ((a.width == 2) != (b.width == 2)) return a.width == 2;
        if (a.key != b.key) return a.key < b.key;
        if (a.value != b.value) return a.value < b.value;
        return a.order < b.order;
    });
    keys16_.Build(patterns_, false);
    keys32_.Build(patterns_, true);
}

void CValueScanner::Add(uint64_t offset, uint32_t value, ByteOrder order, Found& out) const {
    if (out.counts.empty()) out.counts.assign(found_.counts.size(), 0);
    if (++out.counts[value] > cap_) return;
    const ScanHit h{offset, value, order};
    // Hits come in order but for fields that end in a later piece than a
    // shorter one after them; those are a few places back at most.
    auto at = out.hits.end();
    while (at != out.hits.begin() && Before(h, *(at - 1))) --at;
    out.hits.insert(at, h);
}

// The fields at `at`, of `avail` bytes there, longer than `done` bytes.
void CValueScanner::Verify(const uint8_t* at, size_t avail, uint64_t offset, size_t done, Found& out) const {
    uint32_t first, end;
    if (avail >= 2 && done < 2 && keys16_.Find(LoadLe<uint16_t>(at), &first, &end))
        for (uint32_t i = first; i < end; ++i) Add(offset, patterns_[i].value, patterns_[i].order, out);
    if (avail < 4 || !keys32_.Find(LoadLe<uint32_t>(at), &first, &end)) return;
    const uint64_t eight = avail >= 8 ? LoadLe<uint64_t>(at) : 0;
    for (uint32_t i = first; i < end; ++i) {
        const Pattern& p = patterns_[i];
        if (p.width <= done) continue;
        if (p.width == 4 || (avail >= 8 && eight == p.bytes)) Add(offset, p.value, p.order, out);
    }
}

// A piece matched at `at`: the fields that would hold it start up to
// step_ - 1 bytes before; those in the window whose first 4 bytes some value
// has (by the second table) are checked exactly.
void CValueScanner::Candidates(const Window& w, size_t at, Found& out) const {
    for (unsigned j = step_; j-- > 0;) {
        if (at < w.lo + j) continue;
        const size_t i = at - j;
        if (i >= w.hi) continue;
        if (step_ > 1) {
            if (w.n - i < 4) continue;
            const uint32_t h = Second(LoadLe<uint32_t>(w.p + i));
            if (!((second_[h >> 5] >> (h & 31)) & 1)) continue;
        }
        Verify(w.p + i, w.n - i, w.base + i, 0, out);
    }
}

// Each field of the window holds the piece at the one offset of from,
// from + Step, ... that lies among its first Step bytes: checking those
// alone misses none and finds each once.
template <unsigned Step>
void CValueScanner::ScanPiece(const Window& w, size_t from, size_t pieceEnd, Found& out) const {
    const uint8_t* p = w.p;
    const uint32_t* bits = bits_.data();
    auto marked = [bits](uint64_t k) { return (bits[k >> 5] >> (k & 31)) & 1; };
    size_t at = from;
    // About 32 checks a round, each a load, a shift and a test, their
    // results gathered in one word: one branch a round, which the few
    // matches take. At every 3rd offset three pieces come from one 8-byte load.
    constexpr unsigned kChecks = Step == 3 ? 30 : 32;
    constexpr size_t kRound = size_t{kChecks} * Step;
    for (; at + kRound < pieceEnd; at += kRound) {  // the last piece may read the next round's first byte
        uint32_t found = 0;
        if constexpr (Step == 3) {
            for (unsigned u = 0; u < kChecks; u += 3) {
                const uint64_t v = LoadLe<uint64_t>(p + at + size_t{u} * Step);
                found |= (marked(v & 0xFFFF) | marked((v >> 24) & 0xFFFF) << 1 | marked(v >> 48) << 2) << u;
            }
        } else {
            for (unsigned u = 0; u < kChecks; ++u)
                found |= marked(LoadLe<uint16_t>(p + at + size_t{u} * Step)) << u;
        }
        while (found) {
            const size_t c = at + size_t{Step} * static_cast<unsigned>(std::countr_zero(found));
            found &= found - 1;
            Candidates(w, c, out);
        }
    }
    for (; at < pieceEnd; at += Step)
        if (marked(LoadLe<uint16_t>(p + at))) Candidates(w, at, out);
}

void CValueScanner::ScanWindow(const Window& w, size_t from, size_t pieceEnd, Found& out) const {
    switch (step_) {
    case 0: break;
    case 1: ScanPiece<1>(w, from, pieceEnd, out); break;
    case 3: ScanPiece<3>(w, from, pieceEnd, out); break;
    default: ScanPiece<7>(w, from, pieceEnd, out); break;
    }
}

void CValueScanner::ScanSlice(const uint8_t* data, size_t n, size_t from, size_t to, uint64_t base,
                              Found& out) const {
    if (out.counts.empty()) out.counts.assign(found_.counts.size(), 0);
    to = std::min(to, n);
    if (!step_ || from >= to || n < 2) return;
    // A piece is two bytes; the last field's piece lies at most step_ - 1 on.
    const size_t pieceEnd = std::min(to + step_ - 1, n - 1);
    ScanWindow({data, n, from, to, base}, from, pieceEnd, out);
}

void CValueScanner::MergeSlices(std::vector<Found>& slices, Found& into) const {
    if (into.counts.empty()) into.counts.assign(found_.counts.size(), 0);
    // A slice keeps each value's first hits by offset: the first of them all
    // are among those, whatever the cuts.
    std::vector<ScanHit> hits;
    for (Found& f : slices) {
        hits.insert(hits.end(), f.hits.begin(), f.hits.end());
        for (size_t v = 0; v < f.counts.size(); ++v) into.counts[v] += f.counts[v];
    }
    std::sort(hits.begin(), hits.end(), Before);
    std::vector<uint64_t> kept(into.counts.size(), 0);
    for (const ScanHit& h : into.hits) ++kept[h.value];
    for (const ScanHit& h : hits)
        if (kept[h.value]++ < cap_) into.hits.push_back(h);
}

// The fields that start in the last bytes fed before and end in these.
void CValueScanner::Stitch(const uint8_t* p, size_t n) {
    uint8_t joined[14];
    const size_t take = std::min<size_t>(n, 7);
    std::memcpy(joined, last_, lastSize_);
    std::memcpy(joined + lastSize_, p, take);
    for (unsigned q = 0; q < lastSize_; ++q) {
        const size_t avail = lastSize_ + take - q;
        if (step_ > 1) {  // no 2-byte values: the second table rules most places out
            if (avail < 4) continue;
            const uint32_t h = Second(LoadLe<uint32_t>(joined + q));
            if (!((second_[h >> 5] >> (h & 31)) & 1)) continue;
        }
        Verify(joined + q, avail, length_ - lastSize_ + q, lastSize_ - q, found_);
    }
}

void CValueScanner::Update(const void* data, size_t length) {
    if (!length) return;
    const auto* p = static_cast<const uint8_t*>(data);
    if (step_) {
        Stitch(p, length);
        const size_t from = (step_ - length_ % step_) % step_;
        if (length >= 2) ScanWindow({p, length, 0, length, length_}, from, length - 1, found_);
    }
    length_ += length;
    if (length >= 7) {
        std::memcpy(last_, p + length - 7, 7);
        lastSize_ = 7;
    } else {
        const unsigned keep = std::min<unsigned>(lastSize_, 7 - static_cast<unsigned>(length));
        std::memmove(last_, last_ + lastSize_ - keep, keep);
        std::memcpy(last_ + keep, p, length);
        lastSize_ = keep + static_cast<unsigned>(length);
    }
}

}  // namespace sumvane::workbench
