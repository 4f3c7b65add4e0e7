#include "hashers/crc_bank.h"

#include <algorithm>
#include <numeric>

#include "hashers/crc_bits.h"

namespace sumvane::crc {

namespace {

// The low `width` bits of the carry-less product of a and b, both below
// 2^width.
uint64_t CarrylessLow(uint64_t a, uint64_t b) {
    uint64_t r = 0;
    for (; b; b >>= 1, a <<= 1)
        if (b & 1) r ^= a;
    return r;
}

// The model form (top term omitted) of (x^wa + a)(x^wb + b); wa + wb <= 64,
// both at least 1.
uint64_t Product(uint64_t a, unsigned wa, uint64_t b, unsigned wb) {
    return (a << wb) ^ (b << wa) ^ CarrylessLow(a, b);
}

// r, a polynomial of degree below `from`, modulo G = x^width + poly
// (width <= from): its bits fed in one at a time, highest first.
uint64_t Reduce(uint64_t r, unsigned from, unsigned width, uint64_t poly) {
    if (from == width) return r;
    uint64_t out = 0;
    for (unsigned i = from; i-- > 0;) out = ShiftZeroBits(out, 1, width, poly) ^ ((r >> i) & 1);
    return out;
}

}  // namespace

CRegisterBank::CRegisterBank(const std::vector<BankMember>& members) {
    // Distinct members, widest first; the kernel each goes to.
    std::vector<size_t> order(members.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return members[a].width > members[b].width; });
    struct Bin {
        bool reflected;
        unsigned width;  // of the product so far
        uint64_t poly;   // its model form
        bool alone;      // holds a member with an even polynomial
    };
    std::vector<Bin> bins;
    std::vector<size_t> binOf(members.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        const BankMember& m = members[i];
        const uint64_t poly = m.poly & WidthMask(m.width);
        const auto same = std::find_if(order.begin(), order.begin() + static_cast<long>(k), [&](size_t j) {
            return members[j].width == m.width && (members[j].poly & WidthMask(m.width)) == poly &&
                   members[j].reflected == m.reflected;
        });
        if (same != order.begin() + static_cast<long>(k)) {
            binOf[i] = binOf[*same];
            continue;
        }
        const bool even = (poly & 1) == 0;
        const auto fits = std::find_if(bins.begin(), bins.end(), [&](const Bin& b) {
            return !even && !b.alone && b.reflected == m.reflected && b.width + m.width <= 64;
        });
        if (fits == bins.end()) {
            binOf[i] = bins.size();
            bins.push_back({m.reflected, m.width, poly, even});
        } else {
            binOf[i] = static_cast<size_t>(fits - bins.begin());
            fits->poly = Product(fits->poly, fits->width, poly, m.width);
            fits->width += m.width;
        }
    }
    for (const Bin& b : bins) {
        auto kernel = MakeKernel(b.width, b.poly, b.reflected);
        const uint64_t zero = kernel->FromModel(0);
        kernels_.push_back({std::move(kernel), zero, b.width});
    }
    slots_.resize(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        const BankMember& m = members[i];
        const uint64_t poly = m.poly & WidthMask(m.width);
        const unsigned packed = bins[binOf[i]].width;
        slots_[i] = {binOf[i], m.width, poly, InversePowerOfX(packed - m.width, m.width, poly)};
    }
}

CRegisterBank::~CRegisterBank() = default;

void CRegisterBank::Update(const void* data, size_t n, CrcPath path) {
    if (n == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    CrcPath ran;
    for (Packed& k : kernels_) k.reg = k.kernel->Update(k.reg, p, n, path, ran);
}

uint64_t CRegisterBank::Register(size_t i) const {
    const Slot& s = slots_[i];
    const Packed& k = kernels_[s.kernel];
    const uint64_t r = Reduce(k.kernel->ToModel(k.reg), k.width, s.width, s.poly);
    return k.width == s.width ? r : MultiplyMod(r, s.back, s.width, s.poly);
}

}  // namespace sumvane::crc
