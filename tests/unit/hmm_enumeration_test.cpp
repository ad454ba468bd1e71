// The ancestry HMM against brute force: every ancestry path of a few loci
// enumerated, weighted by prior, transitions and emissions, and marginalised
// per locus; plus the properties every model must have on random inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "hmm_fixture.h"
#include "model/hmm.h"

namespace veltro {
namespace {

using testing_support::HmmCase;
using testing_support::kMissing;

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
    std::vector<int> path(static_cast<std::size_t>(L), 0);
    long paths = 1;
    for (int l = 0; l < L; ++l) paths *= S;
    for (long code = 0; code < paths; ++code) {
      long rest = code;
      for (int l = 0; l < L; ++l, rest /= S) path[static_cast<std::size_t>(l)] = static_cast<int>(rest % S);
      long double weight = Start(line, path[0]);
      for (int l = 1; l < L; ++l)
        weight *= Step(line, l, path[static_cast<std::size_t>(l - 1)], path[static_cast<std::size_t>(l)]);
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

void PrintTo(const Model& model, std::ostream* out) { *out << model.name; }

// Two individuals over five loci: a linked step, an unlinked locus, a zero
// distance and a long step; a missing allele on one copy and a locus with
// both copies missing; phase values drawn, with 0 and 1 among them.
HmmCase RandomCase(const Model& model, unsigned seed) {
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

class RandomModel : public ::testing::TestWithParam<Model> {};

// Rounding: the single-precision running sums carry a relative error of at
// most 2^-24 (6e-8) per addition; a posterior gathers a few such errors from
// each of the five loci on both passes, a few times 1e-7 in all.
constexpr double kEnumerationTolerance = 1e-6;

TEST_P(RandomModel, PosteriorsMatchEnumerationOfAllPaths) {
  HmmCase c = RandomCase(GetParam(), 11);
  for (int n = 0; n < c.s.NUMINDS; ++n) {
    c.Run(n);
    const ReferenceModel reference{c, n};
    const int copies = c.Phased() ? c.s.LINES : 1;
    for (int line = 0; line < copies; ++line) {
      const StateTable expected = reference.Enumerate(line);
      for (int l = 0; l < c.s.NUMLOCI; ++l) {
        for (int st = 0; st < reference.States(); ++st) {
          const double actual =
              c.Phased() ? c.CopyPosterior(n, line, l, st) : c.PairPosterior(n, st / c.M(), st % c.M(), l);
          EXPECT_NEAR(
              actual,
              static_cast<double>(expected[static_cast<std::size_t>(l)][static_cast<std::size_t>(st)]),
              kEnumerationTolerance)
              << "individual " << n << " copy " << line << " locus " << l << " state " << st;
        }
      }
    }
  }
}

// The backward values are not kept; the forward values of a locus are kept
// scaled, so they sum to one like the posteriors.
TEST_P(RandomModel, EachLocusSumsToOneInPosteriorsAndScaledForwardValues) {
  HmmCase c = RandomCase(GetParam(), 23);
  const int states = c.Phased() ? c.M() : c.M() * c.M();
  const int copies = c.Phased() ? c.s.LINES : 1;
  for (int n = 0; n < c.s.NUMINDS; ++n) {
    c.Run(n);
    for (int line = 0; line < copies; ++line) {
      for (int l = 0; l < c.s.NUMLOCI; ++l) {
        const std::size_t first = static_cast<std::size_t>((line * c.s.NUMLOCI + l) * states);
        double posterior = 0, forward = 0;
        for (int st = 0; st < states; ++st) {
          posterior += c.Phased() ? c.CopyPosterior(n, line, l, st) : c.PairPosterior(n, st / 2, st % 2, l);
          forward += c.work.ForwardProbs[first + static_cast<std::size_t>(st)];
        }
        EXPECT_NEAR(posterior, 1.0, 1e-12) << "locus " << l << " copy " << line;
        EXPECT_NEAR(forward, 1.0, 1e-12) << "locus " << l << " copy " << line;
      }
    }
  }
}

TEST_P(RandomModel, LogLikelihoodIsTheLogOfTheSumOverAllPaths) {
  // Phased copies are independent chains, so their log-likelihoods add. The
  // single-precision sums leave a relative error of a few times 1e-7 in each
  // scale factor, so a few times 1e-6 in all.
  HmmCase c = RandomCase(GetParam(), 29);
  for (int n = 0; n < c.s.NUMINDS; ++n) {
    const ReferenceModel reference{c, n};
    c.TabulateRetention(n);
    long double expected = 0;
    for (int line = 0; line < (c.Phased() ? c.s.LINES : 1); ++line)
      expected += std::log(reference.Likelihood(line));
    EXPECT_NEAR(LogLikelihood(c.s, n, c.data, c.est, c.CopiesOf(n), c.work), static_cast<double>(expected),
                5e-6)
        << "individual " << n;
  }
}

TEST_P(RandomModel, AnIndividualGetsTheSameBitsAloneAsAfterAnother) {
  HmmCase alone = RandomCase(GetParam(), 37);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto* array : {&alone.work.ForwardProbs, &alone.work.ScaleFactors}) {
    array->assign(array->size(), nan);
  }
  alone.Run(1);
  HmmCase after = RandomCase(GetParam(), 37);
  after.Run(0);
  after.Run(1);
  EXPECT_EQ(alone.work.ForwardProbs, after.work.ForwardProbs);
  EXPECT_EQ(alone.work.ScaleFactors, after.work.ScaleFactors);
  const std::size_t block = alone.LocusPosteriors.size() / 2;
  for (std::size_t at = block; at < 2 * block; ++at) {
    ASSERT_EQ(alone.LocusPosteriors[at], after.LocusPosteriors[at]) << at;
  }
}

// The loci [first, first + count) of c as a case of their own, the first
// of them the start of its map.
HmmCase LociOf(const HmmCase& c, const Model& model, int first, int count) {
  const int N = c.s.NUMINDS, A = c.s.MAXALLELES;
  HmmCase part(N, count, model.lines, model.pops, A, model.phaseMixture);
  part.est.R = c.est.R;
  part.est.Q = c.est.Q;
  for (int l = 0; l < count; ++l) {
    part.data.MapDistances[static_cast<std::size_t>(l)] =
        l == 0 ? -1.0 : c.data.MapDistances[static_cast<std::size_t>(first + l)];
    for (int k = 0; k < model.pops; ++k) {
      for (int a = 0; a < A; ++a) part.SetP(l, k, a, c.Pof(first + l, k, a));
    }
    for (int n = 0; n < N; ++n) {
      part.SetPhase(n, l, c.PhaseOf(n, first + l));
      for (int line = 0; line < model.lines; ++line) part.SetGenotype(n, line, l, c.GenotypeOf(n, line, first + l));
    }
  }
  return part;
}

// RandomCase's map has an unlinked locus at 2: with a chain per chromosome
// each chromosome's posteriors are, bit for bit, those of its loci analysed
// alone; with one chain only its loci are written.
TEST_P(RandomModel, EachChainGetsTheBitsOfItsLociAlone) {
  const Model& model = GetParam();
  const LocusSpan chromosomes[] = {{0, 2}, {2, 3}};
  HmmCase chained = RandomCase(model, 43);
  chained.est.Chains.assign(std::begin(chromosomes), std::end(chromosomes));
  HmmCase second = RandomCase(model, 43);
  second.est.Chains = {chromosomes[1]};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  second.work.Posteriors.assign(second.work.Posteriors.size(), nan);
  for (const LocusSpan& chromosome : chromosomes) {
    HmmCase alone = LociOf(chained, model, chromosome.first, chromosome.loci);
    for (int n = 0; n < 2; ++n) {
      chained.Run(n);
      alone.Run(n);
      if (n == 0) second.Run(n);
      const int copies = model.phaseMixture < 0 ? model.lines : 2;
      for (int line = 0; line < copies; ++line) {
        for (int l = 0; l < chromosome.loci; ++l) {
          for (int k = 0; k < 2; ++k) {
            const int at = chromosome.first + l;
            const double whole = chained.Phased() ? chained.CopyPosterior(n, line, at, k)
                                                  : chained.PairPosterior(n, k, line, at);
            const double part = alone.Phased() ? alone.CopyPosterior(n, line, l, k) : alone.PairPosterior(n, k, line, l);
            ASSERT_EQ(whole, part) << "individual " << n << ", copy " << line << ", locus " << at << ", state " << k;
            if (n > 0) continue;
            const double one = second.Phased() ? second.CopyPosterior(0, line, at, k) : second.PairPosterior(0, k, line, at);
            if (chromosome.first == 0) {
              EXPECT_TRUE(std::isnan(one)) << "locus " << at << " outside the one chain was written";
            } else {
              EXPECT_EQ(one, part) << "locus " << at;
            }
          }
        }
      }
    }
  }
}

// Nine loci 0.02 Morgans apart where every allele observed has frequency
// 1e-6 (the least a six-decimal file gives) in the population of proportion
// 1 and 0.9 in the other: the alleles of the population that is never
// entered. Each step back multiplies the backward value of a state of that
// population by about 0.98 * 0.9 / 1e-6 against the scale factor, so left
// to its recursion it passes the single-precision range within these loci.
HmmCase EvidenceAgainstTheProportions(const Model& model, int reachable) {
  const int L = 9;
  HmmCase c(1, L, model.lines, model.pops, 2, model.phaseMixture);
  c.est.R[0] = 1.0;
  for (int l = 0; l < L; ++l) {
    c.data.MapDistances[static_cast<std::size_t>(l)] = 0.02;
    for (int k = 0; k < model.pops; ++k) {
      const double observed = k == reachable ? 1e-6 : 0.9;
      c.SetP(l, k, 0, observed);
      c.SetP(l, k, 1, 1 - observed);
    }
  }
  return c;
}

// A proportion of exactly 0 or 1: the population of proportion 0 is never
// entered, so every path through it has weight 0 and the posteriors are
// exactly 0 and 1, on random genotypes and on genotypes that point the other
// way all along.
TEST_P(RandomModel, ProportionsOfZeroAndOneGivePosteriorsOfZeroAndOne) {
  const Model model = GetParam();
  for (int reachable : {0, 1}) {
    std::vector<double> q(2, 0.0);
    q[static_cast<std::size_t>(reachable)] = 1.0;
    for (bool against : {false, true}) {
      HmmCase c = against ? EvidenceAgainstTheProportions(model, reachable) : RandomCase(model, 41);
      const std::string which = std::string(against ? "evidence against" : "random genotypes") +
                                ", population " + std::to_string(reachable) + " only";
      c.SetQ(0, q);
      c.Run(0);
      const ReferenceModel reference{c, 0};
      const int copies = c.Phased() ? c.s.LINES : 1;
      long double logLikelihood = 0;
      for (int line = 0; line < copies; ++line) {
        logLikelihood += std::log(reference.Likelihood(line));
        const StateTable expected = reference.Enumerate(line);
        for (int l = 0; l < c.s.NUMLOCI; ++l) {
          for (int st = 0; st < reference.States(); ++st) {
            const bool reached = c.Phased() ? st == reachable : st == reachable * (c.M() + 1);
            ASSERT_EQ(expected[static_cast<std::size_t>(l)][static_cast<std::size_t>(st)], reached ? 1.0L : 0.0L);
            const double actual = c.Phased() ? c.CopyPosterior(0, line, l, st)
                                             : c.PairPosterior(0, st / c.M(), st % c.M(), l);
            EXPECT_EQ(actual, reached ? 1.0 : 0.0)
                << which << ", copy " << line << ", locus " << l << ", state " << st;
          }
        }
      }
      EXPECT_NEAR(LogLikelihood(c.s, 0, c.data, c.est, c.CopiesOf(0), c.work), static_cast<double>(logLikelihood),
                  5e-6)
          << which;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, RandomModel,
                         ::testing::Values(Model{"PhasedDiploid", 2, 2, -1},
                                           Model{"PhasedHaploid", 1, 2, -1},
                                           Model{"PhasedTriploid", 3, 2, -1}, Model{"Mixture", 2, 2, 1},
                                           Model{"Markov", 2, 2, 0}),
                         [](const ::testing::TestParamInfo<Model>& info) { return info.param.name; });

TEST(MarkovPhaseModel, PhaseOneEverywhereMatchesTheMixtureModel) {
  HmmCase mixture = RandomCase(Model{"", 2, 2, 1}, 51);
  HmmCase markov = RandomCase(Model{"", 2, 2, 0}, 51);
  mixture.data.PhaseInfo.assign(mixture.data.PhaseInfo.size(), 1.0);
  markov.data.PhaseInfo.assign(markov.data.PhaseInfo.size(), 1.0);
  for (int n = 0; n < 2; ++n) {
    mixture.Run(n);
    markov.Run(n);
  }
  for (std::size_t at = 0; at < mixture.LocusPosteriors.size(); ++at) {
    EXPECT_NEAR(markov.LocusPosteriors[at], mixture.LocusPosteriors[at], 1e-6) << at;
  }
}

}  // namespace
}  // namespace veltro
