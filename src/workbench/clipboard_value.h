// A checksum or digest value as people copy it: from a datasheet, a hex
// dump, C or Python source, a checksum file or this module's own window.
//
// ParseClipboardValue takes the clipboard's text (the first line that holds anything)
// and finds the hex digits it means:
//   0x906E  906E  906Eh  $906E  0x906EU  0x906EUL  0x906Eull   one number
//   6e 90  6e,90  6e:90  {0x6e, 0x90};  \x6e\x90  b'\x6e\x90'  bytes in order
//   4b 37 (0100 1011 0011 0111)                                the module's CRC form
//   CRC: 0x906E  crc32 = 0x906E  MD5: 25f9...                  a value after a label
//   25f9e794323b453885f5181f1b624d0b  file.bin                 a checksum file's line
// Digits are read as hex even when they look decimal ("36974" is 0x36974);
// the echo shows that reading. 1 to 128 digits; a byte form gives two per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sumvane::workbench {

struct ReadValue {
    std::string digits;  // lower-case hex digits as read, most significant first
    unsigned width = 0;  // bits stated by the module's CRC form; 0 for every other form

    // Bytes as written: two digits each, a short leading one rounded up.
    unsigned Bytes() const { return static_cast<unsigned>((digits.size() + 1) / 2); }
    // The digits fit 64 bits once leading zeros are dropped.
    bool IsNumber() const;
    // The number (IsNumber only).
    uint64_t Number() const;
    // What the answer line shows of the value: "0x" and the digits as read
    // for a number, the first and last four digits around "..." for a longer one.
    std::string Echo() const;
};

struct ClipboardValue {
    enum class Kind { kNoText, kUnreadable, kValue };
    Kind kind = Kind::kNoText;
    ReadValue value;   // kValue only
    std::string text;  // the line that was read, trimmed (kUnreadable, kValue)
};

ClipboardValue ParseClipboardValue(const std::string& text);

// The lower-case hex digits of a result text: a digest's own digits, or the
// byte groups of a CRC text form before its bits. Empty for anything else.
std::string ResultDigits(const std::string& result);

// The smallest width in bits that holds `value` (at least 1).
unsigned BitsNeeded(uint64_t value);

// `text` cut to `max` characters, with "..." when it was longer.
std::string CutText(const std::string& text, size_t max);

}  // namespace sumvane::workbench
