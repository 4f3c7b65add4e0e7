// Every inner loop of both CRC engines against the model's bit-wise step, for
// any parameters and any bytes: the first 26 bytes of the input choose the
// width (8..64), the reflection flags, poly, init, xorout and a split point,
// the rest is the message, fed in two updates.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "hashers/crc32_table.h"
#include "hashers/crc_model.h"

namespace {

using sumvane::crc::CrcPath;

uint64_t Take64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

template <typename Engine>
std::string Fed(Engine& e, CrcPath path, const uint8_t* d, size_t n, size_t split) {
    e.ForcePath(path);
    e.Update(d, static_cast<uint32_t>(split));
    e.Update(d + split, static_cast<uint32_t>(n - split));
    e.Finish();
    return e.GetResult();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHead = 26;
    if (size < kHead) return 0;
    CrcParameters p;
    p.width = 8 + data[0] % 57;
    p.refin = data[1] & 1;
    p.refout = (data[1] & 2) != 0;
    p.poly = Take64(data + 2);
    p.init = Take64(data + 10);
    p.xorout = Take64(data + 18);
    const uint8_t* msg = data + kHead;
    const size_t n = size - kHead;
    const size_t split = n ? (static_cast<size_t>(data[1] >> 2) * 97) % (n + 1) : 0;

    CRCModel reference(p);
    for (size_t i = 0; i < n; ++i) reference.UpdateByte(msg[i]);
    reference.Finish();
    const std::string expected = reference.GetResult();

    for (CrcPath path : {CrcPath::Reference, CrcPath::ByteTable, CrcPath::Slicing, CrcPath::Folding,
                         CrcPath::Automatic}) {
        CRCModel model(p);
        FUZZ_CHECK(Fed(model, path, msg, n, split) == expected);
        if (p.width == 32 && p.refin == p.refout) {
            TCRC32ANY table(p);
            FUZZ_CHECK(Fed(table, path, msg, n, split) == expected);
        }
    }
    return 0;
}
