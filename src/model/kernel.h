// Pieces shared by the forward and backward passes: the transition kernel of
// one allele copy, the emission factors, the single-precision running sum and
// the positions of states in the work arrays. The passes take the retention
// probability once per locus and evaluate the kernel from it, which gives the
// same bits as calling Kernel for every term.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/params.h"
#include "base/arrays.h"

namespace veltro {

// Probability that a copy keeps its ancestry over a distance: exp(-rate * d);
// 0 for an unlinked locus (d < 0). A distance that is not a number takes the
// exponential branch and gives NaN.
inline double Retention(double rate, double distance) {
  return distance < 0.0 ? 0.0 : std::exp(-rate * distance);
}

// The kernel from a retention probability c and the proportion qTo of the
// target population: (1 - c) * qTo, plus c when the population is kept.
inline double KernelValue(double retention, double qTo, bool same) {
  const double value = (1.0 - retention) * qTo;
  return same ? value + retention : value;
}

// For one copy of individual n, the probability of population `to` at locus
// l given population `from` at locus l - 1, with MapDistances[l] as distance.
double Kernel(const Settings& settings, int l, int n, int to, int from, const Estimates& estimates,
              const std::vector<double>& MapDistances);

// One step of a single-precision running sum: the term is added in double
// and the result rounded back to float.
inline float AddSingle(float sum, double term) { return static_cast<float>(static_cast<double>(sum) + term); }

// Emission of allele code g by population k at locus l for phased data.
inline double PhasedEmission(const Settings& s, const Estimates& e, int l, int k, int g) {
  return g == s.MISSING ? 1.0 : e.P[FrequencyIndex(s, l, k, g)];
}

// The single-precision factor f(k, a) of unphased data.
inline float UnphasedFactor(const Settings& s, const Estimates& e, int l, int k, int a) {
  return a == s.MISSING ? 1.0f : static_cast<float>(e.P[FrequencyIndex(s, l, k, a)]);
}

// The two alleles of an unphased individual at one locus and its phase terms.
struct PairAlleles {
  const Settings& s;
  const Estimates& e;
  int l;
  int a0;  // copy 0 (line 0)
  int a1;  // copy 1 (line 1)

  // f(i, a0) * f(j, a1), formed in double.
  double Listed(int i, int j) const {
    return static_cast<double>(UnphasedFactor(s, e, l, i, a0)) *
           static_cast<double>(UnphasedFactor(s, e, l, j, a1));
  }
  // f(i, a1) * f(j, a0), formed in double.
  double Swapped(int i, int j) const {
    return static_cast<double>(UnphasedFactor(s, e, l, i, a1)) *
           static_cast<double>(UnphasedFactor(s, e, l, j, a0));
  }
  // The per-locus phase mixture emission.
  double Mixture(double phi, int i, int j) const { return phi * Listed(i, j) + (1.0 - phi) * Swapped(i, j); }
};

inline PairAlleles AllelesAt(const Settings& s, const Estimates& e, const std::vector<int>& Genotypes, int n,
                             int l) {
  return PairAlleles{s, e, l, Genotypes[GenotypeIndex(s, n, 0, l)], Genotypes[GenotypeIndex(s, n, 1, l)]};
}

// The Markov phase model's transition from (i', j') to (i, j) given the
// retention probability c and the phase value phi of the locus entered.
inline double MarkovTransition(double c, double phi, const double* q, int ip, int jp, int i, int j) {
  const double kept = (phi * KernelValue(c, q[i], ip == i)) * KernelValue(c, q[j], jp == j);
  const double exchanged = ((1.0 - phi) * KernelValue(c, q[i], jp == i)) * KernelValue(c, q[j], ip == j);
  return kept + exchanged;
}

// Position of state k of copy `line` at locus l (phased work arrays).
inline std::size_t PhasedState(const Settings& s, std::int64_t l, std::int64_t line, std::int64_t k) {
  return static_cast<std::size_t>((l * s.LINES + line) * s.MAXPOPS + k);
}

// Position of the pair (i, j) at locus l (unphased work arrays).
inline std::size_t PairState(const Settings& s, std::int64_t l, std::int64_t i, std::int64_t j) {
  return static_cast<std::size_t>((l * s.MAXPOPS + i) * s.MAXPOPS + j);
}

// Position of the scale factor of copy `line` at locus l (phased data).
inline std::size_t PhasedScale(const Settings& s, std::int64_t l, std::int64_t line) {
  return static_cast<std::size_t>(l * s.LINES + line);
}

// Position in LocusPosteriors of the pair (i, j) of copies 0 and 1 of an
// unphased individual n at locus l: stored transposed, copy 1's population
// first.
inline std::size_t PairPosterior(const Settings& s, std::int64_t n, std::int64_t i, std::int64_t j,
                                 std::int64_t l) {
  return static_cast<std::size_t>(((n * s.MAXPOPS + j) * s.NUMLOCI + l) * s.MAXPOPS + i);
}

// Row n of Q.
inline const double* ProportionsOf(const Settings& s, const Estimates& e, int n) {
  return e.Q.data() + static_cast<std::size_t>(static_cast<std::int64_t>(n) * s.MAXPOPS);
}

}  // namespace veltro
