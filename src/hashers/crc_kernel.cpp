#include "hashers/crc_kernel.h"

#include "hashers/cpu_probe.h"
#include "hashers/crc_bits.h"
#include "hashers/crc_fold.h"

namespace sumvane::crc {

namespace {

// The low `width` bits of v in reverse order, in a word of `bits` bits. Both
// conversions run on every update of a reflected CRCModel; a 32-bit processor
// reverses a 32-bit register in one word, and a byte swap saves three of the
// six steps.
uint64_t ReverseLow(uint64_t v, unsigned width, unsigned bits) {
#if defined(__GNUC__) || defined(__clang__)
    auto steps = [](auto x, auto m4, auto m2, auto m1) {
        x = ((x >> 4) & m4) | ((x & m4) << 4);
        x = ((x >> 2) & m2) | ((x & m2) << 2);
        return ((x >> 1) & m1) | ((x & m1) << 1);
    };
    if (bits == 32)
        return steps(__builtin_bswap32(static_cast<uint32_t>(v)), 0x0F0F0F0Fu, 0x33333333u, 0x55555555u) >>
               (32 - width);
    return steps(__builtin_bswap64(v), 0x0F0F0F0F0F0F0F0Full, 0x3333333333333333ull, 0x5555555555555555ull) >>
           (64 - width);
#else
    return Reflect(v, 64) >> (64 - width);
#endif
}

}  // namespace

bool LoopSupported(CrcPath loop) {
    const cpu::Features& f = cpu::Probe();
    switch (loop) {
    case CrcPath::Folding: return f.clmul128;
    case CrcPath::Folding256: return f.clmul256;
    case CrcPath::Folding512: return f.clmul512;
    default: return true;
    }
}

bool FoldingSupported() { return LoopSupported(CrcPath::Folding); }

CrcPath WidestFold() {
    static const CrcPath widest = LoopSupported(CrcPath::Folding512)   ? CrcPath::Folding512
                                  : LoopSupported(CrcPath::Folding256) ? CrcPath::Folding256
                                  : LoopSupported(CrcPath::Folding)    ? CrcPath::Folding
                                                                       : CrcPath::Slicing;
    return widest;
}

uint64_t Kernel::FromModel(uint64_t m) const {
    return reflected_ ? ReverseLow(m, width_, bits_) : m << (bits_ - width_);
}

uint64_t Kernel::ToModel(uint64_t w) const {
    return reflected_ ? ReverseLow(w, width_, bits_) : w >> (bits_ - width_);
}

namespace {

constexpr size_t kByteTableBelow = 16;
constexpr size_t kFoldFrom = 128;
constexpr size_t kFoldAtLeast = 64;  // four 128-bit lanes, two 256-bit or one 512-bit vector

// R: the working word, uint32_t for widths up to 32 (cheaper on 32-bit
// processors), uint64_t above.
template <typename R>
class TableKernel final : public Kernel {
    static constexpr unsigned kBits = sizeof(R) * 8;
    static constexpr unsigned kWordBytes = sizeof(R);
    static constexpr unsigned kSlices = 16;

public:
    TableKernel(unsigned width, uint64_t poly, bool reflected)
        : Kernel(width, reflected, kBits), fold_(detail::MakeFoldConstants(width, poly, reflected)) {
        // The byte table: each byte fed to a zero register by the model's step;
        // the unreflected form moves to the top of the word.
        const unsigned up = reflected ? 0 : kBits - width;
        for (unsigned i = 0; i < 256; ++i)
            table_[0][i] = static_cast<R>(ByteTableEntry(i, width, poly, reflected) << up);
        // table_[k][b]: byte b followed by k zero bytes, by the byte step.
        for (unsigned k = 1; k < kSlices; ++k)
            for (unsigned i = 0; i < 256; ++i) {
                const uint8_t zero = 0;
                table_[k][i] = Bytes(table_[k - 1][i], &zero, 1);
            }
    }

    uint64_t Update(uint64_t reg, const uint8_t* p, size_t n, CrcPath path, CrcPath& ran) const override {
        const R c = static_cast<R>(reg);
        const CrcPath loop = Choose(path, n);
        switch (loop) {
        case CrcPath::ByteTable: ran = CrcPath::ByteTable; return Bytes(c, p, n);
        case CrcPath::Slicing: ran = CrcPath::Slicing; return Slices(c, p, n);
        default: return Folded(loop, c, p, n, ran);
        }
    }

private:
    static CrcPath Choose(CrcPath path, size_t n) {
        switch (path) {
        case CrcPath::ByteTable:
        case CrcPath::Slicing: return path;
        case CrcPath::Folding:
        case CrcPath::Folding256:
        case CrcPath::Folding512: return n >= kFoldAtLeast && LoopSupported(path) ? path : CrcPath::Slicing;
        default:
            if (n < kByteTableBelow) return CrcPath::ByteTable;
            return n >= kFoldFrom ? WidestFold() : CrcPath::Slicing;
        }
    }

    R Bytes(R c, const uint8_t* p, size_t n) const {
        const R* t = table_[0];
        if (reflected_) {
            for (; n; --n) c = static_cast<R>((c >> 8) ^ t[(c ^ *p++) & 0xFF]);
        } else {
            for (; n; --n) c = static_cast<R>(static_cast<R>(c << 8) ^ t[((c >> (kBits - 8)) ^ *p++) & 0xFF]);
        }
        return c;
    }

    // Byte j of the register in the order the bytes enter it, taken from the
    // register's 32-bit halves (a 32-bit processor holds a 64-bit one in two).
    uint32_t RegisterByte(uint32_t lo, uint32_t hi, unsigned j) const {
        if (reflected_) return ((j < 4 ? lo : hi) >> (8 * (j % 4))) & 0xFF;
        if (kBits == 32) return (lo >> (24 - 8 * j)) & 0xFF;
        return ((j < 4 ? hi : lo) >> (24 - 8 * (j % 4))) & 0xFF;
    }

    // kSlices bytes a step: each byte, the first ones XORed with the
    // register's bytes, looked up in the table of its distance to the end of
    // the step.
    R Slices(R c, const uint8_t* p, size_t n) const {
        const auto& t = table_;
        constexpr unsigned last = kSlices - 1;
        for (; n >= kSlices; n -= kSlices, p += kSlices) {
            const uint32_t lo = static_cast<uint32_t>(c);
            const uint32_t hi = static_cast<uint32_t>(uint64_t{c} >> 32);
            R s = 0;
            for (unsigned j = 0; j < kWordBytes; ++j) s ^= t[last - j][RegisterByte(lo, hi, j) ^ p[j]];
            for (unsigned j = kWordBytes; j < kSlices; ++j) s ^= t[last - j][p[j]];
            c = s;
        }
        return Bytes(c, p, n);
    }

    R Folded(CrcPath fold, R c, const uint8_t* p, size_t n, CrcPath& ran) const {
        const size_t blocks = n / 16;
        const uint64_t reg64 = reflected_ ? uint64_t{c} : uint64_t{c} << (64 - kBits);
        uint8_t rest[16];
        detail::FoldBlocks(fold_, fold, reflected_, reg64, p, blocks, rest);
        ran = fold;  // said here, where the fold has run, not where it was chosen
        return Slices(Slices(0, rest, 16), p + blocks * 16, n - blocks * 16);
    }

    R table_[kSlices][256];
    detail::FoldConstants fold_;
};

}  // namespace

std::unique_ptr<const Kernel> MakeKernel(unsigned width, uint64_t poly, bool reflected) {
    if (width <= 32) return std::make_unique<TableKernel<uint32_t>>(width, poly, reflected);
    return std::make_unique<TableKernel<uint64_t>>(width, poly, reflected);
}

}  // namespace sumvane::crc
