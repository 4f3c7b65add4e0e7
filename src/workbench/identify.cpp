#include "workbench/identify.h"

#include <algorithm>

#include "hashers/crc32_table.h"
#include "hashers/crc_model.h"
#include "hashers/hasher.h"

namespace sumvane::workbench {

namespace {

class CEvidenceTap : public CHasher {
public:
    CEvidenceTap(RangeEvidence& evidence, bool keep_bytes)
        : CHasher("check"), evidence_(evidence), check_(keep_bytes ? nullptr : CreateRangeCheck()) {
        evidence_ = RangeEvidence{};
        evidence_.kept = keep_bytes;
    }

    void Update(const void* data, uint32_t length) override {
        if (check_) {
            check_->Update(data, length);
        } else if (length > 0) {
            const auto* p = static_cast<const uint8_t*>(data);
            evidence_.bytes.insert(evidence_.bytes.end(), p, p + length);
        }
    }

    void Finish() override {
        if (!check_) return;
        check_->Finish();
        evidence_.check = check_->GetResult();
    }

private:
    RangeEvidence& evidence_;
    std::unique_ptr<CHasher> check_;
};

class CPassFeeder : public CHasher {
public:
    explicit CPassFeeder(CChecksumPass& pass) : CHasher("pass"), pass_(pass) {}
    void Update(const void* data, uint32_t length) override {
        if (length > 0) pass_.Update(data, length);
    }
    void Finish() override {}

private:
    CChecksumPass& pass_;
};

}  // namespace

std::unique_ptr<CHasher> CreateEvidenceTap(RangeEvidence& evidence, bool keep_bytes) {
    return std::make_unique<CEvidenceTap>(evidence, keep_bytes);
}

std::unique_ptr<CHasher> CreateRangeCheck() {
    CrcParameters crc32c;
    crc32c.width = 32;
    crc32c.poly = 0x1EDC6F41;
    crc32c.init = 0xFFFFFFFF;
    crc32c.xorout = 0xFFFFFFFF;
    crc32c.refin = true;
    crc32c.refout = true;
    return std::make_unique<TCRC32ANY>(crc32c);
}

std::unique_ptr<CHasher> CreatePassFeeder(CChecksumPass& pass) { return std::make_unique<CPassFeeder>(pass); }

uint64_t EvidenceLength(const RangeEvidence& evidence, uint64_t length) {
    return evidence.kept ? evidence.bytes.size() : length;
}

EvidencePassEnd FeedFromEvidence(CChecksumPass& pass, const RangeEvidence& evidence, const RangePass& rangePass) {
    if (evidence.kept) {
        if (!evidence.bytes.empty()) pass.Update(evidence.bytes.data(), evidence.bytes.size());
        return EvidencePassEnd::kComplete;
    }
    HasherList hashers;
    hashers.push_back(CreatePassFeeder(pass));
    hashers.push_back(CreateRangeCheck());
    switch (rangePass(hashers)) {
    case RangePassEnd::Cancelled: return EvidencePassEnd::kCancelled;
    case RangePassEnd::FileShorter: return EvidencePassEnd::kChanged;
    case RangePassEnd::Complete: break;
    }
    CHasher& check = *hashers.back();
    check.Finish();
    if (check.GetResult() != evidence.check || !pass.Complete()) return EvidencePassEnd::kChanged;
    return EvidencePassEnd::kComplete;
}

std::optional<std::vector<Answer>> IdentifyOverEvidence(const ReadValue& value, uint64_t start, uint64_t length,
                                                        const RangeEvidence& evidence,
                                                        const RangePass& rangePass) {
    std::vector<Checksum> candidates = CandidatesFor(value);
    if (candidates.empty()) {
        // Nothing to compute: the answer says so without reading the range.
        const CChecksumPass none({}, 0, 0);
        return IdentifyLines(value, none, start, 0);
    }
    const uint64_t covered = EvidenceLength(evidence, length);
    CChecksumPass pass(std::move(candidates), covered, 8);
    switch (FeedFromEvidence(pass, evidence, rangePass)) {
    case EvidencePassEnd::kCancelled: return std::nullopt;
    case EvidencePassEnd::kChanged: return std::vector<Answer>{NoteAnswer(FileChangedNote())};
    case EvidencePassEnd::kComplete: break;
    }
    return IdentifyLines(value, pass, start, covered);
}

std::optional<std::vector<Answer>> FindOverEvidence(uint64_t start, uint64_t length, const RangeEvidence& evidence,
                                                    const RangePass& rangePass, const SurroundingsRead& readAround,
                                                    const std::optional<CrcParameters>& crcT) {
    const uint64_t covered = EvidenceLength(evidence, length);
    if (covered == 0) return std::vector<Answer>{NoteAnswer(EmptyRangeLine())};
    CChecksumPass pass(FindCandidates(crcT), covered, 8);
    switch (FeedFromEvidence(pass, evidence, rangePass)) {
    case EvidencePassEnd::kCancelled: return std::nullopt;
    case EvidencePassEnd::kChanged: return std::vector<Answer>{NoteAnswer(FileChangedNote())};
    case EvidencePassEnd::kComplete: break;
    }
    const std::optional<Surroundings> around = readAround(start, covered, WideValues(pass));
    if (!around) return std::vector<Answer>{NoteAnswer(FileChangedNote())};
    if (around->cancelled) return std::nullopt;
    return FindStoredLines(pass, start, covered, *around, evidence.kept ? &evidence.bytes : nullptr);
}

std::string FileChangedNote() { return "the file changed since these results; run the module again"; }

std::string EmptyRangeLine() { return "the range holds no bytes, so there is no checksum to look for"; }

}  // namespace sumvane::workbench
