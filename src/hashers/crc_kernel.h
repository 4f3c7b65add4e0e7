// The fast inner loops shared by both CRC engines, for any width 8..64 in
// either bit order.
//
// The kernel works on the register in a working form:
//   reflected (bytes enter least significant bit first): the register's low
//     `width` bits in reverse order, as the reflected table loop holds it;
//   otherwise: the register's bits moved to the top of the kernel's word
//     (32 bits for widths up to 32, else 64), so that bits shifted out above
//     the width fall off by themselves.
// FromModel and ToModel convert between that form and the model's register
// (unreflected, in the low `width` bits). For the 32-bit table engine the
// working form is exactly its `crc` field.
//
// Every table and constant is derived at construction from the model's bit
// step (crc_bits.h): the byte table by feeding each byte to a zero register,
// the slicing tables by running the byte table over zero bytes, the folding
// constants by running the bit step over zero bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sumvane::crc {

// Which inner loop Update runs. Automatic is what the module uses: one table
// lookup per byte below 16 bytes, from 128 bytes the widest fold the processor
// can run, slicing by 16 otherwise. The others force one loop for the whole
// update (tests and the benchmark use them); a forced fold of any width still
// needs 64 bytes and the processor's support, and takes the slicing loop
// otherwise, and every loop finishes its last few bytes one at a time. Each
// update reports the loop it really ran, so a forced path that could not run
// is never taken for one that did.
enum class CrcPath : uint8_t {
    Automatic,
    Reference,   // the engine's own described form (see the engines); never reaches the kernel
    ByteTable,   // one table lookup per byte
    Slicing,     // sixteen table lookups per sixteen bytes
    Folding,     // carry-less multiplication, four 128-bit lanes: 64 bytes a step
    Folding256,  // VPCLMULQDQ on four 256-bit vectors (AVX2 form): 128 bytes a step
    Folding512,  // VPCLMULQDQ on four 512-bit vectors (AVX-512 form): 256 bytes a step
};

// Whether this processor, with the register state its system saves, runs the
// loop: always for the table loops, for a fold as cpu_probe.h says (asked once).
bool LoopSupported(CrcPath loop);

// LoopSupported(CrcPath::Folding): PCLMULQDQ, SSSE3 and SSE4.1 are present.
bool FoldingSupported();

// The loop Automatic runs from 128 bytes: the widest fold supported, or
// Slicing where there is none.
CrcPath WidestFold();

class Kernel {
public:
    virtual ~Kernel() = default;
    // Feeds n bytes to a register in working form and returns the new register.
    // `ran` receives the loop that took the bytes: ByteTable, Slicing or one
    // of the folds (the fold's last block and tail go through the tables too).
    virtual uint64_t Update(uint64_t reg, const uint8_t* p, size_t n, CrcPath path, CrcPath& ran) const = 0;

    uint64_t FromModel(uint64_t modelRegister) const;
    uint64_t ToModel(uint64_t working) const;

protected:
    Kernel(unsigned width, bool reflected, unsigned bits) : width_(width), reflected_(reflected), bits_(bits) {}
    unsigned width_;
    bool reflected_;
    unsigned bits_;  // of the working word
};

// `poly` in the model's form (top term omitted, cut to the width); width 8..64.
// Allocates about 16 KiB (width up to 32) or 32 KiB of tables.
std::unique_ptr<const Kernel> MakeKernel(unsigned width, uint64_t poly, bool reflected);

}  // namespace sumvane::crc
