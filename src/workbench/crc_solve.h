// Names a CRC from samples: records of a file, each with the value stored
// for it. Finds every Rocksoft parameter set (width, poly, init, refin,
// refout, xorout) that gives each sample's value; docs/features.md
// ("Solving a CRC from samples") has the method, its limits and its cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hashers/crc_params.h"

namespace sumvane::workbench {

// One record and the value stored for it.
struct CrcSample {
    std::vector<uint8_t> bytes;
    uint64_t value = 0;
    unsigned width = 0;  // bits of the stored value, 8..64
};

enum class SolveStatus {
    kSolved,            // `count` sets fit
    kNoCrc,             // no CRC of the width gives every sample's value
    kTooFewSamples,     // fewer than 2 samples, or fewer than 2 that differ
    kMixedWidths,       // the samples' values are of different widths
    kEqualLengthsOnly,  // one length only: the poly is found, init and xorout only together
    kUnderdetermined,   // 2 samples of different lengths and a width too wide to try every poly
    kTooLong,           // records so long that solving would take minutes (see docs/features.md)
    kCancelled,
};

// The widest CRC whose every poly is tried when the samples give no relation
// that the poly must satisfy (2 samples of different lengths).
inline constexpr unsigned kSearchWidth = 16;
// CRCs listed by default, each with all its parameter sets; more are only
// counted.
inline constexpr size_t kListedCrcs = 8;

struct SolveOptions {
    unsigned width = 0;              // the CRC's width, 8..64; 0 for the samples' value width
    size_t listLimit = kListedCrcs;  // CRCs listed
    // Called now and then (every few milliseconds of work) with the percent
    // done, 0..100; returning false cancels, and the solver returns
    // kCancelled without calling it again. May be empty.
    std::function<bool(unsigned percent)> progress;
};

struct SolveResult {
    SolveStatus status = SolveStatus::kNoCrc;
    unsigned width = 0;
    size_t samples = 0;                 // as given
    std::vector<unsigned> valueWidths;  // of the samples, distinct, increasing
    // kSolved: the parameter sets that fit; kEqualLengthsOnly: the polys
    // with their reflections that fit. Lower bounds when countAtLeast.
    uint64_t count = 0;
    // Of those, the CRCs that differ on some record. Where (x + 1)^k divides
    // the generator, 2^k sets (k up to 8) differ in init and xorout and yet
    // give every record the same value: one CRC.
    uint64_t crcs = 0;
    bool countAtLeast = false;
    // Every one of them when crcs <= listLimit, else none; each CRC's sets
    // together (a catalogue entry first, then by init), the CRCs by refin,
    // refout and poly. Each is cut to the width; for kEqualLengthsOnly each
    // has init 0 and the xorout that goes with it.
    std::vector<CrcParameters> sets;
    std::vector<bool> sameAsBefore;  // sets[i] is the same CRC as sets[i - 1]
};

// Samples of at least 2 distinct records of one value width. Throws only
// when memory runs out.
SolveResult SolveCrc(const std::vector<CrcSample>& samples, const SolveOptions& options = {});

// The parameters in the catalogue's notation, as "Copy model" writes them
// without the name: width=16 poly=0x1021 init=0x0000 refin=true refout=true
// xorout=0x0000 check=0x2189 residue=0x0000 (the digits the width needs;
// check is the CRC of "123456789").
std::string ModelLine(const CrcParameters& p);

// The answer lines, "SOLVED: ..."; none for a cancelled solve.
std::vector<std::string> SolvedLines(const SolveResult& result);

}  // namespace sumvane::workbench
