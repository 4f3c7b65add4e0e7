// How the report and the answers write a range of the file: "[0x10...0x1f]",
// the first and the last byte's offset in hex, the last wrapping modulo 2^64.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace sumvane {

inline std::string MakeRangeText(uint64_t start, uint64_t length) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "[0x%llx...0x%llx]", static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(start + length - 1));
    return buf;
}

}  // namespace sumvane
