#include "module/host_gate.h"

#include <cstdint>

#include "module/host_records.h"

namespace sumvane {

HostGate g_gate;

void ReportError(const char* text) {
    if (!g_gate.request) return;
    static const char kTitle[] = "Sumvane Error";
    sumvane::host::HostErrorRequest req = {};
    req.size = sizeof(req);
    req.command = sumvane::host::kCommandErrorMessage;
    req.cookie = g_gate.cookie;
    req.title = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kTitle));
    req.message = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text));
    g_gate.request(&req);
}

}  // namespace sumvane
