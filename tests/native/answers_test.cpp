// Ctrl+I and Ctrl+F over small firmware-like files built here: a body, and a
// checksum stored after it, before it, at its end or in a header. Every
// stored value is a published one: the catalogue's check value of
// "123456789", RFC 1950's Adler-32 of "Wikipedia", the Fletcher sums of
// "abcde".
#include "workbench/answers.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vectors.h"

using namespace sumvane;

using namespace sumvane::workbench;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

Bytes Le(uint64_t v, unsigned n) {
    Bytes b;
    for (unsigned i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return b;
}

Bytes Be(uint64_t v, unsigned n) {
    Bytes b = Le(v, n);
    std::reverse(b.begin(), b.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Runs a pass over file[start, start + length) the way the module does, in
// pieces of 5 bytes to cross every boundary.
void Feed(CChecksumPass& pass, const Bytes& file, uint64_t start, uint64_t length) {
    for (uint64_t at = 0; at < length; at += 5)
        pass.Update(file.data() + start + at, static_cast<size_t>(std::min<uint64_t>(5, length - at)));
    ASSERT_TRUE(pass.Complete());
}

std::vector<std::string> Identify(const std::string& clipboard, const Bytes& file, uint64_t start,
                                  uint64_t length) {
    const ClipboardValue v = ParseClipboardValue(clipboard);
    EXPECT_EQ(v.kind, ClipboardValue::Kind::kValue) << clipboard;
    CChecksumPass pass(CandidatesFor(v.value), length, 8, kMaxHead);
    Feed(pass, file, start, length);
    return Texts(IdentifyLines(v.value, pass, start, length));
}

std::vector<Answer> FindAnswers(const Bytes& file, uint64_t start, uint64_t length,
                                const std::optional<CrcParameters>& crcT = std::nullopt) {
    CChecksumPass pass(FindCandidates(crcT), length, 8, kMaxHead);
    Feed(pass, file, start, length);
    const Bytes range(file.begin() + static_cast<long>(start), file.begin() + static_cast<long>(start + length));
    return FindStoredLines(pass, start, length,
                           SurroundingsIn(file.data(), file.size(), start, length, WideValues(pass)), &range);
}

std::vector<std::string> Find(const Bytes& file, uint64_t start, uint64_t length) {
    return Texts(FindAnswers(file, start, length));
}

const Bytes kCheck = Text("123456789");

// The catalogue's model written out bit by bit: the register after each
// prefix of `data`, read as the CRC's value.
std::vector<uint64_t> BitwiseCrcOfEachPrefix(const vectors::CrcRow& r, const Bytes& data) {
    const uint64_t mask = r.width == 64 ? ~0ull : (1ull << r.width) - 1;
    const uint64_t poly = std::strtoull(r.poly.c_str(), nullptr, 16);
    const auto reflect = [](uint64_t v, unsigned n) {
        uint64_t out = 0;
        for (unsigned i = 0; i < n; ++i) out |= ((v >> i) & 1) << (n - 1 - i);
        return out;
    };
    uint64_t reg = std::strtoull(r.init.c_str(), nullptr, 16);
    std::vector<uint64_t> values;
    for (size_t at = 0;; ++at) {
        const uint64_t out = r.refout ? reflect(reg, r.width) : reg;
        values.push_back(out ^ std::strtoull(r.xorout.c_str(), nullptr, 16));
        if (at == data.size()) break;
        reg ^= (r.refin ? reflect(data[at], 8) : uint64_t{data[at]}) << (r.width - 8);
        for (int k = 0; k < 8; ++k)
            reg = ((reg >> (r.width - 1)) & 1) ? ((reg << 1) & mask) ^ poly : (reg << 1) & mask;
    }
    return values;
}

// Every catalogue CRC read at every length a pass reads it at (the whole
// range and the range less 1 to 8 bytes): "123456789" followed by 0 to 8
// more bytes gives the published check value less that many; longer and
// shorter ranges give the plain model's values.
TEST(ChecksumPass, EveryCatalogueCrcAtEachLengthItIsReadAt) {
    const std::vector<vectors::CrcRow> rows = vectors::CatalogueRows();
    const std::vector<Checksum>& all = AllChecksums();
    ASSERT_FALSE(rows.empty());
    for (const vectors::CrcRow& r : rows) {
        ASSERT_EQ(all[static_cast<size_t>(r.index)].preset, r.index);
        ASSERT_EQ(BitwiseCrcOfEachPrefix(r, kCheck).back(), r.check) << r.name;
    }
    for (size_t extra = 0; extra <= 8; ++extra) {
        Bytes file = kCheck;
        for (size_t k = 0; k < extra; ++k) file.push_back(static_cast<uint8_t>(0xa5 ^ (k * 0x3b)));
        CChecksumPass pass(all, file.size(), 8);
        Feed(pass, file, 0, file.size());
        for (const vectors::CrcRow& r : rows)
            EXPECT_EQ(pass.Value(static_cast<size_t>(r.index), static_cast<unsigned>(extra)), r.check)
                << r.name << " less " << extra << " of " << file.size();
    }
    Bytes noise(20011);
    uint32_t x = 12345;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 23);
    for (size_t length : {size_t{0}, size_t{1}, size_t{5}, size_t{8}, size_t{4105}, noise.size()}) {
        const Bytes range(noise.begin(), noise.begin() + static_cast<long>(length));
        CChecksumPass pass(all, length, 8);
        Feed(pass, range, 0, length);
        for (const vectors::CrcRow& r : rows) {
            const std::vector<uint64_t> model = BitwiseCrcOfEachPrefix(r, range);
            for (unsigned less = 0; less <= pass.Tail(); ++less)
                EXPECT_EQ(pass.Value(static_cast<size_t>(r.index), less), model[length - less])
                    << r.name << " less " << less << " of " << length;
        }
    }
}

// The range less its first k bytes, for a header that holds the checksum of
// what follows it: k bytes of noise, then "123456789", give every catalogue
// CRC its published check value; "Wikipedia" and "abcde" give RFC 1950's
// Adler-32 and the Fletcher sums; over noise, the plain model's values.
TEST(ChecksumPass, EveryCatalogueCrcAndFamilyOverTheRangeLessItsFirstBytes) {
    const std::vector<vectors::CrcRow> rows = vectors::CatalogueRows();
    const std::vector<Checksum>& all = AllChecksums();
    const auto family = [&](const char* name) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const Checksum& c) { return c.name == name; });
        return static_cast<size_t>(it - all.begin());
    };
    Bytes noise(4105);
    uint32_t x = 777;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 23);
    const struct {
        const char* text;
        const char* family;
        uint64_t value;
    } published[] = {
        {"Wikipedia", "ADLER-32", 0x11e60398},
        {"abcde", "FLETCHER-16", 0xc8f0},
        {"abcde", "FLETCHER-32", 0xf04fc729},
        {"abcde", "FLETCHER-64", 0xc8c6c527646362c6},
    };
    for (const unsigned k : {1u, 4u, 5u, 37u, 64u}) {
        const Bytes file = Cat({Bytes(noise.begin(), noise.begin() + k), kCheck});
        CChecksumPass pass(all, file.size(), 8, kMaxHead);
        Feed(pass, file, 0, file.size());
        ASSERT_EQ(pass.Head(), std::min<size_t>(kMaxHead, file.size() - 1));
        EXPECT_EQ(pass.FirstBytes(), Bytes(file.begin(), file.begin() + pass.Head()));
        for (const vectors::CrcRow& r : rows)
            EXPECT_EQ(pass.HeadValue(static_cast<size_t>(r.index), k), r.check) << r.name << " less first " << k;
        for (const auto& p : published) {
            const Bytes f = Cat({Bytes(noise.begin(), noise.begin() + k), Text(p.text)});
            CChecksumPass sums(all, f.size(), 8, kMaxHead);
            Feed(sums, f, 0, f.size());
            EXPECT_EQ(sums.HeadValue(family(p.family), k), p.value) << p.family << " less first " << k;
        }
    }
    CChecksumPass pass(all, noise.size(), 8, kMaxHead);
    Feed(pass, noise, 0, noise.size());
    for (const vectors::CrcRow& r : rows)
        for (const unsigned k : {1u, 17u, 64u})
            EXPECT_EQ(pass.HeadValue(static_cast<size_t>(r.index), k),
                      BitwiseCrcOfEachPrefix(r, Bytes(noise.begin() + k, noise.end())).back())
                << r.name << " less first " << k;
    // Past the bound only the CRCs have them; a 1-byte range has no head.
    const CChecksumPass big(all, kHeadFamiliesMax + 1, 8, kMaxHead);
    EXPECT_TRUE(big.HasHeadValues(0));
    EXPECT_FALSE(big.HasHeadValues(family("ADLER-32")));
    EXPECT_EQ(CChecksumPass(all, 1, 8, kMaxHead).Head(), 0u);
}

TEST(CandidatesFor, EveryWidthThatHoldsTheValueEitherWay) {
    const auto widths = [](const char* text) {
        unsigned low = 64;
        size_t crcs = 0, sums = 0;
        for (const Checksum& c : CandidatesFor(ParseClipboardValue(text).value)) {
            low = std::min(low, c.width);
            (c.IsCrc() ? crcs : sums)++;
        }
        return std::make_tuple(low, crcs, sums);
    };
    // A 12-bit value copied as two bytes, either way round: the 12-bit CRCs are tried.
    EXPECT_EQ(std::get<0>(widths("0b 34")), 12u);
    EXPECT_EQ(std::get<0>(widths("34 0b")), 12u);
    // Without its leading zero a 32-bit value is still tried against 32-bit
    // CRCs: it needs 25 bits, and the catalogue has nothing between 24 and 30.
    EXPECT_EQ(std::get<0>(widths("14def05")), 30u);
    // The module's own form names its width.
    const auto own = CandidatesFor(ParseClipboardValue("1 99 (01 1001 1001)").value);
    ASSERT_FALSE(own.empty());
    for (const Checksum& c : own) EXPECT_TRUE(c.IsCrc() && c.width == 10) << c.name;
    // Longer than 64 bits: no checksum.
    EXPECT_TRUE(CandidatesFor(ParseClipboardValue("25f9e794323b453885f5181f1b624d0b").value).empty());
}

TEST(IdentifyLines, FixturesOverTheRange) {
    const struct {
        const char* clipboard;
        Bytes file;
        uint64_t start, length;
        std::vector<std::string> lines;
    } cases[] = {
        {"0x4b37", kCheck, 0, 9, {"0x4b37 = CRC-16/MODBUS (0x8005) (could be chance: about 1 in 710)"}},
        {"37 4b",
         kCheck,
         0,
         9,
         {"0x374b = CRC-16/MODBUS (0x8005), bytes swapped (could be chance: about 1 in 710)"}},
        {"0x906EU", kCheck, 0, 9, {"0x906e = CRC-16/IBM-SDLC (0x1021) (could be chance: about 1 in 740)"}},
        {"\\x6e\\x90",
         kCheck,
         0,
         9,
         {"0x6e90 = CRC-16/IBM-SDLC (0x1021), bytes swapped (could be chance: about 1 in 740)"}},
        {"CRC: 0xCBF43926", kCheck, 0, 9, {"0xcbf43926 = CRC-32/ISO-HDLC (0x04c11db7)"}},
        {"cbf43926h", kCheck, 0, 9, {"0xcbf43926 = CRC-32/ISO-HDLC (0x04c11db7)"}},
        // CRC-12/UMTS (check 0xdaf), copied as the two bytes a file holds.
        {"0d af", kCheck, 0, 9, {"0x0daf = CRC-12/UMTS (0x80f) (could be chance: about 1 in 40)"}},
        {"af 0d", kCheck, 0, 9, {"0xaf0d = CRC-12/UMTS (0x80f), bytes swapped (could be chance: about 1 in 40)"}},
        // CRC-10/ATM (check 0x199), as %x prints it.
        {"199", kCheck, 0, 9, {"0x199 = CRC-10/ATM (0x233) (could be chance: about 1 in 9)"}},
        {"$11E60398", Text("Wikipedia"), 0, 9, {"0x11e60398 = ADLER-32"}},
        {"0xC8F0", Text("abcde"), 0, 5, {"0xc8f0 = FLETCHER-16 (could be chance: about 1 in 390)"}},
        {"f04fc729", Text("abcde"), 0, 5, {"0xf04fc729 = FLETCHER-32"}},
        {"0xC8C6C527646362C6", Text("abcde"), 0, 5, {"0xc8c6c527646362c6 = FLETCHER-64"}},
        // The marked range holds its own checksum at its end.
        {"0xcbf43926",
         Cat({kCheck, Le(0xcbf43926, 4)}),
         0,
         13,
         {"0xcbf43926 = CRC-32/ISO-HDLC (0x04c11db7) over [0x0...0x8], the range less its last 4 bytes, which "
          "hold it (little-endian)"}},
        {"26 39 f4 cb",
         Cat({kCheck, Le(0xcbf43926, 4)}),
         0,
         13,
         {"0x2639f4cb = CRC-32/ISO-HDLC (0x04c11db7), bytes swapped over [0x0...0x8], the range less its last 4 "
          "bytes, which hold it (little-endian)"}},
        {"0x4b37",
         Cat({Text("xx"), kCheck, Be(0x4b37, 2)}),
         2,
         11,
         {"0x4b37 = CRC-16/MODBUS (0x8005) over [0x2...0xa], the range less its last 2 bytes, which hold it "
          "(big-endian) (could be chance: about 1 in 710)"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = Identify(c.clipboard, c.file, c.start, c.length);
        EXPECT_EQ(lines, c.lines) << c.clipboard;
    }
}

// A block that holds its own checksum may also match whole: both are
// answers, and the one of the range less its stored byte is not lost. The
// fixture is searched for: "1234567" and a byte x, then its CRC-8/SMBUS
// (computed bit by bit here), until some 8-bit checksum of the whole nine
// bytes is that CRC too.
TEST(IdentifyLines, TheWholeRangeAndTheRangeLessItsLastBytesAreBothTried) {
    const vectors::CrcRow smbus = vectors::CatalogueRow("CRC-8/SMBUS");
    bool found = false;
    for (unsigned x = 0; x < 256 && !found; ++x) {
        Bytes file = Cat({Text("1234567"), Bytes{static_cast<uint8_t>(x)}});
        const uint8_t crc = static_cast<uint8_t>(BitwiseCrcOfEachPrefix(smbus, file).back());
        file.push_back(crc);
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", crc);
        const std::vector<std::string> lines = Identify(hex, file, 0, 9);
        const auto tail = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("CRC-8/SMBUS (0x07) over [0x0...0x7], the range less its last byte, which holds it") !=
                   std::string::npos;
        });
        const auto whole = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find(" over ") == std::string::npos;
        });
        ASSERT_NE(tail, lines.end()) << hex;
        if (whole == lines.end()) continue;
        found = true;
        for (const std::string& l : lines)
            EXPECT_NE(l.find("(could be chance: about 1 in "), std::string::npos) << l;
    }
    EXPECT_TRUE(found);
}

// A value copied without its leading zeros is still the field the range ends in.
TEST(IdentifyLines, LeadingZerosDoNotDefeatTheTailRule) {
    // SUM-32 of "123456789" is 0x1dd, stored big-endian as 00 00 01 dd.
    const std::vector<std::string> lines = Identify("1dd", Cat({kCheck, Be(0x1dd, 4)}), 0, 13);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.rfind(
                                          "0x1dd = SUM-32 over [0x0...0x8], the range less its last 4 bytes, "
                                          "which hold it (big-endian)",
                                          0) == 0;
                           }),
              lines.end());
}

TEST(IdentifyLines, NoneCountsWhatCouldHoldTheValue) {
    const auto none = [](const char* clipboard) { return Identify(clipboard, kCheck, 0, 9); };
    size_t crcs16 = 0, sums16 = 0;
    for (const Checksum& c : AllChecksums())
        if (c.width >= 14) (c.IsCrc() ? crcs16 : sums16)++;
    // 0x1234 needs 13 bits, 0x3412 14: every width from 13 up.
    size_t crcs13 = crcs16;
    for (const Checksum& c : AllChecksums())
        if (c.width == 13) crcs13 += c.IsCrc();
    EXPECT_EQ(none("0x1234"),
              std::vector<std::string>{"0x1234: none of the " + std::to_string(crcs13) + " CRCs and " +
                                       std::to_string(sums16) + " checksums that can hold it"});
    // Only the one 64-bit checksum family and the 64-bit CRCs hold 0xff00000000000001.
    const std::vector<std::string> wide = none("0xff00000000000001");
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_NE(wide[0].find("CRCs and 1 checksum that can hold it"), std::string::npos) << wide[0];
}

TEST(AnswerLines, UnreadableAndEmpty) {
    EXPECT_EQ(UnreadableLine("hello"), "cannot read \"hello\" as a value");
    EXPECT_EQ(UnreadableLine(std::string(50, 'z')), "cannot read \"" + std::string(40, 'z') + "...\" as a value");
    EXPECT_EQ(UnreadableLine("a\tb"), "cannot read \"a b\" as a value");
    EXPECT_EQ(NoTextLine(), "the clipboard holds no text");
}

// A row of a Ctrl+F table: a file, the range over it and every line the
// answer must have, in order.
struct FindCase {
    const char* what;
    Bytes file;
    uint64_t start, length;
    std::vector<std::string> lines;
};

// Each row states the whole answer: the true line surest first, the chance
// lines after it with their marks, and no others.
TEST(FindStoredLines, FixturesWhereFirmwareKeepsItsChecksum) {
    const Bytes header(16, 0x5a);
    Bytes far(10000, 0);
    for (size_t i = 0; i < far.size(); ++i) far[i] = static_cast<uint8_t>((i * 7919) >> 3);
    const Bytes farFile = [&] {
        Bytes f = Cat({kCheck, far});
        const Bytes crc = Le(0xcbf43926, 4);
        std::copy(crc.begin(), crc.end(), f.begin() + 9000);
        return f;
    }();
    const FindCase cases[] = {
        {"after, big-endian",
         Cat({kCheck, Be(0x4b37, 2)}),
         0,
         9,
         {"CRC-16/MODBUS (0x8005) of [0x0...0x8] at 0x9, big-endian (right after the range) (could be chance: "
          "about 1 in 590)",
          "CRC-8/SAE-J1850 (0x1d) of [0x0...0x8] at 0x9 (right after the range) (could be chance: about 1 in "
          "5)"}},
        {"after, little-endian",
         Cat({kCheck, Le(0xcbf43926, 4), Text("pad")}),
         0,
         9,
         {"CRC-32/ISO-HDLC (0x04c11db7) of [0x0...0x8] at 0x9, little-endian (right after the range)",
          "CRC-8/BLUETOOTH (0xa7) of [0x0...0x8] at 0x9 (right after the range) (could be chance: about 1 in "
          "3)"}},
        {"inside the marked range",
         Cat({kCheck, Le(0xcbf43926, 4)}),
         0,
         13,
         {"CRC-32/ISO-HDLC (0x04c11db7) of [0x0...0x8] at 0x9, little-endian (the range's last 4 bytes)"}},
        {"inside, then padding",
         Cat({kCheck, Be(0x4b37, 2), Bytes(2, 0xff)}),
         0,
         13,
         {"CRC-16/MODBUS (0x8005) of [0x0...0x8] at 0x9, big-endian (in the range's last 4 bytes) (could be "
          "chance: about 1 in 84)"}},
        {"header first",
         Cat({Le(0xcbf43926, 4), kCheck}),
         4,
         9,
         {"CRC-32/ISO-HDLC (0x04c11db7) of [0x4...0xc] at 0x0, little-endian (right before the range)"}},
        {"in a header",
         Cat({header, Be(0xcbf43926, 4), header, kCheck}),
         36,
         9,
         {"CRC-32/ISO-HDLC (0x04c11db7) of [0x24...0x2c] at 0x10, big-endian (in the file)"}},
        {"a family after the range",
         Cat({Text("Wikipedia"), Le(0x11e60398, 4)}),
         0,
         9,
         {"ADLER-32 of [0x0...0x8] at 0x9, little-endian (right after the range)",
          "CRC-10/CDMA2000 (0x3d9) of [0x0...0x8] at 0x9, little-endian (right after the range) (could be "
          "chance: about 1 in 3)"}},
        {"Fletcher-16",
         Cat({Text("abcde"), Be(0xc8f0, 2)}),
         0,
         5,
         {"FLETCHER-16 of [0x0...0x4] at 0x5, big-endian (right after the range) (could be chance: about 1 in "
          "290)"}},
        // CRC-8/SMBUS (check 0xf4): one byte, which chance matches one time in 256.
        {"8 bits",
         Cat({kCheck, Bytes{0xf4}}),
         0,
         10,
         {"CRC-8/SMBUS (0x07) of [0x0...0x8] at 0x9 (the range's last byte) (could be chance: about 1 in 11)"}},
        // A 16-bit value after a 4-byte signature, as a data descriptor has it.
        {"16 bits, after a gap",
         Cat({kCheck, Bytes{0x50, 0x4b, 0x07, 0x08}, Le(0x4b37, 2)}),
         0,
         9,
         {"CRC-16/MODBUS (0x8005) of [0x0...0x8] at 0xd, little-endian (4 bytes after the range) (could be "
          "chance: about 1 in 120)"}},
        // ext4 keeps the CRC-32C register without its final xor.
        {"without its final xor",
         Cat({kCheck, Le(~0xe3069283u, 4)}),
         0,
         9,
         {"CRC-32/ISCSI (CRC-32C) (0x1edc6f41), without its final xor of [0x0...0x8] at 0x9, little-endian (right "
          "after "
          "the range)"}},
        // A CRC-32 far from the range, as a ZIP central directory holds it.
        {"far in the file",
         farFile,
         0,
         9,
         {"CRC-32/ISO-HDLC (0x04c11db7) of [0x0...0x8] at 0x2328, little-endian (in the file)"}},
        // A block marked with its own CRC: its residue is not looked for.
        {"a codeword",
         Cat({Bytes(4, 0), kCheck, Be(0xfee8, 2), Bytes(4, 0)}),
         4,
         11,
         {"CRC-16/UMTS (0x8005) of [0x4...0xc] at 0xd, big-endian (the range's last 2 bytes) (could be chance: "
          "about 1 in 1)"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = Find(c.file, c.start, c.length);
        EXPECT_EQ(lines, c.lines) << c.what;
    }
    // A fault that shows a line twice fails a row: each states all its lines.
    std::vector<std::string> doubled = Find(cases[0].file, cases[0].start, cases[0].length);
    ASSERT_FALSE(doubled.empty());
    doubled.insert(doubled.begin() + 1, doubled[0]);
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(doubled, cases[0].lines), "Expected equality");
}

// Files whose header holds the CRC-32 of what follows it, marked from the
// header's first byte, each CRC written here bit by bit from the catalogue's
// model (which gives PNG's published CRC of "IEND", 0xae426082).
struct HeaderFirst {
    const char* what;
    Bytes file;
    uint64_t start, length;
    uint32_t crc;
};

std::vector<HeaderFirst> HeaderFirstFixtures() {
    const vectors::CrcRow crc32 = vectors::CatalogueRow("CRC-32/ISO-HDLC");
    const auto crcOf = [&](const Bytes& b) {
        return static_cast<uint32_t>(BitwiseCrcOfEachPrefix(crc32, b).back());
    };
    EXPECT_EQ(crcOf(Text("IEND")), 0xae426082u);
    // A U-Boot environment: the CRC (little-endian) of the rest, the
    // variables, zero-ended, then 0xFF fill to 256 bytes; the redundant form
    // has a flag byte after the CRC.
    const auto env = [&](bool redundant) {
        Bytes vars = Text("bootcmd=bootm 0x80000");
        for (const char* v : {"bootdelay=3", "baudrate=9600", ""}) {
            vars.push_back(0);
            const Bytes b = Text(v);
            vars.insert(vars.end(), b.begin(), b.end());
        }
        vars.push_back(0);
        vars.resize(redundant ? 251 : 252, 0xff);
        const Bytes crc = Le(crcOf(vars), 4);
        return redundant ? Cat({crc, Bytes{0x01}, vars}) : Cat({crc, vars});
    };
    // A uImage: a 64-byte header whose data CRC (big-endian, at 24) covers
    // the 200 bytes after it.
    Bytes data(200);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 131 + 7) ^ (i >> 3));
    const Bytes uimage = Cat({Be(0x27051956, 4), Be(0x1a2b3c4d, 4), Be(0x5e12a3f1, 4), Be(200, 4),
                              Be(0x80008000, 4), Be(0x80008000, 4), Be(crcOf(data), 4), Bytes{5, 2, 2, 0},
                              Text("kernel"), Bytes(26, 0), data});
    // A PNG's IHDR chunk marked with its length: its CRC, right after it,
    // covers the type and the data.
    const Bytes ihdr = Cat({Text("IHDR"), Be(32, 4), Be(32, 4), Bytes{8, 6, 0, 0, 0}});
    const Bytes png = Cat({Bytes{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a}, Be(13, 4), ihdr, Be(crcOf(ihdr), 4),
                           Be(0, 4), Text("IEND"), Be(0xae426082, 4)});
    const Bytes e = env(false), r = env(true);
    return {
        {"U-Boot environment", e, 0, 256, crcOf(Bytes(e.begin() + 4, e.end()))},
        {"redundant U-Boot environment", r, 0, 256, crcOf(Bytes(r.begin() + 5, r.end()))},
        {"uImage", uimage, 0, 264, crcOf(data)},
        {"PNG chunk", png, 8, 21, crcOf(ihdr)},
    };
}

// Every row states the whole answer.
TEST(FindStoredLines, AHeaderHoldsTheChecksumOfWhatFollowsIt) {
    const std::vector<std::vector<std::string>> expected = {
        {"CRC-32/ISO-HDLC (0x04c11db7) of [0x4...0xff] at 0x0, little-endian (the range's first 4 bytes)"},
        {"CRC-32/ISO-HDLC (0x04c11db7) of [0x5...0xff] at 0x0, little-endian (in the range's first 5 bytes)"},
        {"CRC-32/ISO-HDLC (0x04c11db7) of [0x40...0x107] at 0x18, big-endian (in the range's first 64 bytes)"},
        {"CRC-32/ISO-HDLC (0x04c11db7) of [0xc...0x1c] at 0x1d, big-endian (right after the range)"},
    };
    const std::vector<HeaderFirst> fixtures = HeaderFirstFixtures();
    ASSERT_EQ(fixtures.size(), expected.size());
    for (size_t i = 0; i < fixtures.size(); ++i) {
        const HeaderFirst& f = fixtures[i];
        EXPECT_EQ(Find(f.file, f.start, f.length), expected[i]) << f.what;
    }
}

TEST(IdentifyLines, AHeaderHoldsTheChecksumOfWhatFollowsIt) {
    const std::vector<std::string> expected = {
        "over [0x4...0xff], the range less its first 4 bytes, which hold it (little-endian)",
        "over [0x5...0xff], the range less its first 5 bytes, which hold it (little-endian)",
        "over [0x40...0x107], the range less its first 64 bytes, which hold it (big-endian)",
        "over [0xc...0x1c], the range less its first 4 bytes",
    };
    const std::vector<HeaderFirst> fixtures = HeaderFirstFixtures();
    ASSERT_EQ(fixtures.size(), expected.size());
    for (size_t i = 0; i < fixtures.size(); ++i) {
        const HeaderFirst& f = fixtures[i];
        char value[16];
        std::snprintf(value, sizeof value, "0x%08x", f.crc);
        EXPECT_EQ(Identify(value, f.file, f.start, f.length),
                  std::vector<std::string>{std::string(value) + " = CRC-32/ISO-HDLC (0x04c11db7) " + expected[i]})
            << f.what;
    }
}

// A range from the file's first byte that holds nothing says what to try
// next; one that starts later does not.
TEST(FindStoredLines, NothingFromTheFilesFirstByteSaysWhatToTryNext) {
    const Bytes file = Cat({kCheck, Bytes(8, 0xa5)});
    const std::string hint =
        "; the range starts at the file's first byte: if a header there holds the checksum of what follows it "
        "and is longer than 8 bytes, mark the payload after the header, or run from its first byte";
    const std::vector<std::string> first = Find(file, 0, 9), later = Find(file, 1, 8);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_GT(first[0].size(), hint.size());
    EXPECT_EQ(first[0].substr(first[0].size() - hint.size()), hint);
    for (const std::string& l : later) EXPECT_EQ(l.find("the file's first byte"), std::string::npos) << l;
}

// Headers that hold a checksum of themselves, its own field taken as zeros,
// each value written by the test from its published definition.
TEST(FindStoredLines, AHeaderHoldsItsOwnChecksumWithItsFieldAsZeros) {
    const vectors::CrcRow crc32 = vectors::CatalogueRow("CRC-32/ISO-HDLC");
    const auto crcOf = [&](const Bytes& b) { return BitwiseCrcOfEachPrefix(crc32, b).back(); };
    const auto put = [](Bytes& b, size_t at, const Bytes& v) { std::copy(v.begin(), v.end(), b.begin() + at); };
    // A U-Boot legacy header: magic, its CRC at 4 (big-endian), then the
    // size, addresses, data CRC, type bytes and name, 64 bytes in all.
    Bytes uimage = Cat({Be(0x27051956, 4), Be(0, 4), Be(0x5e12a3f1, 4), Be(3000, 4), Be(0x8000, 4), Be(0x8000, 4),
                        Be(0x37e70463, 4), Bytes{5, 2, 2, 0}, Text("test"), Bytes(28, 0)});
    ASSERT_EQ(uimage.size(), 64u);
    put(uimage, 4, Be(crcOf(uimage), 4));
    // A GPT header: "EFI PART", revision, size 92, its CRC at 16 (little-endian).
    Bytes gpt = Cat({Text("EFI PART"), Le(0x10000, 4), Le(92, 4), Le(0, 4), Le(0, 4), Le(1, 8), Le(0x7fff, 8),
                     Le(34, 8), Le(0x7fde, 8), Text("0123456789abcdef"), Le(2, 8), Le(128, 4), Le(128, 4),
                     Le(0x9a3c1f07, 4)});
    ASSERT_EQ(gpt.size(), 92u);
    put(gpt, 16, Le(crcOf(gpt), 4));
    // RFC 1071's checksum of an IPv4 header, at 10: 0xb861 for this one. A
    // block whose ones'-complement sum is all ones gives every aligned word
    // of it as the checksum of the rest: the line counts those places too.
    const Bytes ipv4{0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                     0xb8, 0x61, 0xc0, 0xa8, 0x00, 0x01, 0xc0, 0xa8, 0x00, 0xc7};
    const FindCase cases[] = {
        {"uImage",
         Cat({uimage, Bytes(100, 0x33)}),
         0,
         64,
         {"CRC-32/ISO-HDLC (0x04c11db7) of [0x0...0x3f] with its own field at 0x4 taken as zeros, big-endian"}},
        {"GPT",
         Cat({Bytes(512, 0), gpt, Bytes(420, 0)}),
         512,
         92,
         // The header's last byte, 0x9a, is also CRC-8/LTE of the bytes before it: chance, marked.
         {"CRC-32/ISO-HDLC (0x04c11db7) of [0x200...0x25b] with its own field at 0x210 taken as zeros, "
          "little-endian",
          "CRC-8/LTE (0x9b) of [0x200...0x25a] at 0x25b (the range's last byte) (could be chance: about 1 in "
          "11)"}},
        {"IPv4",
         Cat({Bytes(14, 0x11), ipv4, Text("payload")}),
         14,
         20,
         {"INTERNET-16/BE words (RFC 1071) of [0xe...0x21] with its own field at 0xe and 7 more places taken as "
          "zeros, big-endian (could be chance: about 1 in 31)"}},
    };
    for (const auto& c : cases) {
        const std::vector<Answer> lines = FindAnswers(c.file, c.start, c.length);
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(Texts(lines), c.lines) << c.what;
        // Its value is over the range with the field zeroed: no sample to keep.
        EXPECT_FALSE(lines[0].stored) << c.what;
    }
}

TEST(FindStoredLines, AHitCarriesTheValueFoundAndTheBytesItCovers) {
    // CRC-32/ISO-HDLC's published check value, 0xcbf43926, after the nine
    // bytes, or in the range's own last four.
    const struct {
        const char* what;
        Bytes file;
        uint64_t length;
        std::vector<std::string> lines;
    } cases[] = {
        {"right after the range",
         Cat({kCheck, Le(0xcbf43926, 4), Bytes(20, 0x11)}),
         9,
         // The CRC's first byte is CRC-8/BLUETOOTH's check value, 0x26.
         {"CRC-32/ISO-HDLC (0x04c11db7) of [0x0...0x8] at 0x9, little-endian (right after the range)",
          "CRC-8/BLUETOOTH (0xa7) of [0x0...0x8] at 0x9 (right after the range) (could be chance: about 1 in 3)"}},
        {"in the range's last bytes",
         Cat({kCheck, Be(0xcbf43926, 4), Bytes(20, 0x11)}),
         13,
         // The 0x11 after the 13 bytes is their XOR-8 and their CRC-8/TECH-3250: chance, marked.
         {"CRC-32/ISO-HDLC (0x04c11db7) of [0x0...0x8] at 0x9, big-endian (the range's last 4 bytes)",
          "CRC-8/TECH-3250 (0x1d) of [0x0...0xc] at 0xd (right after the range) (could be chance: about 1 in 1)",
          "XOR-8 of [0x0...0xc] at 0xd (right after the range) (could be chance: about 1 in 1)"}},
    };
    for (const auto& c : cases) {
        const std::vector<Answer> lines = FindAnswers(c.file, 0, c.length);
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(Texts(lines), c.lines) << c.what;
        ASSERT_TRUE(lines[0].stored) << c.what;
        EXPECT_EQ(lines[0].stored->value, 0xcbf43926u) << c.what;
        EXPECT_EQ(lines[0].stored->width, 32u) << c.what;
        EXPECT_EQ(lines[0].stored->covered, 9u) << c.what;
    }
}

TEST(FindStoredLines, TheShownCrcTIsACandidate) {
    // A CRC no catalogue entry has: CRC-16/MODBUS's with another init.
    CrcParameters own;
    own.width = 16;
    own.poly = 0x8005;
    own.init = 0x1234;
    own.refin = own.refout = true;
    CChecksumPass one({CustomCrc("x", own)}, 9, 0);
    one.Update(kCheck.data(), 9);
    const Bytes file = Cat({kCheck, Le(one.Value(0, 0), 2)});
    const std::vector<Answer> lines = FindAnswers(file, 0, 9, own);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Texts(lines),
              std::vector<std::string>{"the CRC<T> result's CRC of [0x0...0x8] at 0x9, little-endian "
                                       "(right after the range) (could be chance: about 1 in 72)"});
    ASSERT_TRUE(lines[0].crc);
    EXPECT_EQ(lines[0].crc->init, 0x1234u);
    EXPECT_EQ(lines[0].preset, -1);
}

TEST(FindStoredLines, OneChecksumAtSeveralPlacesIsOneLine) {
    // The CRC-32 of the range before it, after it and far off.
    Bytes file = Cat({Le(0xcbf43926, 4), kCheck, Le(0xcbf43926, 4), Bytes(300, 0x11), Le(0xcbf43926, 4)});
    // The first byte after the range, 0x26, is CRC-8/BLUETOOTH's check value.
    EXPECT_EQ(Find(file, 4, 9),
              (std::vector<std::string>{"CRC-32/ISO-HDLC (0x04c11db7) of [0x4...0xc] at 0x0 and 2 more places, "
                                        "little-endian (right before the range)",
                                        "CRC-8/BLUETOOTH (0xa7) of [0x4...0xc] at 0xd (right after the range) "
                                        "(could be chance: about 1 in 3)"}));
}

TEST(FindStoredLines, NothingFoundSaysWhatWasSearched) {
    const Bytes file = Cat({kCheck, Bytes(8, 0xa5)});
    const std::vector<std::string> lines = Find(file, 0, 9);
    const size_t crcs = vectors::CatalogueRows().size() + WithoutFinalXor().size() + CatalogueNeighbours().size();
    ASSERT_EQ(lines.size(), 1u) << lines[0];
    EXPECT_EQ(lines[0].rfind("no stored checksum: " + std::to_string(crcs) + " CRCs and ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("of [0x0...0x8] and of it less its last 1 to 8 bytes, those of 32 bits and more "
                            "also of it less its first byte, looked"),
              std::string::npos)
        << lines[0];
    // Header first leaves a payload of two 4-byte fields at least.
    const std::vector<std::string> longer = Find(Cat({Bytes(100, 0x5a), kCheck, Bytes(8, 0xa5)}), 0, 109);
    EXPECT_NE(longer[0].find("less its first 1 to 64 bytes, looked"), std::string::npos) << longer[0];
    // A 2-byte range has a remainder of 1 byte only; a 1-byte range none.
    EXPECT_NE(Find(Bytes{0x12, 0x34}, 0, 2)[0].find("and of it less its last 1 byte, looked"), std::string::npos);
    EXPECT_EQ(Find(Bytes{0x12}, 0, 1)[0].find("less its last"), std::string::npos);
}

// Constant input gives every checksum a degenerate value, and a constant
// file holds it everywhere: no line may claim it without its odds.
TEST(FindStoredLines, ConstantRangesGiveNoUnmarkedLine) {
    for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xff}, uint8_t{0x41}}) {
        for (const size_t length : {size_t{1}, size_t{24}, size_t{1024}}) {
            const Bytes file(3 * length + 64, fill);
            const std::vector<Answer> lines = FindAnswers(file, length, length);
            if (fill == 0x00 || fill == 0xff) {
                ASSERT_EQ(lines.size(), 1u) << int{fill} << " " << length << ": " << lines[0].text;
                EXPECT_EQ(lines[0].kind, AnswerKind::kNothing);
            }
            for (const Answer& a : lines) {
                if (a.kind != AnswerKind::kHit) continue;
                EXPECT_NE(a.text.find("(could be chance: about 1 in "), std::string::npos) << a.text;
            }
        }
    }
}

TEST(Odds, EffectiveBitsOfPlainAndRandomValues) {
    // A CRC is worth its width; a CRC narrower than its field only its own bits.
    EXPECT_EQ(EffectiveBits(32, 0xcbf43926, 9, true), 31);  // as near to -1 as 0x340bc6d9 to 0
    EXPECT_EQ(EffectiveBits(12, 0xdaf, 9, true), 12);
    // A small value, a small negative one, a sparse one, zero.
    EXPECT_EQ(EffectiveBits(16, 0x0040, 9, true), std::log2(2 * (1 + 16)));
    EXPECT_EQ(EffectiveBits(32, 0x1234, 9, true), 14);
    EXPECT_EQ(EffectiveBits(32, 0xfffffff0, 9, true), 5);
    EXPECT_EQ(EffectiveBits(32, 0x00a30000, 9, true), std::log2(2 * (1 + 32 + 496 + 4960 + 35960)));
    EXPECT_EQ(EffectiveBits(16, 0xfee8, 9, true), 10);
    EXPECT_EQ(EffectiveBits(8, 0xf4, 9, true), 8);
    EXPECT_EQ(EffectiveBits(8, 0x0c, 9, true), 4);
    EXPECT_EQ(EffectiveBits(32, 0, 9, true), 1);
    // A value over 2 bytes holds no more than 16 bits.
    EXPECT_EQ(EffectiveBits(32, 0x89abcdef, 2, true), 16);
    // Against a given value a CRC is worth its width whatever the value.
    EXPECT_EQ(EffectiveBits(32, 0x1234, 9, false), 32);
    EXPECT_EQ(ChanceMark(0.001), "");
    EXPECT_EQ(ChanceMark(0.0014), " (could be chance: about 1 in 710)");
    EXPECT_EQ(ChanceMark(0.25), " (could be chance: about 1 in 4)");
}


// Ranges of a real program, where nothing is stored: every hit is chance,
// and an unmarked line claims odds of at most 1 in 1 000. Over the presses
// below the odds allow about one unmarked line in all; three or more would
// happen with these odds less than 1 time in 50.
TEST(FindStoredLines, OverRangesOfAProgramAnUnmarkedLineIsAsRareAsItsOdds) {
    std::FILE* f = std::fopen("/proc/self/exe", "rb");
    ASSERT_NE(f, nullptr);
    Bytes program(1 << 19);
    program.resize(std::fread(program.data(), 1, program.size(), f));
    std::fclose(f);
    ASSERT_GT(program.size(), 65536u);
    uint64_t x = 0x9e3779b97f4a7c15ull;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    int presses = 0, unmarked = 0, marked = 0;
    for (int i = 0; i < 300; ++i) {
        const uint64_t length = 16 + next() % 4096;
        const uint64_t start = next() % (program.size() - length);
        for (const Answer& a : FindAnswers(program, start, length)) {
            if (a.kind != AnswerKind::kHit) continue;
            if (a.chance > 1e-3) {
                ++marked;
                EXPECT_NE(a.text.find("(could be chance: about 1 in "), std::string::npos) << a.text;
            } else {
                ++unmarked;
                std::printf("unmarked at %llu+%llu: %s\n", static_cast<unsigned long long>(start),
                            static_cast<unsigned long long>(length), a.text.c_str());
            }
        }
        ++presses;
    }
    EXPECT_LE(unmarked, 2) << presses << " presses, " << marked << " marked lines";
}

}  // namespace

namespace {

TEST(ModelText, ACrcOutsideTheCatalogueHasNoName) {
    // CRC-32/ISCSI without its final xor: the published check 0xe3069283
    // without the xor of all ones; no final xor leaves a residue of 0. Bits
    // above the width do not count.
    CrcParameters c = PresetParameters(static_cast<size_t>(vectors::CatalogueRow("CRC-32/ISCSI").index));
    c.xorout = 0;
    c.poly |= uint64_t{1} << 40;
    EXPECT_EQ(ModelText(c, std::nullopt),
              "width=32 poly=0x1edc6f41 init=0xffffffff refin=true refout=true xorout=0x00000000 check=0x1cf96d7c "
              "residue=0x00000000");
    EXPECT_EQ(CatalogueRowOf(c), -1);
}

TEST(CrcName, ByTheCatalogueByItsFamilyWithoutTheFinalXorOrByItsParameters) {
    const auto params = [](const char* name) {
        return PresetParameters(static_cast<size_t>(vectors::CatalogueRow(name).index));
    };
    CrcParameters iscsiPlain = params("CRC-32/ISCSI");
    iscsiPlain.xorout = 0;
    CrcParameters aixmInverted = params("CRC-32/AIXM");  // xorout 0: inverting it makes no family
    aixmInverted.xorout = 0xffffffff;
    const struct {
        CrcParameters crc;
        std::optional<std::string> family;
        std::string name;
    } cases[] = {
        {params("CRC-16/KERMIT"), "CRC-16/KERMIT (0x1021)", "CRC-16/KERMIT (0x1021)"},
        // The catalogue row comes first: CRC-32/JAMCRC is CRC-32/ISO-HDLC without its final xor.
        {params("CRC-32/JAMCRC"), "CRC-32/JAMCRC (0x04c11db7)", "CRC-32/JAMCRC (0x04c11db7)"},
        {iscsiPlain, "CRC-32/ISCSI (CRC-32C) (0x1edc6f41), without its final xor",
         "CRC-32/ISCSI (CRC-32C) (0x1edc6f41), without its final xor"},
        {aixmInverted, std::nullopt,
         "width=32 poly=0x814141ab init=0x00000000 refin=false refout=false xorout=0xffffffff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CrcFamilyName(c.crc), c.family) << c.name;
        EXPECT_EQ(CrcName(c.crc), c.name);
        EXPECT_EQ(CatalogueRowOf(c.crc) >= 0,
                  c.family && c.family == c.name && c.name.find(',') == std::string::npos);
    }
}

TEST(ModelText, EveryPresetInTheCataloguesNotationWithItsPublishedCheckAndResidue) {
    EXPECT_EQ(ModelText(static_cast<size_t>(vectors::CatalogueRow("CRC-16/KERMIT").index)),
              "width=16 poly=0x1021 init=0x0000 refin=true refout=true xorout=0x0000 check=0x2189 "
              "residue=0x0000 name=\"CRC-16/KERMIT\"");
    for (const vectors::CrcRow& r : vectors::CatalogueRows()) {
        const std::string text = ModelText(static_cast<size_t>(r.index));
        const auto hex = [&](uint64_t v) {
            std::string s;
            for (unsigned i = (r.width + 3) / 4; i-- > 0;) s += "0123456789abcdef"[(v >> (4 * i)) & 0xF];
            return "0x" + s;
        };
        EXPECT_NE(text.find(" check=" + hex(r.check) + " "), std::string::npos) << text;
        EXPECT_NE(text.find(" residue=" + hex(r.residue) + " "), std::string::npos) << text;
        EXPECT_NE(text.find("name=\"" + r.name + "\""), std::string::npos) << text;
    }
}


// ---- the catalogue's neighbours: its wider polys with init and xorout 0 or all ones

// A CRC as plain polynomial division over GF(2): the message's bits (each
// byte reversed when refin) followed by `width` zeros, init added to its
// first `width` bits, divided by x^width + poly; the remainder reversed when
// refout, then xorout.
uint64_t DivisionCrc(const CrcParameters& p, const Bytes& data) {
    std::vector<int> bits;
    for (const uint8_t b : data)
        for (int i = 0; i < 8; ++i) bits.push_back(p.refin ? (b >> i) & 1 : (b >> (7 - i)) & 1);
    bits.resize(bits.size() + p.width, 0);
    for (unsigned i = 0; i < p.width; ++i) bits[i] ^= static_cast<int>((p.init >> (p.width - 1 - i)) & 1);
    // Long division: each leading 1 cancels with the generator's x^width term.
    for (size_t i = 0; i + p.width < bits.size(); ++i) {
        if (!bits[i]) continue;
        bits[i] = 0;
        for (unsigned k = 0; k < p.width; ++k)
            bits[i + 1 + k] ^= static_cast<int>((p.poly >> (p.width - 1 - k)) & 1);
    }
    uint64_t r = 0;
    for (size_t i = bits.size() - p.width; i < bits.size(); ++i) r = r << 1 | static_cast<uint64_t>(bits[i]);
    if (p.refout) {
        uint64_t out = 0;
        for (unsigned i = 0; i < p.width; ++i) out |= ((r >> i) & 1) << (p.width - 1 - i);
        r = out;
    }
    return r ^ p.xorout;
}

CrcParameters RowParameters(const vectors::CrcRow& r) {
    return {r.width,
            std::strtoull(r.poly.c_str(), nullptr, 16),
            std::strtoull(r.init.c_str(), nullptr, 16),
            std::strtoull(r.xorout.c_str(), nullptr, 16),
            r.refin,
            r.refout};
}

TEST(CatalogueNeighbours, TheDivisionGivesEveryPublishedCheckValue) {
    for (const vectors::CrcRow& r : vectors::CatalogueRows())
        EXPECT_EQ(DivisionCrc(RowParameters(r), kCheck), r.check) << r.name;
}

// Each row a CRC no catalogue entry gives, over a record and with its value
// stored right after it: Ctrl+I names it by its parameters, Ctrl+F finds it.
TEST(CatalogueNeighbours, IdentifiedAndFoundByTheirParameters) {
    Bytes record = kCheck;
    uint32_t x = 2027;
    for (int i = 0; i < 91; ++i) record.push_back(static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24));
    const struct {
        CrcParameters crc;
        const char* name;
    } cases[] = {
        {{32, 0x04c11db7, 0, 0, true, true},
         "CRC width=32 poly=0x04c11db7 init=0 refin=true refout=true xorout=0"},
        // Ogg's page CRC is CRC-32/CKSUM's register before its final xor,
        // and keeps that name.
        {{32, 0x04c11db7, 0, 0, false, false}, "CRC-32/CKSUM (0x04c11db7), without its final xor"},
        {{32, 0x1edc6f41, 0xffffffff, 0, false, false},
         "CRC width=32 poly=0x1edc6f41 init=0xffffffff refin=false refout=false xorout=0"},
        {{32, 0x814141ab, 0xffffffff, 0xffffffff, true, true},
         "CRC width=32 poly=0x814141ab init=0xffffffff refin=true refout=true xorout=0xffffffff"},
        {{40, 0x0004820009, 0, 0, true, true},
         "CRC width=40 poly=0x0004820009 init=0 refin=true refout=true xorout=0"},
        {{64, 0x42f0e1eba9ea3693, 0, 0xffffffffffffffff, true, true},
         "CRC width=64 poly=0x42f0e1eba9ea3693 init=0 refin=true refout=true xorout=0xffffffffffffffff"},
    };
    // The CRCs of "123456789" as CRC tables list them: Ogg's, and
    EXPECT_EQ(DivisionCrc(cases[1].crc, kCheck), 0x89a1897fu);
    // CRC-32/ISO-HDLC's register from 0 and without its final xor.
    EXPECT_EQ(DivisionCrc(cases[0].crc, kCheck), 0x2dfd2d88u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t v = DivisionCrc(c.crc, record);
        const unsigned bytes = c.crc.width / 8;
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%0*llx", static_cast<int>(2 * bytes),
                      static_cast<unsigned long long>(v));
        const std::string echo = "0x" + HexDigits(v);

        const ClipboardValue read = ParseClipboardValue(hex);
        CChecksumPass pass(CandidatesFor(read.value), record.size(), 8);
        Feed(pass, record, 0, record.size());
        const std::vector<Answer> named = IdentifyLines(read.value, pass, 0, record.size());
        ASSERT_EQ(Texts(named), std::vector<std::string>{echo + " = " + c.name});
        ASSERT_TRUE(named[0].crc);
        EXPECT_EQ(CatalogueRowOf(*named[0].crc), -1);
        EXPECT_EQ(named[0].preset, -1);
        EXPECT_EQ(ModelText(*named[0].crc, std::nullopt).rfind("width=", 0), 0u);
        EXPECT_EQ(DivisionCrc(*named[0].crc, record), v);

        // The range less its stored value, as a marked block with its CRC.
        const Bytes block = Cat({record, Le(v, bytes)});
        EXPECT_EQ(Identify(hex, block, 0, block.size()),
                  std::vector<std::string>{echo + " = " + c.name + " over [0x0...0x63], the range " +
                                           "less its last " + std::to_string(bytes) +
                                           " bytes, which hold it (little-endian)"});

        const std::vector<Answer> found = FindAnswers(Cat({record, Be(v, bytes), Text("tail")}), 0, record.size());
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].text,
                  std::string(c.name) + " of [0x0...0x63] at 0x64, big-endian (right after the range)");
        ASSERT_TRUE(found[0].crc && found[0].stored);
        EXPECT_EQ(found[0].stored->value, v);
        EXPECT_EQ(DivisionCrc(*found[0].crc, record), v);
    }
}

// Every set of the rule is tried once, none is a catalogue CRC or one
// already tried without its final xor, and a catalogue CRC keeps its name.
TEST(CatalogueNeighbours, EachVariantOnceAndTheCatalogueByItsName) {
    const auto same = [](const CrcParameters& a, const CrcParameters& b) {
        return a.width == b.width && a.poly == b.poly && a.init == b.init && a.xorout == b.xorout &&
               a.refin == b.refin && a.refout == b.refout;
    };
    std::vector<CrcParameters> catalogue, expected;
    for (const vectors::CrcRow& r : vectors::CatalogueRows()) catalogue.push_back(RowParameters(r));
    const auto listed = [&](const std::vector<CrcParameters>& list, const CrcParameters& p) {
        return std::any_of(list.begin(), list.end(), [&](const CrcParameters& o) { return same(o, p); });
    };
    std::vector<CrcParameters> toggled;
    for (const CrcParameters& p : catalogue) {
        if (p.width < 32) continue;
        CrcParameters t = p;
        t.xorout ^= p.width == 64 ? ~0ull : (1ull << p.width) - 1;
        if (!listed(catalogue, t)) toggled.push_back(t);
    }
    for (const CrcParameters& p : catalogue) {
        if (p.width < 32) continue;
        const uint64_t ones = p.width == 64 ? ~0ull : (1ull << p.width) - 1;
        for (const bool r : {false, true})
            for (const uint64_t init : {uint64_t{0}, ones})
                for (const uint64_t xorout : {uint64_t{0}, ones}) {
                    const CrcParameters n{p.width, p.poly, init, xorout, r, r};
                    if (!listed(catalogue, n) && !listed(toggled, n) && !listed(expected, n))
                        expected.push_back(n);
                }
    }
    std::vector<CrcParameters> got;
    for (const Checksum& c : CatalogueNeighbours()) {
        EXPECT_TRUE(c.IsCrc() && c.preset < 0) << c.name;
        EXPECT_FALSE(listed(got, c.crc)) << c.name;
        got.push_back(c.crc);
    }
    EXPECT_EQ(got.size(), expected.size());
    for (const CrcParameters& n : expected) EXPECT_TRUE(listed(got, n)) << n.width << " " << n.poly;

    // CRC-32/ISO-HDLC and CRC-64/XZ, published checks: one line each.
    EXPECT_EQ(Identify("0xcbf43926", kCheck, 0, 9),
              std::vector<std::string>{"0xcbf43926 = CRC-32/ISO-HDLC (0x04c11db7)"});
    EXPECT_EQ(Identify("0x995dc9bbdf1939fa", kCheck, 0, 9),
              std::vector<std::string>{"0x995dc9bbdf1939fa = CRC-64/XZ (0x42f0e1eba9ea3693)"});
    const std::vector<std::string> found = Find(Cat({kCheck, Le(0x995dc9bbdf1939fa, 8)}), 0, 9);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0],
              "CRC-64/XZ (0x42f0e1eba9ea3693) of [0x0...0x8] at 0x9, little-endian (right after the range)");
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [](const std::string& l) {
                                return l.find("at 0x9, little-endian") != std::string::npos &&
                                       l.find("(could be chance") == std::string::npos;
                            }),
              1);
    // A short value is a narrower checksum's far likelier: no neighbour for it.
    for (const Checksum& c : CandidatesFor(ParseClipboardValue("0x1234").value))
        EXPECT_TRUE(c.preset >= 0 || c.family >= 0) << c.name;
    // A value of 4 or 8 bytes meets the neighbours of its own field only: a
    // wider one would have to leave its top bytes zero.
    const auto neighbourWidths = [](const char* text) {
        std::set<unsigned> widths;
        for (const Checksum& c : CandidatesFor(ParseClipboardValue(text).value))
            if (c.name.rfind("CRC width=", 0) == 0) widths.insert(c.width);
        return widths;
    };
    EXPECT_EQ(neighbourWidths("0xcbf43926"), (std::set<unsigned>{32}));
    EXPECT_EQ(neighbourWidths("0x995dc9bbdf1939fa"), (std::set<unsigned>{64}));
    EXPECT_EQ(neighbourWidths("0x0004820009"), (std::set<unsigned>{40}));
}


}  // namespace
