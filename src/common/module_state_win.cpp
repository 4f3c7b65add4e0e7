#include "common/module_state.h"

#include "common/win_handles.h"

namespace sumvane {

HINSTANCE g_instance = nullptr;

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

}  // namespace sumvane
