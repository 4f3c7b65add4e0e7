// Hashes a range above 8192 bytes on a worker thread behind the progress
// dialog 107. True when every byte was hashed; false when cancelled or the
// dialog did not run; throws runtime_error with the worker's message when the
// worker failed. When it returns, the worker has ended.
#pragma once

#include <cstdint>

#include "hashers/hasher.h"
#include "module/input_file.h"

bool HashInBackground(HasherList& hashers, CInputFile& file, uint64_t length);
