#include "workbench/checksum_pass.h"

#include <algorithm>

#include "hashers/checksums.h"
#include "hashers/crc_bank.h"
#include "hashers/crc_bits.h"
#include "hashers/crc_kernel.h"
#include "hashers/crc_model.h"
#include "hashers/hasher.h"
#include "settings/presets.h"

namespace sumvane::workbench {

namespace {

// Arithmetic modulo G = x^width + poly over GF(2) (crc_bits.h), on
// polynomials of degree below width in the model's form. `poly` is cut to
// the width.
struct Modulus {
    unsigned width;
    uint64_t poly;

    uint64_t Times(uint64_t a, uint64_t b) const { return sumvane::crc::MultiplyMod(a, b, width, poly); }
    // x^8: a register over one zero byte becomes itself times this.
    uint64_t ZeroByte() const { return sumvane::crc::ShiftZeroBits(1, 8, width, poly); }
    // x^(8 n), the same over n zero bytes.
    uint64_t ZeroBytes(uint64_t n) const { return sumvane::crc::PowerOfXBytes(n, width, poly); }
};

}  // namespace

// CRCs that share width, polynomial and input bit order share one register:
// the register is linear, so a CRC's register with initial value I over n
// bytes is the shared one (run from zero) plus I times x^(8 n) mod G. The
// catalogue has many such CRCs that differ only in init, refout and xorout,
// and the pass's time is the registers times the bytes, so the bank packs
// the registers into a few kernels of up to 64 bits.
struct CChecksumPass::Engines {
    struct Register {
        unsigned width;
        uint64_t poly;
        bool refin;
        // x^(8 n) mod G for n = length - tail .. length, the lengths the
        // values are read at.
        std::vector<uint64_t> zeroBytes;
        // x^(8 (length - k)) mod G for k = 1 .. head: the lengths of the
        // range less its first k bytes.
        std::vector<uint64_t> headZeroBytes;
    };
    struct Crc {
        size_t reg;     // registers index
        uint64_t init;  // model form
        bool refout;
        uint64_t xorout;
    };
    std::vector<Register> registers;  // bank member i is register i
    std::vector<sumvane::crc::BankMember> Members() const {
        std::vector<sumvane::crc::BankMember> members;
        for (const Register& r : registers) members.push_back({r.width, r.poly, r.refin});
        return members;
    }
    std::unique_ptr<sumvane::crc::CRegisterBank> bank;
    std::vector<Crc> crcs;        // one per CRC checksum, in list order
    std::vector<size_t> crcSlot;  // checksum index -> crcs index, or npos
    bool anyFamily = false;
    sumvane::checksum::CChecksumFamilies families;
    // The families over the range less its first k bytes, k = 1 .. head, for
    // ranges of at most kHeadFamiliesMax bytes: each fed from offset k.
    std::vector<sumvane::checksum::CChecksumFamilies> headFamilies;
};

namespace {

bool SameCrc(const CrcParameters& a, const CrcParameters& b) {
    return a.width == b.width && a.poly == b.poly && a.init == b.init && a.xorout == b.xorout &&
           a.refin == b.refin && a.refout == b.refout;
}

}  // namespace

const std::vector<Checksum>& AllChecksums() {
    static const std::vector<Checksum> all = [] {
        std::vector<Checksum> list;
        for (size_t i = 0; i < CrcPresetCount; ++i)
            list.push_back({PresetAnswerName(CrcPresets[i]), CrcPresets[i].width, static_cast<int>(i), -1,
                            PresetCrc(CrcPresets[i])});
        for (size_t f = 0; f < sumvane::checksum::kFamilyCount; ++f)
            list.push_back({sumvane::checksum::kFamilies[f].name,
                            sumvane::checksum::kFamilies[f].width,
                            -1,
                            static_cast<int>(f),
                            {}});
        return list;
    }();
    return all;
}

const std::vector<Checksum>& WithoutFinalXor() {
    static const std::vector<Checksum> list = [] {
        std::vector<Checksum> out;
        for (const Checksum& c : AllChecksums()) {
            if (!c.IsCrc() || c.width < 32) continue;
            CrcParameters t = c.crc;
            t.xorout ^= WidthMask(t.width);
            const bool known = std::any_of(AllChecksums().begin(), AllChecksums().end(),
                                           [&](const Checksum& o) { return o.IsCrc() && SameCrc(o.crc, t); });
            if (known) continue;
            out.push_back(CustomCrc(c.name + (c.crc.xorout ? ", without its final xor" : ", inverted"), t));
        }
        return out;
    }();
    return list;
}

const std::vector<Checksum>& CatalogueNeighbours() {
    static const std::vector<Checksum> list = [] {
        std::vector<Checksum> out;
        const auto known = [&](const CrcParameters& t) {
            const auto same = [&](const Checksum& o) { return o.IsCrc() && SameCrc(o.crc, t); };
            return std::any_of(AllChecksums().begin(), AllChecksums().end(), same) ||
                   std::any_of(WithoutFinalXor().begin(), WithoutFinalXor().end(), same) ||
                   std::any_of(out.begin(), out.end(), same);
        };
        for (const Checksum& c : AllChecksums()) {
            if (!c.IsCrc() || c.width < 32) continue;
            const unsigned w = c.width;
            const uint64_t ones = WidthMask(w);
            // Zero as 0, all ones in every digit of the width, as the
            // model line writes its numbers.
            const auto text = [&](uint64_t v) { return v ? ParameterText(w, v) : std::string("0"); };
            for (const bool reflected : {false, true}) {
                for (const uint64_t init : {uint64_t{0}, ones}) {
                    for (const uint64_t xorout : {uint64_t{0}, ones}) {
                        const CrcParameters t{w, c.crc.poly, init, xorout, reflected, reflected};
                        if (known(t)) continue;
                        const char* flag = reflected ? "true" : "false";
                        out.push_back(CustomCrc("CRC width=" + std::to_string(w) +
                                                    " poly=" + ParameterText(w, c.crc.poly) +
                                                    " init=" + text(init) + " refin=" + flag + " refout=" + flag +
                                                    " xorout=" + text(xorout),
                                                t));
                    }
                }
            }
        }
        return out;
    }();
    return list;
}

Checksum CustomCrc(std::string name, const CrcParameters& crc) {
    CrcParameters cut = crc;
    const uint64_t mask = WidthMask(crc.width);
    cut.poly &= mask;
    cut.init &= mask;
    cut.xorout &= mask;
    return {std::move(name), crc.width, -1, -1, cut};
}

std::vector<uint64_t> WithFieldZeroed(const Checksum& c, const uint8_t* bytes, size_t size, unsigned field,
                                      uint64_t whole) {
    std::vector<uint64_t> out;
    if (field == 0 || field > size) return out;
    out.resize(size - field + 1);
    if (!c.IsCrc()) {
        std::vector<uint8_t> copy(bytes, bytes + size);
        for (size_t p = 0; p < out.size(); ++p) {
            std::fill(copy.begin() + static_cast<long>(p), copy.begin() + static_cast<long>(p + field), 0);
            out[p] = sumvane::checksum::ChecksumOf(static_cast<size_t>(c.family), copy.data(), size);
            std::copy(bytes + p, bytes + p + field, copy.begin() + static_cast<long>(p));
        }
        return out;
    }
    const CrcParameters& crc = c.crc;
    const auto kernel = sumvane::crc::MakeKernel(crc.width, crc.poly, crc.refin);
    const Modulus g{crc.width, crc.poly};
    const uint64_t zeroByte = g.ZeroByte();
    uint64_t after = 1;  // x^(8 k), k the zero bytes after the field
    for (size_t p = out.size(); p-- > 0;) {
        sumvane::crc::CrcPath ran;
        const uint64_t reg = kernel->Update(kernel->FromModel(0), bytes + p, field,
                                            sumvane::crc::CrcPath::Automatic, ran);
        uint64_t d = g.Times(kernel->ToModel(reg), after);
        if (crc.refout) d = Reflect(d, static_cast<int>(crc.width));
        out[p] = whole ^ d;
        after = g.Times(after, zeroByte);
    }
    return out;
}

CChecksumPass::CChecksumPass(std::vector<Checksum> checksums, uint64_t length, unsigned tail, unsigned head)
    : checksums_(std::move(checksums)),
      length_(length),
      tail_(static_cast<unsigned>(std::min<uint64_t>(std::min(tail, 8u), length))),
      head_(static_cast<unsigned>(std::min<uint64_t>(std::min(head, kMaxHead), length ? length - 1 : 0))),
      engines_(std::make_unique<Engines>()),
      values_(tail_ + 1, std::vector<uint64_t>(checksums_.size(), 0)),
      headValues_(head_, std::vector<uint64_t>(checksums_.size(), 0)) {
    for (const Checksum& c : checksums_) {
        if (!c.IsCrc()) {
            engines_->anyFamily = true;
            engines_->crcSlot.push_back(static_cast<size_t>(-1));
            continue;
        }
        const CrcParameters& p = c.crc;
        const uint64_t poly = p.poly;
        auto& regs = engines_->registers;
        const auto shared = std::find_if(regs.begin(), regs.end(), [&](const Engines::Register& r) {
            return r.width == p.width && r.poly == poly && r.refin == p.refin;
        });
        const size_t slot = static_cast<size_t>(shared - regs.begin());
        if (shared == regs.end()) {
            Engines::Register r{p.width, poly, p.refin, {}, {}};
            const Modulus g{p.width, poly};
            r.zeroBytes.push_back(g.ZeroBytes(length_ - tail_));
            for (unsigned k = 0; k < tail_; ++k) r.zeroBytes.push_back(g.Times(r.zeroBytes.back(), g.ZeroByte()));
            if (head_ > 0) {
                r.headZeroBytes.resize(head_);
                r.headZeroBytes[head_ - 1] = g.ZeroBytes(length_ - head_);
                for (unsigned k = head_ - 1; k > 0; --k)
                    r.headZeroBytes[k - 1] = g.Times(r.headZeroBytes[k], g.ZeroByte());
            }
            regs.push_back(std::move(r));
        }
        engines_->crcSlot.push_back(engines_->crcs.size());
        engines_->crcs.push_back({slot, p.init, p.refout, p.xorout});
    }
    engines_->bank = std::make_unique<sumvane::crc::CRegisterBank>(engines_->Members());
    if (engines_->anyFamily && length_ <= kHeadFamiliesMax) engines_->headFamilies.resize(head_);
    if (length_ == 0) Snapshot(0);
}

CChecksumPass::~CChecksumPass() = default;

void CChecksumPass::Feed(const uint8_t* p, size_t n) {
    if (n == 0) return;
    if (fed_ == 0) first_ = p[0];
    if (constant_ == fed_) {
        size_t same = 0;
        while (same < n && p[same] == first_) ++same;
        constant_ += same;
    }
    size_t run = 1;
    while (run < n && p[n - 1 - run] == p[n - 1]) ++run;
    trailing_ = run == n && fed_ > 0 && lastByte_ == p[n - 1] ? trailing_ + n : run;
    lastByte_ = p[n - 1];
    if (firstBytes_.size() < head_)
        firstBytes_.insert(firstBytes_.end(), p, p + std::min<size_t>(n, head_ - firstBytes_.size()));
    engines_->bank->Update(p, n);
    if (engines_->anyFamily) engines_->families.Update(p, n);
    for (size_t k = 1; k <= engines_->headFamilies.size(); ++k) {
        const size_t skip = k > fed_ ? static_cast<size_t>(k - fed_) : 0;
        if (skip < n) engines_->headFamilies[k - 1].Update(p + skip, n - skip);
    }
    fed_ += n;
}

uint64_t CChecksumPass::RegisterModel(size_t r) const { return engines_->bank->Register(r); }

// By linearity, no second read: the register from zero of P || S is
// R(P) x^(8|S|) + R(S), and a register with init I over S is R(S) +
// I x^(8|S|), so the CRC of S, the range less its first k bytes P, is the
// range's register plus (R(P) + I) x^(8|S|), from the k bytes kept.
void CChecksumPass::HeadValues() {
    const auto& regs = engines_->registers;
    // The registers over the first 1..head bytes, in the model's form from
    // zero: the model's own byte step, cheaper for 64 bytes than the tables
    // of a second bank.
    std::vector<std::vector<uint64_t>> prefix(regs.size());  // [register][k - 1]
    for (size_t r = 0; r < regs.size(); ++r) {
        uint64_t reg = 0;
        for (unsigned k = 0; k < head_; ++k) {
            const uint64_t byte = regs[r].refin ? Reflect(firstBytes_[k], 8) : firstBytes_[k];
            reg = sumvane::crc::FeedByte(reg, byte, regs[r].width, regs[r].poly);
            prefix[r].push_back(reg);
        }
    }
    std::vector<std::vector<uint64_t>> sums;
    for (const auto& f : engines_->headFamilies) sums.push_back(f.Values());
    for (size_t i = 0; i < checksums_.size(); ++i) {
        const Checksum& c = checksums_[i];
        for (unsigned k = 1; k <= head_; ++k) {
            if (!c.IsCrc()) {
                if (!sums.empty()) headValues_[k - 1][i] = sums[k - 1][static_cast<size_t>(c.family)];
                continue;
            }
            const Engines::Crc& e = engines_->crcs[engines_->crcSlot[i]];
            const Engines::Register& r = regs[e.reg];
            const Modulus g{r.width, r.poly};
            uint64_t v = RegisterModel(e.reg) ^ g.Times(prefix[e.reg][k - 1] ^ e.init, r.headZeroBytes[k - 1]);
            if (e.refout) v = Reflect(v, static_cast<int>(r.width));
            headValues_[k - 1][i] = v ^ e.xorout;
        }
    }
}

void CChecksumPass::Snapshot(unsigned less) {
    const std::vector<uint64_t> sums = engines_->anyFamily ? engines_->families.Values() : std::vector<uint64_t>();
    for (size_t i = 0; i < checksums_.size(); ++i) {
        const Checksum& c = checksums_[i];
        if (!c.IsCrc()) {
            values_[less][i] = sums[static_cast<size_t>(c.family)];
            continue;
        }
        const Engines::Crc& e = engines_->crcs[engines_->crcSlot[i]];
        const Engines::Register& r = engines_->registers[e.reg];
        // Read at length - less bytes, the zeroBytes entry tail - less.
        const Modulus g{r.width, r.poly};
        uint64_t v = RegisterModel(e.reg) ^ g.Times(e.init, r.zeroBytes[tail_ - less]);
        if (e.refout) v = Reflect(v, static_cast<int>(r.width));
        values_[less][i] = v ^ e.xorout;
    }
}

void CChecksumPass::Update(const void* data, size_t n) {
    if (fed_ == length_) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    n = static_cast<size_t>(std::min<uint64_t>(n, length_ - fed_));
    // The bulk goes in at once; the last `tail_` bytes one at a time, with
    // the values read before each.
    const uint64_t head = length_ - tail_;
    if (fed_ < head) {
        const size_t bulk = static_cast<size_t>(std::min<uint64_t>(n, head - fed_));
        Feed(p, bulk);
        p += bulk;
        n -= bulk;
    }
    for (; n > 0; ++p, --n) {
        Snapshot(static_cast<unsigned>(length_ - fed_));
        last_.push_back(*p);
        Feed(p, 1);
    }
    if (fed_ == length_) {
        Snapshot(0);
        if (head_ > 0) HeadValues();
    }
}

}  // namespace sumvane::workbench
