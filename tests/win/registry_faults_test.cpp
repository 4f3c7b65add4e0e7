// The settings store against hostile registry contents: every value stored
// with every other type and with awkward sizes, and a key whose writes fail.
// Runs on a private subkey of HKEY_CURRENT_USER, removed before and after.
#include <string>
#include <tuple>
#include <vector>

#include "registry_fixture.h"

namespace {

using registry_test::Bytes;
using registry_test::Tie;

class RegistryFaults : public registry_test::RegistryKeyTest {
protected:
    DWORD ValueCount() const {
        DWORD count = 0;
        ::RegQueryInfoKeyA(key_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                           nullptr, nullptr, nullptr);
        return count;
    }
};

// ------------------------------------------------- every value, type and size

enum Kind { Number, Text };

struct Value {
    const char* name;
    Kind kind;
    // Data that would load as something other than the default, were a reader
    // to take it: its first byte, the rest zero (numbers), or all of it (texts).
    unsigned char tempting;
};

constexpr Value kValues[] = {
    {"Algorithms", Number, 0x10}, {"CmWidth", Number, 0x10}, {"CmPoly", Text, '7'},
    {"CmInit", Text, '7'},        {"CmXorOut", Text, '7'},   {"CmRefIn", Number, 0x00},
    {"CmRefOut", Number, 0x00},   {"Uppercase", Number, 0x01},
};
constexpr DWORD kTypes[] = {REG_BINARY, REG_QWORD, REG_MULTI_SZ, REG_EXPAND_SZ, REG_DWORD, REG_SZ};
constexpr size_t kSizes[] = {0, 2, 3, 5, 100000};

class EveryTypeAndSize : public RegistryFaults, public ::testing::WithParamInterface<std::tuple<Value, DWORD>> {};

TEST_P(EveryTypeAndSize, LoadsAsTheDefaultUnlessItIsAShortTextOfItsOwnType) {
    const auto& [value, type] = GetParam();
    for (size_t size : kSizes) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        Bytes data(size, value.kind == Text ? value.tempting : 0);
        if (size && value.kind == Number) data[0] = value.tempting;
        Store(value.name, type, data);

        CSettings expected = CSettings::Defaults();
        // A text value of its own type and 1..255 bytes is its data; these have
        // no terminating zero, so the text is the whole data.
        if (value.kind == Text && type == REG_SZ && size >= 1 && size <= 255) {
            const std::string text(data.begin(), data.end());
            const std::string name = value.name;
            (name == "CmPoly" ? expected.CmPoly : name == "CmInit" ? expected.CmInit : expected.CmXorOut) = text;
        }
        const CSettings loaded = key_.LoadSettings();
        EXPECT_EQ(Tie(loaded), Tie(expected));
        EXPECT_EQ(ValueCount(), 1u) << "loading wrote to the key";
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Value, DWORD>>& info) {
    static const char* const names[] = {"none", "sz", "expand_sz", "binary", "dword", "dword_be", "link", "multi_sz"};
    const DWORD type = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).name) + "_" + (type == REG_QWORD ? "qword" : names[type]);
}

INSTANTIATE_TEST_SUITE_P(Values, EveryTypeAndSize,
                         ::testing::Combine(::testing::ValuesIn(kValues), ::testing::ValuesIn(kTypes)), CaseName);

// All eight values unfit at once load as the complete default record.
TEST_F(RegistryFaults, AllEightValuesOfOtherTypesAtOnceLoadAsTheDefaults) {
    for (const Value& v : kValues) Store(v.name, v.kind == Text ? REG_BINARY : REG_SZ, Bytes(100000, v.tempting));
    EXPECT_EQ(Tie(key_.LoadSettings()), Tie(CSettings::Defaults()));
}

// ------------------------------------------------------ writes that fail

// Under Wine a key's security descriptor does not limit what a handle opened
// with KEY_ALL_ACCESS may do, so the failing writes come from a key deleted
// while the store holds it open (ERROR_KEY_DELETED), as another process's
// cleanup can do in the middle of an invocation.
TEST_F(RegistryFaults, WritesToAKeyDeletedWhileOpenFailQuietly) {
    Store("CmWidth", REG_DWORD, Bytes{16, 0, 0, 0});
    ASSERT_EQ(::RegDeleteTreeA(HKEY_CURRENT_USER, subkey_.c_str()), ERROR_SUCCESS);
    EXPECT_EQ(Tie(key_.LoadSettings()), Tie(CSettings::Defaults()));

    CSettings changed = CSettings::Defaults();
    changed.Algorithms = 4;
    changed.CmWidth = 16;
    changed.CmPoly = "0x8005";
    changed.CmRefIn = false;
    changed.Uppercase = true;
    EXPECT_NO_THROW(key_.SaveSettings(changed));

    HKEY reopened = nullptr;
    EXPECT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, subkey_.c_str(), 0, KEY_READ, &reopened), ERROR_FILE_NOT_FOUND)
        << "a failed write recreated the key";
    if (reopened) ::RegCloseKey(reopened);
}

// The settings key cannot be made below a volatile key; this is how the whole
// module is made to meet "RegCreateKeyEx() failed" (sumhost --volatile-hkcu).
TEST_F(RegistryFaults, ANonVolatileKeyCannotBeCreatedBelowAVolatileOne) {
    HKEY parent = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(key_.get(), "Volatile", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                &parent, nullptr),
              ERROR_SUCCESS);
    HKEY child = nullptr;
    EXPECT_NE(::RegCreateKeyExA(parent, kSettingsSubkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &child, nullptr),
              ERROR_SUCCESS);
    if (child) ::RegCloseKey(child);
    ::RegCloseKey(parent);
}

}  // namespace
