// Which bytes one run hashes, from what the host reports.
#pragma once

#include <cstdint>
#include <string>

namespace sumvane::range {

constexpr uint64_t kSmallRangeLimit = 8192;

struct Range {
    uint64_t start;
    uint64_t length;
};

// No block marked (blockLength 0): from `offset` to the end of the file, in
// wrapping unsigned arithmetic. A marked block starts at the lesser of its two
// ends and is exactly blockLength long; the ends never decide the length.
Range Compute(uint64_t fileSize, uint64_t offset, uint64_t blockEnd1, uint64_t blockEnd2, uint64_t blockLength);

// A range of at most 8192 bytes is hashed with one read on the calling thread;
// anything longer (including 2^32 and more) goes to the background run.
inline bool IsSmall(uint64_t length) { return length <= kSmallRangeLimit; }

// Whether a file of `fileSize` bytes (its size on disk, not the host's word)
// can supply the range [start, start + length). An empty range is kEmpty
// wherever it starts; otherwise kShort when the range reaches past the end,
// start + length taken without wrapping at 2^64.
enum class Fit { kFits, kEmpty, kShort };
Fit FitInFile(uint64_t start, uint64_t length, uint64_t fileSize);

constexpr const char* kEmptyRangeMessage = "Nothing to hash: the range is empty";

// The run's failure message for a range that does not fit: kEmpty gives
// kEmptyRangeMessage, kShort "The file is shorter than the range (N bytes)"
// with the file's size in decimal ("(1 byte)" for one). Empty for kFits.
std::string FitMessage(Fit fit, uint64_t fileSize);

// A range that fitted when the run began but whose bytes ran out while it was
// being read: the file was cut meanwhile.
constexpr const char* kFileChangedMessage = "It looks like the file was modified in the background";

}  // namespace sumvane::range
