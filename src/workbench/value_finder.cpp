#include "workbench/value_finder.h"

#include <algorithm>
#include <cstring>

namespace sumvane::workbench {

namespace {

constexpr unsigned kBitmapBits = 19;  // 64 KiB: stays in the second-level cache

uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t LoadN(const uint8_t* p, unsigned n) {
    uint64_t v = 0;
    for (unsigned i = n; i-- > 0;) v = v << 8 | p[i];
    return v;
}

uint32_t Slot(uint32_t word) { return (word * 0x9E3779B1u) >> (32 - kBitmapBits); }

}  // namespace

CValueFinder::CValueFinder(std::vector<BytePattern> patterns)
    : patterns_(std::move(patterns)), bitmap_((size_t{1} << kBitmapBits) / 64, 0) {
    patterns_.erase(std::remove_if(patterns_.begin(), patterns_.end(),
                                   [](const BytePattern& b) { return b.bytes < 4 || b.bytes > 8; }),
                    patterns_.end());
    for (const BytePattern& b : patterns_) {
        const uint32_t s = Slot(static_cast<uint32_t>(b.le));
        bitmap_[s / 64] |= uint64_t{1} << (s % 64);
    }
}

void CValueFinder::Scan(const uint8_t* p, size_t offsets, size_t avail, uint64_t base) {
    if (patterns_.empty()) return;
    const uint64_t* bits = bitmap_.data();
    for (size_t o = 0; o < offsets && o + 4 <= avail; ++o) {
        const uint32_t w = Load32(p + o);
        const uint32_t s = Slot(w);
        if (!((bits[s / 64] >> (s % 64)) & 1)) continue;
        for (const BytePattern& b : patterns_) {
            if (static_cast<uint32_t>(b.le) != w || o + b.bytes > avail) continue;
            if (LoadN(p + o, b.bytes) == b.le) hits_.push_back({base + o, b});
        }
    }
}

void CValueFinder::Update(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (n < 64) {
        pending_.insert(pending_.end(), p, p + n);
        if (pending_.size() > 7) {
            const size_t done = pending_.size() - 7;
            Scan(pending_.data(), done, pending_.size(), pendingAt_);
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(done));
            pendingAt_ += done;
        }
        return;
    }
    // The places that start in the bytes held back, with their windows
    // completed from this piece; then this piece's own; then its last 7
    // bytes are held back for the next.
    const size_t held = pending_.size();
    pending_.insert(pending_.end(), p, p + 7);
    Scan(pending_.data(), held, pending_.size(), pendingAt_);
    const uint64_t base = pendingAt_ + held;
    Scan(p, n - 7, n, base);
    pending_.assign(p + n - 7, p + n);
    pendingAt_ = base + n - 7;
}

void CValueFinder::Finish() {
    Scan(pending_.data(), pending_.size(), pending_.size(), pendingAt_);
    pendingAt_ += pending_.size();
    pending_.clear();
}

}  // namespace sumvane::workbench
