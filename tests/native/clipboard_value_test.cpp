// Reading a copied value in the forms people copy it, and comparing it with
// the results the window shows.
#include "workbench/clipboard_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbench/shown_results.h"

using namespace sumvane::workbench;

namespace {

using Kind = ClipboardValue::Kind;

struct Written {
    const char* text;
    const char* digits;  // nullptr: nothing readable
    unsigned width = 0;
};

TEST(ParseClipboardValue, EveryCommonWrittenForm) {
    const Written cases[] = {
        {"0x906E", "906e"},
        {"0X906e", "906e"},
        {"906E", "906e"},
        {"906Eh", "906e"},
        {"906EH", "906e"},
        {"$906E", "906e"},
        {"0x906EU", "906e"},
        {"0x906eul", "906e"},
        {"0x906EULL", "906e"},
        {"0x906ELL", "906e"},
        {"0x0000", "0000"},  // leading zeros are kept as read
        {"14def05", "14def05"},
        {"36974", "36974"},  // decimal-looking digits are hex
        {"7", "7"},
        {"6e 90", "6e90"},
        {"6e,90", "6e90"},
        {"6e:90", "6e90"},
        {"6e, 90", "6e90"},
        {"0b 34", "0b34"},
        {"{0x34, 0x0B}", "340b"},
        {"{0x34, 0x0B};", "340b"},
        {"{0x5, 0xE6}", "05e6"},
        {"0xcb 0xf4 0x39 0x26", "cbf43926"},
        {"\\x6e\\x90", "6e90"},
        {"\\x6E\\x9", "6e09"},
        {"b'\\x6e\\x90'", "6e90"},
        {"b\"\\x6e\\x90\"", "6e90"},
        {"'\\x6e\\x90'", "6e90"},
        {"CRC: 0x906E", "906e"},
        {"crc32 = 0xCBF43926", "cbf43926"},
        {"CRC-16/MODBUS: 37 4b", "374b"},
        {"  \r\n\tCRC: 0x906E\r\nsecond line", "906e"},
        {"MD5: 25f9e794323b453885f5181f1b624d0b", "25f9e794323b453885f5181f1b624d0b"},
        {"25f9e794323b453885f5181f1b624d0b  check.bin", "25f9e794323b453885f5181f1b624d0b"},
        {"25F9E794323B453885F5181F1B624D0B *check.bin", "25f9e794323b453885f5181f1b624d0b"},
        {"MD5 (check.bin) = 25f9e794323b453885f5181f1b624d0b", "25f9e794323b453885f5181f1b624d0b"},
        {"CRC<T>: 4b 37 (0100 1011 0011 0111)", "4b37", 16},
        {"4B 37 (0100 1011 0011 0111)", "4b37", 16},
        {"1 99 (01 1001 1001)", "199", 10},
        {"", nullptr},
        {"   \r\n  ", nullptr},
        {"hello", nullptr},
        {"0x", nullptr},
        {"0x80g5", nullptr},
        {"8005 1234", nullptr},  // several tokens must be bytes
        {"{}", nullptr},
        {"\\x", nullptr},
        {"\\x6e junk", nullptr},
        {"1 (0001)", nullptr},  // the module's form has 8 bits or more
        {"03 76 e6 e7 (0000 0011 0111 0110 1110 0110 1110 0110)", nullptr},  // bits disagree
        {"CRC:", nullptr},
    };
    for (const Written& c : cases) {
        const std::string text = c.text;
        const ClipboardValue v = ParseClipboardValue(text);
        if (!c.digits) {
            const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
            EXPECT_EQ(v.kind, blank ? Kind::kNoText : Kind::kUnreadable) << text;
            continue;
        }
        ASSERT_EQ(v.kind, Kind::kValue) << text;
        EXPECT_EQ(v.value.digits, c.digits) << text;
        EXPECT_EQ(v.value.width, c.width) << text;
    }
    // 128 digits are a SHA-512 digest; more are no value.
    EXPECT_EQ(ParseClipboardValue(std::string(128, 'f')).value.digits, std::string(128, 'f'));
    EXPECT_EQ(ParseClipboardValue(std::string(129, 'f')).kind, Kind::kUnreadable);
    EXPECT_EQ(ParseClipboardValue("junk\nCRC: 1").text, "junk");  // the first line that holds anything
}

TEST(ReadValue, NumberAndEcho) {
    const struct {
        const char* digits;
        bool number;
        uint64_t value;
        unsigned bytes;
        const char* echo;
    } cases[] = {
        {"906e", true, 0x906e, 2, "0x906e"},
        {"0b34", true, 0x0b34, 2, "0x0b34"},
        {"36974", true, 0x36974, 3, "0x36974"},
        {"ffffffffffffffff", true, ~uint64_t{0}, 8, "0xffffffffffffffff"},
        {"25f9e794323b453885f5181f1b624d0b", false, 0, 16, "25f9...4d0b"},
        {"00000000000000001", false, 0, 9, "0000...0001"},
    };
    for (const auto& c : cases) {
        const ReadValue v{c.digits, 0};
        EXPECT_EQ(v.IsNumber(), c.number) << c.digits;
        if (c.number) {
            EXPECT_EQ(v.Number(), c.value) << c.digits;
        }
        EXPECT_EQ(v.Bytes(), c.bytes) << c.digits;
        EXPECT_EQ(v.Echo(), c.echo) << c.digits;
    }
}

TEST(ResultDigits, DigestsAndTheCrcForm) {
    EXPECT_EQ(ResultDigits("25f9e794323b453885f5181f1b624d0b"), "25f9e794323b453885f5181f1b624d0b");
    EXPECT_EQ(ResultDigits("03 76 e6 e7 (0000 0011 0111 0110 1110 0110 1110 0111)"), "0376e6e7");
    EXPECT_EQ(ResultDigits("1 99 (01 1001 1001)"), "199");
    EXPECT_EQ(ResultDigits("4B 37 (0100 1011 0011 0111)"), "4b37");
    EXPECT_EQ(ResultDigits("not a result"), "");
}

TEST(BitsNeeded, SmallestWidthThatHoldsTheValue) {
    EXPECT_EQ(BitsNeeded(0), 1u);
    EXPECT_EQ(BitsNeeded(1), 1u);
    EXPECT_EQ(BitsNeeded(0x0b34), 12u);
    EXPECT_EQ(BitsNeeded(0x340b), 14u);
    EXPECT_EQ(BitsNeeded(~uint64_t{0}), 64u);
}

TEST(CutText, FortyCharactersAndAMark) {
    EXPECT_EQ(CutText("short", 40), "short");
    EXPECT_EQ(CutText(std::string(40, 'a'), 40), std::string(40, 'a'));
    EXPECT_EQ(CutText(std::string(41, 'a'), 40), std::string(40, 'a') + "...");
}

class ShownResults : public ::testing::Test {
protected:
    const std::vector<ShownResult> shown{
        {"MD5", "25f9e794323b453885f5181f1b624d0b"},
        {"CRC32", "03 76 e6 e7 (0000 0011 0111 0110 1110 0110 1110 0111)"},
        {"CRC<T>", "4b 37 (0100 1011 0011 0111)"},
    };
    std::vector<std::string> Match(const std::string& text) const {
        const ClipboardValue v = ParseClipboardValue(text);
        EXPECT_EQ(v.kind, Kind::kValue) << text;
        return Texts(MatchShownResults(v.value, shown));
    }
};

TEST_F(ShownResults, AValueIsFoundInAnyWrittenForm) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"0x0376E6E7", "0x0376e6e7 = the CRC32 result"},
        {"03 76 e6 e7", "0x0376e6e7 = the CRC32 result"},
        {"0x376e6e7", "0x376e6e7 = the CRC32 result"},
        {"e7 e6 76 03", "0xe7e67603 = the CRC32 result, bytes swapped"},
        {"{0xE7, 0xE6, 0x76, 0x03};", "0xe7e67603 = the CRC32 result, bytes swapped"},
        {"CRC32: 03 76 e6 e7 (0000 0011 0111 0110 1110 0110 1110 0111)", "0x0376e6e7 = the CRC32 result"},
        {"0x4B37", "0x4b37 = the CRC<T> result"},
        {"\\x37\\x4b", "0x374b = the CRC<T> result, bytes swapped"},
        {"MD5: 25F9E794323B453885F5181F1B624D0B", "25f9...4d0b = the MD5 result"},
        {"25f9e794323b453885f5181f1b624d0b  check.bin", "25f9...4d0b = the MD5 result"},
    };
    for (const auto& c : cases) EXPECT_EQ(Match(c.text), std::vector<std::string>{c.line}) << c.text;
}

TEST_F(ShownResults, NoMatch) {
    // A CRC-sized value goes on to the catalogue: no line yet.
    EXPECT_TRUE(Match("0x1234").empty());
    // A digest-sized one can only be a shown result.
    EXPECT_EQ(Match("d41d8cd98f00b204e9800998ecf8427e"),
              std::vector<std::string>{"d41d...427e equals none of the 3 results"});
    const std::vector<ShownResult> one{{"MD5", "25f9e794323b453885f5181f1b624d0b"}};
    EXPECT_EQ(Texts(MatchShownResults(ParseClipboardValue("d41d8cd98f00b204e9800998ecf8427e").value, one)),
              std::vector<std::string>{"d41d...427e does not equal the result"});
}

}  // namespace
