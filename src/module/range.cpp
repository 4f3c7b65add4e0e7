#include "module/range.h"

namespace sumvane::range {

Range Compute(uint64_t fileSize, uint64_t offset, uint64_t blockEnd1, uint64_t blockEnd2, uint64_t blockLength) {
    if (blockLength == 0) return {offset, fileSize - offset};
    return {blockEnd1 < blockEnd2 ? blockEnd1 : blockEnd2, blockLength};
}

Fit FitInFile(uint64_t start, uint64_t length, uint64_t fileSize) {
    if (length == 0) return Fit::kEmpty;
    // start + length > fileSize, asked without forming the sum.
    if (length > fileSize || start > fileSize - length) return Fit::kShort;
    return Fit::kFits;
}

std::string FitMessage(Fit fit, uint64_t fileSize) {
    switch (fit) {
    case Fit::kEmpty: return kEmptyRangeMessage;
    case Fit::kShort:
        return "The file is shorter than the range (" + std::to_string(fileSize) +
               (fileSize == 1 ? " byte)" : " bytes)");
    case Fit::kFits: break;
    }
    return std::string();
}

}  // namespace sumvane::range
