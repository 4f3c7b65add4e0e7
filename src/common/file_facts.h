// What the file system says of one open file, as far as telling it from a
// changed or another file goes: which file it is (the volume's serial number
// and the file's index on it), its size and the time of its last write. A
// file rewritten in place keeps its identity and its size, but not its write
// time; one replaced or renamed over has another index.
#pragma once

#include <cstdint>

namespace sumvane {

struct FileFacts {
    uint32_t volume = 0;
    uint64_t index = 0;
    uint64_t size = 0;
    uint64_t lastWrite = 0;  // 100-ns units since 1601, as the system keeps it

    friend bool operator==(const FileFacts&, const FileFacts&) = default;
};

}  // namespace sumvane
