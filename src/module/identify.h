// Hashing a range of the input file as a run does it, and naming the catalogue
// CRC behind a value over that range.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hashers/hasher.h"
#include "module/input_file.h"
#include "results/identify.h"

// Feeds the `length` bytes left in `file` to every hasher: read once on this
// thread up to 8192 bytes, above that in the background behind the progress
// dialog owned by `owner` (the console window when null). False when the
// user cancelled; failures are thrown.
bool HashRange(HasherList& hashers, CInputFile& file, uint64_t length, HWND owner = nullptr);

// Reads the range again and computes every catalogue preset that could have
// made `value` in one pass; the notes say which did (see MatchNotes). Nothing
// when the user cancelled the progress dialog; failures are thrown.
std::optional<std::vector<std::string>> IdentifyInRange(HWND owner, const char* path, uint64_t start,
                                                        uint64_t length, const CrcValue& value);
