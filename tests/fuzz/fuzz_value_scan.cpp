// The value scanner against the plain scan of value_scan_reference.h for any
// values and bytes split anywhere: the input's first byte gives the number of
// values (up to 16), then each value is a width byte (2, 4 or 8 by its low
// bits) and 8 value bytes, then two bytes choose two split points and one a
// cap; the rest is the file, fed in three updates and a byte at a time, and
// to the scan spread over threads in small blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "value_scan_reference.h"
#include "workbench/parallel_scan.h"
#include "workbench/value_scan.h"

using namespace sumvane;

namespace {

namespace wb = sumvane::workbench;

void Check(const std::vector<wb::ScanValue>& values, const uint8_t* d, size_t n, const std::vector<size_t>& cuts,
           size_t cap) {
    wb::CValueScanner scan(values, cap);
    size_t at = 0;
    for (size_t cut : cuts) {
        scan.Update(d + at, cut - at);
        at = cut;
    }
    scan.Update(d + at, n - at);
    FUZZ_CHECK(scan.Length() == n);
    std::vector<uint64_t> counts;
    const auto want = value_scan_reference::Capped(value_scan_reference::Hits(values, d, n), values.size(), cap,
                                                   &counts);
    FUZZ_CHECK(scan.Hits() == want);
    for (size_t v = 0; v < values.size(); ++v) FUZZ_CHECK(scan.Count(v) == counts[v]);
}

// The scan spread over threads, in blocks of `block` bytes, gives the same.
void CheckParallel(const std::vector<wb::ScanValue>& values, const uint8_t* d, size_t n, size_t block,
                   size_t cap) {
    wb::CValueScanner one(values, cap);
    one.Update(d, n);
    wb::CParallelScanner scan(values, cap, 3, block);
    scan.Update(d, n / 2);
    scan.Update(d + n / 2, n - n / 2);
    scan.Finish();
    FUZZ_CHECK(scan.Hits() == one.Hits());
    const wb::CValueScanner::Found all = wb::ScanInParallel(values, cap, d, n, 3);
    FUZZ_CHECK(all.hits == one.Hits());
    for (size_t v = 0; v < values.size(); ++v)
        FUZZ_CHECK(scan.Count(v) == one.Count(v) && all.counts[v] == one.Count(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t count = data[0] % 17;
    size_t at = 1;
    std::vector<wb::ScanValue> values;
    for (size_t i = 0; i < count && at + 9 <= size; ++i, at += 9) {
        static const unsigned kWidths[] = {2, 4, 8, 8};
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v |= uint64_t{data[at + 1 + k]} << (8 * k);
        values.push_back({v, kWidths[data[at] % 4]});
    }
    if (at + 3 > size) return 0;
    const uint8_t* file = data + at + 3;
    const size_t n = size - at - 3;
    size_t a = data[at] % (n + 1), b = data[at + 1] % (n + 1);
    if (a > b) std::swap(a, b);
    const size_t cap = data[at + 2] % 8;
    Check(values, file, n, {a, b}, cap);
    Check(values, file, n, {a, b}, 1000000);
    std::vector<size_t> bytewise;
    for (size_t i = 1; i < n; ++i) bytewise.push_back(i);
    Check(values, file, n, bytewise, 1000000);
    CheckParallel(values, file, n, 1 + a % 64, cap);
    return 0;
}
