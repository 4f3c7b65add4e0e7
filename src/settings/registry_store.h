// The per-user store of CSettings: HKEY_CURRENT_USER "Software\Orvel\Sumvane",
// read and written with the ANSI registry functions.
#pragma once

#include <windows.h>

#include <string>

#include "common/win_handles.h"
#include "settings/settings.h"

constexpr const char* kSettingsSubkey = "Software\\Orvel\\Sumvane";

class CRegistryKey {
public:
    CRegistryKey() = default;
    explicit CRegistryKey(HKEY key) : key_(key) {}

    HKEY get() const { return key_.get(); }
    HKEY* put() { return key_.put(); }
    void Close() { key_.reset(); }

    // A complete record: every absent or unfit value takes its default. Never fails
    // on the registry's account and writes nothing.
    CSettings LoadSettings() const;

    // Writes, in the fixed order, each value whose field differs from what the key
    // yields now (a fresh LoadSettings). Failed writes are ignored.
    void SaveSettings(const CSettings& settings) const;

    // The text of a REG_SZ value of 1..255 bytes, up to its terminating null;
    // otherwise a copy of `fallback`.
    std::string ReadString(const char* name, const std::string& fallback) const;

private:
    sumvane::unique_hkey key_;
};
