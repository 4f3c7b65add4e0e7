// Stored values in either byte order, as the answers compare them.
#pragma once

#include <cstdint>

namespace sumvane::workbench {

// `value` with its low `bytes` bytes in reverse order.
inline uint64_t SwapBytes(uint64_t value, unsigned bytes) {
    uint64_t out = 0;
    for (unsigned i = 0; i < bytes; ++i) out = (out << 8) | ((value >> (8 * i)) & 0xFF);
    return out;
}

// The `n` bytes at `p` (n <= 8) read as a big- or little-endian number.
inline uint64_t BigEndian(const uint8_t* p, unsigned n) {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

inline uint64_t LittleEndian(const uint8_t* p, unsigned n) {
    uint64_t v = 0;
    for (unsigned i = n; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

}  // namespace sumvane::workbench
