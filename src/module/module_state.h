// Module-wide state that lives as long as the module is loaded: the instance
// (source of every dialog and menu), the host's gate, and the activation
// context of the module's manifest (common controls version 6).
#pragma once

#include <windows.h>

#include <string>

namespace module {

// Set at process attach; the test programs set it to their own instance.
extern HINSTANCE g_instance;

// The host's request function and cookie; the function is null until Hem_Load succeeds.
using RequestFunction = int(__cdecl*)(void* record);
struct HostGate {
    RequestFunction request = nullptr;
    uint32_t cookie = 0;
};
extern HostGate g_gate;

// Sends one titled error message ("Sumvane Error") to the host; the host's
// answer is ignored. Without a gate the message is dropped.
void ReportError(const char* text);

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

}  // namespace module
