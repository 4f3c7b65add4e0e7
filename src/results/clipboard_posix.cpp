// Native builds have no clipboard; tests put what it would hold here.
#include "results/clipboard.h"

#include <utility>

namespace {
std::optional<std::string> g_clipboard;
}

void SetNativeClipboardForTesting(std::optional<std::string> data) { g_clipboard = std::move(data); }

std::string ReadClipboardText() {
    if (!g_clipboard) return {};
    return ClipboardReference(g_clipboard->data(), g_clipboard->size());
}

std::string ReadClipboardValueText() {
    if (!g_clipboard) return {};
    return ClipboardValueText(g_clipboard->data(), g_clipboard->size());
}
