// The results window run in-process with fake hashers, driven from a second
// thread through real input (SendInput) the way a user would.
#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "res/resource.h"
#include "results/report.h"
#include "results/results_window.h"
#include "settings/settings.h"

namespace {

class FakeHasher : public CHasher {
public:
    FakeHasher(const char* name, std::string value) : CHasher(name) { result = std::move(value); }
    void Update(const void*, uint32_t) override {}
    void Finish() override {}
};

const char kMd5[] = "25f9e794323b453885f5181f1b624d0b";
const char kCrc32[] = "03 76 e6 e7 (0000 0011 0111 0110 1110 0110 1110 0111)";

const std::vector<std::string> kWorkedLines = {
    "  FILE: C:\\data\\check.bin",
    " RANGE: [0x0...0x8]",
    "  MOVE: use Alt+[Shift+]Arrow keys to move the window",
    "",
    "   MD5: 25f9e794323b453885f5181f1b624d0b",
    "",
    " CRC32: 03 76 e6 e7 (0000 0011 0111 0110 1110 0110 1110 0111)",
};

std::vector<std::string> ToUpperResults(std::vector<std::string> lines) {
    for (size_t i = 3; i < lines.size(); ++i)
        for (size_t j = lines[i].find(": "); j != std::string::npos && j < lines[i].size(); ++j)
            if (lines[i][j] >= 'a' && lines[i][j] <= 'z') lines[i][j] = static_cast<char>(lines[i][j] - 32);
    return lines;
}

void SetClipboard(const char* text) {
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    if (text) {
        const size_t n = std::strlen(text) + 1;
        HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, n);
        std::memcpy(::GlobalLock(mem), text, n);
        ::GlobalUnlock(mem);
        if (!::SetClipboardData(CF_TEXT, mem)) ::GlobalFree(mem);
    }
    ::CloseClipboard();
}

// ---- what the driver thread reads off the window

struct Snapshot {
    std::vector<std::string> lines;
    std::vector<std::string> highlighted;  // labels of highlighted result lines
    RECT rect = {};
    LRESULT first_line = -1;
    CHARRANGE selection = {-2, -2};
};

HWND TextOf(HWND window) { return ::GetDlgItem(window, IDC_RESULTS_TEXT); }

std::vector<std::string> ReadLines(HWND control) {
    const LRESULT n = ::SendMessageA(control, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    text.resize(static_cast<size_t>(::SendMessageA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    std::vector<std::string> lines;
    size_t pos = 0;
    for (;;) {
        const size_t end = text.find('\r', pos);
        lines.push_back(text.substr(pos, end - pos));
        if (end == std::string::npos) break;
        pos = end + 1;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    return lines;
}

Snapshot Read(HWND window) {
    Snapshot s;
    const HWND control = TextOf(window);
    ::GetWindowRect(window, &s.rect);
    s.first_line = ::SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0);
    ::SendMessageA(control, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&s.selection));
    s.lines = ReadLines(control);
    // Character positions count one per paragraph end.
    LONG cp = 0;
    for (const std::string& line : s.lines) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos && !line.empty()) {
            CHARRANGE value = {cp + static_cast<LONG>(colon) + 2, cp + static_cast<LONG>(line.size())};
            ::SendMessageA(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&value));
            CHARFORMATA f = {};
            f.cbSize = sizeof(f);
            ::SendMessageA(control, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
            const DWORD want = CFM_UNDERLINE | CFM_BOLD;
            if ((f.dwMask & want) == want && (f.dwEffects & (CFE_UNDERLINE | CFE_BOLD)) == (CFE_UNDERLINE | CFE_BOLD)) {
                const size_t first = line.find_first_not_of(' ');
                s.highlighted.push_back(line.substr(first, colon - first));
            }
        }
        cp += static_cast<LONG>(line.size()) + 1;
    }
    ::SendMessageA(control, EM_SETSEL, 0, 0);
    ::SendMessageA(control, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    return s;
}

// ---- real input

void Key(WORD vk, bool up) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    if (vk >= VK_PRIOR && vk <= VK_DOWN) in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    ::SendInput(1, &in, sizeof(in));
}

// Presses `keys` together (the first ones held as modifiers) and lets the
// window's thread take them in.
void Chord(std::initializer_list<WORD> keys) {
    for (WORD k : keys) Key(k, false);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) Key(*it, true);
    ::Sleep(150);
}

void Press(POINT p, DWORD down, DWORD up) {
    ::SetCursorPos(p.x, p.y);
    ::Sleep(50);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = down;
    in[1].mi.dwFlags = up;
    ::SendInput(2, in, sizeof(INPUT));
    ::Sleep(200);
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

bool WaitFor(const std::function<bool()>& done, DWORD ms = 10000) {
    for (DWORD waited = 0; waited < ms; waited += 20) {
        if (done()) return true;
        ::Sleep(20);
    }
    return done();
}

// ---- running the window

struct Fixture {
    DWORD thread = 0;
    std::function<void(HWND)> drive;
};

BOOL CALLBACK FindResults(HWND w, LPARAM lp) {
    char cls[16];
    if (::IsWindowVisible(w) && ::GetClassNameA(w, cls, sizeof(cls)) && !std::strcmp(cls, "#32770") &&
        ::GetDlgItem(w, IDC_RESULTS_TEXT)) {
        *reinterpret_cast<HWND*>(lp) = w;
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI DriverThread(void* p) {
    auto* f = static_cast<Fixture*>(p);
    HWND window = nullptr;
    WaitFor([&] {
        ::EnumThreadWindows(f->thread, FindResults, reinterpret_cast<LPARAM>(&window));
        return window != nullptr;
    }, 30000);
    if (!window) return 1;
    ::Sleep(100);
    f->drive(window);
    // Whatever the steps did, never leave the test thread in the modal loop.
    if (!WaitFor([&] { return !::IsWindow(window); }, 5000)) {
        ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        WaitFor([&] { return !::IsWindow(window); });
        return 2;
    }
    return 0;
}

class ResultsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClipboard(nullptr);
        CurrentSettings.Uppercase = false;
        hashers_.push_back(std::make_unique<FakeHasher>("MD5", kMd5));
        hashers_.push_back(std::make_unique<FakeHasher>("CRC32", kCrc32));
    }
    void TearDown() override {
        if (owner_) ::DestroyWindow(owner_);
        CurrentSettings.Uppercase = false;
    }

    // A plain top-level window standing in for the console window.
    HWND Owner(int x, int y, int w, int h) {
        owner_ = ::CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                                   nullptr, nullptr);
        return owner_;
    }

    // Runs the window over `parent` while `drive` works it from another
    // thread; returns the driver's exit code (0: the window closed).
    DWORD Run(HWND parent, std::function<void(HWND)> drive, const char* file = "C:\\data\\check.bin") {
        CHashReport report(hashers_, file, 0, 9);
        Fixture f{::GetCurrentThreadId(), std::move(drive)};
        HANDLE t = ::CreateThread(nullptr, 0, DriverThread, &f, 0, nullptr);
        ShowResults(parent, report);
        ::WaitForSingleObject(t, INFINITE);
        DWORD code = 99;
        ::GetExitCodeThread(t, &code);
        ::CloseHandle(t);
        return code;
    }

    HasherList hashers_;
    HWND owner_ = nullptr;
};

TEST_F(ResultsWindowTest, OpensCentredWithTheTextFromTheTop) {
    const HWND owner = Owner(100, 120, 900, 700);
    Snapshot shown;
    HWND seen_window = nullptr;
    HHOOK hook_during = nullptr;
    const DWORD code = Run(owner, [&](HWND w) {
        seen_window = results_window;
        hook_during = mouse_hook.get();
        shown = Read(w);
        Chord({VK_ESCAPE});
    });
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(shown.lines, kWorkedLines);
    EXPECT_TRUE(shown.highlighted.empty());
    EXPECT_EQ(shown.first_line, 0);
    EXPECT_EQ(shown.selection.cpMin, shown.selection.cpMax);
    RECT p;
    ::GetWindowRect(owner, &p);
    const LONG w = shown.rect.right - shown.rect.left, h = shown.rect.bottom - shown.rect.top;
    EXPECT_EQ(shown.rect.left, (p.left + p.right - w) / 2);
    EXPECT_EQ(shown.rect.top, (p.top + p.bottom - h) / 2);
    EXPECT_GT(w, 300);
    EXPECT_GT(h, 150);
    EXPECT_NE(seen_window, nullptr);
    EXPECT_NE(hook_during, nullptr);
    EXPECT_EQ(results_window, nullptr);
    EXPECT_FALSE(mouse_hook);
    EXPECT_EQ(console_window, nullptr);
    EXPECT_FALSE(::UnhookWindowsHookEx(hook_during)) << "the hook was left installed";
}

}  // namespace
