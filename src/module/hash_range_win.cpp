#include "module/hash_range.h"

#include <stdexcept>

#include "module/background.h"
#include "module/range.h"

bool HashRange(HasherList& hashers, CInputFile& file, uint64_t length, HWND owner) {
    const uint64_t size = file.SizeOnDisk();
    const sumvane::range::Fit fit = sumvane::range::FitInFile(file.start(), length, size);
    if (fit != sumvane::range::Fit::kFits) throw std::runtime_error(sumvane::range::FitMessage(fit, size));
    if (!sumvane::range::IsSmall(length)) return HashInBackground(hashers, file, length, owner);
    HashInOneRead(hashers, file, length);
    return true;
}

void HashInOneRead(HasherList& hashers, CInputFile& file, uint64_t length) {
    static_assert(sumvane::range::kSmallRangeLimit == 8192);
    unsigned char buffer[8192];
    const uint32_t got = file.Read(buffer, sizeof(buffer));
    if (got != length) throw std::runtime_error(sumvane::range::kFileChangedMessage);
    for (auto& h : hashers) h->Update(buffer, got);
}
