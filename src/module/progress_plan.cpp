#include "module/progress_plan.h"

namespace sumvane::progress {

unsigned PercentDone(uint64_t done, uint64_t total) {
    if (done <= UINT64_MAX / 100) return static_cast<unsigned>(done * 100 / total);
    // done * 100 as a 128-bit hi:lo, then long division; the quotient is below 100.
    const uint64_t low = (done & 0xFFFFFFFFu) * 100;
    const uint64_t mid = (done >> 32) * 100 + (low >> 32);
    const uint64_t hi = mid >> 32;
    const uint64_t lo = (mid << 32) | (low & 0xFFFFFFFFu);
    uint64_t rem = 0;
    unsigned quotient = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const bool carry = (rem >> 63) != 0;
        const uint64_t next = bit >= 64 ? (hi >> (bit - 64)) & 1 : (lo >> bit) & 1;
        rem = (rem << 1) | next;
        quotient <<= 1;
        if (carry || rem >= total) {
            rem -= total;
            quotient |= 1;
        }
    }
    return quotient;
}

unsigned ProgressPlan::Finish() {
    const bool sent = done_ == total_;
    done_ = total_;
    return sent ? 0 : 100;
}

unsigned ProgressPlan::Advance(uint32_t count) {
    done_ += count;
    if (done_ == total_) return 100;
    const unsigned percent = PercentDone(done_, total_);
    if (percent == lastSent_) return 0;
    lastSent_ = percent;
    return percent;
}

}  // namespace sumvane::progress
