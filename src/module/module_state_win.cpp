#include "module/module_state.h"

#include "common/win_handles.h"
#include "module/host_records.h"

namespace module {

HINSTANCE g_instance = nullptr;
HostGate g_gate;

namespace {
sumvane::unique_actctx g_actctx;
bool g_actctx_tried = false;

HANDLE ModuleActCtx() {
    if (!g_actctx_tried) {
        g_actctx_tried = true;
        ACTCTXA ctx = {};
        ctx.cbSize = sizeof(ctx);
        ctx.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        ctx.hModule = g_instance;
        ctx.lpResourceName = MAKEINTRESOURCEA(2);
        g_actctx.reset(::CreateActCtxA(&ctx));
    }
    return g_actctx.get();
}
}  // namespace

void ReportError(const char* text) {
    if (!g_gate.request) return;
    static const char kTitle[] = "Sumvane Error";
    host::HostErrorRequest req = {};
    req.size = sizeof(req);
    req.command = host::kCommandErrorMessage;
    req.cookie = g_gate.cookie;
    req.title = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kTitle));
    req.message = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text));
    g_gate.request(&req);
}

ActivationScope::ActivationScope() {
    HANDLE ctx = ModuleActCtx();
    if (ctx != INVALID_HANDLE_VALUE) active_ = ::ActivateActCtx(ctx, &cookie_) != FALSE;
}

ActivationScope::~ActivationScope() {
    if (active_) ::DeactivateActCtx(0, cookie_);
}

void ReleaseActivationContext() {
    g_actctx.reset();
    g_actctx_tried = false;
}

}  // namespace module
