// Naming the catalogue CRC over a range of a real file, in-process: the
// catalogue's check values found in a block of a file as written and
// byte-swapped, the cancel of the background read, and a file that is gone.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "module/background_observer.h"
#include "module/identify.h"
#include "results/identify.h"

namespace {

// A temporary file of `size` bytes with "123456789" at `at`.
class CheckFile {
public:
    CheckFile(size_t size, size_t at) {
        char dir[MAX_PATH], name[MAX_PATH];
        ::GetTempPathA(MAX_PATH, dir);
        ::GetTempFileNameA(dir, "svi", 0, name);
        path_ = name;
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 253);
        bytes.replace(at, 9, "123456789");
        HANDLE h = ::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
        ::CloseHandle(h);
    }
    ~CheckFile() { ::DeleteFileA(path_.c_str()); }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

std::optional<std::vector<std::string>> Identify(const CheckFile& f, uint64_t start, uint64_t length,
                                                 const char* clipboard) {
    return IdentifyInRange(nullptr, f.path(), start, length, *ParseCrcValue(clipboard));
}

TEST(IdentifyInRange, CheckValuesInABlockAsWrittenAndSwapped) {
    const CheckFile file(20000, 12345);
    // CRC-16/MODBUS of "123456789" is 0x4b37, CRC-32/ISO-HDLC 0xcbf43926, CRC-64/XZ 0x995dc9bbdf1939fa.
    EXPECT_EQ(Identify(file, 12345, 9, "0x4b37"), (std::vector<std::string>{"CRC-16/MODBUS (0x8005)"}));
    EXPECT_EQ(Identify(file, 12345, 9, "{0x37, 0x4b}"),
              (std::vector<std::string>{"CRC-16/MODBUS (0x8005), bytes swapped"}));
    EXPECT_EQ(Identify(file, 12345, 9, "26:39:f4:cb"),
              (std::vector<std::string>{"CRC-32/ISO-HDLC (0x04c11db7), bytes swapped"}));
    EXPECT_EQ(Identify(file, 12345, 9, "995dc9bbdf1939fa"), (std::vector<std::string>{"CRC-64/XZ (0x42f0e1eba9ea3693)"}));
    // One byte more and nothing matches.
    EXPECT_EQ(Identify(file, 12345, 10, "0x4b37"),
              (std::vector<std::string>{"none of the 36 presets of widths 13 to 16"}));
}

// Cancels the progress dialog once it shows its first percent, below 100, so
// the cancel is taken before the run can complete.
class CancelAtFirstPercent : public CBackgroundObserver {
public:
    CancelAtFirstPercent() { g_backgroundObserver = this; }
    ~CancelAtFirstPercent() override { g_backgroundObserver = nullptr; }
    void Shown(HWND dialog, unsigned percent) override {
        if (posted_ || percent >= 100) return;
        posted_ = true;
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }

private:
    bool posted_ = false;
};

TEST(IdentifyInRange, ACancelledBackgroundReadGivesNothing) {
    const size_t size = 1 << 20;  // many percents, so the first is far from 100
    const CheckFile file(size, 0);
    const CancelAtFirstPercent cancel;
    EXPECT_EQ(Identify(file, 0, size, "0x4b37"), std::nullopt);
}

// The worker of the background read cannot start: reported like any failure.
class NoWorker : public CBackgroundObserver {
public:
    NoWorker() { g_backgroundObserver = this; }
    ~NoWorker() override { g_backgroundObserver = nullptr; }
    bool AllowWorkerStart() override { return false; }
};

TEST(IdentifyInRange, AWorkerThatCannotStartIsReported) {
    const CheckFile file(20000, 0);
    const NoWorker no_worker;
    try {
        Identify(file, 0, 20000, "0x4b37");
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CreateThread() failed");
    }
}

TEST(IdentifyInRange, AFileThatIsGoneFailsWithTheRunsMessage) {
    std::string path;
    {
        const CheckFile file(100, 0);
        path = file.path();
    }
    try {
        IdentifyInRange(nullptr, path.c_str(), 0, 9, *ParseCrcValue("0x4b37"));
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not open input file");
    }
}

TEST(IdentifyInRange, NoCandidatesReadsNothing) {
    EXPECT_EQ(IdentifyInRange(nullptr, "Z:\\no\\such\\file", 0, 9, *ParseCrcValue("0x1234567")),
              (std::vector<std::string>{"none of the 0 presets of width 28"}));
}

}  // namespace
