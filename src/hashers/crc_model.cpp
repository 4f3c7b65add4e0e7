#include "hashers/crc_model.h"

#include <limits>

#include "hashers/parse_number.h"
#include "settings/settings.h"

uint64_t WidthMask(unsigned width) {
    return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

uint64_t Reflect(uint64_t value, int n) {
    if (n <= 0) return value;
    if (n > 64) n = 64;
    uint64_t low = 0;
    uint64_t v = value;
    for (int j = 0; j < n; ++j, v >>= 1) low = (low << 1) | (v & 1);
    return (n == 64) ? low : ((value & ~WidthMask(static_cast<unsigned>(n))) | low);
}

namespace {
inline unsigned ReverseByte(unsigned b) {
    b = ((b & 0xF0u) >> 4) | ((b & 0x0Fu) << 4);
    b = ((b & 0xCCu) >> 2) | ((b & 0x33u) << 2);
    b = ((b & 0xAAu) >> 1) | ((b & 0x55u) << 1);
    return b;
}
}  // namespace

CRCModel::CRCModel() : CHasher("CRC<T>") {
    cm_width = CurrentSettings.CmWidth;
    width_mask = WidthMask(cm_width);
    top_bit = uint64_t{1} << (cm_width - 1);
    cm_poly = ParseNumber(CurrentSettings.CmPoly, -1, nullptr) & width_mask;
    cm_xorot = ParseNumber(CurrentSettings.CmXorOut, -1, nullptr) & width_mask;
    cm_register = ParseNumber(CurrentSettings.CmInit, -1, nullptr) & width_mask;
    cm_refin = CurrentSettings.CmRefIn;
    cm_refot = CurrentSettings.CmRefOut;
    update_fn = PickUpdate(cm_width, cm_refin);
}

void CRCModel::UpdateByte(uint64_t value) {
    if (cm_refin) value = ReverseByte(static_cast<unsigned>(value & 0xFF));
    cm_register ^= value << (cm_width - 8);
    for (int k = 0; k < 8; ++k) {
        cm_register = (cm_register & top_bit) ? (cm_register << 1) ^ cm_poly : (cm_register << 1);
        cm_register &= width_mask;
    }
}

// The register is kept left-aligned in R: the model's top bit is R's top bit,
// so the bits shifted out above the width fall off R by themselves and no mask
// is needed per step. Arithmetic modulo 2^width is unchanged by the alignment.
template <typename R, bool RefIn>
uint64_t CRCModel::UpdateNarrow(const CRCModel& m, uint64_t reg, const uint8_t* p,
                                const uint8_t* end) {
    constexpr unsigned kBits = std::numeric_limits<R>::digits;
    const unsigned shift = kBits - m.cm_width;
    const R poly = static_cast<R>(m.cm_poly << shift);
    R r = static_cast<R>(reg << shift);
    while (p != end) {
        const unsigned byte = RefIn ? ReverseByte(*p++) : *p++;
        r = static_cast<R>(r ^ (static_cast<R>(byte) << (kBits - 8)));
        for (int k = 0; k < 8; ++k) {
            const R take = static_cast<R>(R{0} - static_cast<R>(r >> (kBits - 1)));
            r = static_cast<R>(static_cast<R>(r << 1) ^ (poly & take));
        }
    }
    return static_cast<uint64_t>(r) >> shift;
}

CRCModel::UpdateFn CRCModel::PickUpdate(unsigned width, bool refin) {
    if (width <= 8) return refin ? &UpdateNarrow<uint8_t, true> : &UpdateNarrow<uint8_t, false>;
    if (width <= 16) return refin ? &UpdateNarrow<uint16_t, true> : &UpdateNarrow<uint16_t, false>;
    if (width <= 32) return refin ? &UpdateNarrow<uint32_t, true> : &UpdateNarrow<uint32_t, false>;
    return refin ? &UpdateNarrow<uint64_t, true> : &UpdateNarrow<uint64_t, false>;
}

void CRCModel::Update(const void* data, uint32_t length) {
    if (length == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    cm_register = update_fn(*this, cm_register, p, p + length);
}

void CRCModel::Finish() {
    uint64_t value = cm_register;
    if (cm_refot) value = Reflect(value, static_cast<int>(cm_width));
    value ^= cm_xorot;
    result = CrcValueToText(cm_width, value);
}
