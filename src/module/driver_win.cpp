#include "module/driver.h"

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <stdexcept>

#include "hashers/factory.h"
#include "module/background.h"
#include "module/host_records.h"
#include "module/input_file.h"
#include "module/module_state.h"
#include "module/range.h"
#include "results/report.h"
#include "results/results_window.h"
#include "settings/registry_store.h"
#include "settings/select_dialog.h"
#include "settings/settings.h"

namespace {

// Steps 3 to 17 of a run. Everything acquired here is a local whose
// destruction order (report, file, hashers, key) is the release order, on the
// normal path and while an exception unwinds alike.
void RunSteps(const host::HostFileInfo& info) {
    if (info.file_size == 0) throw std::runtime_error("File is empty");

    {
        module::ActivationScope scope;
        ::InitCommonControls();
    }

    CRegistryKey key;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsSubkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
        throw std::runtime_error("RegCreateKeyEx() failed");
    }
    {
        CSettings loaded = key.LoadSettings();
        CurrentSettings = std::move(loaded);
    }

    const HWND console = ::GetConsoleWindow();
    if (RunSelectDialog(console) != IDOK) return;
    key.SaveSettings(CurrentSettings);

    const uint32_t mask = CurrentSettings.Algorithms;
    if (mask == 0) return;

    HasherList hashers;
    for (unsigned i = 0; i < AlgorithmCount; ++i) {
        if (mask & (1u << i)) hashers.push_back(CreateHasher(i));
    }

    const range::Range r = range::Compute(info.file_size, info.offset, info.block_end1,
                                          info.block_end2, info.block_length);

    // A path that fills the whole field without its terminating zero would be read
    // past the record, and cutting it short could name another file.
    if (std::memchr(info.path, 0, sizeof(info.path)) == nullptr)
        throw std::runtime_error("Could not open input file");
    CInputFile file(info.path, r.start, r.length);

    bool complete = true;
    if (range::IsSmall(r.length)) {
        static_assert(range::kSmallRangeLimit == 8192);
        unsigned char buffer[8192];
        // One read whose count is not checked against the length: a file that
        // has become shorter is hashed over the bytes the read delivers. Only
        // the chunked background read can tell a file that ends early.
        const uint32_t got = file.Read(buffer, sizeof(buffer));
        for (auto& h : hashers) h->Update(buffer, got);
    } else {
        complete = HashInBackground(hashers, file, r.length);
    }
    if (!complete) return;

    for (auto& h : hashers) h->Finish();
    CHashReport report(hashers, info.path, r.start, r.length);
    ShowResults(console, report);
}

}  // namespace

extern "C" int __cdecl RunCalculation(const void* callInfo) {
    uint32_t size = 0;
    if (callInfo) std::memcpy(&size, callInfo, sizeof(size));
    if (size < host::kMinCallInfoSize) return -1;

    host::HostFileInfo info;
    std::memset(&info, 0, sizeof(info));
    info.size = sizeof(info);
    info.command = host::kCommandFileInfo;
    info.cookie = module::g_gate.cookie;
    if (!module::g_gate.request) return -1;
    if (module::g_gate.request(&info) != 0) return -1;

    try {
        RunSteps(info);
    } catch (const std::exception& e) {
        module::ReportError(e.what());
    } catch (...) {
        module::ReportError("Exception");
    }
    return 0;
}
