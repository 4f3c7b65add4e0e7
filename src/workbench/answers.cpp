#include "workbench/answers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "common/range_text.h"
#include "hashers/crc_bits.h"
#include "hashers/crc_model.h"
#include "hashers/hasher.h"
#include "settings/presets.h"
#include "workbench/byte_order.h"
#include "workbench/parallel_scan.h"

namespace sumvane::workbench {

namespace {

bool Holds(unsigned width, uint64_t value) { return value <= WidthMask(width); }

unsigned BytesOf(unsigned width) { return (width + 7) / 8; }

std::string Hex(uint64_t v) { return "0x" + HexDigits(v); }

// "61 CRCs", "1 CRC".
std::string Count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

Answer NothingOf(std::string text) {
    return {std::move(text), AnswerKind::kNothing, 0, std::nullopt, -1, std::nullopt};
}

std::string NoneLine(const ReadValue& value, const std::vector<Checksum>& tried) {
    const size_t crcs = static_cast<size_t>(
        std::count_if(tried.begin(), tried.end(), [](const Checksum& c) { return c.IsCrc(); }));
    const size_t sums = tried.size() - crcs;
    const std::string echo = value.Echo() + ": ";
    if (tried.empty()) return echo + "no catalogue CRC or checksum can hold it";
    if (tried.size() == 1)
        return echo + "the one " + (crcs ? "CRC" : "checksum") + " that can hold it, " + tried[0].name +
               ", does not give it";
    std::string what;
    if (crcs && sums) what = Count(crcs, "CRC", "CRCs") + " and " + Count(sums, "checksum", "checksums");
    else if (crcs) what = Count(crcs, "CRC", "CRCs");
    else what = Count(sums, "checksum", "checksums");
    return echo + "none of the " + what + " that can hold it";
}

}  // namespace

std::vector<Checksum> CandidatesFor(const ReadValue& value) {
    std::vector<Checksum> out;
    if (!value.IsNumber()) return out;
    const uint64_t v = value.Number();
    const uint64_t swapped = SwapBytes(v, value.Bytes());
    const auto take = [&](const Checksum& c) {
        if (value.width) {
            if (c.IsCrc() && c.width == value.width) out.push_back(c);
        } else if (Holds(c.width, v) || Holds(c.width, swapped)) {
            out.push_back(c);
        }
    };
    for (const Checksum& c : AllChecksums()) take(c);
    // The wider CRCs' variants for a value of a wide field only (a short one
    // is far likelier a narrower checksum's): those without their final xor
    // and the catalogue's neighbours, which together are every set of the
    // neighbours' rule, each once. A neighbour only at the value's own field
    // width: a wider one would have to leave its top bytes zero, as likely as
    // chance, and each costs the pass a register the catalogue does not run.
    if (value.width >= 32 || (!value.width && value.Bytes() >= 4)) {
        for (const Checksum& c : WithoutFinalXor()) take(c);
        for (const Checksum& c : CatalogueNeighbours())
            if ((c.width + 7) / 8 == value.Bytes()) take(c);
    }
    return out;
}

namespace {

// The bytes the value reads as: its field in the range's last bytes.
std::string WhereTail(uint64_t start, uint64_t length, unsigned k) {
    return " over " + MakeRangeText(start, length - k) + ", the range less its last " +
           (k == 1 ? std::string("byte") : std::to_string(k) + " bytes") + ", which hold" + (k == 1 ? "s" : "") +
           " it";
}

// The bytes after a header: the range less its first k bytes.
std::string WhereHead(uint64_t start, uint64_t length, unsigned k) {
    return " over " + MakeRangeText(start + k, length - k) + ", the range less its first " +
           (k == 1 ? std::string("byte") : std::to_string(k) + " bytes");
}

// Header first is tried for checksums of 32 bits and more: for a narrower
// one the Head() values times the places make more chance hits than real
// ones (docs/features.md).
bool HeadFirst(const CChecksumPass& pass, size_t i) {
    return pass.Head() > 0 && pass.Checksums()[i].width >= kHeadMinWidth && pass.HasHeadValues(i);
}

// The range ends in CRC i's own codeword (its CRC of the bytes before, as
// stored): then the CRC of any block that ends there is its residue.
bool EndsInCodeword(const CChecksumPass& pass, size_t i, uint64_t length) {
    const Checksum& cs = pass.Checksums()[i];
    const unsigned bytes = BytesOf(cs.width);
    if (!cs.IsCrc() || cs.width % 8 != 0 || bytes > pass.Tail() || length < 2ull * bytes) return false;
    const uint8_t* p = pass.LastBytes().data() + pass.LastBytes().size() - bytes;
    const uint64_t c = pass.Value(i, bytes);
    return c == BigEndian(p, bytes) || c == LittleEndian(p, bytes);
}

// The last `covered` bytes of the range are zeros or 0xFF: no answer.
bool ConstantRemainder(const CChecksumPass& pass, uint64_t covered) {
    return pass.ConstantSuffix() >= covered && (pass.LastByte() == 0 || pass.LastByte() == 0xFF);
}

// What to try next when a range from the file's first byte holds no
// checksum: its header may be longer than the bytes taken off for one.
std::string FromFirstByteHint(unsigned head) {
    return "; the range starts at the file's first byte: if a header there holds the checksum of what "
           "follows it" +
           std::string(head ? " and is longer than " + std::to_string(head) + " bytes" : "") +
           ", mark the payload after the header, or run from its first byte";
}

struct Ranked {
    Answer answer;
    unsigned width;
    size_t order;
};

std::vector<Answer> SurestFirst(std::vector<Ranked> hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const Ranked& a, const Ranked& b) {
        if (a.answer.chance != b.answer.chance) return a.answer.chance < b.answer.chance;
        if (a.width != b.width) return a.width > b.width;
        return a.order < b.order;
    });
    std::vector<Answer> out;
    out.reserve(hits.size());
    for (Ranked& r : hits) out.push_back(std::move(r.answer));
    return out;
}

}  // namespace

std::vector<Answer> IdentifyLines(const ReadValue& value, const CChecksumPass& pass, uint64_t start,
                                  uint64_t length) {
    const std::vector<Checksum>& tried = pass.Checksums();
    const uint64_t v = value.Number();
    const unsigned bytes = value.Bytes();
    const uint64_t swapped = SwapBytes(v, bytes);
    const double orders = swapped != v ? 2 : 1;
    const std::string echo = value.Echo() + " = ";
    std::vector<Ranked> hits;
    // A checksum of 8 bytes and more of any data but a constant is as likely
    // any of its values; a sum of sparse data is likely small. The search
    // that made a line compared the value with every candidate of its field's
    // size.
    std::map<unsigned, double> ofField;
    for (const Checksum& c : tried) ofField[BytesOf(c.width)] += orders;
    const auto add = [&](std::string text, size_t i, uint64_t covered) {
        Answer a = HitNaming(std::move(text), tried[i]);
        a.chance = ChanceOf(ofField[BytesOf(tried[i].width)], tried[i].width, v, covered, !tried[i].IsCrc());
        a.text += ChanceMark(a.chance);
        hits.push_back({std::move(a), tried[i].width, hits.size()});
    };
    for (size_t i = 0; i < tried.size(); ++i) {
        const uint64_t c = pass.Value(i, 0);
        if (c == v) add(echo + tried[i].name, i, length);
        else if (swapped != v && c == swapped) add(echo + tried[i].name + ", bytes swapped", i, length);
    }

    // The range may end in the value itself, in the field of the checksum's
    // width (a value copied without its leading zeros is shorter): then it
    // is the checksum of the range less those bytes. Tried beside the whole
    // range, as a block that holds its own checksum may also match whole.
    const std::vector<uint8_t>& last = pass.LastBytes();
    for (size_t i = 0; i < tried.size(); ++i) {
        const unsigned field = BytesOf(tried[i].width);
        // The field, and the bytes as copied when they are more (zeros copied with it).
        const unsigned fields[2] = {field, bytes > field ? bytes : 0u};
        for (const unsigned k : fields) {
            if (k == 0 || k > last.size() || length - k < field) continue;
            const uint8_t* p = last.data() + last.size() - k;
            const uint64_t be = BigEndian(p, k), le = LittleEndian(p, k);
            if (be != v && le != v) continue;
            const uint64_t c = pass.Value(i, k);
            if (c != be && c != le) continue;
            std::string line = echo + tried[i].name;
            if (c != v) line += ", bytes swapped";
            line += WhereTail(start, length, k);
            if (k > 1 && be != le) line += c == le ? " (little-endian)" : " (big-endian)";
            add(std::move(line), i, length - k);
        }
    }

    // Header first: the range less its first k bytes, which a header that
    // holds the checksum of what follows it starts with. Each candidate gives
    // Head() more values, so the odds count them all.
    std::map<unsigned, double> ofHead;
    for (size_t i = 0; i < tried.size(); ++i)
        if (HeadFirst(pass, i)) ofHead[BytesOf(tried[i].width)] += orders * pass.Head();
    const std::vector<uint8_t>& first = pass.FirstBytes();
    for (size_t i = 0; i < tried.size(); ++i) {
        if (!HeadFirst(pass, i) || EndsInCodeword(pass, i, length)) continue;
        const unsigned field = BytesOf(tried[i].width);
        for (unsigned k = 1; k <= pass.Head(); ++k) {
            // A payload of at least two fields: a sum of one word is the word.
            const uint64_t covered = length - k;
            if (covered < 2ull * field || ConstantRemainder(pass, covered)) continue;
            const uint64_t c = pass.HeadValue(i, k);
            if (c != v && (swapped == v || c != swapped)) continue;
            std::string line = echo + tried[i].name;
            if (c != v) line += ", bytes swapped";
            line += WhereHead(start, length, k);
            // Whether those first bytes hold the value, in which order.
            std::optional<bool> held;  // little-endian
            for (unsigned j = 0; j + field <= k && !held; ++j) {
                const uint64_t be = BigEndian(first.data() + j, field), le = LittleEndian(first.data() + j, field);
                if (be == c) held = false;
                else if (le == c) held = true;
            }
            if (held) {
                line += ", which hold" + std::string(k == 1 ? "s" : "") + " it";
                if (field > 1 && SwapBytes(c, field) != c) line += *held ? " (little-endian)" : " (big-endian)";
            }
            Answer a = HitNaming(std::move(line), tried[i]);
            a.chance = ChanceOf(ofHead[field], tried[i].width, v, covered, !tried[i].IsCrc());
            a.text += ChanceMark(a.chance);
            hits.push_back({std::move(a), tried[i].width, hits.size()});
        }
    }
    if (!hits.empty()) return SurestFirst(std::move(hits));
    return {NothingOf(NoneLine(value, tried))};
}

std::string UnreadableLine(const std::string& text) {
    std::string shown;
    for (char ch : CutText(text, 40)) shown += static_cast<unsigned char>(ch) < 0x20 ? ' ' : ch;
    return "cannot read \"" + shown + "\" as a value";
}

std::string NoTextLine() { return "the clipboard holds no text"; }

double EffectiveBits(unsigned width, uint64_t value, uint64_t covered, bool plainIsLikely) {
    // A value can hold no more than the checksum's bits, nor than the bytes it
    // was computed over (a sum of 2 bytes takes 511 values).
    double bits = std::min<double>(width, 8.0 * static_cast<double>(covered));
    if (!plainIsLikely) return bits;
    // Fields of real files, and sums of sparse data, are mostly small
    // numbers, flags and fill: a plain value is only as rare as the values
    // at least as plain as it, counted in its field's bits. From 16 bits up
    // a sparse one (at most an eighth of those bits set, or clear) counts as
    // the values with at most as many one bits (or zero bits); any value as the values
    // nearer to 0 than it (addresses, sizes and counts fill the low bits), and
    // as near to -1 as to 0 from 16 bits up (offsets and deltas are signed).
    // A random value keeps about its width.
    const unsigned field = 8 * ((width + 7) / 8);
    const uint64_t mask = WidthMask(field);
    const unsigned ones = static_cast<unsigned>(std::popcount(value & mask));
    const unsigned plain = std::min(ones, field - ones);
    // Not for one byte: there a single bit set or clear leaves 18 of the 256
    // values, which would make a real CRC-8 (0xf7, 0xfe) look like fill.
    if (field >= 16 && 8 * plain <= field) {
        double count = 0, choose = 1;
        for (unsigned i = 0; i <= plain; ++i) {
            count += choose;
            choose = choose * (field - i) / (i + 1);
        }
        bits = std::min(bits, std::log2(2 * count));  // as few ones, or as few zeros
    }
    // Nearer to 0, or from 16 bits up nearer to -1 (offsets and deltas are
    // signed): the 2^b values below its highest bit b on each side.
    const bool signedToo = field >= 16;
    const uint64_t low = signedToo ? std::min(value & mask, ~value & mask) : value & mask;
    bits = std::min<double>(bits, (low ? BitsNeeded(low) : 0) + (signedToo ? 1 : 0));
    return bits;
}

double ChanceOf(double comparisons, unsigned width, uint64_t value, uint64_t covered, bool plainIsLikely) {
    return comparisons * std::exp2(-EffectiveBits(width, value, covered, plainIsLikely));
}

std::string ChanceMark(double chance) {
    if (!(chance > 1e-3)) return {};
    double n = 1 / chance;
    if (n >= 100) {
        double scale = 1;
        while (n >= 100) {
            n /= 10;
            scale *= 10;
        }
        n = std::round(n) * scale;
    } else {
        n = std::max(1.0, std::round(n));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", n);
    return std::string(" (could be chance: about 1 in ") + text + ")";
}

std::vector<Checksum> FindCandidates(const std::optional<CrcParameters>& crcT) {
    std::vector<Checksum> list = AllChecksums();
    list.insert(list.end(), WithoutFinalXor().begin(), WithoutFinalXor().end());
    list.insert(list.end(), CatalogueNeighbours().begin(), CatalogueNeighbours().end());
    if (crcT) {
        const Checksum own = CustomCrc("the CRC<T> result's CRC", *crcT);
        const bool known = std::any_of(list.begin(), list.end(), [&](const Checksum& c) {
            return c.IsCrc() && c.crc.width == own.crc.width && c.crc.poly == own.crc.poly &&
                   c.crc.init == own.crc.init && c.crc.xorout == own.crc.xorout && c.crc.refin == own.crc.refin &&
                   c.crc.refout == own.crc.refout;
        });
        if (!known) list.push_back(own);
    }
    return list;
}

namespace {

// CRCs of 32 bits and more and ADLER-32: rare enough by chance to be looked
// for in the whole file.
bool SearchedEverywhere(const Checksum& c) { return c.width >= 32 && (c.IsCrc() || c.name == "ADLER-32"); }

enum class Place { kOwn, kLast, kFirst, kAfter, kBefore, kNear, kEdge, kFile };

std::string PlaceText(Place place, unsigned less, unsigned bytes, uint64_t gap) {
    switch (place) {
    case Place::kLast:
        if (less == bytes)
            return bytes == 1 ? "the range's last byte" : "the range's last " + std::to_string(bytes) + " bytes";
        return "in the range's last " + std::to_string(less) + " bytes";
    case Place::kFirst:
        // `less` is the bytes taken off, `gap` the bytes after the field.
        if (less == bytes && gap == 0)
            return bytes == 1 ? "the range's first byte" : "the range's first " + std::to_string(bytes) + " bytes";
        return "in the range's first " + std::to_string(less) + " bytes";
    case Place::kAfter:
        return gap == 0 ? "right after the range"
                        : std::to_string(gap) + (gap == 1 ? " byte" : " bytes") + " after the range";
    case Place::kBefore:
        return gap == 0 ? "right before the range"
                        : std::to_string(gap) + (gap == 1 ? " byte" : " bytes") + " before the range";
    case Place::kNear: return "within 4 KiB of the range or of the file's ends";
    case Place::kEdge: return "in the file's first or last 64 bytes";
    case Place::kFile: return "in the file";
    case Place::kOwn: return {};
    }
    return {};
}

struct Hit {
    size_t checksum;
    unsigned less;
    uint64_t offset;
    uint64_t distance;
    Place place;
    bool bigEndian;
    double chance;
    std::optional<uint64_t> value;  // the value found, when not the checksum's over the bytes covered
    unsigned head = 0;              // the range's first bytes taken off (then `less` is 0)
};

bool AllEqual(const uint8_t* p, unsigned n) {
    return std::all_of(p, p + n, [p](uint8_t b) { return b == p[0]; });
}

}  // namespace

std::vector<ScanValue> WideValues(const CChecksumPass& pass) {
    std::vector<ScanValue> out;
    for (size_t i = 0; i < pass.Checksums().size(); ++i) {
        const Checksum& c = pass.Checksums()[i];
        const unsigned n = BytesOf(c.width);
        if (!SearchedEverywhere(c) || (n != 4 && n != 8)) continue;
        const ScanValue v{pass.Value(i, 0), n};
        const bool known = std::any_of(out.begin(), out.end(),
                                       [&](const ScanValue& o) { return o.value == v.value && o.bytes == n; });
        if (!known) out.push_back(v);
    }
    return out;
}

Surroundings SurroundingsIn(const uint8_t* file, uint64_t size, uint64_t start, uint64_t length,
                            const std::vector<ScanValue>& wide) {
    Surroundings s;
    s.fileSize = size;
    const uint64_t end = start + length, reach = kBesideBytes + kNearBytes;
    s.before.assign(file + start - std::min(start, reach), file + start);
    s.after.assign(file + end, file + end + std::min(size - end, reach));
    s.head.assign(file, file + std::min(size, kNearBytes));
    s.foot.assign(file + size - std::min(size, kNearBytes), file + size);
    s.scanned = wide;
    s.wide = ScanInParallel(wide, kWideHitsPerValue, file, static_cast<size_t>(size)).hits;
    return s;
}

namespace {

// A place a stored checksum is looked for: its bytes and where they lie.
struct Spot {
    uint64_t at;
    Place place;
    uint64_t distance;
    uint64_t be, le;  // the field read big- and little-endian
    bool equal;       // its bytes all equal
};

struct Spots {
    std::vector<Spot> list;
    std::map<Place, double> perPlace;  // how many of them lie there
    std::vector<uint64_t> sorted;      // their offsets
    bool Has(uint64_t at) const { return std::binary_search(sorted.begin(), sorted.end(), at); }
};

struct HeadSpots {
    std::vector<Spot> first;   // by offset in the range
    std::vector<Spot> beside;  // after and before the range, the nearest first
};

}  // namespace

std::vector<Answer> FindStoredLines(const CChecksumPass& pass, uint64_t start, uint64_t length,
                                    const Surroundings& around, const std::vector<uint8_t>* rangeBytes) {
    const std::vector<Checksum>& all = pass.Checksums();
    const uint64_t end = start + length;
    std::vector<Hit> hits;
    // Comparisons made by each search, by where it looked and the field's
    // bytes: a hit's odds are those of the search that made it.
    std::map<std::pair<Place, unsigned>, double> compared, headCompared;
    unsigned tailMax = 0;
    const auto valueOf = [&](const Hit& h) {
        return h.head ? pass.HeadValue(h.checksum, h.head) : pass.Value(h.checksum, h.less);
    };

    // Where the range's bytes are covered, no checksum of them lies.
    const auto Outside = [&](uint64_t at, unsigned bytes) { return at >= end || at + bytes <= start; };
    // The places beside and near the range a field of `bytes` is looked for,
    // each once, in the order first looked at: they depend only on the
    // field's bytes, whether it is wider than 8 bits and a 32-bit sum.
    std::map<std::tuple<unsigned, bool, bool>, Spots> spotCache;
    const auto spotsFor = [&](unsigned bytes, bool wider8, bool sum32) -> const Spots& {
        const auto [it, added] = spotCache.try_emplace({bytes, wider8, sum32});
        Spots& spots = it->second;
        if (!added) return spots;
        std::vector<Spot> met;
        const auto add = [&](const uint8_t* p, uint64_t at, Place place, uint64_t distance) {
            met.push_back({at, place, distance, BigEndian(p, bytes), LittleEndian(p, bytes), AllEqual(p, bytes)});
        };
        const uint64_t gaps = wider8 ? kBesideBytes : 0;
        for (uint64_t g = 0; g <= gaps; ++g) {
            if (around.after.size() >= g + bytes) add(around.after.data() + g, end + g, Place::kAfter, g);
        }
        if (wider8) {
            for (uint64_t g = 0; g <= gaps; ++g) {
                if (around.before.size() < g + bytes) break;
                add(around.before.data() + around.before.size() - g - bytes, start - g - bytes, Place::kBefore, g);
            }
        }
        const auto scan = [&](const std::vector<uint8_t>& block, uint64_t base, uint64_t from, uint64_t to,
                              Place place) {
            for (uint64_t j = from; j + bytes <= std::min<uint64_t>(block.size(), to); ++j) {
                const uint64_t at = base + j;
                if (!Outside(at, bytes)) continue;
                const uint64_t distance = at >= end ? at - end : start - (at + bytes);
                add(block.data() + j, at, place, distance);
            }
        };
        if (sum32 && length >= kNearFrom) {
            const uint64_t reach = kBesideBytes + kNearBytes;
            scan(around.after, end, 0, reach, Place::kNear);
            scan(around.before, start - around.before.size(), 0, reach, Place::kNear);
            scan(around.head, 0, 0, kNearBytes, Place::kNear);
            scan(around.foot, around.fileSize - around.foot.size(), 0, kNearBytes, Place::kNear);
        } else if (sum32) {
            scan(around.head, 0, 0, kEdgeBytes, Place::kEdge);
            const uint64_t footFrom = around.foot.size() - std::min<uint64_t>(around.foot.size(), kEdgeBytes);
            scan(around.foot, around.fileSize - around.foot.size(), footFrom, around.foot.size(), Place::kEdge);
        }
        // A place met twice (the blocks overlap in a small file) counts
        // once, as the first search that looked there.
        std::vector<size_t> byOffset(met.size());
        for (size_t k = 0; k < met.size(); ++k) byOffset[k] = k;
        std::stable_sort(byOffset.begin(), byOffset.end(),
                         [&](size_t a, size_t b) { return met[a].at < met[b].at; });
        std::vector<bool> first(met.size(), false);
        for (size_t k = 0; k < byOffset.size(); ++k) {
            if (k > 0 && met[byOffset[k]].at == met[byOffset[k - 1]].at) continue;
            first[byOffset[k]] = true;
            spots.sorted.push_back(met[byOffset[k]].at);
        }
        for (size_t k = 0; k < met.size(); ++k) {
            if (!first[k]) continue;
            spots.list.push_back(met[k]);
            spots.perPlace[met[k].place] += 1;
        }
        return spots;
    };

    // Header first's places for a field of `bytes`: in the range's first
    // bytes, and after and before the range, alternately, as they are
    // compared.
    std::map<unsigned, HeadSpots> headSpotCache;
    const auto headSpotsFor = [&](unsigned bytes) -> const HeadSpots& {
        const auto [it, added] = headSpotCache.try_emplace(bytes);
        HeadSpots& spots = it->second;
        if (!added) return spots;
        const auto spot = [&](const uint8_t* p, uint64_t at, Place place, uint64_t distance) {
            return Spot{at, place, distance, BigEndian(p, bytes), LittleEndian(p, bytes), AllEqual(p, bytes)};
        };
        const std::vector<uint8_t>& firstBytes = pass.FirstBytes();
        for (size_t j = 0; j + bytes <= firstBytes.size(); ++j)
            spots.first.push_back(spot(firstBytes.data() + j, start + j, Place::kFirst, 0));
        for (uint64_t g = 0; g <= kBesideBytes; ++g) {
            if (around.after.size() >= g + bytes)
                spots.beside.push_back(spot(around.after.data() + g, end + g, Place::kAfter, g));
            if (around.before.size() >= g + bytes)
                spots.beside.push_back(spot(around.before.data() + around.before.size() - g - bytes,
                                            start - g - bytes, Place::kBefore, g));
        }
        return spots;
    };

    for (size_t i = 0; i < all.size(); ++i) {
        const Checksum& cs = all[i];
        const unsigned bytes = BytesOf(cs.width);
        const double orders = bytes > 1 ? 2 : 1;
        const bool everywhere = SearchedEverywhere(cs);
        const bool sum32 = cs.width >= 32 && !everywhere;
        // A range that ends in this CRC's own codeword gives its residue over
        // the whole range, a constant found at every field that holds it.
        const bool codeword = EndsInCodeword(pass, i, length);
        for (unsigned less = 0; less <= pass.Tail(); ++less) {
            // A remainder shorter than the checksum's field is no block it covers.
            if (less > 0 && (less >= length || length - less < bytes)) break;
            if (less == 0 && codeword) continue;
            if (less > 0) tailMax = std::max(tailMax, less);
            const uint64_t covered = length - less;
            // Over a constant block every checksum is the constant input's:
            // zeros and 0xFF say nothing, another byte nothing where the
            // place is constant too.
            const bool constant = pass.ConstantPrefix() >= covered;
            if (constant && (pass.FirstByte() == 0 || pass.FirstByte() == 0xFF)) continue;
            const uint64_t c = pass.Value(i, less);
            const auto check = [&](const Spot& spot) {
                if ((spot.be != c && spot.le != c) || (constant && spot.equal)) return;
                hits.push_back({i, less, spot.at, spot.distance, spot.place, spot.be == c && spot.be != spot.le, 0,
                                std::nullopt});
            };
            if (less > 0) {
                // In the range's own last bytes, after the bytes it covers.
                if (less >= bytes && (cs.width > 8 || less == 1)) {
                    const uint8_t* p = pass.LastBytes().data() + pass.LastBytes().size() - less;
                    compared[{Place::kLast, bytes}] += orders;
                    check({end - less, Place::kLast, 0, BigEndian(p, bytes), LittleEndian(p, bytes),
                           AllEqual(p, bytes)});
                }
                continue;
            }
            // Beside the range, and near it or at the file's ends for the
            // 32-bit sums: the same places for every checksum of one kind.
            const Spots& spots = spotsFor(bytes, cs.width > 8, sum32);
            for (const auto& [place, n] : spots.perPlace) compared[{place, bytes}] += orders * n;
            for (const Spot& spot : spots.list) check(spot);
            // A header that holds a checksum of itself, with its own field as zeros.
            if (rangeBytes && rangeBytes->size() == length && length <= kOwnFieldMax && length >= 2ull * bytes &&
                !constant) {
                const uint8_t* r = rangeBytes->data();
                const std::vector<uint64_t> zeroed = WithFieldZeroed(cs, r, static_cast<size_t>(length), bytes, c);
                for (size_t at = 0; at < zeroed.size(); ++at) {
                    compared[{Place::kOwn, bytes}] += orders;
                    const uint64_t be = BigEndian(r + at, bytes), le = LittleEndian(r + at, bytes);
                    if (be != zeroed[at] && le != zeroed[at]) continue;
                    hits.push_back(
                        {i, less, start + at, 0, Place::kOwn, be == zeroed[at] && be != le, 0, zeroed[at]});
                }
            }
            if (everywhere && (bytes == 4 || bytes == 8)) {
                const uint64_t places = around.fileSize >= length + bytes ? around.fileSize - length - bytes + 1
                                                                          : 0;
                compared[{Place::kFile, bytes}] += orders * static_cast<double>(places);
                std::set<uint64_t> seen;
                for (const ScanHit& h : around.wide) {
                    const ScanValue& found = around.scanned[h.value];
                    if (found.bytes != bytes || found.value != c || spots.Has(h.offset) ||
                        seen.contains(h.offset) || !Outside(h.offset, bytes))
                        continue;
                    const uint64_t le = h.order == ByteOrder::Little ? c : SwapBytes(c, bytes);
                    if (constant && le == (le & 0xFF) * (WidthMask(8 * bytes) / 0xFF)) continue;
                    const uint64_t distance = h.offset >= end ? h.offset - end : start - (h.offset + bytes);
                    seen.insert(h.offset);
                    hits.push_back(
                        {i, less, h.offset, distance, Place::kFile, h.order == ByteOrder::Big, 0, std::nullopt});
                }
            }
        }

        // Header first: the range less its first k bytes, looked for in
        // those bytes and beside the range. Not farther: Head() values per
        // checksum would make the wider places' chance hits outnumber real
        // ones (docs/features.md).
        if (!HeadFirst(pass, i) || codeword) continue;
        double first = 0, after = 0, before = 0;  // comparisons
        const HeadSpots& spots = headSpotsFor(bytes);
        for (unsigned k = 1; k <= pass.Head(); ++k) {
            const uint64_t covered = length - k;
            if (covered < 2ull * bytes || ConstantRemainder(pass, covered)) continue;
            const bool constant = pass.ConstantSuffix() >= covered;
            const uint64_t c = pass.HeadValue(i, k);
            // The first bytes and the places beside the range never meet.
            const auto check = [&](const Spot& spot, uint64_t distance) {
                (spot.place == Place::kFirst ? first : spot.place == Place::kAfter ? after : before) += orders;
                if ((spot.be != c && spot.le != c) || (constant && spot.equal)) return;
                hits.push_back(
                    {i, 0, spot.at, distance, spot.place, spot.be == c && spot.be != spot.le, 0, std::nullopt, k});
            };
            for (unsigned j = 0; j + bytes <= k && j < spots.first.size(); ++j)
                check(spots.first[j], k - j - bytes);
            for (const Spot& spot : spots.beside) check(spot, spot.distance);
        }
        headCompared[{Place::kFirst, bytes}] += first;
        headCompared[{Place::kAfter, bytes}] += after;
        headCompared[{Place::kBefore, bytes}] += before;
    }

    // Odds, then one line per checksum and value, its surest place first.
    for (Hit& h : hits) {
        const Checksum& cs = all[h.checksum];
        const double made = (h.head ? headCompared : compared)[{h.place, BytesOf(cs.width)}];
        h.chance = ChanceOf(made, cs.width, h.value.value_or(valueOf(h)), length - h.less - h.head, true);
    }
    // A value chance alone would give once or more is no answer, but for a
    // full-width value found far off in a large file: the odds say what it is
    // worth, and a ZIP or GPT keeps its CRCs so.
    hits.erase(std::remove_if(hits.begin(), hits.end(),
                              [&](const Hit& h) {
                                  const Checksum& cs = all[h.checksum];
                                  return h.chance >= 1 &&
                                         !(h.place == Place::kFile && !h.value &&
                                           EffectiveBits(cs.width, valueOf(h), length - h.less, true) >= cs.width);
                              }),
               hits.end());
    std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
        if (a.chance != b.chance) return a.chance < b.chance;
        if (a.distance != b.distance) return a.distance < b.distance;
        if (all[a.checksum].width != all[b.checksum].width) return all[a.checksum].width > all[b.checksum].width;
        return a.place < b.place;
    });
    std::vector<Answer> lines;
    std::map<std::tuple<size_t, unsigned, bool, unsigned>, size_t> lineOf;  // (checksum, less, own, head) -> line
    std::vector<size_t> morePlaces;
    std::vector<std::string> ends;
    for (const Hit& h : hits) {
        const auto key = std::make_tuple(h.checksum, h.less, h.place == Place::kOwn, h.head);
        const auto known = lineOf.find(key);
        if (known != lineOf.end()) {
            ++morePlaces[known->second];
            continue;
        }
        const Checksum& cs = all[h.checksum];
        const unsigned bytes = BytesOf(cs.width);
        lineOf[key] = lines.size();
        const bool own = h.place == Place::kOwn;
        Answer a = HitNaming(cs.name + " of " + MakeRangeText(start + h.head, length - h.less - h.head) +
                                 (own ? " with its own field at " : " at ") + Hex(h.offset),
                             cs);
        a.chance = h.chance;
        // A sample is the range's first bytes; a header's payload is not.
        if (!own && !h.head) a.stored = StoredValue{h.value.value_or(valueOf(h)), cs.width, length - h.less};
        std::string tail = own ? " taken as zeros" : "";
        if (bytes > 1) tail += h.bigEndian ? ", big-endian" : ", little-endian";
        if (!own) tail += " (" + PlaceText(h.place, h.head ? h.head : h.less, bytes, h.distance) + ")";
        tail += ChanceMark(h.chance);
        ends.push_back(std::move(tail));
        morePlaces.push_back(0);
        lines.push_back(std::move(a));
    }
    for (size_t k = 0; k < lines.size(); ++k) {
        if (morePlaces[k])
            lines[k].text += " and " + std::to_string(morePlaces[k]) +
                             (morePlaces[k] == 1 ? " more place" : " more places");
        lines[k].text += ends[k];
    }
    const size_t total = lines.size();
    if (total > kMaxFoundLines) {
        lines.resize(kMaxFoundLines);
        lines.push_back(NoteAnswer(std::to_string(total - kMaxFoundLines) + " more places not shown"));
    }
    if (lines.empty()) {
        const size_t crcs = static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [](const Checksum& c) { return c.IsCrc(); }));
        std::string less;
        if (tailMax == 1) less = " and of it less its last 1 byte";
        else if (tailMax > 1) less = " and of it less its last 1 to " + std::to_string(tailMax) + " bytes";
        // Header first, where a payload of two fields of that width is left:
        // every CRC, the families only up to their bound.
        const uint64_t payload = uint64_t{2} * (kHeadMinWidth / 8);
        const uint64_t head = length > payload ? std::min<uint64_t>(pass.Head(), length - payload) : 0;
        if (head > 0)
            less += std::string(", ") + (length > kHeadFamiliesMax ? "the CRCs" : "those") + " of " +
                    std::to_string(kHeadMinWidth) + " bits and more also of it less its first " +
                    (head == 1 ? std::string("byte") : "1 to " + std::to_string(head) + " bytes");
        lines.push_back(NothingOf("no stored checksum: " + Count(crcs, "CRC", "CRCs") + " and " +
                                  Count(all.size() - crcs, "checksum", "checksums") + " of " +
                                  MakeRangeText(start, length) + less +
                                  ", looked for in its last bytes, up to 8 bytes beside it, within 4 KiB of it "
                                  "and of the file's ends (32-bit sums) and in the whole file (CRCs of 32 bits "
                                  "and more and ADLER-32)" +
                                  (start == 0 ? FromFirstByteHint(pass.Head()) : std::string())));
    }
    return lines;
}

namespace {

// The six parameters of the model line, each cut to the width.
std::string ParametersText(const CrcParameters& c) {
    const uint64_t mask = WidthMask(c.width);
    const auto flag = [](bool b) { return b ? "true" : "false"; };
    return "width=" + std::to_string(c.width) + " poly=" + ParameterText(c.width, c.poly & mask) +
           " init=" + ParameterText(c.width, c.init & mask) + " refin=" + flag(c.refin) +
           " refout=" + flag(c.refout) + " xorout=" + ParameterText(c.width, c.xorout & mask);
}

// The CRC of "123456789" by the model's own bit step.
uint64_t CheckValue(const CrcParameters& c) {
    const uint64_t mask = WidthMask(c.width);
    uint64_t reg = c.init & mask;
    for (const char ch : std::string("123456789")) {
        const auto byte = static_cast<uint64_t>(static_cast<unsigned char>(ch));
        reg = crc::FeedByte(reg, c.refin ? Reflect(byte, 8) : byte, c.width, c.poly & mask);
    }
    if (c.refout) reg = Reflect(reg, static_cast<int>(c.width));
    return (reg ^ c.xorout) & mask;
}

}  // namespace

std::string ModelText(const CrcParameters& crc, const std::optional<std::string>& name) {
    const uint64_t mask = WidthMask(crc.width);
    std::string text = ParametersText(crc) + " check=" + ParameterText(crc.width, CheckValue(crc)) + " residue=" +
                       ParameterText(crc.width, CrcResidue(crc.width, crc.poly & mask, crc.refin, crc.refout,
                                                           crc.xorout & mask));
    if (name) text += " name=\"" + *name + "\"";
    return text;
}

std::string ModelText(size_t presetRow) {
    return ModelText(PresetParameters(presetRow), std::string(CrcPresets[presetRow].name));
}

int CatalogueRowOf(const CrcParameters& crc) {
    const uint64_t mask = WidthMask(crc.width);
    return FindPreset(crc.width, crc.poly & mask, crc.init & mask, crc.refin, crc.refout, crc.xorout & mask);
}

std::optional<std::string> CrcFamilyName(const CrcParameters& crc) {
    const int row = CatalogueRowOf(crc);
    if (row >= 0) return PresetAnswerName(CrcPresets[row]);
    const uint64_t mask = WidthMask(crc.width);
    if ((crc.xorout & mask) != 0) return std::nullopt;
    CrcParameters withXor = crc;
    withXor.xorout = mask;
    const int family = CatalogueRowOf(withXor);
    if (family < 0) return std::nullopt;
    return PresetAnswerName(CrcPresets[family]) + ", without its final xor";
}

std::string CrcName(const CrcParameters& crc) { return CrcFamilyName(crc).value_or(ParametersText(crc)); }

CrcParameters PresetParameters(size_t presetRow) { return AllChecksums()[presetRow].crc; }

Answer HitNaming(std::string text, const Checksum& named) {
    Answer a{std::move(text), AnswerKind::kHit, 0, std::nullopt, named.preset, std::nullopt};
    if (named.IsCrc()) a.crc = named.crc;
    return a;
}

}  // namespace sumvane::workbench
