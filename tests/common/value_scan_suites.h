// The value scanner against the plain scan of value_scan_reference.h: random
// bytes with values planted across the pieces' edges, in both byte orders,
// overlapping, fed in pieces of many sizes. Run natively and under Wine (the
// i686 loop); include from exactly one test file per program.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "value_scan_reference.h"
#include "workbench/parallel_scan.h"
#include "workbench/value_scan.h"

using namespace sumvane;

namespace value_scan_suites {

namespace wb = sumvane::workbench;
namespace ref = value_scan_reference;
using Bytes = std::vector<uint8_t>;
using Values = std::vector<wb::ScanValue>;

inline Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes d(n);
    for (auto& b : d) b = static_cast<uint8_t>(rng());
    return d;
}

inline Values RandomValues(size_t count, std::vector<unsigned> widths, uint32_t seed) {
    std::mt19937_64 rng(seed);
    Values v;
    for (size_t i = 0; i < count; ++i) v.push_back({rng(), widths[i % widths.size()]});
    return v;
}

inline void Plant(Bytes& d, size_t at, const wb::ScanValue& v, wb::ByteOrder order) {
    for (unsigned i = 0; i < v.bytes && at + i < d.size(); ++i) {
        const unsigned shift = 8 * (order == wb::ByteOrder::Big ? v.bytes - 1 - i : i);
        d[at + i] = static_cast<uint8_t>(v.value >> shift);
    }
}

inline std::string Describe(const std::vector<wb::ScanHit>& hits) {
    std::string s;
    for (size_t i = 0; i < hits.size() && i < 12; ++i)
        s += " (" + std::to_string(hits[i].offset) + ", " + std::to_string(hits[i].value) + ", " +
             (hits[i].order == wb::ByteOrder::Big ? "BE" : "LE") + ")";
    return hits.size() > 12 ? s + " ... " + std::to_string(hits.size()) + " in all" : s;
}

// The scanner's hits and counts over `d` cut at each of `cuts`, against the reference.
inline void ExpectSameAsReference(const Values& values, const Bytes& d, const std::vector<size_t>& cuts,
                                  size_t cap, const std::string& what) {
    wb::CValueScanner scan(values, cap);
    size_t at = 0;
    for (size_t cut : cuts) {
        scan.Update(d.data() + at, cut - at);
        at = cut;
    }
    scan.Update(d.data() + at, d.size() - at);
    EXPECT_EQ(scan.Length(), d.size()) << what;
    std::vector<uint64_t> counts;
    const auto want = ref::Capped(ref::Hits(values, d.data(), d.size()), values.size(), cap, &counts);
    EXPECT_TRUE(scan.Hits() == want) << what << "\n  got" << Describe(scan.Hits()) << "\n  want" << Describe(want);
    for (size_t v = 0; v < values.size(); ++v) ASSERT_EQ(scan.Count(v), counts[v]) << what << ", value " << v;
}

inline std::vector<size_t> Every(size_t step, size_t n) {
    std::vector<size_t> cuts;
    for (size_t at = step; at < n; at += step) cuts.push_back(at);
    return cuts;
}

struct SetCase {
    const char* name;
    Values values;
};

// The value sets the check's stride depends on: 8 bytes only (every 7th
// offset), 4 and 8 (every 3rd), any 2-byte value (every offset); values with
// equal first bytes, the same value twice, one whose bytes read the same both
// ways, and a value given wider than its width.
inline std::vector<SetCase> Sets() {
    Values shared = RandomValues(6, {4, 8}, 5);
    shared[1].value = (shared[0].value & 0xFFFFFFFF) | 0x1122334400000000ull;  // the same first 4 bytes LE
    shared[2] = shared[0];
    shared[3] = {0x55667788, 4};  // the last 4 bytes of shared[4] big-endian
    shared[4] = {0x1122334455667788ull, 8};
    return {
        {"200 values of 4 and 8 bytes", RandomValues(200, {4, 8}, 1)},
        {"values of 8 bytes", RandomValues(50, {8}, 2)},
        {"values of 4 bytes", RandomValues(50, {4}, 3)},
        {"values of 2, 4 and 8 bytes", RandomValues(60, {2, 4, 8}, 4)},
        {"shared first bytes, a repeat, a field inside another", shared},
        {"palindromes and a wide value", {{0x1212, 2}, {0xA55AA55A, 4}, {0x0102030405060708ull, 4}, {0xA5A5, 2}}},
    };
}

TEST(ValueScan, FindsEveryPlantedAndChanceHitAcrossPieces) {
    const size_t kN = 200000;
    for (const SetCase& set : Sets()) {
        Bytes d = Random(kN, 17);
        std::mt19937 rng(23);
        // Planted around each edge of 4096-byte and 4093-byte pieces, at every
        // distance up to 8, in both orders, and overlapping pairs.
        for (size_t edge : {size_t{4096}, size_t{8192}, size_t{4093 * 7}, size_t{4093 * 20}})
            for (size_t back = 1; back <= 8; ++back) {
                const auto& v = set.values[rng() % set.values.size()];
                Plant(d, edge * (back + 1) - back, v, back % 2 ? wb::ByteOrder::Big : wb::ByteOrder::Little);
            }
        for (size_t i = 0; i < 300; ++i) {
            const auto& v = set.values[i % set.values.size()];
            const size_t at = rng() % kN;
            Plant(d, at, v, i % 2 ? wb::ByteOrder::Big : wb::ByteOrder::Little);
            Plant(d, at + 1 + rng() % v.bytes, set.values[rng() % set.values.size()], wb::ByteOrder::Big);
        }
        Plant(d, 0, set.values[0], wb::ByteOrder::Little);
        Plant(d, kN - set.values[1].bytes, set.values[1], wb::ByteOrder::Big);
        std::vector<std::pair<std::string, std::vector<size_t>>> splits = {
            {"one update", {}},
            {"4096-byte pieces", Every(4096, kN)},
            {"4093-byte pieces", Every(4093, kN)},
        };
        std::vector<size_t> random;
        for (size_t at = rng() % 20; at < kN; at += 1 + rng() % 20) random.push_back(at);
        splits.push_back({"random pieces of 1 to 20 bytes", random});
        for (const auto& [how, cuts] : splits)
            ExpectSameAsReference(set.values, d, cuts, 1000000, std::string(set.name) + ", " + how);
    }
}

// Short inputs split at every point and every pair of points: each field
// lies across the cuts in every way it can.
TEST(ValueScan, AnySplitOfAShortInput) {
    for (const SetCase& set : Sets()) {
        Bytes d = Random(24, 3);
        Plant(d, 1, set.values[0], wb::ByteOrder::Big);
        Plant(d, 9, set.values[1 % set.values.size()], wb::ByteOrder::Little);
        Plant(d, 11, set.values[0], wb::ByteOrder::Little);
        Plant(d, 16, set.values[2 % set.values.size()], wb::ByteOrder::Big);
        for (size_t a = 0; a <= d.size(); ++a)
            for (size_t b = a; b <= d.size(); ++b)
                ExpectSameAsReference(set.values, d, {a, b}, 1000000,
                                      std::string(set.name) + ", cut at " + std::to_string(a) + " and " +
                                          std::to_string(b));
        ExpectSameAsReference(set.values, d, Every(1, d.size()), 1000000, std::string(set.name) + ", bytewise");
    }
}

// Zero fill holds a zero value at every offset: the first hits are kept,
// all are counted, whatever the pieces.
TEST(ValueScan, HitsPerValueAreCappedAndAllCounted) {
    const Values values = {{0, 4}, {0x12345678, 4}, {0, 8}, {0xFFFF, 2}};
    Bytes d(100000, 0);
    Plant(d, 5000, values[1], wb::ByteOrder::Big);
    for (size_t at = 20000; at < 20100; ++at) d[at] = 0xFF;
    for (size_t cap : {size_t{0}, size_t{1}, size_t{64}})
        for (size_t piece : {size_t{7}, size_t{4096}, d.size()})
            ExpectSameAsReference(values, d, Every(piece, d.size()), cap,
                                  "cap " + std::to_string(cap) + ", pieces of " + std::to_string(piece));
}

TEST(ValueScan, NoValuesNoBytesAndBadWidths) {
    wb::CValueScanner none({});
    none.Update("abcdefgh", 8);
    EXPECT_TRUE(none.Hits().empty());
    EXPECT_EQ(none.Length(), 8u);

    wb::CValueScanner empty({{0x1234, 2}});
    empty.Update(nullptr, 0);
    EXPECT_TRUE(empty.Hits().empty());
    EXPECT_EQ(empty.Count(0), 0u);

    for (unsigned w : {0u, 1u, 3u, 5u, 16u})
        EXPECT_THROW(wb::CValueScanner({{1, 4}, {1, w}}), std::invalid_argument) << w << " bytes";
}

// The scan spread over threads, in blocks gathered from the updates or in
// slices of bytes in memory, against the scanner fed the same bytes: the
// blocks here are small, so fields lie across the blocks' and slices' edges
// in every way, and the caps fall inside a block, a slice or across them.
TEST(ValueScan, ParallelScanIsTheScannerSpreadOverThreads) {
    struct Split {
        unsigned threads;
        size_t block, update, bytes;  // the first `bytes` of the file
    };
    const std::vector<Split> splits = {
        {1, 64, 4096, 150000}, {2, 64, 4096, 70000},    {3, 100, 7, 70000},
        {4, 1, 1, 3000},       {8, 4093, 4096, 150000}, {2, 1 << 20, 100000, 150000},
    };
    for (const SetCase& set : Sets()) {
        const size_t kN = 150000;
        Bytes d = Random(kN, 29);
        std::mt19937 rng(31);
        for (size_t i = 0; i < 400; ++i) {
            const auto& v = set.values[i % set.values.size()];
            Plant(d, rng() % kN, v, i % 2 ? wb::ByteOrder::Big : wb::ByteOrder::Little);
        }
        // A run of one value's fields one after another: enough hits for the caps.
        for (size_t at = 60000; at < 61000; at += set.values[0].bytes)
            Plant(d, at, set.values[0], wb::ByteOrder::Big);
        for (size_t cap : {size_t{0}, size_t{3}, size_t{1000000}}) {
            for (const Split& s : splits) {
                const std::string what = std::string(set.name) + ", cap " + std::to_string(cap) + ", " +
                                         std::to_string(s.threads) + " threads, blocks of " +
                                         std::to_string(s.block) + ", updates of " + std::to_string(s.update);
                wb::CValueScanner one(set.values, cap);
                one.Update(d.data(), s.bytes);
                wb::CParallelScanner scan(set.values, cap, s.threads, s.block);
                for (size_t at = 0; at < s.bytes; at += s.update)
                    scan.Update(d.data() + at, std::min(s.update, s.bytes - at));
                scan.Finish();
                EXPECT_EQ(scan.Length(), s.bytes) << what;
                EXPECT_TRUE(scan.Hits() == one.Hits())
                    << what << "\n  got" << Describe(scan.Hits()) << "\n  want" << Describe(one.Hits());
                for (size_t v = 0; v < set.values.size(); ++v) ASSERT_EQ(scan.Count(v), one.Count(v)) << what;
            }
            wb::CValueScanner one(set.values, cap);
            one.Update(d.data(), d.size());
            for (unsigned threads : {1u, 2u, 5u, 8u}) {
                const wb::CValueScanner::Found all = wb::ScanInParallel(set.values, cap, d.data(), d.size(),
                                                                        threads);
                EXPECT_TRUE(all.hits == one.Hits()) << set.name << ", in memory, " << threads << " threads";
                for (size_t v = 0; v < set.values.size(); ++v)
                    ASSERT_EQ(all.counts[v], one.Count(v)) << set.name << ", in memory, " << threads << " threads";
            }
        }
    }
}

// Zero fill through the blocks, a file shorter than the carry between
// blocks, nothing at all, and a scanner dropped before it finished.
TEST(ValueScan, ParallelScanEdges) {
    const Values values = {{0, 4}, {0, 8}, {0x12345678, 4}};
    const Bytes zeros(50000, 0);
    wb::CValueScanner one(values, 64);
    one.Update(zeros.data(), zeros.size());
    wb::CParallelScanner scan(values, 64, 4, 1000);
    scan.Update(zeros.data(), zeros.size());
    scan.Finish();
    EXPECT_TRUE(scan.Hits() == one.Hits());
    EXPECT_EQ(scan.Count(0), one.Count(0));
    EXPECT_EQ(scan.Count(1), one.Count(1));

    for (size_t n = 0; n <= 9; ++n) {
        Bytes d = Random(n, 7);
        if (n >= 4) Plant(d, n - 4, values[2], wb::ByteOrder::Little);
        wb::CValueScanner ref(values, 64);
        ref.Update(d.data(), d.size());
        wb::CParallelScanner small(values, 64, 2, 3);
        small.Update(d.data(), d.size());
        small.Finish();
        EXPECT_TRUE(small.Hits() == ref.Hits()) << n << " bytes";
        EXPECT_TRUE(wb::ScanInParallel(values, 64, d.data(), d.size(), 4).hits == ref.Hits()) << n << " bytes";
    }

    wb::CParallelScanner none({}, 64, 4, 100);
    none.Update("abcdefghijklmnop", 16);
    none.Finish();
    EXPECT_TRUE(none.Hits().empty());

    // Blocks still in the threads' hands when the scanner goes.
    auto dropped = std::make_unique<wb::CParallelScanner>(values, 64, 4, 64);
    dropped->Update(zeros.data(), zeros.size());
    dropped.reset();
}

}  // namespace value_scan_suites
