// Naming the catalogue CRC behind a known value: the value as the clipboard
// writes it, the presets that could have made it, and the lines that say which
// ones did, as written or with its bytes swapped.
//
// A value of d hex digits (leading zeros count, 2 to 16) is checked against
// every preset whose width needs exactly d digits, as the catalogue writes its
// own values: 16-bit presets for "0x8005", 13 to 16 bits for four digits, the
// 17-bit CRC-17/CAN-FD for five. The module's own CRC text form names its
// width in its bits and is checked against presets of that width alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CrcValue {
    uint64_t value = 0;
    unsigned digits = 0;  // hex digits as written, 2..16
    unsigned width = 0;   // 4 x digits, or the bit count of the module's own text form
    bool exact = false;   // true for the module's own form: only presets of `width`
};

// The CRC value `text` holds: hex digits with or without "0x"/"0X"; bytes
// with blanks, commas or colons between them; a C byte list such as
// "{0xE7, 0xE6}"; or the module's CRC text form, "03 76 e6 e7 (0000 ... 0111)".
// Nothing when the text holds none of these.
std::optional<CrcValue> ParseCrcValue(const std::string& text);

// The catalogue rows the value is checked against, in table order.
std::vector<size_t> CandidatePresets(const CrcValue& value);

// `value` with its low `bytes` bytes in reverse order.
uint64_t SwapBytes(uint64_t value, unsigned bytes);

// What follows the "MATCH" label, given each candidate's result text
// (`results[i]` from row `rows[i]`): "NAME (POLY)" per preset whose result is
// the value, "NAME (POLY), bytes swapped" per preset whose result is the value
// with its bytes swapped, or "none of the N presets of width W" (of widths A
// to B when the candidates differ in width).
std::vector<std::string> MatchNotes(const CrcValue& value, const std::vector<size_t>& rows,
                                    const std::vector<std::string>& results);

// The note when the clipboard holds no CRC value.
std::string NoCrcValueNote();
