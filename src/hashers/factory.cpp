// Placeholder until the engines land.
#include "hashers/factory.h"

#include <stdexcept>

std::unique_ptr<CHasher> CreateHasher(unsigned index) {
    (void)index;
    throw std::runtime_error("Unknown hasher");
}
