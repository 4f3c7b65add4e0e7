// The bit arithmetic of a Rocksoft-model CRC register, from which every
// engine, table, fold constant and residue is derived: one bit reversal and
// one bit step. Nothing here runs in a bulk loop; the loops use the tables,
// so only the step is inline. The model's own byte loop, the reference the
// tables are checked against, runs the step and, for a reflected input, the
// out-of-line Reflect.
#pragma once

#include <cstdint>

namespace sumvane {

// The low `width` bits set; all ones for 64.
constexpr uint64_t WidthMask(unsigned width) { return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1; }

// `value` with its low n bits in reverse order, the bits from n upward kept.
// n of 0 or less gives the value unchanged; n above 64 counts as 64.
uint64_t Reflect(uint64_t value, int n);

}  // namespace sumvane

namespace sumvane::crc {

// The model's bit step, `bits` times: the register (unreflected, in the low
// `width` bits, width 1..64) shifted up by one, `poly` (cut to the width)
// XORed in whenever its top bit leaves. That is `bits` zero bits fed in; it
// is x^bits times the register modulo the polynomial.
constexpr uint64_t ShiftZeroBits(uint64_t reg, unsigned bits, unsigned width, uint64_t poly) {
    const uint64_t mask = WidthMask(width);
    const uint64_t top = uint64_t{1} << (width - 1);
    for (unsigned k = 0; k < bits; ++k) reg = ((reg & top) ? (reg << 1) ^ poly : reg << 1) & mask;
    return reg;
}

// One byte (0..255, most significant bit first) fed to the register as the
// model describes it; width 8..64.
constexpr uint64_t FeedByte(uint64_t reg, uint64_t byte, unsigned width, uint64_t poly) {
    return ShiftZeroBits(reg ^ (byte << (width - 8)), 8, width, poly);
}

// a times b modulo G = x^width + poly over GF(2), both of degree below the
// width in the model's form (x^(width-1) in the top bit); width 1..64. That
// is the register of `a` fed the bits of `b` as zero bits and sums.
constexpr uint64_t MultiplyMod(uint64_t a, uint64_t b, unsigned width, uint64_t poly) {
    uint64_t r = 0;
    for (unsigned i = width; i-- > 0;) {
        r = ShiftZeroBits(r, 1, width, poly);
        if ((b >> i) & 1) r ^= a;
    }
    return r;
}

// x^(8 n) mod G = x^width + poly (width 8..64): what a register becomes
// times over n zero bytes, by squaring (n may be any length in bytes).
uint64_t PowerOfXBytes(uint64_t n, unsigned width, uint64_t poly);

// x^-n mod G for an odd G (poly's bit 0 set, width 1..64): the factor that
// undoes n zero bits. Each step divides by x, adding G first where the
// remainder is odd.
uint64_t InversePowerOfX(unsigned n, unsigned width, uint64_t poly);

// Entry i (0..255) of the one-lookup-per-byte table in the working form of
// crc_kernel.h, but with an unreflected register left in the low `width`
// bits: the byte step from a zero register, for the byte that indexes entry i
// (bit reversed when reflected). Width 8..64.
uint64_t ByteTableEntry(unsigned i, unsigned width, uint64_t poly, bool reflected);

}  // namespace sumvane::crc
