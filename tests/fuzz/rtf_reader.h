// A small RTF reader for the documents the report renders: it checks that the
// groups balance and gives back the shown text. Control words (a backslash,
// letters, an optional signed number and one optional blank that ends them)
// are dropped, except \par which ends a line; \\, \{ and \} are the escaped
// characters. Any other control symbol makes the document unreadable.
#pragma once

#include <optional>
#include <string>

inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The shown text, or nothing when a group closes that was not open, a group
// stays open, or an escape is not one of the three above.
inline std::optional<std::string> ReadRtfText(const std::string& doc) {
    std::string text;
    int depth = 0;
    for (size_t i = 0; i < doc.size();) {
        const char c = doc[i];
        if (c == '{') {
            ++depth;
            ++i;
            continue;
        }
        if (c == '}') {
            if (--depth < 0) return std::nullopt;
            ++i;
            continue;
        }
        if (c != '\\') {
            text += c;
            ++i;
            continue;
        }
        if (++i == doc.size()) return std::nullopt;
        const char n = doc[i];
        if (n == '\\' || n == '{' || n == '}') {
            text += n;
            ++i;
            continue;
        }
        if (!IsAsciiLetter(n)) return std::nullopt;
        const size_t word = i;
        while (i < doc.size() && IsAsciiLetter(doc[i])) ++i;
        const std::string name = doc.substr(word, i - word);
        if (i < doc.size() && doc[i] == '-') ++i;
        while (i < doc.size() && IsAsciiDigit(doc[i])) ++i;
        if (i < doc.size() && doc[i] == ' ') ++i;
        if (name == "par") text += '\n';
    }
    if (depth != 0) return std::nullopt;
    return text;
}

// The font table's and colour table's text, which a reader keeps out of the body.
inline std::string DropTableText(std::string text) {
    const std::string tables = "Courier New;;;;";
    if (text.compare(0, tables.size(), tables) == 0) text.erase(0, tables.size());
    return text;
}
