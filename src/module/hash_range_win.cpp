#include "module/hash_range.h"

#include <stdexcept>

#include "module/background.h"
#include "module/range.h"

namespace sumvane {

// cppcheck-suppress constParameter ; the list's hashers are fed
bool HashRange(HasherList& hashers, CInputFile& file, uint64_t length, HWND owner, sumvane::FileFacts* facts) {
    return HashRange(SinksOf(hashers), file, length, owner, facts);
}

bool HashRange(const HasherSinks& hashers, CInputFile& file, uint64_t length, HWND owner,
               sumvane::FileFacts* facts, uint32_t chunk) {
    const sumvane::FileFacts before = file.Facts();
    const sumvane::range::Fit fit = sumvane::range::FitInFile(file.start(), length, before.size);
    if (fit != sumvane::range::Fit::kFits) throw std::runtime_error(sumvane::range::FitMessage(fit, before.size));
    if (sumvane::range::IsSmall(length)) {
        HashInOneRead(hashers, file, length);
    } else if (!HashInBackground(hashers, file, length, owner, chunk)) {
        return false;
    }
    // The bytes read are one version of the file only if nothing wrote to it
    // while they were read: a write changes its last write time.
    if (file.Facts() != before) throw std::runtime_error(sumvane::range::kFileChangedMessage);
    if (facts) *facts = before;
    return true;
}

bool HashRangeThrough(CBackgroundFeed& feed, const HasherSinks& hashers, const CInputFile& file, uint64_t length) {
    const sumvane::FileFacts before = file.Facts();
    const sumvane::range::Fit fit = sumvane::range::FitInFile(file.start(), length, before.size);
    if (fit != sumvane::range::Fit::kFits) throw std::runtime_error(sumvane::range::FitMessage(fit, before.size));
    if (!feed.Read(hashers, file.Shared(), length)) return false;
    // Facts() asks the file system again: a write meanwhile shows there.
    // cppcheck-suppress knownConditionTrueFalse
    if (file.Facts() != before) throw std::runtime_error(sumvane::range::kFileChangedMessage);
    return true;
}

void HashInOneRead(const HasherSinks& hashers, CInputFile& file, uint64_t length) {
    static_assert(sumvane::range::kSmallRangeLimit == 8192);
    unsigned char buffer[8192];
    const uint32_t got = file.Read(buffer, sizeof(buffer));
    if (got != length) throw std::runtime_error(sumvane::range::kFileChangedMessage);
    for (CHasher* h : hashers) h->Update(buffer, got);
}

}  // namespace sumvane
