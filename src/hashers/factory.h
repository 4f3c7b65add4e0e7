// Algorithm index (0..8, the bit in CSettings::Algorithms) to a new hasher.
// Index 8 reads the CRC parameters of the settings at this moment:
// CurrentSettings for the one-argument form.
// Throws runtime_error "Unknown hasher" for any other index; construction
// failures propagate unchanged.
#pragma once

#include <memory>

#include "hashers/hasher.h"

struct CSettings;

std::unique_ptr<CHasher> CreateHasher(unsigned index);
std::unique_ptr<CHasher> CreateHasher(unsigned index, const CSettings& settings);
