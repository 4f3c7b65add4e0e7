#include "workbench/answers.h"

#include <algorithm>
#include <cstdlib>

#include "common/range_text.h"
#include "hashers/crc_bits.h"
#include "hashers/crc_model.h"
#include "hashers/hasher.h"
#include "settings/presets.h"
#include "workbench/byte_order.h"

namespace sumvane::workbench {

namespace {

bool Holds(unsigned width, uint64_t value) { return value <= WidthMask(width); }

unsigned BytesOf(unsigned width) { return (width + 7) / 8; }

std::string Hex(uint64_t v) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[v & 0xF]);
        v >>= 4;
    } while (v);
    return "0x" + out;
}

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
    for (const Checksum& c : AllChecksums()) {
        if (value.width) {
            if (c.IsCrc() && c.width == value.width) out.push_back(c);
        } else if (Holds(c.width, v) || Holds(c.width, swapped)) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<Answer> IdentifyLines(const ReadValue& value, const CChecksumPass& pass, uint64_t start,
                                  uint64_t length) {
    const std::vector<Checksum>& tried = pass.Checksums();
    const uint64_t v = value.Number();
    const unsigned bytes = value.Bytes();
    const uint64_t swapped = SwapBytes(v, bytes);
    const std::string echo = value.Echo() + " = ";
    std::vector<Answer> lines;
    for (size_t i = 0; i < tried.size(); ++i) {
        const uint64_t c = pass.Value(i, 0);
        if (c == v) lines.push_back(HitNaming(echo + tried[i].name, tried[i]));
        else if (swapped != v && c == swapped)
            lines.push_back(HitNaming(echo + tried[i].name + ", bytes swapped", tried[i]));
    }
    if (!lines.empty()) return lines;

    // The range may end in the value itself: then it is the checksum of the
    // range less those bytes.
    if (pass.Tail() == bytes && length > bytes) {
        const uint8_t* last = pass.LastBytes().data();
        const uint64_t be = BigEndian(last, bytes), le = LittleEndian(last, bytes);
        if (be == v || le == v) {
            const std::string where = " over " + MakeRangeText(start, length - bytes) +
                                      ", the range less its last " +
                                      (bytes == 1 ? std::string("byte") : std::to_string(bytes) + " bytes") +
                                      ", which hold" + (bytes == 1 ? "s" : "") + " it";
            for (size_t i = 0; i < tried.size(); ++i) {
                const uint64_t c = pass.Value(i, bytes);
                if (c != be && c != le) continue;
                std::string line = echo + tried[i].name;
                if (c != v) line += ", bytes swapped";
                line += where;
                if (bytes > 1 && be != le) line += c == le ? " (little-endian)" : " (big-endian)";
                lines.push_back(HitNaming(std::move(line), tried[i]));
            }
            if (!lines.empty()) return lines;
        }
    }
    return {NothingOf(NoneLine(value, tried))};
}

std::string UnreadableLine(const std::string& text) {
    std::string shown;
    for (char ch : CutText(text, 40)) shown += static_cast<unsigned char>(ch) < 0x20 ? ' ' : ch;
    return "cannot read \"" + shown + "\" as a value";
}

std::string NoTextLine() { return "the clipboard holds no text"; }

namespace {

enum class Place { kLast, kAfter, kBefore, kHead, kFoot };

struct Hit {
    uint64_t distance;
    unsigned width;
    Place place;
    size_t order;  // of discovery, to keep ties stable
    Answer answer;
};

std::string PlaceText(Place place, unsigned less, unsigned bytes) {
    switch (place) {
    case Place::kLast:
        if (less == bytes)
            return bytes == 1 ? "the range's last byte" : "the range's last " + std::to_string(bytes) + " bytes";
        return "in the range's last " + std::to_string(less) + " bytes";
    case Place::kAfter: return "right after the range";
    case Place::kBefore: return "right before the range";
    case Place::kHead: return "in the file's first 64 bytes";
    case Place::kFoot: return "in the file's last 64 bytes";
    }
    return {};
}

}  // namespace

std::vector<Answer> FindStoredLines(const CChecksumPass& pass, uint64_t start, uint64_t length,
                                    const Surroundings& around) {
    const std::vector<Checksum>& all = pass.Checksums();
    const uint64_t end = start + length;
    std::vector<Hit> hits;

    for (size_t i = 0; i < all.size(); ++i) {
        const unsigned width = all[i].width;
        const unsigned bytes = BytesOf(width);
        const bool narrow = width <= 8;
        for (unsigned less = 0; less <= pass.Tail(); ++less) {
            if (less >= length) break;
            const uint64_t c = pass.Value(i, less);
            const std::string head = all[i].name + " of " + MakeRangeText(start, length - less) + " at ";
            const auto check = [&](const uint8_t* p, uint64_t offset, Place place, uint64_t distance) {
                const uint64_t be = BigEndian(p, bytes), le = LittleEndian(p, bytes);
                if (be != c && le != c) return;
                std::string line = head + Hex(offset);
                if (bytes > 1 && be != le) line += be == c ? ", big-endian" : ", little-endian";
                line += " (" + PlaceText(place, less, bytes) + ")";
                if (narrow) line += " (8 bits: could be chance)";
                Answer hit = HitNaming(std::move(line), all[i]);
                hit.stored = StoredValue{c, width, length - less};
                hits.push_back({distance, width, place, hits.size(), std::move(hit)});
            };
            // In the range's own last bytes, after the bytes it covers.
            if (less >= bytes && (!narrow || less == 1)) {
                const size_t at = pass.LastBytes().size() - less;
                check(pass.LastBytes().data() + at, end - less, Place::kLast, 0);
            }
            if (less != 0) continue;
            if (around.after.size() >= bytes) check(around.after.data(), end, Place::kAfter, 0);
            if (narrow) continue;
            if (around.before.size() >= bytes)
                check(around.before.data() + around.before.size() - bytes, start - bytes, Place::kBefore, 0);
            // The file's first and last bytes, where the checksum would not
            // lie in the bytes it covers and no other place already looked.
            const auto scan = [&](const std::vector<uint8_t>& block, uint64_t base, Place place) {
                for (size_t j = 0; j + bytes <= block.size(); ++j) {
                    const uint64_t at = base + j;
                    if (at + bytes > start && at < end) continue;
                    if (at == end || at + bytes == start) continue;
                    if (place == Place::kFoot && at + bytes <= around.head.size()) continue;
                    const uint64_t distance = at >= end ? at - end : start - (at + bytes);
                    check(block.data() + j, at, place, distance);
                }
            };
            scan(around.head, 0, Place::kHead);
            scan(around.foot, around.fileSize - around.foot.size(), Place::kFoot);
        }
    }

    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        // Nearest first; at one distance the wider checksum, which chance
        // matches less often.
        if (a.distance != b.distance) return a.distance < b.distance;
        if (a.width != b.width) return a.width > b.width;
        return a.place < b.place;
    });
    std::vector<Answer> lines;
    for (size_t i = 0; i < hits.size() && i < kMaxFoundLines; ++i) lines.push_back(std::move(hits[i].answer));
    if (hits.size() > kMaxFoundLines)
        lines.push_back(NoteAnswer(std::to_string(hits.size() - kMaxFoundLines) + " more places not shown"));
    if (lines.empty()) {
        const size_t crcs = static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [](const Checksum& c) { return c.IsCrc(); }));
        lines.push_back(
            NothingOf("no stored checksum: " + Count(crcs, "CRC", "CRCs") + " and " +
                      Count(all.size() - crcs, "checksum", "checksums") + " of " + MakeRangeText(start, length) +
                      " and of it less its last 1 to " + std::to_string(pass.Tail()) +
                      " bytes, looked for right after the range, in its last bytes, right before it and in "
                      "the file's first and last 64 bytes"));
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
    if (row >= 0) return PresetListText(CrcPresets[row]);
    const uint64_t mask = WidthMask(crc.width);
    if ((crc.xorout & mask) != 0) return std::nullopt;
    CrcParameters withXor = crc;
    withXor.xorout = mask;
    const int family = CatalogueRowOf(withXor);
    if (family < 0) return std::nullopt;
    return PresetListText(CrcPresets[family]) + ", without its final xor";
}

std::string CrcName(const CrcParameters& crc) { return CrcFamilyName(crc).value_or(ParametersText(crc)); }

CrcParameters PresetParameters(size_t presetRow) {
    const CrcPreset& p = CrcPresets[presetRow];
    const uint64_t mask = WidthMask(p.width);
    CrcParameters c;
    c.width = p.width;
    c.poly = std::strtoull(p.poly, nullptr, 16) & mask;
    c.init = std::strtoull(p.init, nullptr, 16) & mask;
    c.xorout = std::strtoull(p.xorout, nullptr, 16) & mask;
    c.refin = p.refin;
    c.refout = p.refout;
    return c;
}

Answer HitNaming(std::string text, const Checksum& named) {
    Answer a{std::move(text), AnswerKind::kHit, 0, std::nullopt, named.preset, std::nullopt};
    if (named.IsCrc()) a.crc = PresetParameters(static_cast<size_t>(named.preset));
    return a;
}

}  // namespace sumvane::workbench
