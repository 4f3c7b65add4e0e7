#include "module/range.h"

namespace sumvane::range {

Range Compute(uint64_t fileSize, uint64_t offset, uint64_t blockEnd1, uint64_t blockEnd2,
              uint64_t blockLength) {
    if (blockLength == 0) return {offset, fileSize - offset};
    return {blockEnd1 < blockEnd2 ? blockEnd1 : blockEnd2, blockLength};
}

}  // namespace sumvane::range
