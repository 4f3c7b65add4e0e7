#include "hashers/parse_number.h"

#include <cstdlib>
#include <stdexcept>

#include "common/ctl_exception.h"

uint64_t ParseNumber(const std::string& text, int32_t controlId, const char* controlName) {
    const char* begin = text.c_str();
    const char* const end = begin + text.size();
    char* stop = nullptr;
    uint64_t value = 0;
    if (!text.empty()) {
        // The range report (errno) is deliberately not consulted: out-of-range
        // texts saturate the way the conversion gives them.
        if (text[0] == '-')
            value = static_cast<uint64_t>(std::strtoll(begin, &stop, 0));
        else
            value = static_cast<uint64_t>(std::strtoull(begin, &stop, 0));
    }
    // An embedded NUL stops the conversion early, so it fails this check too.
    if (text.empty() || stop != end) {
        if (controlName) throw CCtlException(controlName, ": invalid numeric value", controlId);
        throw std::runtime_error("invalid numeric value");
    }
    return value;
}
