// The host's gate: its request function and cookie, kept from Hem_Load for as
// long as the module is loaded, and the one request every failure ends in.
#pragma once

#include <cstdint>

namespace sumvane {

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

}  // namespace sumvane
