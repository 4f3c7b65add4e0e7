#include "hashers/crc_fold.h"

#include "hashers/crc_bits.h"
#include "hashers/crc_kernel.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define SUMVANE_FOLDING 1
#include <immintrin.h>
#if defined(__GNUC__) || defined(__clang__)
#include <cpuid.h>
// Only these functions use the instructions, so the module still loads and
// runs on a processor without them; the caller checks cpuid first.
#if defined(__i386__)
// 32-bit Windows keeps the stack aligned to 4 bytes only; the vector spills need 16.
#define SUMVANE_FOLD_TARGET __attribute__((target("pclmul,sse4.1"), force_align_arg_pointer))
#else
#define SUMVANE_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))
#endif
#define SUMVANE_FOLD_INLINE __attribute__((target("pclmul,sse4.1"), always_inline)) inline
#else
#include <intrin.h>
#define SUMVANE_FOLD_TARGET
#define SUMVANE_FOLD_INLINE __forceinline
#endif
#endif

namespace sumvane::crc::detail {

namespace {

// x^e mod G, G = x^64 + p64: the bit step over e zero bits from 1.
uint64_t PowerMod(unsigned e, uint64_t p64) { return ShiftZeroBits(1, e, 64, p64); }

}  // namespace

FoldConstants MakeFoldConstants(unsigned width, uint64_t poly, bool reflected) {
    const uint64_t p64 = poly << (64 - width);
    FoldConstants k;
    if (reflected) {
        k.by4[0] = Reflect(PowerMod(575, p64), 64);
        k.by4[1] = Reflect(PowerMod(511, p64), 64);
        k.by1[0] = Reflect(PowerMod(191, p64), 64);
        k.by1[1] = Reflect(PowerMod(127, p64), 64);
    } else {
        k.by4[0] = PowerMod(512, p64);
        k.by4[1] = PowerMod(576, p64);
        k.by1[0] = PowerMod(128, p64);
        k.by1[1] = PowerMod(192, p64);
    }
    return k;
}

#ifdef SUMVANE_FOLDING

namespace {

SUMVANE_FOLD_INLINE __m128i Fold(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

template <bool Reflected>
SUMVANE_FOLD_INLINE __m128i Load(const uint8_t* p, __m128i swap) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Most significant bit first: the first byte holds the highest terms.
    return Reflected ? v : _mm_shuffle_epi8(v, swap);
}

template <bool Reflected>
SUMVANE_FOLD_TARGET void FoldLanes(const FoldConstants& k, uint64_t reg64, const uint8_t* p, size_t blocks,
                                   uint8_t out[16]) {
    const __m128i swap = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i k4 = _mm_set_epi64x(static_cast<long long>(k.by4[1]), static_cast<long long>(k.by4[0]));
    const __m128i k1 = _mm_set_epi64x(static_cast<long long>(k.by1[1]), static_cast<long long>(k.by1[0]));
    const __m128i r = Reflected ? _mm_set_epi64x(0, static_cast<long long>(reg64))
                                : _mm_set_epi64x(static_cast<long long>(reg64), 0);
    // Four lanes a step hide the multiplier's latency.
    __m128i x0 = _mm_xor_si128(Load<Reflected>(p, swap), r);
    __m128i x1 = Load<Reflected>(p + 16, swap);
    __m128i x2 = Load<Reflected>(p + 32, swap);
    __m128i x3 = Load<Reflected>(p + 48, swap);
    p += 64;
    blocks -= 4;
    for (; blocks >= 4; blocks -= 4, p += 64) {
        x0 = _mm_xor_si128(Fold(x0, k4), Load<Reflected>(p, swap));
        x1 = _mm_xor_si128(Fold(x1, k4), Load<Reflected>(p + 16, swap));
        x2 = _mm_xor_si128(Fold(x2, k4), Load<Reflected>(p + 32, swap));
        x3 = _mm_xor_si128(Fold(x3, k4), Load<Reflected>(p + 48, swap));
    }
    __m128i x = _mm_xor_si128(Fold(x0, k1), x1);
    x = _mm_xor_si128(Fold(x, k1), x2);
    x = _mm_xor_si128(Fold(x, k1), x3);
    for (; blocks > 0; --blocks, p += 16) x = _mm_xor_si128(Fold(x, k1), Load<Reflected>(p, swap));
    if (!Reflected) x = _mm_shuffle_epi8(x, swap);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
}

bool AskCpu() {
    unsigned ecx;
#if defined(__GNUC__) || defined(__clang__)
    unsigned eax, ebx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
#else
    int regs[4];
    __cpuid(regs, 1);
    ecx = static_cast<unsigned>(regs[2]);
#endif
    const unsigned pclmul = 1u << 1, ssse3 = 1u << 9, sse41 = 1u << 19;
    return (ecx & pclmul) && (ecx & ssse3) && (ecx & sse41);
}

}  // namespace

void FoldBlocks(const FoldConstants& k, bool reflected, uint64_t reg64, const uint8_t* p, size_t blocks,
                uint8_t out[16]) {
    if (reflected) FoldLanes<true>(k, reg64, p, blocks, out);
    else FoldLanes<false>(k, reg64, p, blocks, out);
}

}  // namespace sumvane::crc::detail

bool sumvane::crc::FoldingSupported() {
    static const bool supported = detail::AskCpu();
    return supported;
}

#else

void FoldBlocks(const FoldConstants&, bool, uint64_t, const uint8_t*, size_t, uint8_t*) {}

}  // namespace sumvane::crc::detail

bool sumvane::crc::FoldingSupported() { return false; }

#endif
