// The progress notifications of one background run, kept apart from the
// thread and the dialog so that the sequence can be checked on its own.
//
// Feed the count of every chunk hashed, in order, to Advance; it answers the
// percent to send for that chunk, or 0 when nothing is to be sent. The
// percents sent are the whole percentages done, each only when it differs
// from the one sent before; 0 is never sent, and 100 exactly once, for the
// chunk that completes the range. At most 100 notifications per run.
#pragma once

#include <cstdint>

namespace sumvane::progress {

// Bytes the worker reads and hashes at a time.
inline constexpr uint32_t kChunkSize = 4096;

// floor(done * 100 / total) for 0 < total and done <= total, exact over the
// whole 64-bit range (the product does not wrap).
unsigned PercentDone(uint64_t done, uint64_t total);

class ProgressPlan {
public:
    explicit ProgressPlan(uint64_t total) : total_(total) {}

    // `count` more bytes were hashed (count > 0). Returns 1..100 to send, or 0.
    unsigned Advance(uint32_t count);

    // Every byte of the range has been counted.
    bool Complete() const { return done_ == total_; }
    uint64_t done() const { return done_; }
    uint64_t total() const { return total_; }

    // The run ended with fewer bytes than the total (a question that read
    // less than it could have): 100 to send, or 0 when Advance sent it.
    unsigned Finish();

private:
    uint64_t total_;
    uint64_t done_ = 0;
    unsigned lastSent_ = 0;
};

}  // namespace sumvane::progress
