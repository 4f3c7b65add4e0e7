// The Rocksoft-model CRC of any width 8..64, bit by bit without a table.
#pragma once

#include <cstdint>

#include "hashers/hasher.h"

// The low `width` bits set; all ones for 64.
uint64_t WidthMask(unsigned width);

// `value` with its low n bits in reverse order, the bits from n upward kept.
// n of 0 or less gives the value unchanged.
uint64_t Reflect(uint64_t value, int n);

// "CRC<T>": the Rocksoft-model CRC with the six parameters of CurrentSettings
// read at construction (width 8..64, unchecked; poly, init and xorout texts
// through ParseNumber without a control and cut to the width; refin, refout).
// Construction throws runtime_error "invalid numeric value" for a text that is
// no number; Update and Finish never fail.
class CRCModel : public CHasher {
public:
    CRCModel();

    void Update(const void* data, uint32_t length) override;
    void Finish() override;

    // Feeds one byte (0..255), exactly as the model's description does it.
    void UpdateByte(uint64_t value);

private:
    // The bit loop over one chunk, with the register in the narrowest unsigned
    // type that holds cm_width; picked once at construction.
    using UpdateFn = uint64_t (*)(const CRCModel& m, uint64_t reg, const uint8_t* p,
                                  const uint8_t* end);
    template <typename R, bool RefIn>
    static uint64_t UpdateNarrow(const CRCModel& m, uint64_t reg, const uint8_t* p,
                                 const uint8_t* end);
    static UpdateFn PickUpdate(unsigned width, bool refin);

    uint32_t cm_width;
    bool cm_refin;
    bool cm_refot;
    uint64_t cm_poly;
    uint64_t cm_xorot;
    uint64_t width_mask;
    uint64_t top_bit;
    uint64_t cm_register;
    UpdateFn update_fn;
};
