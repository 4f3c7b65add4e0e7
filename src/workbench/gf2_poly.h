// Polynomials over GF(2) of any degree, for the CRC solver: a codeword of a
// few KiB is a polynomial of some 30 000 terms, and the solver takes GCDs of
// such polynomials and looks for their factors of a CRC's degree.
//
// Bit i of the words is the coefficient of x^i. Every function keeps the
// words trimmed (no zero word at the top), so the zero polynomial has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace sumvane::workbench::gf2 {

using Poly = std::vector<uint64_t>;

// -1 for the zero polynomial.
long Degree(const Poly& a);
void Trim(Poly& a);
// x^n.
Poly Monomial(size_t n);
bool IsOne(const Poly& a);
// a += b * x^shift.
void AddShifted(Poly& a, const Poly& b, size_t shift);
Poly Add(Poly a, const Poly& b);
Poly Multiply(const Poly& a, const Poly& b);
// a modulo m, m not zero.
Poly Mod(Poly a, const Poly& m);
// a / m, where m divides a exactly (m not zero); the remainder is dropped.
Poly Quotient(Poly a, const Poly& m);
// The greatest common divisor, 1 for coprime polynomials; Gcd(a, 0) = a.
// `tick`, when given, is called now and then (every 256 division steps) and
// stops the work when it returns false: the answer is then zero.
Poly Gcd(Poly a, Poly b, const std::function<bool()>& tick = {});

// Multiplication modulo a fixed polynomial of degree 1 or more, a byte of the
// multiplier a step: the multiple of the modulus that clears each byte
// shifted out at the top comes from a table made once. For a modulus of
// degree n a product costs about n/8 passes over n/64 words.
class Modulus {
public:
    explicit Modulus(Poly m);
    const Poly& Get() const { return m_; }
    long Degree() const { return n_; }
    // a * b mod m, for a and b of degree below Degree().
    Poly MultiplyMod(const Poly& a, const Poly& b) const;

private:
    Poly m_;
    long n_;
    size_t words_;                 // of every table entry and product
    std::vector<uint64_t> clear_;  // 256 entries of words_ words
};

// The monic divisors of f of degree `degree` (1..64) that x does not divide,
// each as its low `degree` coefficients (x^degree implied), in increasing
// order, at most `limit` of them; `more` tells whether there were more.
// f is not zero. `tick` is called now and then and stops the search when it
// returns false (the answer is then incomplete).
struct Divisors {
    std::vector<uint64_t> low;
    bool more = false;
    bool stopped = false;
};
Divisors DivisorsOfDegree(Poly f, unsigned degree, size_t limit, const std::function<bool()>& tick);

}  // namespace sumvane::workbench::gf2
