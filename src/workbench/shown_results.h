// Comparing a copied value with the results the window shows, before any
// catalogue CRC is computed: a value that is one of them needs no search.
#pragma once

#include <string>
#include <vector>

#include "workbench/answer.h"
#include "workbench/clipboard_value.h"

namespace sumvane::workbench {

struct ShownResult {
    std::string name;  // as the report labels it: "MD5", "CRC32", "CRC<T>"
    std::string text;  // as the hasher gives it, lower case
};

// One line per result equal to the value, whatever its written form:
// "0x0376e6e7 = the CRC32 result", with ", bytes swapped" when the value's
// bytes are the result's in reverse order. A value longer than 64 bits that
// equals no result gives "25f9...4d0b equals none of the 9 results". Empty
// when a value of up to 64 bits equals no result.
std::vector<Answer> MatchShownResults(const ReadValue& value, const std::vector<ShownResult>& shown);

}  // namespace sumvane::workbench
