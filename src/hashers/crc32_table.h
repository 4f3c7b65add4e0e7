// 32-bit CRCs driven by a 256-entry table, one lookup per input byte.
//
// TBaseCRC32 takes Rocksoft-model parameters with one reflection flag for
// input and output together: reflected false feeds bytes most significant bit
// first; true feeds them least significant bit first and reflects the output.
// Each object builds its own table at construction. Result: CrcValueToText(32, crc ^ xorout).
#pragma once

#include <cstdint>

#include "hashers/hasher.h"

class TBaseCRC32 : public CHasher {
public:
    // `init` is given in the model's unreflected form.
    TBaseCRC32(const char* displayName, uint32_t polynomial, uint32_t init, bool reflect,
               uint32_t xorOut);

    void Update(const void* data, uint32_t length) override;
    void Finish() override;

private:
    void BuildTable();

    uint32_t table[256];
    uint32_t poly;
    uint32_t crc;  // held bit-reversed when reflected
    uint32_t xorout;
    bool reflected;
};

// The fixed "CRC32": CRC-32/MPEG-2 (poly 0x04C11DB7, init 0xFFFFFFFF, not
// reflected, xorout 0).
class TCRC32MPEG : public TBaseCRC32 {
public:
    TCRC32MPEG();
};

// The user's "CRC<T>" when it is 32 bits wide with CmRefIn == CmRefOut:
// parameters from CurrentSettings at construction (texts through ParseNumber
// without a control, cut to 32 bits; CmRefIn as the reflection flag).
// Throws runtime_error "invalid numeric value" for a text that is no number.
class TCRC32ANY : public TBaseCRC32 {
public:
    TCRC32ANY();
};

// The low 32 bits of `value` in reverse order.
uint32_t Reflect32(uint32_t value);
