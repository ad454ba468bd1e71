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
#include "path_enumeration.h"

namespace veltro {
namespace {

using testing_support::EvidenceAgainstTheProportions;
using testing_support::HmmCase;
using testing_support::Model;
using testing_support::RandomCase;
using testing_support::ReferenceModel;
using testing_support::StateTable;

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
      HmmCase c = against ? EvidenceAgainstTheProportions(model, 1 - reachable) : RandomCase(model, 41);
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
