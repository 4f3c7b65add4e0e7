#include "workbench/clipboard_value.h"

#include <optional>
#include <vector>

namespace sumvane::workbench {

namespace {

constexpr size_t kMaxDigits = 128;  // a SHA-512 digest

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || Lower(s[i]) != prefix[i]) return false;
    return true;
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (Lower(s[s.size() - suffix.size() + i]) != suffix[i]) return false;
    return true;
}

std::optional<std::string> AllHex(const std::string& s) {
    if (s.empty() || s.size() > kMaxDigits) return std::nullopt;
    std::string out;
    for (char c : s) {
        if (!IsHex(c)) return std::nullopt;
        out += Lower(c);
    }
    return out;
}

// One number: 0x906E, 906Eh, $906E, with C's U/L suffixes after a 0x.
std::optional<std::string> NumberDigits(std::string t) {
    if (StartsWithNoCase(t, "0x")) {
        t.erase(0, 2);
        // The C suffixes are no hex digits, so they can be told from the value.
        for (const char* suffix : {"ull", "llu", "ul", "lu", "ll", "u", "l"}) {
            if (EndsWithNoCase(t, suffix)) {
                t.erase(t.size() - std::char_traits<char>::length(suffix));
                break;
            }
        }
    } else if (!t.empty() && t[0] == '$') {
        t.erase(0, 1);
    } else if (t.size() >= 2 && (t.back() == 'h' || t.back() == 'H')) {
        t.pop_back();
    }
    return AllHex(t);
}

// One byte of a list: "6e", "0x6e", "e".
std::optional<std::string> ByteDigits(std::string t) {
    if (StartsWithNoCase(t, "0x")) t.erase(0, 2);
    if (t.empty() || t.size() > 2) return std::nullopt;
    std::optional<std::string> d = AllHex(t);
    if (d && d->size() == 1) d = "0" + *d;
    return d;
}

// \x6e\x90: escaped bytes, nothing between them but blanks and commas.
std::optional<std::string> EscapedBytes(const std::string& body) {
    std::string digits;
    size_t i = 0;
    while (i < body.size()) {
        const char c = body[i];
        if (c == ' ' || c == ',') {
            ++i;
            continue;
        }
        if (c != '\\' || i + 1 >= body.size() || Lower(body[i + 1]) != 'x') return std::nullopt;
        i += 2;
        size_t n = 0;
        std::string byte;
        while (n < 2 && i < body.size() && IsHex(body[i])) byte += Lower(body[i++]), ++n;
        if (byte.empty()) return std::nullopt;
        digits += byte.size() == 1 ? "0" + byte : byte;
    }
    if (digits.empty() || digits.size() > kMaxDigits) return std::nullopt;
    return digits;
}

// The module's CRC form: spaced hex bytes, then the same value's bits in
// parentheses; they must agree.
std::optional<ReadValue> CrcForm(const std::string& text) {
    const size_t open = text.find('(');
    if (open == std::string::npos || text.back() != ')') return std::nullopt;
    uint64_t bits_value = 0;
    unsigned bits = 0;
    for (size_t i = open + 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') continue;
        if ((c != '0' && c != '1') || bits == 64) return std::nullopt;
        bits_value = (bits_value << 1) | static_cast<uint64_t>(c - '0');
        ++bits;
    }
    if (bits < 8) return std::nullopt;
    std::string digits;
    for (size_t i = 0; i < open; ++i) {
        if (text[i] == ' ') continue;
        if (!IsHex(text[i])) return std::nullopt;
        digits += Lower(text[i]);
    }
    ReadValue v{digits, bits};
    if (digits.size() != (bits + 3) / 4 || v.Number() != bits_value) return std::nullopt;
    return v;
}

// The part of a line after a label such as "CRC:", "crc32 =" or
// "MD5 (file) =". A colon between hex bytes ("e7:e6") is no label.
std::string AfterLabel(const std::string& line) {
    const size_t at = line.find_first_of(":=");
    if (at == std::string::npos || at == 0) return line;
    const std::string label = Trim(line.substr(0, at));
    bool word = false;
    for (char c : label)
        if (!IsHex(c) && c != ' ' && c != ',' && c != 'x' && c != 'X') word = true;
    if (!word) return line;
    return Trim(line.substr(at + 1));
}

std::optional<ReadValue> ValueOf(std::string body) {
    if (body.empty()) return std::nullopt;
    if (body.find('(') != std::string::npos) return CrcForm(body);

    // Python's b'...' and plain quotes.
    if (body.size() >= 3 && (body[0] == 'b' || body[0] == 'B') && (body[1] == '\'' || body[1] == '"') &&
        body.back() == body[1])
        body = body.substr(2, body.size() - 3);
    else if (body.size() >= 2 && (body[0] == '\'' || body[0] == '"') && body.back() == body[0])
        body = body.substr(1, body.size() - 2);
    if (body.find('\\') != std::string::npos) {
        const std::optional<std::string> d = EscapedBytes(body);
        return d ? std::optional<ReadValue>(ReadValue{*d, 0}) : std::nullopt;
    }

    if (!body.empty() && body.back() == ';') body.pop_back();
    body = Trim(body);
    if (body.size() >= 2 && body.front() == '{' && body.back() == '}') body = body.substr(1, body.size() - 2);

    std::vector<std::string> tokens;
    std::string token;
    for (char c : body + ' ') {
        if (c == ' ' || c == '\t' || c == ',' || c == ':') {
            if (!token.empty()) tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (tokens.empty()) return std::nullopt;
    if (tokens.size() == 1) {
        const std::optional<std::string> d = NumberDigits(tokens[0]);
        return d ? std::optional<ReadValue>(ReadValue{*d, 0}) : std::nullopt;
    }
    std::string digits;
    bool bytes = true;
    for (const std::string& t : tokens) {
        const std::optional<std::string> d = ByteDigits(t);
        if (!d) {
            bytes = false;
            break;
        }
        digits += *d;
    }
    if (bytes && digits.size() <= kMaxDigits) return ReadValue{digits, 0};
    // A checksum file's line: the value, then the file's name.
    const std::optional<std::string> first = AllHex(tokens[0]);
    if (first && first->size() >= 8) return ReadValue{*first, 0};
    return std::nullopt;
}

}  // namespace

bool ReadValue::IsNumber() const { return !digits.empty() && digits.size() <= 16; }

uint64_t ReadValue::Number() const {
    uint64_t v = 0;
    for (char c : digits) v = (v << 4) | static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    return v;
}

std::string ReadValue::Echo() const {
    if (IsNumber()) return "0x" + digits;
    return digits.substr(0, 4) + "..." + digits.substr(digits.size() - 4);
}

ClipboardValue ParseClipboardValue(const std::string& text) {
    ClipboardValue out;
    std::string line;
    size_t from = 0;
    while (from <= text.size()) {
        size_t end = text.find_first_of("\r\n", from);
        if (end == std::string::npos) end = text.size();
        line = Trim(text.substr(from, end - from));
        if (!line.empty()) break;
        from = end + 1;
    }
    if (line.empty()) return out;
    out.text = line;
    std::optional<ReadValue> v = ValueOf(line);
    if (!v) {
        const std::string body = AfterLabel(line);
        if (body != line) v = ValueOf(body);
    }
    if (!v) {
        out.kind = ClipboardValue::Kind::kUnreadable;
        return out;
    }
    out.kind = ClipboardValue::Kind::kValue;
    out.value = *v;
    return out;
}

std::string ResultDigits(const std::string& result) {
    std::string hex = result;
    const size_t open = result.find('(');
    if (open != std::string::npos) hex = result.substr(0, open);
    std::string digits;
    for (char c : hex) {
        if (c == ' ') continue;
        if (!IsHex(c)) return {};
        digits += Lower(c);
    }
    return digits;
}

unsigned BitsNeeded(uint64_t value) {
    unsigned bits = 1;
    while (bits < 64 && (value >> bits) != 0) ++bits;
    return bits;
}

std::string CutText(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    return text.substr(0, max) + "...";
}

}  // namespace sumvane::workbench
