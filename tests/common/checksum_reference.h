// The checksum families written out plainly, as a check on the engines of
// hashers/checksums.h: one step per byte or word, the modulus taken at every
// step, each family from its own description. Shared by the native tests and
// the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace checksum_reference {

enum class Kind { Sum, Xor8, Adler32, Fletcher, Internet };
enum class Form { AsIs, TwosComplement, OnesComplement };

struct Definition {
    const char* name;
    unsigned width;
    Kind kind;
    unsigned wordBytes;  // the bytes a sum or a Fletcher checksum adds at a time
    bool bigEndian;
    Form form;
};

// clang-format off
inline const std::vector<Definition>& Definitions() {
    using K = Kind;
    using F = Form;
    static const std::vector<Definition> d = {
        {"SUM-8", 8, K::Sum, 1, false, F::AsIs},
        {"SUM-8, two's complement", 8, K::Sum, 1, false, F::TwosComplement},
        {"SUM-8, ones' complement", 8, K::Sum, 1, false, F::OnesComplement},
        {"SUM-16", 16, K::Sum, 1, false, F::AsIs},
        {"SUM-16, two's complement", 16, K::Sum, 1, false, F::TwosComplement},
        {"SUM-16, ones' complement", 16, K::Sum, 1, false, F::OnesComplement},
        {"SUM-32", 32, K::Sum, 1, false, F::AsIs},
        {"SUM-32, two's complement", 32, K::Sum, 1, false, F::TwosComplement},
        {"SUM-32, ones' complement", 32, K::Sum, 1, false, F::OnesComplement},
        {"SUM-16/LE words", 16, K::Sum, 2, false, F::AsIs},
        {"SUM-16/LE words, two's complement", 16, K::Sum, 2, false, F::TwosComplement},
        {"SUM-16/LE words, ones' complement", 16, K::Sum, 2, false, F::OnesComplement},
        {"SUM-16/BE words", 16, K::Sum, 2, true, F::AsIs},
        {"SUM-16/BE words, two's complement", 16, K::Sum, 2, true, F::TwosComplement},
        {"SUM-16/BE words, ones' complement", 16, K::Sum, 2, true, F::OnesComplement},
        {"SUM-32/LE words", 32, K::Sum, 2, false, F::AsIs},
        {"SUM-32/LE words, two's complement", 32, K::Sum, 2, false, F::TwosComplement},
        {"SUM-32/LE words, ones' complement", 32, K::Sum, 2, false, F::OnesComplement},
        {"SUM-32/BE words", 32, K::Sum, 2, true, F::AsIs},
        {"SUM-32/BE words, two's complement", 32, K::Sum, 2, true, F::TwosComplement},
        {"SUM-32/BE words, ones' complement", 32, K::Sum, 2, true, F::OnesComplement},
        {"SUM-32/LE dwords", 32, K::Sum, 4, false, F::AsIs},
        {"SUM-32/LE dwords, two's complement", 32, K::Sum, 4, false, F::TwosComplement},
        {"SUM-32/LE dwords, ones' complement", 32, K::Sum, 4, false, F::OnesComplement},
        {"SUM-32/BE dwords", 32, K::Sum, 4, true, F::AsIs},
        {"SUM-32/BE dwords, two's complement", 32, K::Sum, 4, true, F::TwosComplement},
        {"SUM-32/BE dwords, ones' complement", 32, K::Sum, 4, true, F::OnesComplement},
        {"XOR-8", 8, K::Xor8, 1, false, F::AsIs},
        {"ADLER-32", 32, K::Adler32, 1, false, F::AsIs},
        {"FLETCHER-16", 16, K::Fletcher, 1, false, F::AsIs},
        {"FLETCHER-32", 32, K::Fletcher, 2, false, F::AsIs},
        {"FLETCHER-64", 64, K::Fletcher, 4, false, F::AsIs},
        {"INTERNET-16/BE words (RFC 1071)", 16, K::Internet, 2, true, F::OnesComplement},
    };
    return d;
}
// clang-format on

// The word of `bytes` bytes that starts at offset `at`; bytes past the end are zeros.
inline uint64_t Word(const uint8_t* d, size_t n, size_t at, unsigned bytes, bool bigEndian) {
    uint64_t w = 0;
    for (unsigned i = 0; i < bytes; ++i) {
        const uint64_t byte = at + i < n ? d[at + i] : 0;
        if (bigEndian) w = w << 8 | byte;
        else w |= byte << (8 * i);
    }
    return w;
}

inline uint64_t Sum(const Definition& f, const uint8_t* d, size_t n) {
    const uint64_t modulus = uint64_t{1} << f.width;
    uint64_t sum = 0;
    for (size_t at = 0; at < n; at += f.wordBytes)
        sum = (sum + Word(d, n, at, f.wordBytes, f.bigEndian)) % modulus;
    switch (f.form) {
    case Form::TwosComplement: return (modulus - sum) % modulus;
    case Form::OnesComplement: return modulus - 1 - sum;
    default: return sum;
    }
}

inline uint64_t Xor8(const uint8_t* d, size_t n) {
    uint64_t x = 0;
    for (size_t i = 0; i < n; ++i) x ^= d[i];
    return x;
}

inline uint64_t Adler32(const uint8_t* d, size_t n) {
    uint64_t a = 1, b = 0;
    for (size_t i = 0; i < n; ++i) {
        a = (a + d[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

inline uint64_t Fletcher(unsigned wordBytes, const uint8_t* d, size_t n) {
    const unsigned half = 8 * wordBytes;
    const uint64_t modulus = (uint64_t{1} << half) - 1;
    uint64_t sum1 = 0, sum2 = 0;
    for (size_t at = 0; at < n; at += wordBytes) {
        sum1 = (sum1 + Word(d, n, at, wordBytes, false)) % modulus;
        sum2 = (sum2 + sum1) % modulus;
    }
    return sum2 << half | sum1;
}

// RFC 1071: add the big-endian words, each carry out of bit 15 added back
// in at bit 0, and complement the sum.
inline uint64_t Internet(const uint8_t* d, size_t n) {
    uint64_t sum = 0;
    for (size_t at = 0; at < n; at += 2) {
        sum += Word(d, n, at, 2, true);
        if (sum > 0xFFFF) sum = (sum & 0xFFFF) + 1;
    }
    return ~sum & 0xFFFF;
}

inline uint64_t Value(const Definition& f, const uint8_t* d, size_t n) {
    switch (f.kind) {
    case Kind::Sum: return Sum(f, d, n);
    case Kind::Xor8: return Xor8(d, n);
    case Kind::Adler32: return Adler32(d, n);
    case Kind::Internet: return Internet(d, n);
    default: return Fletcher(f.wordBytes, d, n);
    }
}

// Every family's value, in the order of Definitions().
inline std::vector<uint64_t> Values(const uint8_t* d, size_t n) {
    std::vector<uint64_t> v;
    for (const Definition& f : Definitions()) v.push_back(Value(f, d, n));
    return v;
}

}  // namespace checksum_reference
