// Which bytes one run hashes, from what the host reports.
#pragma once

#include <cstdint>

namespace sumvane::range {

constexpr uint64_t kSmallRangeLimit = 8192;

struct Range {
    uint64_t start;
    uint64_t length;
};

// No block marked (blockLength 0): from `offset` to the end of the file, in
// wrapping unsigned arithmetic. A marked block starts at the lesser of its two
// ends and is exactly blockLength long; the ends never decide the length.
Range Compute(uint64_t fileSize, uint64_t offset, uint64_t blockEnd1, uint64_t blockEnd2,
              uint64_t blockLength);

// A range of at most 8192 bytes is hashed with one read on the calling thread;
// anything longer (including 2^32 and more) goes to the background run.
inline bool IsSmall(uint64_t length) { return length <= kSmallRangeLimit; }

}  // namespace sumvane::range
