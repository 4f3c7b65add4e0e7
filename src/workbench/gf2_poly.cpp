#include "workbench/gf2_poly.h"

#include <algorithm>
#include <bit>

#include "hashers/crc_bits.h"

namespace sumvane::workbench::gf2 {

namespace {

// The highest set bit at or below word `top` (-1 for none).
long DegreeFrom(const Poly& a, size_t top) {
    for (size_t i = std::min(top + 1, a.size()); i-- > 0;)
        if (a[i]) return static_cast<long>(i * 64 + 63 - static_cast<size_t>(std::countl_zero(a[i])));
    return -1;
}

// a += b * x^shift, where a already has room for the result; no trimming.
void XorShifted(Poly& a, const Poly& b, size_t shift) {
    const size_t q = shift / 64, r = shift % 64;
    if (r == 0) {
        for (size_t i = 0; i < b.size(); ++i) a[i + q] ^= b[i];
        return;
    }
    for (size_t i = 0; i < b.size(); ++i) {
        a[i + q] ^= b[i] << r;
        if (i + q + 1 < a.size()) a[i + q + 1] ^= b[i] >> (64 - r);
    }
}

// Long division, the remainder left in a; the quotient's bits go to *q when given.
void Divide(Poly& a, const Poly& m, Poly* q) {
    const long dm = Degree(m);
    long da = Degree(a);
    if (q) q->assign(da >= dm ? static_cast<size_t>(da - dm) / 64 + 1 : 0, 0);
    while (da >= dm) {
        const size_t shift = static_cast<size_t>(da - dm);
        XorShifted(a, m, shift);
        if (q) (*q)[shift / 64] |= uint64_t{1} << (shift % 64);
        da = DegreeFrom(a, static_cast<size_t>(da) / 64);
    }
    Trim(a);
    if (q) Trim(*q);
}

// Bits pos..pos+7 of the words; bits outside them count as zero.
unsigned Byte(const uint64_t* w, size_t count, long pos) {
    unsigned out = 0;
    for (int k = 0; k < 8; ++k) {
        const long at = pos + k;
        if (at < 0 || static_cast<size_t>(at) / 64 >= count) continue;
        out |= static_cast<unsigned>((w[at / 64] >> (at % 64)) & 1) << k;
    }
    return out;
}

}  // namespace

long Degree(const Poly& a) { return a.empty() ? -1 : DegreeFrom(a, a.size() - 1); }

void Trim(Poly& a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

Poly Monomial(size_t n) {
    Poly a(n / 64 + 1, 0);
    a.back() = uint64_t{1} << (n % 64);
    return a;
}

bool IsOne(const Poly& a) { return a.size() == 1 && a[0] == 1; }

void AddShifted(Poly& a, const Poly& b, size_t shift) {
    if (b.empty()) return;
    a.resize(std::max(a.size(), b.size() + shift / 64 + 1), 0);
    XorShifted(a, b, shift);
    Trim(a);
}

Poly Add(Poly a, const Poly& b) {
    AddShifted(a, b, 0);
    return a;
}

Poly Multiply(const Poly& a, const Poly& b) {
    Poly r;
    if (a.empty() || b.empty()) return r;
    r.assign(a.size() + b.size() + 1, 0);
    for (size_t j = 0; j < b.size(); ++j)
        for (uint64_t w = b[j]; w; w &= w - 1) XorShifted(r, a, j * 64 + static_cast<size_t>(std::countr_zero(w)));
    Trim(r);
    return r;
}

Poly Mod(Poly a, const Poly& m) {
    Divide(a, m, nullptr);
    return a;
}

Poly Quotient(Poly a, const Poly& m) {
    Poly q;
    Divide(a, m, &q);
    return q;
}

Poly Gcd(Poly a, Poly b, const std::function<bool()>& tick) {
    for (unsigned step = 1; !b.empty(); ++step) {
        Divide(a, b, nullptr);
        std::swap(a, b);
        if (step % 256 == 0 && tick && !tick()) return {};
    }
    return a;
}

Modulus::Modulus(Poly m) : m_(std::move(m)), n_(gf2::Degree(m_)), words_(static_cast<size_t>(n_ + 8) / 64 + 1) {
    // clear_[t] is the multiple of m whose coefficients of x^n .. x^(n+7)
    // are the bits of t and which has none above: x^(n+b) plus x^(n+b) mod m,
    // summed over the bits b of t.
    clear_.assign(256 * words_, 0);
    Poly r = Add(m_, Monomial(static_cast<size_t>(n_)));  // x^n mod m
    Poly e[8];
    for (unsigned b = 0; b < 8; ++b) {
        e[b] = Add(r, Monomial(static_cast<size_t>(n_) + b));
        e[b].resize(words_, 0);
        Poly next;
        AddShifted(next, r, 1);
        if (gf2::Degree(next) == n_) next = Add(std::move(next), m_);
        r = std::move(next);
    }
    for (unsigned t = 1; t < 256; ++t) {
        const uint64_t* low = &clear_[(t & (t - 1)) * words_];
        const Poly& bit = e[std::countr_zero(t)];
        uint64_t* out = &clear_[t * words_];
        for (size_t i = 0; i < words_; ++i) out[i] = low[i] ^ bit[i];
    }
}

Poly Modulus::MultiplyMod(const Poly& a, const Poly& b) const {
    const size_t w = words_;
    // a times each byte value, from a shifted by 0..7.
    std::vector<uint64_t> times(256 * w, 0);
    Poly shifted[8];
    for (unsigned s = 0; s < 8; ++s) {
        shifted[s].assign(w, 0);
        XorShifted(shifted[s], a, s);
    }
    for (unsigned t = 1; t < 256; ++t) {
        const uint64_t* low = &times[(t & (t - 1)) * w];
        const Poly& bit = shifted[std::countr_zero(t)];
        uint64_t* out = &times[t * w];
        for (size_t i = 0; i < w; ++i) out[i] = low[i] ^ bit[i];
    }
    // Horner over b's bytes, highest first: acc = acc * x^8 + a * byte, the
    // byte that rises to x^n .. x^(n+7) cleared at once.
    Poly acc(w, 0);
    const long db = gf2::Degree(b);
    for (long k = db / 8; k >= 0 && db >= 0; --k) {
        const unsigned byte = Byte(b.data(), b.size(), 8 * k);
        const uint64_t* add = &times[byte * w];
        const unsigned top = Byte(acc.data(), w, n_ - 8) ^ Byte(add, w, n_);
        const uint64_t* clear = &clear_[top * w];
        for (size_t i = w; i-- > 0;) acc[i] = ((acc[i] << 8) | (i ? acc[i - 1] >> 56 : 0)) ^ add[i] ^ clear[i];
    }
    Trim(acc);
    return acc;
}

namespace {

// x^(2^d) modulo m for d = 1, 2, ... in turn.
class FrobeniusPowers {
public:
    explicit FrobeniusPowers(const Modulus& m) : m_(m), h_(Mod(Monomial(1), m.Get())) {}
    // The next power; while it stays below the modulus' degree it needs no product.
    const Poly& Next() {
        ++d_;
        const uint64_t exponent = d_ < 63 ? uint64_t{1} << d_ : ~uint64_t{0};
        h_ = exponent < static_cast<uint64_t>(m_.Degree()) ? Monomial(static_cast<size_t>(exponent))
                                                           : m_.MultiplyMod(h_, h_);
        return h_;
    }

private:
    const Modulus& m_;
    Poly h_;
    unsigned d_ = 0;
};

// xorshift64: the splitting only needs varied elements, not secrets.
uint64_t NextRandom(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Splits g, a product of distinct irreducibles of degree d each, into them
// (Cantor and Zassenhaus over GF(2): the trace a + a^2 + ... + a^(2^(d-1))
// is 0 or 1 modulo each factor, so its GCD with g splits g half the time).
void SplitEqualDegree(const Poly& g, unsigned d, uint64_t& random, std::vector<Poly>& out) {
    const long n = Degree(g);
    if (n <= static_cast<long>(d)) {
        out.push_back(g);
        return;
    }
    const Modulus m(g);
    for (int attempt = 0; attempt < 200; ++attempt) {
        Poly a((static_cast<size_t>(n) + 63) / 64, 0);
        for (uint64_t& w : a) w = NextRandom(random);
        a = Mod(a, g);
        Poly trace = a, power = a;
        for (unsigned i = 1; i < d; ++i) {
            power = m.MultiplyMod(power, power);
            trace = Add(trace, power);
        }
        const Poly h = Gcd(g, trace);
        const long dh = Degree(h);
        if (dh > 0 && dh < n) {
            SplitEqualDegree(h, d, random, out);
            SplitEqualDegree(Quotient(g, h), d, random, out);
            return;
        }
    }
    out.push_back(g);  // not reached in practice: each attempt fails with odds of at most 1/2
}

}  // namespace

Divisors DivisorsOfDegree(Poly f, unsigned degree, size_t limit, const std::function<bool()>& tick) {
    Divisors out;
    // Drop the factors x.
    size_t zeros = 0;
    while (zeros / 64 < f.size() && !((f[zeros / 64] >> (zeros % 64)) & 1)) ++zeros;
    if (zeros) {
        Poly shifted(f.size() - zeros / 64, 0);
        for (size_t i = 0; i < shifted.size(); ++i) {
            const size_t at = i + zeros / 64, r = zeros % 64;
            shifted[i] = r ? (f[at] >> r) | (at + 1 < f.size() ? f[at + 1] << (64 - r) : 0) : f[at];
        }
        Trim(shifted);
        f = std::move(shifted);
    }
    if (Degree(f) < static_cast<long>(degree)) return out;

    // The irreducible factors of degree up to `degree` all divide
    // x^(2^d) - x for some d in (degree/2, degree]; their product modulo f,
    // and its GCD with f, is the part of f that holds them.
    Poly smooth;
    {
        const Modulus m(f);
        FrobeniusPowers powers(m);
        Poly product = Mod(Monomial(0), f);
        const Poly x = Mod(Monomial(1), f);
        for (unsigned d = 1; d <= degree; ++d) {
            const Poly& h = powers.Next();
            if (2 * d > degree) product = m.MultiplyMod(product, Add(h, x));
            if (tick && !tick()) {
                out.stopped = true;
                return out;
            }
        }
        smooth = Gcd(f, product, tick);
        if (smooth.empty()) {
            out.stopped = true;
            return out;
        }
    }

    // That part's irreducible factors, degree by degree.
    std::vector<Poly> factors;
    uint64_t random = 0x9e3779b97f4a7c15ull;
    Poly rest = smooth;
    Poly h = Mod(Monomial(1), rest);
    for (unsigned d = 1; d <= degree && Degree(rest) >= static_cast<long>(d); ++d) {
        if (tick && !tick()) {
            out.stopped = true;
            return out;
        }
        h = Modulus(rest).MultiplyMod(h, h);
        const Poly g = Gcd(rest, Add(h, Mod(Monomial(1), rest)));
        if (Degree(g) <= 0) continue;
        std::vector<Poly> found;
        SplitEqualDegree(g, d, random, found);
        for (const Poly& p : found) {
            while (Degree(rest) >= 1 && Mod(rest, p).empty()) rest = Quotient(rest, p);
            factors.push_back(p);
        }
        if (Degree(rest) < 1) break;
        h = Mod(h, rest);
    }

    // How often each divides f, as far as the degree allows.
    std::vector<unsigned> most;
    Poly remaining = f;
    for (const Poly& p : factors) {
        unsigned k = 0;
        const unsigned cap = degree / static_cast<unsigned>(Degree(p));
        while (k < cap && Mod(remaining, p).empty()) {
            remaining = Quotient(remaining, p);
            ++k;
        }
        most.push_back(k);
    }

    // Every product of those powers of the wanted degree. reach[i][t]: the
    // factors from i on make degree t, so that no branch is walked that
    // ends in nothing, and the walk costs what it finds.
    const size_t count = factors.size();
    std::vector<std::vector<bool>> reach(count + 1, std::vector<bool>(degree + 1, false));
    reach[count][0] = true;
    for (size_t i = count; i-- > 0;) {
        const unsigned e = static_cast<unsigned>(Degree(factors[i]));
        for (unsigned t = 0; t <= degree; ++t)
            for (unsigned k = 0; k <= most[i] && k * e <= t && !reach[i][t]; ++k)
                reach[i][t] = reach[i + 1][t - k * e];
    }
    std::vector<uint64_t> found;
    const uint64_t mask = WidthMask(degree);
    std::function<bool(size_t, unsigned, const Poly&)> choose = [&](size_t i, unsigned need, const Poly& so) {
        if (i == count) {
            found.push_back(so[0] & mask);
            return found.size() <= limit;
        }
        const unsigned e = static_cast<unsigned>(Degree(factors[i]));
        Poly p = so;
        for (unsigned k = 0; k <= most[i] && k * e <= need; ++k) {
            if (reach[i + 1][need - k * e] && !choose(i + 1, need - k * e, p)) return false;
            p = Multiply(p, factors[i]);
        }
        return true;
    };
    if (!reach[0][degree]) return out;
    choose(0, degree, Monomial(0));
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (found.size() > limit) {
        found.resize(limit);
        out.more = true;
    }
    out.low = std::move(found);
    return out;
}

}  // namespace sumvane::workbench::gf2
