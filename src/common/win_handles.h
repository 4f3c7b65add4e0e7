// Owners for the Windows handles of the module, one alias per kind.
#pragma once

#include <windows.h>

#include "common/unique_handle.h"

namespace sumvane {

struct FileHandleTraits {
    using type = HANDLE;
    static type invalid() { return INVALID_HANDLE_VALUE; }
    static void close(type h) { ::CloseHandle(h); }
};
struct KernelHandleTraits {  // threads, events: null means none
    using type = HANDLE;
    static type invalid() { return nullptr; }
    static void close(type h) { ::CloseHandle(h); }
};
struct RegKeyTraits {
    using type = HKEY;
    static type invalid() { return nullptr; }
    static void close(type h) { ::RegCloseKey(h); }
};
struct HookTraits {
    using type = HHOOK;
    static type invalid() { return nullptr; }
    static void close(type h) { ::UnhookWindowsHookEx(h); }
};
struct MenuTraits {
    using type = HMENU;
    static type invalid() { return nullptr; }
    static void close(type h) { ::DestroyMenu(h); }
};
struct ModuleTraits {
    using type = HMODULE;
    static type invalid() { return nullptr; }
    static void close(type h) { ::FreeLibrary(h); }
};
struct GlobalTraits {  // movable memory until the clipboard takes it
    using type = HGLOBAL;
    static type invalid() { return nullptr; }
    static void close(type h) { ::GlobalFree(h); }
};
struct ActCtxTraits {
    using type = HANDLE;
    static type invalid() { return INVALID_HANDLE_VALUE; }
    static void close(type h) { ::ReleaseActCtx(h); }
};

using unique_file = unique_any<FileHandleTraits>;
using unique_kernel_handle = unique_any<KernelHandleTraits>;
using unique_thread = unique_any<KernelHandleTraits>;
using unique_hkey = unique_any<RegKeyTraits>;
using unique_hook = unique_any<HookTraits>;
using unique_menu = unique_any<MenuTraits>;
using unique_module = unique_any<ModuleTraits>;
using unique_actctx = unique_any<ActCtxTraits>;
using unique_global = unique_any<GlobalTraits>;

}  // namespace sumvane
