// Comparing a copied value with the results the window shows, before any
// catalogue CRC is computed: a value that is one of them needs no search.
#pragma once

#include <string>
#include <vector>

#include "settings/settings.h"
#include "workbench/answer.h"
#include "workbench/clipboard_value.h"

namespace sumvane::workbench {

struct ShownResult {
    std::string name;  // as the report labels it: "MD5", "CRC32", "CRC<T>"
    std::string text;  // as the hasher gives it, lower case
    int preset = -1;   // the catalogue row a CRC result's parameters equal, if any
};

// The catalogue row of a shown CRC result: CRC-32/MPEG-2 for "CRC32", the
// row whose parameters equal the settings' for "CRC<T>"; -1 for any other
// name, a CRC<T> outside the catalogue or one whose texts are no numbers.
int ShownCrcPreset(const std::string& name, const CSettings& settings);

// One line per result equal to the value, whatever its written form:
// "0x0376e6e7 = the CRC32 result", with the catalogue CRC the result is when
// it is one (", CRC-32/MPEG-2", and the answer names that CRC), and
// ", bytes swapped" when the value's bytes are the result's in reverse order. A value longer than 64 bits that
// equals no result gives "25f9...4d0b equals none of the 9 results". Empty
// when a value of up to 64 bits equals no result.
std::vector<Answer> MatchShownResults(const ReadValue& value, const std::vector<ShownResult>& shown);

// The same for every reading of one text: each reading's hits, its note
// after the line ("(read as decimal)"). With no hit, nothing when some
// reading is a number of up to 64 bits (the range's checksums are to be
// tried), else the lines of the readings.
std::vector<Answer> MatchShownResults(const std::vector<ReadValue>& readings,
                                      const std::vector<ShownResult>& shown);

}  // namespace sumvane::workbench
