// The Rocksoft-model CRC of any width 8..64, bit by bit without a table.
#pragma once

#include <cstdint>

#include "hashers/hasher.h"

// The low `width` bits set; all ones for 64.
uint64_t WidthMask(unsigned width);

// `value` with its low n bits in reverse order, the bits from n upward kept.
// n of 0 or less gives the value unchanged.
uint64_t Reflect(uint64_t value, int n);
