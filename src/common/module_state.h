// Module-wide Windows state that every dialog uses and that lives as long as
// the module is loaded: the instance (source of every dialog and menu) and the
// activation context of the module's manifest (common controls version 6).
#pragma once

#include <windows.h>

namespace sumvane {

// Set at process attach; the test programs set it to their own instance.
extern HINSTANCE g_instance;

// Activates the module's manifest context for as long as the scope lives.
// `ok()` is false when the context could not be created or activated; the
// code inside then runs with the process's default context.
class ActivationScope {
public:
    ActivationScope();
    ~ActivationScope();
    ActivationScope(const ActivationScope&) = delete;
    ActivationScope& operator=(const ActivationScope&) = delete;
    bool ok() const { return active_; }

private:
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

// Releases the manifest context at process detach.
void ReleaseActivationContext();

}  // namespace sumvane
