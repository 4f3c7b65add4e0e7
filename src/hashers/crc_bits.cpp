#include "hashers/crc_bits.h"

namespace sumvane {

uint64_t Reflect(uint64_t value, int n) {
    if (n <= 0) return value;
    if (n > 64) n = 64;
    uint64_t v = value;
    v = ((v >> 1) & 0x5555555555555555u) | ((v & 0x5555555555555555u) << 1);
    v = ((v >> 2) & 0x3333333333333333u) | ((v & 0x3333333333333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((v & 0x0F0F0F0F0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FF00FF00FFu) | ((v & 0x00FF00FF00FF00FFu) << 8);
    v = ((v >> 16) & 0x0000FFFF0000FFFFu) | ((v & 0x0000FFFF0000FFFFu) << 16);
    v = (v >> 32) | (v << 32);
    const uint64_t low = v >> (64 - n);
    return n == 64 ? low : (value & ~WidthMask(static_cast<unsigned>(n))) | low;
}

}  // namespace sumvane

namespace sumvane::crc {

uint64_t PowerOfXBytes(uint64_t n, unsigned width, uint64_t poly) {
    uint64_t r = 1;
    for (uint64_t base = ShiftZeroBits(1, 8, width, poly); n; n >>= 1, base = MultiplyMod(base, base, width, poly))
        if (n & 1) r = MultiplyMod(r, base, width, poly);
    return r;
}

uint64_t InversePowerOfX(unsigned n, unsigned width, uint64_t poly) {
    const uint64_t top = uint64_t{1} << (width - 1);
    uint64_t r = 1;
    for (unsigned k = 0; k < n; ++k) r = (r & 1) ? ((r ^ poly) >> 1) | top : r >> 1;
    return r;
}

uint64_t ByteTableEntry(unsigned i, unsigned width, uint64_t poly, bool reflected) {
    if (!reflected) return FeedByte(0, i, width, poly);
    return Reflect(FeedByte(0, Reflect(i, 8), width, poly), static_cast<int>(width));
}

}  // namespace sumvane::crc
