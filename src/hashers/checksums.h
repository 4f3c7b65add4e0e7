// The simple checksum families that firmware images store instead of a
// catalogue CRC, all computed together in one pass over a range.
//
// Every family's value is an unsigned number of `width` bits (no bits above
// the width set) over the range's bytes in order. Words are counted from the
// range's first byte. A range whose length is not a multiple of a family's
// word size ends in a partial word, which is completed with zero bytes after
// the range's last byte (so a lone last byte is the low byte of a
// little-endian word and the high byte of a big-endian one), as firmware
// tools pad the image.
//
//   SUM-8, SUM-16, SUM-32      the sum of all bytes, modulo 2^width
//   SUM-16/LE words, SUM-16/BE words, SUM-32/LE words, SUM-32/BE words
//                              the sum of the 16-bit words in that byte order,
//                              modulo 2^width
//   SUM-32/LE dwords, SUM-32/BE dwords
//                              the sum of the 32-bit words, modulo 2^32
//   each of these nine also as "NAME, two's complement", (-sum) mod 2^width,
//   the value that makes the sum with it zero, and as "NAME, ones'
//   complement", ~sum mod 2^width, the one that makes the sum all ones
//   XOR-8                      the XOR of all bytes
//   ADLER-32                   RFC 1950: a = 1 + the sum of the bytes,
//                              b = the sum of a after each byte, both modulo
//                              65521; b << 16 | a (1 for no bytes)
//   FLETCHER-16, FLETCHER-32, FLETCHER-64
//                              over bytes modulo 255, little-endian 16-bit
//                              words modulo 65535, little-endian 32-bit
//                              words modulo 2^32 - 1: sum1 = the sum of the
//                              words, sum2 = the sum of sum1 after each word,
//                              both from 0 and kept below the modulus;
//                              sum2 << width/2 | sum1 (0 for no bytes)
//   INTERNET-16/BE words (RFC 1071)
//                              the Internet checksum: the ones' complement of
//                              the ones'-complement sum of the big-endian
//                              16-bit words, which adds each carry out of the
//                              top bit back in at the bottom (so the sum is
//                              0 only for no or all-zero words, else 1 to
//                              0xFFFF); 0xFFFF for no bytes. Unlike "SUM-16/BE
//                              words, ones' complement", ~(sum mod 2^16), which
//                              drops the carries: the two differ whenever the
//                              words' sum reaches 2^16. The sum is the same in
//                              either byte order but for its two bytes
//                              swapped, also with a lone last byte (the high
//                              byte of a big-endian word, the low byte of a
//                              little-endian one), so the little-endian
//                              reading is this value with its bytes swapped,
//                              which the workbench tries with every value.
//
// kFamilies lists them in the order Values() returns them. Checks: ADLER-32
// of "Wikipedia" is 0x11E60398; FLETCHER-16, -32 and -64 of "abcde" are
// 0xC8F0, 0xF04FC729 and 0xC8C6C527646362C6; the Internet checksum of
// 00 01 F2 03 F4 F5 F6 F7 (RFC 1071's example, sum 0xDDF2) is 0x220D.
//
// Usage: construct, Update with the range's bytes in order in pieces of any
// size (zero included; how the range is split never changes a value), then
// read Values() or Value(i) any number of times, also between updates:
//
//     CChecksumFamilies sums;
//     while (more) sums.Update(buffer, got);
//     std::vector<uint64_t> v = sums.Values();  // v[i] belongs to kFamilies[i]
//
// Nothing here fails or allocates except Values(), which returns a vector.
// The sums are kept exact over runs of whole 32-bit words and reduced only
// every MiB and when a value is read, so that one pass serves every family at
// the speed of a plain byte-sum loop or better (docs/performance.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace sumvane::checksum {

struct Family {
    const char* name;  // the printed name
    unsigned width;    // bits of the value: 8, 16, 32 or 64
};

// clang-format off
inline constexpr Family kFamilies[] = {
    {"SUM-8", 8}, {"SUM-8, two's complement", 8}, {"SUM-8, ones' complement", 8},
    {"SUM-16", 16}, {"SUM-16, two's complement", 16}, {"SUM-16, ones' complement", 16},
    {"SUM-32", 32}, {"SUM-32, two's complement", 32}, {"SUM-32, ones' complement", 32},
    {"SUM-16/LE words", 16}, {"SUM-16/LE words, two's complement", 16}, {"SUM-16/LE words, ones' complement", 16},
    {"SUM-16/BE words", 16}, {"SUM-16/BE words, two's complement", 16}, {"SUM-16/BE words, ones' complement", 16},
    {"SUM-32/LE words", 32}, {"SUM-32/LE words, two's complement", 32}, {"SUM-32/LE words, ones' complement", 32},
    {"SUM-32/BE words", 32}, {"SUM-32/BE words, two's complement", 32}, {"SUM-32/BE words, ones' complement", 32},
    {"SUM-32/LE dwords", 32}, {"SUM-32/LE dwords, two's complement", 32}, {"SUM-32/LE dwords, ones' complement", 32},
    {"SUM-32/BE dwords", 32}, {"SUM-32/BE dwords, two's complement", 32}, {"SUM-32/BE dwords, ones' complement", 32},
    {"XOR-8", 8},
    {"ADLER-32", 32},
    {"FLETCHER-16", 16},
    {"FLETCHER-32", 32},
    {"FLETCHER-64", 64},
    {"INTERNET-16/BE words (RFC 1071)", 16},
};
// clang-format on
inline constexpr size_t kFamilyCount = std::size(kFamilies);
inline constexpr size_t kNoFamily = static_cast<size_t>(-1);

// The index in kFamilies of the family printed as `name` (exact, case
// sensitive), or kNoFamily.
size_t FindFamily(std::string_view name);

// Which loop takes the bulk of an update. Automatic takes SSE2 where the
// processor has it (every x86-64 one; cpuid on i686) and the portable loop
// otherwise; Sse2 without the processor's support runs the portable loop.
// Every loop gives the same values; the choice is for tests and benchmarks.
enum class Path : uint8_t { Automatic, Portable, Sse2 };

bool Sse2Supported();

namespace detail {

// The exact sums of a run of whole 32-bit words (dwords): for each byte
// position k = 0..3 within a dword, the sum of those bytes, and the same sum
// with each byte weighted by the number of the run's dwords from its own to
// the end (1 for the last dword). Every family follows from these.
struct DwordRun {
    uint64_t dwords = 0;
    uint64_t bytes[4] = {};
    uint64_t weighted[4] = {};
    uint64_t xored = 0;  // the XOR of all the run's bytes lies in the XOR of these 8 bytes
};

}  // namespace detail

class CChecksumFamilies {
public:
    explicit CChecksumFamilies(Path path = Path::Automatic);

    // Feeds `length` bytes at `data` (which may be null when length is 0).
    void Update(const void* data, size_t length);

    // Every family's value over the bytes fed so far, in the order of kFamilies.
    std::vector<uint64_t> Values() const;
    // One family's value; `family` below kFamilyCount.
    uint64_t Value(size_t family) const;
    // The number of bytes fed so far.
    uint64_t Length() const { return length_; }

private:
    void Add(const detail::DwordRun& run);
    void Reduce();
    void ValuesInto(uint64_t* out) const;

    bool sse2_;
    uint64_t length_ = 0;
    uint8_t tail_[4] = {};  // the bytes of a started dword
    unsigned tailSize_ = 0;
    detail::DwordRun pending_;  // dwords since the last reduction
    // Up to the last reduction:
    uint64_t byteSums_[4] = {};  // exact below 2^56 bytes; beyond, sums of 32 bits or fewer stay exact
    uint64_t xored_ = 0;
    uint32_t adlerA_ = 1, adlerB_ = 0;
    uint32_t fletcher16_[2] = {}, fletcher32_[2] = {}, fletcher64_[2] = {};  // sum1, sum2
};

// One family's value over `length` bytes at `data` in one call.
uint64_t ChecksumOf(size_t family, const void* data, size_t length);

}  // namespace sumvane::checksum
