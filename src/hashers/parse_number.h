// A CRC parameter text to an unsigned 64-bit number: "0x" hexadecimal, octal
// with a leading "0", or decimal, with the C library's base-0 rules and the
// whole text consumed (leading white space allowed, trailing not). Out-of-range
// values saturate as the conversion gives them; a leading "-" reads as signed
// and gives the two's complement.
//
// Invalid text throws runtime_error "invalid numeric value" when controlName is
// null, otherwise CCtlException(controlName, ": invalid numeric value", controlId).
#pragma once

#include <cstdint>
#include <string>

uint64_t ParseNumber(const std::string& text, int32_t controlId, const char* controlName);
