// A checksum or digest value as people copy it: from a datasheet, a hex
// dump, C or Python source, a checksum file, a tool's output or this
// module's own window.
//
// ParseClipboardData takes the clipboard's text (its first line that holds
// anything) and finds the values it means, each one reading:
//   0x906E  906E  906Eh  $906E  0x906EU  0x906EUL  0x906Eull   one number
//   36974                                  hex, and also decimal ("read as decimal")
//   0b1010                                 binary
//   6e 90  6e,90  6e:90  {0x6e, 0x90};  \x6e\x90  b'\x6e\x90'  bytes in order
//   2f84 3483   e3b0c442 98fc1c14 ...      groups of 2, 4 or 8 digits, joined
//   4b 37 (0100 1011 0011 0111)            the module's CRC form
//   CRC: 0x906E  crc32 = 0x906E  MD5: 25f9...                  a value after a label
//   4b37  file.bin   25f9...4d0b *file.bin                     a checksum file's line
//   file.bin CC2E5717                      an SFV line
//   00000010: 4b37 c0de  K7..              a dump line (xxd, hexdump -C, readelf -x):
//                                          the bytes after the offset column
//   defla 3610a686 Jan  2 23:00  33  13 -15.4% x.txt   a tool's line: each number
// Text that is a value only in part ("12 34 5", "\x6e\x9") reads nothing.
// 1 to 128 digits; a byte form gives two per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sumvane::workbench {

struct ReadValue {
    std::string digits;  // lower-case hex digits as read, most significant first
    unsigned width = 0;  // bits stated by the module's CRC form; 0 for every other form
    // How the text was read when it is not simply the value: "read as
    // decimal", "the 2nd of 3 numbers", "read the first 8 of 32 digits".
    // The answers show it after their line.
    std::string note;
    // Written as a number (not as bytes): a field wider than Bytes() holds it
    // with leading zero bytes ("2392" for a stored 00 23 92).
    bool zerosImplied = false;

    // Bytes as written: two digits each, a short leading one rounded up. At
    // most 8 for a number (leading zeros never make one wider than 64 bits).
    unsigned Bytes() const { return static_cast<unsigned>((digits.size() + 1) / 2); }
    // The digits fit 64 bits.
    bool IsNumber() const;
    // The number (IsNumber only).
    uint64_t Number() const;
    // What the answer line shows of the value: "0x" and the digits as read
    // for a number, the first and last four digits around "..." for a longer one.
    std::string Echo() const;
};

struct ClipboardValue {
    enum class Kind {
        kNoText,      // no text, or only blanks
        kUnreadable,  // a line that holds no value
        kTooLong,     // the first line with text is longer than kMaxValueLine
        kBusy,        // another program holds the clipboard open
        kValue,
    };
    Kind kind = Kind::kNoText;
    ReadValue value;                // kValue only: the first reading
    std::vector<ReadValue> others;  // kValue only: every further reading of the same text, in order
    std::string text;               // the line that was read, trimmed (kUnreadable, kValue)

    // value, then others.
    std::vector<ReadValue> Readings() const;
};

// The longest first line a value is read from.
inline constexpr size_t kMaxValueLine = 65536;

// The value in raw clipboard text of `size` bytes: the text ends at its first
// zero byte or at `size`; lines of blanks (blank, tab, CR, the no-break space
// 0xA0) are skipped, however many; the first line with text is read whole,
// or refused (kTooLong) when it is longer than kMaxValueLine. Never reads
// past `size`, and never more than that line's end.
ClipboardValue ParseClipboardData(const char* data, size_t size);

// ParseClipboardData over `text`.
ClipboardValue ParseClipboardValue(const std::string& text);

// The lines for a clipboard whose first line is too long, and one that
// another program holds.
std::string TooLongLine();
std::string BusyLine();

// `line` with the reading's note after it, in parentheses; `line` alone
// when the reading has none.
std::string WithNote(const std::string& line, const ReadValue& reading);

// The lower-case hex digits of a result text: a digest's own digits, or the
// byte groups of a CRC text form before its bits. Empty for anything else.
std::string ResultDigits(const std::string& result);

// The lower-case hex digits of `v`, without leading zeros ("0" for 0).
std::string HexDigits(uint64_t v);

// The smallest width in bits that holds `value` (at least 1).
unsigned BitsNeeded(uint64_t value);

// `text` cut to `max` characters, with "..." when it was longer.
std::string CutText(const std::string& text, size_t max);

}  // namespace sumvane::workbench
