#include "resampling/mt_jump.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "resampling/ran.h"

namespace veltro {

namespace {

// Polynomials over GF(2): bit i of word i / 64 is the coefficient of x^i.
using Polynomial = std::vector<std::uint64_t>;

constexpr int kStateBits = 19937;  // the degree of the characteristic polynomial

bool Coefficient(const Polynomial& a, std::int64_t i) {
  return ((a[static_cast<std::size_t>(i >> 6)] >> (i & 63)) & 1u) != 0;
}

// target += x^shift * source, target long enough.
void AddShifted(Polynomial& target, const Polynomial& source, std::int64_t shift) {
  const std::size_t words = static_cast<std::size_t>(shift >> 6);
  const int bits = static_cast<int>(shift & 63);
  for (std::size_t w = 0; w < source.size() && w + words < target.size(); ++w) {
    target[w + words] ^= source[w] << bits;
    if (bits != 0 && w + words + 1 < target.size()) target[w + words + 1] ^= source[w] >> (64 - bits);
  }
}

// The Berlekamp-Massey algorithm: the shortest connection polynomial
// C = 1 + c1 x + .. + cL x^L with s[n] = c1 s[n-1] + .. + cL s[n-L] for
// every n >= L, and its length L.
Polynomial ConnectionPolynomial(const std::vector<std::uint8_t>& sequence, int& length) {
  const std::int64_t count = static_cast<std::int64_t>(sequence.size());
  const std::size_t words = static_cast<std::size_t>(count / 64 + 2);
  // The sequence backwards, so that s[n - i] for i = 0, 1, .. is one run of
  // bits from bit count - 1 - n on; shifted by each of 0 .. 63 bits, so that
  // the run is read in whole words.
  Polynomial reversed(words, 0);
  for (std::int64_t j = 0; j < count; ++j) {
    if (sequence[static_cast<std::size_t>(count - 1 - j)] != 0) {
      reversed[static_cast<std::size_t>(j >> 6)] |= std::uint64_t{1} << (j & 63);
    }
  }
  std::vector<Polynomial> shifted(64, Polynomial(words, 0));
  for (int bits = 0; bits < 64; ++bits) {
    for (std::size_t w = 0; w < words; ++w) {
      shifted[static_cast<std::size_t>(bits)][w] =
          bits == 0 ? reversed[w] : (reversed[w] >> bits) | (w + 1 < words ? reversed[w + 1] << (64 - bits) : 0);
    }
  }
  Polynomial connection(words, 0), previous(words, 0);
  connection[0] = previous[0] = 1;
  length = 0;
  std::int64_t sincePrevious = 1;
  for (std::int64_t n = 0; n < count; ++n) {
    const std::int64_t from = count - 1 - n;
    const std::uint64_t* const run = shifted[static_cast<std::size_t>(from & 63)].data() + (from >> 6);
    const std::size_t used =
        std::min(static_cast<std::size_t>(length / 64 + 1), words - static_cast<std::size_t>(from >> 6));
    std::uint64_t discrepancy = 0;
    for (std::size_t w = 0; w < used; ++w) discrepancy ^= connection[w] & run[w];
    if (__builtin_parityll(discrepancy) == 0) {
      ++sincePrevious;
    } else if (2 * length <= n) {
      const Polynomial kept = connection;
      AddShifted(connection, previous, sincePrevious);
      length = static_cast<int>(n + 1 - length);
      previous = kept;
      sincePrevious = 1;
    } else {
      AddShifted(connection, previous, sincePrevious);
      ++sincePrevious;
    }
  }
  return connection;
}

// x times the generator's characteristic polynomial, of degree 19938, with
// its 64 shifts by 0 .. 63 bits, so that subtracting x^k times it is one
// aligned pass over words.
struct Modulus {
  int degree = 0;
  std::array<Polynomial, 64> shifted;
};

const Modulus& MinimalPolynomial() {
  static const Modulus modulus = [] {
    MersenneTwister32 engine;
    std::vector<std::uint8_t> sequence(2 * kStateBits);
    for (std::uint8_t& bit : sequence) bit = static_cast<std::uint8_t>(engine() & 1u);
    int length = 0;
    const Polynomial connection = ConnectionPolynomial(sequence, length);
    // p(x) = x^L C(1/x), and M = x p(x): the coefficient of x^(L + 1 - i) is c_i.
    Modulus m;
    m.degree = length + 1;
    Polynomial minimal(static_cast<std::size_t>(m.degree / 64 + 1), 0);
    for (int i = 0; i <= length; ++i) {
      if (Coefficient(connection, i)) {
        const int power = length + 1 - i;
        minimal[static_cast<std::size_t>(power >> 6)] |= std::uint64_t{1} << (power & 63);
      }
    }
    for (int shift = 0; shift < 64; ++shift) {
      m.shifted[static_cast<std::size_t>(shift)].assign(minimal.size() + 1, 0);
      AddShifted(m.shifted[static_cast<std::size_t>(shift)], minimal, shift);
    }
    return m;
  }();
  return modulus;
}

// a mod M, in place; a keeps its length.
void Reduce(const Modulus& m, Polynomial& a) {
  for (std::int64_t w = static_cast<std::int64_t>(a.size()) - 1; w >= 0 && w * 64 + 63 >= m.degree; --w) {
    for (int b = 63; b >= 0; --b) {
      const std::int64_t power = w * 64 + b;
      if (power < m.degree) break;
      if (((a[static_cast<std::size_t>(w)] >> b) & 1u) == 0) continue;
      const std::int64_t shift = power - m.degree;
      const Polynomial& term = m.shifted[static_cast<std::size_t>(shift & 63)];
      const std::size_t at = static_cast<std::size_t>(shift >> 6);
      const std::size_t words = std::min(term.size(), a.size() - at);
      std::uint64_t* const target = a.data() + at;
      for (std::size_t k = 0; k < words; ++k) target[k] ^= term[k];
    }
  }
}

// The bits of a 32-bit word spread to the even bits of a 64-bit word:
// squaring over GF(2) doubles every power.
std::uint64_t Spread(std::uint64_t half) {
  half = (half | (half << 16)) & 0x0000ffff0000ffffull;
  half = (half | (half << 8)) & 0x00ff00ff00ff00ffull;
  half = (half | (half << 4)) & 0x0f0f0f0f0f0f0f0full;
  half = (half | (half << 2)) & 0x3333333333333333ull;
  half = (half | (half << 1)) & 0x5555555555555555ull;
  return half;
}

// x^steps mod M.
Polynomial PowerOfX(std::uint64_t steps) {
  const Modulus& m = MinimalPolynomial();
  const std::size_t words = static_cast<std::size_t>(m.degree / 64 + 1);
  Polynomial power(words, 0), square(2 * words, 0);
  power[0] = 1;
  for (int bit = 63; bit >= 0; --bit) {
    for (std::size_t w = 0; w < words; ++w) {
      square[2 * w] = Spread(power[w] & 0xffffffffu);
      square[2 * w + 1] = Spread(power[w] >> 32);
    }
    if (((steps >> bit) & 1u) != 0) {
      for (std::size_t w = square.size() - 1; w > 0; --w) square[w] = (square[w] << 1) | (square[w - 1] >> 63);
      square[0] <<= 1;
    }
    Reduce(m, square);
    std::copy(square.begin(), square.begin() + static_cast<std::ptrdiff_t>(words), power.begin());
  }
  return power;
}

}  // namespace

MtJump::MtJump(std::uint64_t steps) : coefficients_(PowerOfX(steps)) {
  for (std::int64_t i = static_cast<std::int64_t>(coefficients_.size()) * 64 - 1; i >= 0; --i) {
    if (Coefficient(coefficients_, i)) {
      degree_ = static_cast<int>(i);
      break;
    }
  }
}

void MtJump::Apply(std::uint32_t* state) const {
  // Sum of T^i s over the coefficients: `ring` steps s on, its oldest word
  // at `oldest`; `sum` is in the state's order, oldest word first.
  std::array<std::uint32_t, kWords> ring, sum{};
  std::copy(state, state + kWords, ring.begin());
  int oldest = 0;
  for (int i = 0; i <= degree_; ++i) {
    if (Coefficient(coefficients_, i)) {
      const int tail = kWords - oldest;  // ring's words from the oldest to its end, then from its start
      const std::uint32_t* const words = ring.data();
      std::uint32_t* const total = sum.data();
      for (int j = 0; j < tail; ++j) total[j] ^= words[oldest + j];
      for (int j = tail; j < kWords; ++j) total[j] ^= words[j - tail];
    }
    const auto at = [oldest](int offset) { return static_cast<std::size_t>((oldest + offset) % kWords); };
    ring[at(0)] = MtTwist(ring[at(0)], ring[at(1)], ring[at(kMtShift)]);
    oldest = (oldest + 1) % kWords;
  }
  std::copy(sum.begin(), sum.end(), state);
}

}  // namespace veltro
