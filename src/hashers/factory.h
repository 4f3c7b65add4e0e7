// Algorithm index (0..8, the bit in CSettings::Algorithms) to a new hasher.
// Index 8 reads the CRC parameters of CurrentSettings at this moment.
// Throws runtime_error "Unknown hasher" for any other index; construction
// failures propagate unchanged.
#pragma once

#include <memory>

#include "hashers/hasher.h"

std::unique_ptr<CHasher> CreateHasher(unsigned index);
