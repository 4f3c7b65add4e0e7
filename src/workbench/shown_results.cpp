#include "workbench/shown_results.h"

#include "workbench/byte_order.h"

namespace sumvane::workbench {

std::vector<std::string> MatchShownResults(const ReadValue& value, const std::vector<ShownResult>& shown) {
    std::vector<std::string> lines;
    for (const ShownResult& r : shown) {
        const ReadValue result{ResultDigits(r.text), 0};
        if (result.digits.empty()) continue;
        const std::string same = value.Echo() + " = the " + r.name + " result";
        if (value.IsNumber() && result.IsNumber()) {
            const uint64_t swapped = SwapBytes(value.Number(), value.Bytes());
            if (value.Number() == result.Number()) lines.push_back(same);
            else if (swapped == result.Number()) lines.push_back(same + ", bytes swapped");
        } else if (value.digits == result.digits) {
            lines.push_back(same);
        }
    }
    if (lines.empty() && !value.IsNumber()) {
        const size_t n = shown.size();
        lines.push_back(value.Echo() + (n == 1 ? " does not equal the result"
                                               : " equals none of the " + std::to_string(n) + " results"));
    }
    return lines;
}

}  // namespace sumvane::workbench
