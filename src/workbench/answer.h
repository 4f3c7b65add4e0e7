// One answer line of the results window's questions, as data: the window
// shows the text and acts on the rest (Use as CRC<T> and Copy model take the
// CRC an answer names from here, never from its text).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hashers/crc_params.h"

namespace sumvane::workbench {

// A checksum's value as the file stores it, and the bytes it covers: the
// first `covered` bytes of the range the answer is about.
struct StoredValue {
    uint64_t value = 0;
    unsigned width = 0;  // bits
    uint64_t covered = 0;
};

enum class AnswerKind {
    kHit,      // a checksum gives the value, or is stored at a place
    kNothing,  // the search found nothing: what it tried
    kNote,     // anything else: a failure, a changed file, a value that cannot be read, a status
};

struct Answer {
    std::string text;  // the line after its label
    AnswerKind kind = AnswerKind::kNote;
    // How many hits as good as this one chance alone would give the search
    // that made it (0 when the line is no hit, or chance is out of the question).
    double chance = 0;
    // The CRC the line names, by its parameters, and its catalogue row (-1
    // for a CRC outside the catalogue); nothing for a line that names none.
    std::optional<CrcParameters> crc;
    int preset = -1;
    // A value found stored in the file, with the bytes it is a checksum of:
    // "Keep as sample" keeps those bytes with it.
    std::optional<StoredValue> stored;
};

inline Answer NoteAnswer(std::string text) {
    return {std::move(text), AnswerKind::kNote, 0, std::nullopt, -1, std::nullopt};
}

// The texts alone, in order.
inline std::vector<std::string> Texts(const std::vector<Answer>& answers) {
    std::vector<std::string> out;
    out.reserve(answers.size());
    for (const Answer& a : answers) out.push_back(a.text);
    return out;
}

inline std::optional<std::vector<std::string>> Texts(const std::optional<std::vector<Answer>>& answers) {
    if (!answers) return std::nullopt;
    return Texts(*answers);
}

}  // namespace sumvane::workbench
