#include "workbench/shown_results.h"

#include "workbench/byte_order.h"

namespace sumvane::workbench {

std::vector<Answer> MatchShownResults(const ReadValue& value, const std::vector<ShownResult>& shown) {
    std::vector<Answer> lines;
    const auto hit = [&lines](std::string text) {
        lines.push_back({std::move(text), AnswerKind::kHit, 0, std::nullopt, -1});
    };
    for (const ShownResult& r : shown) {
        const ReadValue result{ResultDigits(r.text), 0};
        if (result.digits.empty()) continue;
        const std::string same = value.Echo() + " = the " + r.name + " result";
        if (value.IsNumber() && result.IsNumber()) {
            const uint64_t swapped = SwapBytes(value.Number(), value.Bytes());
            if (value.Number() == result.Number()) hit(same);
            else if (swapped == result.Number()) hit(same + ", bytes swapped");
        } else if (value.digits == result.digits) {
            hit(same);
        }
    }
    if (lines.empty() && !value.IsNumber()) {
        const size_t n = shown.size();
        lines.push_back(
            NoteAnswer(value.Echo() + (n == 1 ? " does not equal the result"
                                              : " equals none of the " + std::to_string(n) + " results")));
    }
    return lines;
}

}  // namespace sumvane::workbench
