// The rows of tests/data/crc-check-values.tsv, the one reader of the file for
// the native and the Windows tests: every preset's published parameters, check
// value and residue, in preset order.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vectors {

// One preset of the CRC catalogue with its published check value. poly, init
// and xorout stay the texts the catalogue prints (the dialog shows them so).
struct CrcRow {
    int index = 0;  // -1 for a row whose numbers or flags do not read
    std::string name;
    unsigned width = 0;
    std::string poly, init, xorout;
    bool refin = false, refout = false;
    uint64_t check = 0;
    uint64_t residue = 0;
};

inline void PrintTo(const CrcRow& r, std::ostream* os) { *os << r.name; }

namespace catalogue_detail {

// Decimal text exactly as the number prints back, so "016" or "16 " do not read.
inline bool Decimal(const std::string& text, unsigned long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::strtoul(text.c_str(), nullptr, 10);
    return std::to_string(value) == text;
}

inline bool Flag(const std::string& text, bool& value) {
    value = text == "1";
    return text == "0" || text == "1";
}

inline bool Hex(const std::string& text, uint64_t& value) {
    if (text.size() < 3 || text.size() > 18 || text.compare(0, 2, "0x") != 0 ||
        text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
        return false;
    value = std::strtoull(text.c_str() + 2, nullptr, 16);
    return true;
}

}  // namespace catalogue_detail

// The rows of the file (comment lines and the header skipped). An unreadable
// file gives no rows; a row that does not read gets index -1, which the
// catalogue test (PresetCatalogue, row by row against the presets) reports.
// Tests that index the presets with a row's index rely on that test.
inline std::vector<CrcRow> LoadCrcRows(const std::string& path) {
    using namespace catalogue_detail;
    std::vector<CrcRow> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#' || line.rfind("index\t", 0) == 0) continue;
        std::istringstream f(line);
        std::vector<std::string> cols;
        for (std::string col; std::getline(f, col, '\t');) cols.push_back(col);
        CrcRow r;
        unsigned long index = 0, width = 0;
        bool read = cols.size() == 10;
        if (read) {
            r.name = cols[1];
            r.poly = cols[3];
            r.init = cols[4];
            r.xorout = cols[7];
            read = Decimal(cols[0], index) && Decimal(cols[2], width) && Flag(cols[5], r.refin) &&
                   Flag(cols[6], r.refout) && Hex(cols[8], r.check) && Hex(cols[9], r.residue);
        }
        r.index = read ? static_cast<int>(index) : -1;
        r.width = static_cast<unsigned>(width);
        rows.push_back(r);
    }
    return rows;
}

inline const std::vector<CrcRow>& CatalogueRows() {
    static const std::vector<CrcRow> rows = LoadCrcRows(std::string(SUMVANE_TEST_DATA) + "/crc-check-values.tsv");
    return rows;
}

// The row of the preset called `name`; a name the file does not hold throws,
// which fails the test that asked.
inline const CrcRow& CatalogueRow(const std::string& name) {
    for (const CrcRow& r : CatalogueRows())
        if (r.name == name) return r;
    throw std::out_of_range("no catalogue row " + name);
}

}  // namespace vectors
