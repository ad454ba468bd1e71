// The ancestry HMM written out by brute force, for the tests that check the
// kernels against it: every ancestry path of a few loci enumerated in long
// double, weighted by prior, transitions and emissions, and marginalised per
// locus; with the small random cases it is run on.
#pragma once

#include <cmath>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "hmm_fixture.h"

namespace veltro::testing_support {

// Posterior of every state at every locus: [locus][state], the state being k
// for one phased copy and i * M + j for an unphased pair.
using StateTable = std::vector<std::vector<long double>>;

// The model written out directly, in long double, from its definition.
struct ReferenceModel {
  const HmmCase& c;
  int n;

  long double Retention(int l) const {
    const double d = c.data.MapDistances[static_cast<std::size_t>(l)];
    return d < 0 ? 0.0L : std::exp(-static_cast<long double>(c.est.R[static_cast<std::size_t>(n)]) * d);
  }
  long double K(int l, int from, int to) const {
    const long double keep = Retention(l);
    return (1 - keep) * c.Qof(n, to) + (from == to ? keep : 0.0L);
  }
  long double CopyEmission(int line, int l, int k) const {
    const int g = c.GenotypeOf(n, line, l);
    return g == kMissing ? 1.0L : c.Pof(l, k, g);
  }
  // Unphased frequencies enter the model at single precision.
  long double Factor(int l, int k, int a) const {
    return a == kMissing ? 1.0L : static_cast<long double>(static_cast<float>(c.Pof(l, k, a)));
  }
  bool Mixture() const { return c.data.PhaseMixture[static_cast<std::size_t>(n)] == 1; }
  long double PairEmission(int l, int i, int j) const {
    const int a0 = c.GenotypeOf(n, 0, l);
    const int a1 = c.GenotypeOf(n, 1, l);
    const long double listed = Factor(l, i, a0) * Factor(l, j, a1);
    const long double swapped = Factor(l, i, a1) * Factor(l, j, a0);
    const long double phi = c.PhaseOf(n, l);
    return Mixture() ? phi * listed + (1 - phi) * swapped : listed;
  }
  long double PairTransition(int l, int ip, int jp, int i, int j) const {
    if (Mixture()) return K(l, ip, i) * K(l, jp, j);
    const long double phi = c.PhaseOf(n, l);
    return phi * K(l, ip, i) * K(l, jp, j) + (1 - phi) * K(l, jp, i) * K(l, ip, j);
  }

  int States() const { return c.Phased() ? c.M() : c.M() * c.M(); }
  long double Start(int line, int s) const {
    if (c.Phased()) return c.Qof(n, s) * CopyEmission(line, 0, s);
    const int i = s / c.M(), j = s % c.M();
    return c.Qof(n, i) * c.Qof(n, j) * PairEmission(0, i, j);
  }
  long double Step(int line, int l, int from, int to) const {
    if (c.Phased()) return K(l, from, to) * CopyEmission(line, l, to);
    const int M = c.M();
    return PairTransition(l, from / M, from % M, to / M, to % M) * PairEmission(l, to / M, to % M);
  }

  // Calls visit(path, weight) for every ancestry path of copy `line`.
  template <class Visit>
  void ForEachPath(int line, Visit visit) const {
    const int L = c.s.NUMLOCI;
    const int S = States();
    // Each path is a product of these factors, tabulated once: there are
    // S^L paths.
    std::vector<long double> start(static_cast<std::size_t>(S)), step(static_cast<std::size_t>(L * S * S));
    auto at = [S](int l, int from, int to) { return static_cast<std::size_t>((l * S + from) * S + to); };
    for (int s = 0; s < S; ++s) start[static_cast<std::size_t>(s)] = Start(line, s);
    for (int l = 1; l < L; ++l) {
      for (int from = 0; from < S; ++from) {
        for (int to = 0; to < S; ++to) step[at(l, from, to)] = Step(line, l, from, to);
      }
    }
    std::vector<int> path(static_cast<std::size_t>(L), 0);
    long paths = 1;
    for (int l = 0; l < L; ++l) paths *= S;
    for (long code = 0; code < paths; ++code) {
      long rest = code;
      for (int l = 0; l < L; ++l, rest /= S) path[static_cast<std::size_t>(l)] = static_cast<int>(rest % S);
      long double weight = start[static_cast<std::size_t>(path[0])];
      for (int l = 1; l < L; ++l)
        weight *= step[at(l, path[static_cast<std::size_t>(l - 1)], path[static_cast<std::size_t>(l)])];
      visit(path, weight);
    }
  }

  // Probability of the copy's (or the pair's) alleles: the sum over paths.
  long double Likelihood(int line) const {
    long double total = 0;
    ForEachPath(line, [&](const std::vector<int>&, long double weight) { total += weight; });
    return total;
  }

  StateTable Enumerate(int line) const {
    const int L = c.s.NUMLOCI;
    StateTable mass(static_cast<std::size_t>(L),
                    std::vector<long double>(static_cast<std::size_t>(States()), 0.0L));
    long double total = 0;
    ForEachPath(line, [&](const std::vector<int>& path, long double weight) {
      total += weight;
      for (int l = 0; l < L; ++l)
        mass[static_cast<std::size_t>(l)][static_cast<std::size_t>(path[static_cast<std::size_t>(l)])] +=
            weight;
    });
    for (auto& locus : mass) {
      for (auto& value : locus) value /= total;
    }
    return mass;
  }
};

struct Model {
  std::string name;
  int lines;
  int pops;
  int phaseMixture;  // < 0: phased
};

inline void PrintTo(const Model& model, std::ostream* out) { *out << model.name; }

// Two individuals over five loci: a linked step, an unlinked locus, a zero
// distance and a long step; a missing allele on one copy and a locus with
// both copies missing; phase values drawn, with 0 and 1 among them.
inline HmmCase RandomCase(const Model& model, unsigned seed) {
  const int N = 2, L = 5, A = 3;
  HmmCase c(N, L, model.lines, model.pops, A, model.phaseMixture);
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> unit(0.05, 1.0);
  c.data.MapDistances = {0.0, 0.37, -1.0, 0.0, 1.3};
  for (int n = 0; n < N; ++n) {
    c.est.R[static_cast<std::size_t>(n)] = 0.5 + 3 * unit(engine);
    std::vector<double> q(static_cast<std::size_t>(model.pops));
    double sum = 0;
    for (double& v : q) sum += (v = unit(engine));
    for (double& v : q) v /= sum;
    c.SetQ(n, q);
    for (int l = 0; l < L; ++l) c.SetPhase(n, l, unit(engine));
  }
  c.SetPhase(0, 1, 0.0);
  c.SetPhase(1, 4, 1.0);
  for (int l = 0; l < L; ++l) {
    for (int k = 0; k < model.pops; ++k) {
      std::vector<double> p(A);
      double sum = 0;
      for (double& v : p) sum += (v = unit(engine));
      for (int a = 0; a < A; ++a) c.SetP(l, k, a, p[static_cast<std::size_t>(a)] / sum);
    }
  }
  std::uniform_int_distribution<int> allele(0, A - 1);
  for (int n = 0; n < N; ++n) {
    for (int line = 0; line < model.lines; ++line) {
      for (int l = 0; l < L; ++l) c.SetGenotype(n, line, l, allele(engine));
    }
  }
  c.SetGenotype(0, 0, 1, kMissing);
  for (int line = 0; line < model.lines; ++line) c.SetGenotype(1, line, 3, kMissing);
  return c;
}

// L loci (nine unless given) 0.02 Morgans apart where every allele observed
// has frequency 0.9 in population `absent` and 1e-6 (the least a six-decimal
// file gives) in every other: with `absent` given proportion 0, the alleles
// of the population that is never entered. Each step back multiplies the
// backward value of a state of that population by about 0.98 * 0.9 / 1e-6
// against the scale factor, so left to its recursion it passes the
// single-precision range within nine loci.
inline HmmCase EvidenceAgainstTheProportions(const Model& model, int absent, int L = 9) {
  HmmCase c(1, L, model.lines, model.pops, 2, model.phaseMixture);
  c.est.R[0] = 1.0;
  for (int l = 0; l < L; ++l) {
    c.data.MapDistances[static_cast<std::size_t>(l)] = 0.02;
    for (int k = 0; k < model.pops; ++k) {
      const double observed = k == absent ? 0.9 : 1e-6;
      c.SetP(l, k, 0, observed);
      c.SetP(l, k, 1, 1 - observed);
    }
  }
  return c;
}

}  // namespace veltro::testing_support
