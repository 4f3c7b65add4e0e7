// What the results window shows: the finished hashers (borrowed), the file
// name (borrowed), the hashed range and the clipboard's text at construction.
// Render gives the complete RTF document.
#pragma once

#include <cstdint>
#include <string>

#include "hashers/hasher.h"

class CHashReport {
public:
    CHashReport(const HasherList& hashers, const char* file_name, uint64_t start, uint64_t length);
    std::string Render(bool uppercase) const;

private:
    const HasherList& hashers;
    const char* file_name;
};
