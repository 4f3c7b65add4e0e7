// Folding with carry-less multiplication, the bulk loop of the CRC kernel
// (crc_kernel.h). Internal to the kernel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hashers/crc_kernel.h"

namespace sumvane::crc::detail {

// x^k mod G for the distances one fold step spans, G being the CRC's
// polynomial scaled to degree 64 (x^64 + poly shifted up by 64 - width):
// the remainders stay multiples of the true polynomial, so a fold modulo the
// scaled one is a fold modulo the true one. [0] multiplies the low qword of a
// 128-bit lane, [1] the high one; for the reflected order each constant is bit
// reversed and taken one power lower, as a reflected product comes out one
// bit up. The wide loops multiply every 128-bit lane of a vector by the same
// pair.
struct FoldConstants {
    uint64_t by1[2];   // a lane over 128 bits
    uint64_t by2[2];   // over 256 bits: one 256-bit vector
    uint64_t by4[2];   // over 512 bits: four 128-bit lanes, or one 512-bit vector
    uint64_t by8[2];   // over 1024 bits: four 256-bit vectors
    uint64_t by16[2];  // over 2048 bits: four 512-bit vectors
};

FoldConstants MakeFoldConstants(unsigned width, uint64_t poly, bool reflected);

// Folds `blocks` (at least 4) 16-byte blocks of p with the loop `fold`
// (Folding, Folding256 or Folding512), reg64 (the register in working form, a
// reflected one in the low bits, another in the top bits of 64) XORed into the
// first eight bytes. Writes 16 bytes in message order: fed to a zero register
// they give the register the blocks give reg64. Needs LoopSupported(fold).
void FoldBlocks(const FoldConstants& k, CrcPath fold, bool reflected, uint64_t reg64, const uint8_t* p,
                size_t blocks, uint8_t out[16]);

}  // namespace sumvane::crc::detail
