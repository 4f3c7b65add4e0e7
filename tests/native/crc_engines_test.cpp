// Engine-specific cases of the two CRC engines; the catalogue and the
// chunking checks run in the shared suites.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "hashers/crc32_table.h"
#include "hashers/crc_bits.h"
#include "hashers/crc_model.h"
#include "vectors.h"

using namespace sumvane;

namespace {

using vectors::CrcSettings;

CrcParameters P(unsigned width, const char* poly, const char* init, bool refin, bool refout, const char* xorout) {
    return CrcParametersFrom(CrcSettings(width, poly, init, refin, refout, xorout));
}

std::string Check(CHasher& h, const char* data = vectors::kCheckInput) {
    h.Update(data, static_cast<uint32_t>(std::char_traits<char>::length(data)));
    h.Finish();
    return h.GetResult();
}

TEST(WidthMask, LowBitsAndAllOnesFor64) {
    EXPECT_EQ(WidthMask(8), 0xFFu);
    EXPECT_EQ(WidthMask(12), 0xFFFu);
    EXPECT_EQ(WidthMask(32), 0xFFFFFFFFu);
    EXPECT_EQ(WidthMask(63), 0x7FFFFFFFFFFFFFFFu);
    EXPECT_EQ(WidthMask(64), 0xFFFFFFFFFFFFFFFFu);
}

// The powers of x modulo G against the bit step itself: x^(8 n) for n bytes
// and x^-n, which times x^n is 1, for widths and polynomials of the
// catalogue's kinds (odd ones: x^-n exists only then).
TEST(PowersOfX, AgainstTheBitStep) {
    struct Case {
        unsigned width;
        uint64_t poly;
    };
    for (const Case& c : {Case{8, 0x07}, Case{16, 0x1021}, Case{24, 0x864cfb}, Case{31, 0x04c11db7},
                          Case{32, 0x1edc6f41}, Case{40, 0x0004820009}, Case{64, 0x42f0e1eba9ea3693}}) {
        for (uint64_t n : {0u, 1u, 2u, 3u, 7u, 64u, 1000u}) {
            EXPECT_EQ(crc::PowerOfXBytes(n, c.width, c.poly),
                      crc::ShiftZeroBits(1, 8 * static_cast<unsigned>(n), c.width, c.poly))
                << c.width << " bits, " << n << " bytes";
            const uint64_t xn = crc::ShiftZeroBits(1, static_cast<unsigned>(n), c.width, c.poly);
            EXPECT_EQ(crc::MultiplyMod(crc::InversePowerOfX(static_cast<unsigned>(n), c.width, c.poly), xn,
                                       c.width, c.poly),
                      1u)
                << c.width << " bits, x^-" << n;
        }
        // Squaring reaches lengths the bit step would take a while for: x^(8 (a + b)) = x^(8 a) x^(8 b).
        const uint64_t a = 123456789, b = 987654321;
        EXPECT_EQ(crc::PowerOfXBytes(a + b, c.width, c.poly),
                  crc::MultiplyMod(crc::PowerOfXBytes(a, c.width, c.poly), crc::PowerOfXBytes(b, c.width, c.poly),
                                   c.width, c.poly));
    }
}

TEST(Reflect, Examples) {
    EXPECT_EQ(Reflect(0x123, 12), 0xC48u);
    EXPECT_EQ(Reflect(0x1, 64), 0x8000000000000000u);
    EXPECT_EQ(Reflect(0x301, 8), 0x380u);  // bits from n upward stay
    EXPECT_EQ(Reflect(0x1234, 0), 0x1234u);
    EXPECT_EQ(Reflect(0x1234, -3), 0x1234u);
    EXPECT_EQ(Reflect(0x80000000, 32), 1u);
}

struct ModelCase {
    const char* what;
    unsigned width;
    const char *poly, *init;
    bool refin, refout;
    const char* xorout;
    uint64_t value;
};

const ModelCase kModelCases[] = {
    {"CRC-8/SMBUS", 8, "0x07", "0x00", false, false, "0x00", 0xF4},
    {"CRC-10/ATM", 10, "0x233", "0x000", false, false, "0x000", 0x199},
    {"CRC-12/UMTS refin off refout on", 12, "0x80F", "0x000", false, true, "0x000", 0xDAF},
    {"CRC-16/ARC", 16, "0x8005", "0x0000", true, true, "0x0000", 0xBB3D},
    {"CRC-16/RIELLO", 16, "0x1021", "0xB2AA", true, true, "0x0000", 0x63D0},
    {"refin on refout off", 16, "0x1021", "0xFFFF", true, false, "0", 0x89F6},
    {"CRC-24/OPENPGP", 24, "0x864CFB", "0xB704CE", false, false, "0x000000", 0x21CF02},
    {"CRC-31/PHILIPS", 31, "0x04C11DB7", "0x7FFFFFFF", false, false, "0x7FFFFFFF", 0x0CE9E46C},
    {"CRC-40/GSM", 40, "0x0004820009", "0", false, false, "0xFFFFFFFFFF", 0xD4164FC646},
    {"CRC-64/ECMA-182", 64, "0x42F0E1EBA9EA3693", "0", false, false, "0", 0x6C40DF5F0B497347},
    {"CRC-64/XZ", 64, "0x42F0E1EBA9EA3693", "0xFFFFFFFFFFFFFFFF", true, true, "0xFFFFFFFFFFFFFFFF",
     0x995DC9BBDF1939FA},
    {"init above the width is cut", 16, "0x8005", "0x1ffff", true, true, "0", 0x4B37},
    {"CRC-32 with unsymmetric init, reflected", 32, "0x04C11DB7", "0x12345678", true, true, "0", 0xF0748BCE},
};

class ModelValues : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelValues, CheckInput) {
    const ModelCase& c = GetParam();
    CRCModel h(P(c.width, c.poly, c.init, c.refin, c.refout, c.xorout));
    EXPECT_EQ(Check(h), CrcValueToText(c.width, c.value)) << c.what;
}

TEST_P(ModelValues, UpdateByteAgreesWithUpdate) {
    const ModelCase& c = GetParam();
    CRCModel h(P(c.width, c.poly, c.init, c.refin, c.refout, c.xorout));
    for (const char* p = vectors::kCheckInput; *p; ++p) h.UpdateByte(static_cast<uint8_t>(*p));
    h.Finish();
    EXPECT_EQ(h.GetResult(), CrcValueToText(c.width, c.value)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, ModelValues, ::testing::ValuesIn(kModelCases));

// The narrow-register loop against the 64-bit model step for every width and
// reflection, on data long enough to wrap the register many times.
TEST(CRCModel, NarrowLoopMatchesModelStepForEveryWidth) {
    std::string data;
    for (int i = 0; i < 600; ++i) data += static_cast<char>((i * 37 + 11) % 256);
    for (unsigned w = 8; w <= 64; ++w) {
        for (int flags = 0; flags < 4; ++flags) {
            const CrcParameters p = P(w, "0x42F0E1EBA9EA3693", "0x5DEECE66D3A4F1B7", flags & 1, flags & 2,
                                      "0x0123456789ABCDEF");
            CRCModel fast(p), step(p);
            fast.Update(data.data(), static_cast<uint32_t>(data.size()));
            for (char ch : data) step.UpdateByte(static_cast<uint8_t>(ch));
            fast.Finish();
            step.Finish();
            ASSERT_EQ(fast.GetResult(), step.GetResult()) << "width " << w << " flags " << flags;
        }
    }
}

TEST(CRCModel, NoDataGivesInitReflectedAndXored) {
    CRCModel h(P(12, "0x80F", "0x123", false, true, "0"));
    h.Finish();
    EXPECT_EQ(h.GetResult(), "c 48 (1100 0100 1000)");
}

TEST(CRCModel, InvalidParameterTextThrows) {
    for (int which = 0; which < 3; ++which) {
        const CSettings s = CrcSettings(16, which == 0 ? "zz" : "0x1021", which == 1 ? "zz" : "0", false, false,
                                        which == 2 ? "zz" : "0");
        try {
            CRCModel h(CrcParametersFrom(s));
            FAIL() << "constructed with field " << which;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "invalid numeric value");
        }
    }
}

TEST(CRCModel, KeepsItsParametersAfterSettingsChange) {
    vectors::ScopedCrcSettings s(16, "0x8005", "0", true, true, "0");
    CRCModel h;  // the no-argument form reads g_currentSettings
    g_currentSettings.CmPoly = "0x1021";
    g_currentSettings.CmWidth = 64;
    g_currentSettings.CmRefIn = false;
    EXPECT_EQ(Check(h), "bb 3d (1011 1011 0011 1101)");
    EXPECT_EQ(h.GetName(), "CRC<T>");
}

struct TableCase {
    const char* what;
    const char *poly, *init;
    bool reflected;
    const char* xorout;
    uint32_t value;
};

const TableCase kTableCases[] = {
    {"CRC-32/ISO-HDLC", "0x04C11DB7", "0xFFFFFFFF", true, "0xFFFFFFFF", 0xCBF43926},
    {"CRC-32/BZIP2", "0x04C11DB7", "0xFFFFFFFF", false, "0xFFFFFFFF", 0xFC891918},
    {"CRC-32/CKSUM", "0x04C11DB7", "0", false, "0xFFFFFFFF", 0x765E7680},
    {"CRC-32/ISCSI", "0x1EDC6F41", "0xFFFFFFFF", true, "0xFFFFFFFF", 0xE3069283},
    {"unsymmetric init, reflected", "0x04C11DB7", "0x12345678", true, "0", 0xF0748BCE},
    {"parameters cut to 32 bits", "0x1104C11DB7", "0xFFFFFFFFFFFF", true, "0x77FFFFFFFF", 0xCBF43926},
};

class TableValues : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableValues, CheckInput) {
    const TableCase& c = GetParam();
    TCRC32ANY h(P(32, c.poly, c.init, c.reflected, c.reflected, c.xorout));
    EXPECT_EQ(h.GetName(), "CRC<T>");
    EXPECT_EQ(Check(h), CrcValueToText(32, c.value)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, TableValues, ::testing::ValuesIn(kTableCases));

TEST(TCRC32MPEG, CheckValueAndEmptyInput) {
    TCRC32MPEG h;
    EXPECT_EQ(h.GetName(), "CRC32");
    EXPECT_EQ(Check(h), "03 76 e6 e7 (0000 0011 0111 0110 1110 0110 1110 0111)");
    TCRC32MPEG empty;
    empty.Finish();
    EXPECT_EQ(empty.GetResult(), "ff ff ff ff (1111 1111 1111 1111 1111 1111 1111 1111)");
}

TEST(TCRC32MPEG, IgnoresTheUserParameters) {
    vectors::ScopedCrcSettings s(16, "0x8005", "0", true, true, "0xFFFF");
    TCRC32MPEG h;
    EXPECT_EQ(Check(h), "03 76 e6 e7 (0000 0011 0111 0110 1110 0110 1110 0111)");
}

TEST(TCRC32ANY, InvalidParameterTextThrows) {
    vectors::ScopedCrcSettings s(32, "0x04C11DB7", "0xFFFFFFFF", true, true, "0xFFFFFFFFg");
    EXPECT_THROW(TCRC32ANY h, std::runtime_error);  // through the no-argument form
}

TEST(Reflect, ReversesAll32Bits) {
    EXPECT_EQ(Reflect(0x04C11DB7, 32), 0xEDB88320u);
    EXPECT_EQ(Reflect(1, 32), 0x80000000u);
}

}  // namespace
