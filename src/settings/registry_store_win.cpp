// Placeholder until the settings store lands: defaults, nothing written.
#include "settings/registry_store.h"

CSettings CRegistryKey::LoadSettings() const { return CSettings::Defaults(); }
void CRegistryKey::SaveSettings(const CSettings&) const {}
std::string CRegistryKey::ReadString(const char*, const std::string& fallback) const { return fallback; }
