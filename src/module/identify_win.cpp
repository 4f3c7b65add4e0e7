#include "module/identify.h"

#include "module/background.h"
#include "module/range.h"
#include "settings/crc_fields.h"
#include "settings/presets.h"

bool HashRange(HasherList& hashers, CInputFile& file, uint64_t length, HWND owner) {
    if (!sumvane::range::IsSmall(length)) return HashInBackground(hashers, file, length, owner);
    static_assert(sumvane::range::kSmallRangeLimit == 8192);
    unsigned char buffer[8192];
    // One read whose count is not checked against the length: a file that
    // has become shorter is hashed over the bytes the read delivers. Only
    // the chunked background read can tell a file that ends early.
    const uint32_t got = file.Read(buffer, sizeof(buffer));
    for (auto& h : hashers) h->Update(buffer, got);
    return true;
}

std::optional<std::vector<std::string>> IdentifyInRange(HWND owner, const char* path, uint64_t start,
                                                        uint64_t length, const CrcValue& value) {
    const std::vector<size_t> rows = CandidatePresets(value);
    std::vector<std::string> results;
    if (!rows.empty()) {
        HasherList hashers;
        for (size_t row : rows) {
            const CrcPreset& p = CrcPresets[row];
            hashers.push_back(CreateCrcHasher(p.width, p.poly, p.init, p.refin, p.refout, p.xorout));
        }
        CInputFile file(path, start, length);
        if (!HashRange(hashers, file, length, owner)) return std::nullopt;
        for (auto& h : hashers) {
            h->Finish();
            results.push_back(h->GetResult());
        }
    }
    return MatchNotes(value, rows, results);
}
