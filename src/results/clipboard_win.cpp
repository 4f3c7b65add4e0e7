#include <windows.h>

#include "results/clipboard.h"

namespace {

struct ClipboardScope {
    bool open = ::OpenClipboard(nullptr) != FALSE;
    ~ClipboardScope() {
        if (open) ::CloseClipboard();
    }
};

struct GlobalLockScope {
    HGLOBAL memory;
    const char* data;
    explicit GlobalLockScope(HGLOBAL m) : memory(m), data(static_cast<const char*>(::GlobalLock(m))) {}
    ~GlobalLockScope() {
        if (data) ::GlobalUnlock(memory);
    }
};

}  // namespace

namespace {

std::string ReadClipboardWith(std::string (*read)(const char*, size_t)) {
    ClipboardScope clipboard;
    if (!clipboard.open) return {};
    const HGLOBAL memory = static_cast<HGLOBAL>(::GetClipboardData(CF_TEXT));
    if (!memory) return {};
    GlobalLockScope lock(memory);
    if (!lock.data) return {};
    // Another program's data need not hold its zero inside the block.
    return read(lock.data, ::GlobalSize(memory));
}

}  // namespace

std::string ReadClipboardText() { return ReadClipboardWith(ClipboardReference); }

std::string ReadClipboardValueText() { return ReadClipboardWith(ClipboardValueText); }
