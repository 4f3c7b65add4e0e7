#include "results/report.h"

#include <algorithm>
#include <cstdio>

#include "common/range_text.h"
#include "results/clipboard.h"

namespace {

constexpr char kHeader[] =
    "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}"
    "{\\colortbl\\red0\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}\\fs22\\cf0\\f0";
static_assert(sizeof(kHeader) - 1 == 165);

constexpr char kLineFormat[] = "%s\\cf%d %*s\\cf%d: %s%s";
constexpr char kHighlightFormat[] = "%s\\cf%d %*s\\cf%d: \\cf1\\ul\\b\\i %s\\i0\\b0\\ulnone%s";
constexpr size_t kLineBuffer = 1024;

std::string ToUpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string EscapeRtf(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\\' || *p == '{' || *p == '}') out += '\\';
        out += *p;
    }
    return out;
}

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

CHashReport::CHashReport(const HasherList& hashers_, const char* file_name_, uint64_t start, uint64_t length)
    : hashers(hashers_), file_name(file_name_), label_width(0) {
    range_text = sumvane::MakeRangeText(start, length);
    clipboard_text = ReadClipboardText();
    label_width = ComputeLabelWidth();
}

uint32_t CHashReport::ComputeLabelWidth() const {
    size_t longest = 0;
    for (const auto& h : hashers) longest = std::max(longest, h->GetName().size());
    return static_cast<uint32_t>(std::max<size_t>(longest, 5) + 1);
}

std::string CHashReport::FormatLine(const std::string& label, const std::string& value, int label_colour,
                                    int value_colour, const char* prefix, const char* suffix,
                                    bool highlight) const {
    char buf[kLineBuffer];
    std::snprintf(buf, sizeof(buf), highlight ? kHighlightFormat : kLineFormat, prefix, label_colour,
                  static_cast<int>(label_width), label.c_str(), value_colour, value.c_str(), suffix);
    return buf;
}

std::string CHashReport::Render(bool uppercase) const {
    std::string doc = kHeader;
    doc += FormatLine("FILE", EscapeRtf(file_name), kRtfGreen, kRtfGreen, "", "\\par ", false);
    doc += FormatLine("RANGE", range_text, kRtfGreen, kRtfGreen, "", "\\par ", false);
    doc += FormatLine("MOVE", "use Alt+[Shift+]Arrow keys to move the window", kRtfGreen, kRtfGreen, "", "",
                      false);
    for (const auto& h : hashers) {
        const std::string result = h->GetResult();
        const bool highlight = EqualsIgnoringAsciiCase(clipboard_text, result);
        doc += FormatLine(h->GetName(), uppercase ? ToUpperAscii(result) : result, kRtfBlue, kRtfBlack,
                          "\\par\\par ", "", highlight);
    }
    doc += '}';
    return doc;
}

std::string CHashReport::RenderWithNotes(bool uppercase, const std::vector<std::string>& notes) const {
    std::vector<ReportNote> labelled;
    for (const std::string& note : notes) labelled.push_back({"MATCH", note});
    return RenderWithAnswers(uppercase, labelled);
}

std::string CHashReport::RenderWithAnswers(bool uppercase, const std::vector<ReportNote>& notes) const {
    std::string doc = Render(uppercase);
    if (notes.empty()) return doc;
    doc.pop_back();  // the closing brace comes back after the notes
    const char* prefix = "\\par\\par ";
    for (const ReportNote& note : notes) {
        doc += FormatLine(note.label, EscapeRtf(note.text.c_str()), kRtfBlue, kRtfBlack, prefix, "", false);
        prefix = "\\par ";
    }
    doc += '}';
    return doc;
}

std::string CHashReport::PlainText(bool uppercase) const {
    std::string text;
    for (const auto& h : hashers) {
        const std::string result = h->GetResult();
        text += h->GetName() + ": " + (uppercase ? ToUpperAscii(result) : result) + "\r\n";
    }
    return text;
}
