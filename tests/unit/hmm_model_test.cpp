// Hand-computable cases of the ancestry HMM: the kernel, one locus, carried
// and independent ancestry, missing alleles, the phase models, the layout of
// LocusPosteriors, the skipped individual and the zero likelihood.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "console.h"
#include "hmm_fixture.h"
#include "messages.h"
#include "model/hmm.h"
#include "model/chains.h"
#include "model/kernel.h"
#include "model/retention.h"

namespace veltro {
namespace {

using testing_support::HmmCase;
using testing_support::kMissing;
using testing_support::RunCaptured;

constexpr int kPhased = -1;
constexpr int kMixture = 1;
constexpr int kMarkov = 0;

TEST(Kernel, KeepsWithRetentionOrRedrawsFromTheProportions) {
  HmmCase c(1, 5, 1, 2, 2, kPhased);
  c.SetQ(0, {0.3, 0.7});
  c.est.R[0] = 2.0;
  c.data.MapDistances = {0.0, 0.0, -1.0, 0.5, std::numeric_limits<double>::quiet_NaN()};
  const double keep = std::exp(-1.0);
  struct Row {
    int l, from, to;
    double expected;
  };
  // Locus 1, distance 0: the identity. Locus 2, unlinked: the proportions,
  // whatever the state before. Locus 3: kept with probability exp(-R d).
  const Row rows[] = {
      {1, 0, 0, 1.0}, {1, 0, 1, 0.0}, {1, 1, 1, 1.0},
      {2, 0, 0, 0.3}, {2, 1, 0, 0.3}, {2, 0, 1, 0.7},
      {3, 0, 0, (1 - keep) * 0.3 + keep}, {3, 1, 0, (1 - keep) * 0.3},
      {3, 1, 1, (1 - keep) * 0.7 + keep}, {3, 0, 1, (1 - keep) * 0.7},
  };
  const std::vector<double> retention = RetentionTable(c.est.R[0], c.data.MapDistances);
  for (const Row& row : rows) {
    const CopyKernel K = KernelAt(retention[static_cast<std::size_t>(row.l)], c.Qof(0, 0), c.Qof(0, 1));
    EXPECT_DOUBLE_EQ(K.from[row.from][row.to], row.expected)
        << "locus " << row.l << " from " << row.from << " to " << row.to;
  }
  EXPECT_TRUE(std::isnan(retention[4]));  // NaN takes the exponential
}

TEST(OneLocus, PhasedPosteriorIsPriorTimesEmissionNormalised) {
  HmmCase c(1, 1, 2, 2, 2, kPhased);
  c.SetQ(0, {0.3, 0.7});
  c.SetP(0, 0, 0, 0.8);
  c.SetP(0, 0, 1, 0.2);
  c.SetP(0, 1, 0, 0.1);
  c.SetP(0, 1, 1, 0.9);
  c.SetGenotype(0, 0, 0, 0);
  c.SetGenotype(0, 1, 0, 1);
  c.Run(0);
  EXPECT_NEAR(c.CopyPosterior(0, 0, 0, 0), 0.24 / 0.31, 1e-15);
  EXPECT_NEAR(c.CopyPosterior(0, 0, 0, 1), 0.07 / 0.31, 1e-15);
  EXPECT_NEAR(c.CopyPosterior(0, 1, 0, 0), 0.06 / 0.69, 1e-15);
  EXPECT_NEAR(c.CopyPosterior(0, 1, 0, 1), 0.63 / 0.69, 1e-15);
  EXPECT_NEAR(c.work.ScaleFactors[0], 1 / 0.31, 1e-13);
  EXPECT_NEAR(c.work.ScaleFactors[1], 1 / 0.69, 1e-13);
  EXPECT_EQ(AncestryFromFirstPopulation(c.s, c.work.Posteriors, 1, 0), c.CopyPosterior(0, 1, 0, 0));
}

// One unphased locus: posterior of (i, j) = Q_i Q_j e(i, j) / sum, with e the
// listed term, the swapped term or their mixture. The frequencies are not
// exact in single precision, so a factor taken in double would be off by
// about 1e-8 here.
TEST(OneLocus, UnphasedPosteriorFollowsThePhaseModel) {
  struct Row {
    const char* name;
    int phaseMixture;
    double phi;
    double listedWeight;  // e = listedWeight * listed + swappedWeight * swapped
    double swappedWeight;
  };
  const Row rows[] = {
      {"mixture phase 1: listed", kMixture, 1.0, 1.0, 0.0},
      {"mixture phase 0: swapped", kMixture, 0.0, 0.0, 1.0},
      {"mixture phase 0.25", kMixture, 0.25, 0.25, 0.75},
      {"Markov ignores the phase at locus 0", kMarkov, 0.0, 1.0, 0.0},
      {"Markov phase 0.5", kMarkov, 0.5, 1.0, 0.0},
  };
  for (const Row& row : rows) {
    HmmCase c(1, 1, 2, 2, 2, row.phaseMixture);
    const double q[2] = {0.3, 0.7};
    c.SetQ(0, {q[0], q[1]});
    const double p[2][2] = {{0.7, 0.3}, {0.1, 0.9}};  // [population][allele]
    for (int k = 0; k < 2; ++k) {
      for (int a = 0; a < 2; ++a) c.SetP(0, k, a, p[k][a]);
    }
    c.SetGenotype(0, 0, 0, 0);
    c.SetGenotype(0, 1, 0, 1);
    c.SetPhase(0, 0, row.phi);
    c.Run(0);
    auto f = [&](int k, int a) { return static_cast<double>(static_cast<float>(p[k][a])); };
    double weight[2][2], total = 0;
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) {
        const double e = row.listedWeight * f(i, 0) * f(j, 1) + row.swappedWeight * f(i, 1) * f(j, 0);
        total += weight[i][j] = q[i] * q[j] * e;
      }
    }
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j)
        EXPECT_NEAR(c.PairPosterior(0, i, j, 0), weight[i][j] / total, 1e-14) << row.name;
    }
    // The reading rule gives copy 1's ancestry: pairs (0, 0) and (1, 0).
    EXPECT_NEAR(AncestryFromFirstPopulation(c.s, c.work.Posteriors, 0, 0),
                (weight[0][0] + weight[1][0]) / total, 1e-14)
        << row.name;
  }
}

// Which phase values an individual gets: its own row of the data file's
// phase rows without linkage, else the one row all individuals share (as
// allocated, or reset to 0.5). Two individuals alike but for their rows, at
// one locus of the mixture model.
TEST(OneLocus, EachIndividualReadsItsOwnPhaseRowOnlyWhenTheFileRowsAreKept) {
  struct Row {
    const char* name;
    int phaseInfo;
    int linkage;
    std::vector<double> held;  // PhaseInfo as the run holds it
    double listed[2];                // phase weight of the listed term, per individual
  };
  const Row rows[] = {
      {"file rows kept", 1, 0, {1.0, 0.0}, {1.0, 0.0}},
      {"linkage: one reset row", 1, 1, {0.5}, {0.5, 0.5}},
      {"no phase rows: one row as allocated", 0, 0, {0.0}, {0.0, 0.0}},
  };
  const double q[2] = {0.3, 0.7};
  const double p[2][2] = {{0.7, 0.3}, {0.1, 0.9}};  // [population][allele]
  auto f = [&](int k, int a) { return static_cast<double>(static_cast<float>(p[k][a])); };
  for (const Row& row : rows) {
    HmmCase c(2, 1, 2, 2, 2, kMixture);
    c.s.PHASEINFO = row.phaseInfo;
    c.s.LINKAGE = row.linkage;
    c.data.PhaseInfo = row.held;
    for (int n = 0; n < 2; ++n) {
      c.SetQ(n, {q[0], q[1]});
      c.SetGenotype(n, 0, 0, 0);
      c.SetGenotype(n, 1, 0, 1);
    }
    for (int k = 0; k < 2; ++k) {
      for (int a = 0; a < 2; ++a) c.SetP(0, k, a, p[k][a]);
    }
    for (int n = 0; n < 2; ++n) {
      c.Run(n);
      const double phi = row.listed[n];
      double weight[2][2], total = 0;
      for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
          const double e = phi * f(i, 0) * f(j, 1) + (1 - phi) * f(i, 1) * f(j, 0);
          total += weight[i][j] = q[i] * q[j] * e;
        }
      }
      for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j)
          EXPECT_NEAR(c.PairPosterior(n, i, j, 0), weight[i][j] / total, 1e-14)
              << row.name << ", individual " << n;
      }
    }
  }
}

TEST(TwoLoci, DistanceZeroCarriesAncestryOver) {
  HmmCase c(1, 2, 1, 2, 1, kPhased);
  c.SetQ(0, {0.3, 0.7});
  c.SetP(0, 0, 0, 0.8);
  c.SetP(0, 1, 0, 0.1);
  c.SetP(1, 0, 0, 0.4);
  c.SetP(1, 1, 0, 0.6);
  c.Run(0);
  const double first = 0.3 * 0.8 * 0.4, second = 0.7 * 0.1 * 0.6;
  for (int l = 0; l < 2; ++l) EXPECT_NEAR(c.CopyPosterior(0, 0, l, 0), first / (first + second), 1e-7) << l;
}

// Distance 0 and phase 0 under the Markov model: the copies trade their
// ancestry, so (i, j) at locus 1 continues (j, i) at locus 0.
TEST(TwoLoci, MarkovPhaseZeroExchangesTheCopies) {
  HmmCase c(1, 2, 2, 2, 2, kMarkov);
  const double q[2] = {0.3, 0.7};
  c.SetQ(0, {q[0], q[1]});
  const double p[2][2][2] = {{{0.75, 0.25}, {0.125, 0.875}}, {{0.5, 0.5}, {0.375, 0.625}}};  // [l][k][a]
  for (int l = 0; l < 2; ++l) {
    for (int k = 0; k < 2; ++k) {
      for (int a = 0; a < 2; ++a) c.SetP(l, k, a, p[l][k][a]);
    }
  }
  c.SetGenotype(0, 0, 0, 0);
  c.SetGenotype(0, 1, 0, 1);
  c.SetGenotype(0, 0, 1, 1);
  c.SetGenotype(0, 1, 1, 1);
  c.SetPhase(0, 1, 0.0);
  c.Run(0);
  auto listed = [&](int l, int i, int j) {
    return p[l][i][c.GenotypeOf(0, 0, l)] * p[l][j][c.GenotypeOf(0, 1, l)];
  };
  double path[2][2], total = 0;  // path[i][j]: (i, j) at locus 0, (j, i) at locus 1
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) total += path[i][j] = q[i] * q[j] * listed(0, i, j) * listed(1, j, i);
  }
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      EXPECT_NEAR(c.PairPosterior(0, i, j, 0), path[i][j] / total, 1e-7);
      EXPECT_NEAR(c.PairPosterior(0, j, i, 1), path[i][j] / total, 1e-7);
    }
  }
}

// Three loci, each unlinked to the one before, the middle one missing on
// every copy: each locus on its own, the missing one giving back the prior.
TEST(UnlinkedLoci, AreIndependentAndAMissingLocusGivesThePrior) {
  for (int model : {kPhased, kMixture, kMarkov}) {
    HmmCase c(1, 3, 2, 2, 2, model);
    const double q[2] = {0.4, 0.6};
    c.SetQ(0, {q[0], q[1]});
    c.data.MapDistances = {0.0, -1.0, -0.5};
    const double p[3][2][2] = {
        {{0.75, 0.25}, {0.125, 0.875}}, {{0.5, 0.5}, {0.5, 0.5}}, {{0.25, 0.75}, {0.625, 0.375}}};
    for (int l = 0; l < 3; ++l) {
      for (int k = 0; k < 2; ++k) {
        for (int a = 0; a < 2; ++a) c.SetP(l, k, a, p[l][k][a]);
      }
      c.SetPhase(0, l, 1.0);
    }
    const int codes[3][2] = {{0, 1}, {kMissing, kMissing}, {1, 1}};
    for (int l = 0; l < 3; ++l) {
      for (int line = 0; line < 2; ++line) c.SetGenotype(0, line, l, codes[l][line]);
    }
    c.Run(0);
    auto e = [&](int l, int k, int line) {
      return codes[l][line] == kMissing ? 1.0 : p[l][k][codes[l][line]];
    };
    for (int l = 0; l < 3; ++l) {
      if (model == kPhased) {
        for (int line = 0; line < 2; ++line) {
          const double w0 = q[0] * e(l, 0, line), w1 = q[1] * e(l, 1, line);
          EXPECT_NEAR(c.CopyPosterior(0, line, l, 0), w0 / (w0 + w1), 1e-7)
              << "locus " << l << " copy " << line;
        }
        continue;
      }
      double w[2][2], total = 0;
      for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) total += w[i][j] = q[i] * q[j] * e(l, i, 0) * e(l, j, 1);
      }
      for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
          EXPECT_NEAR(c.PairPosterior(0, i, j, l), w[i][j] / total, 1e-7)
              << "model " << model << " locus " << l;
        }
      }
    }
  }
}

TEST(NormaliseProducts, RescalesProductsBelowTheThresholdBeforeNormalising) {
  const double product[2] = {1e-30 * 1e-30, 1e-30 * 3e-30};
  double posterior[2] = {-1.0, -1.0};
  EXPECT_TRUE(NormaliseProducts(product, posterior));
  EXPECT_NEAR(posterior[0], 0.25, 1e-15);
  EXPECT_NEAR(posterior[1], 0.75, 1e-15);
  const double vanished[4] = {0.0, 0.0, 0.0, 0.0};
  double untouched[4] = {-1.0, -1.0, -1.0, -1.0};
  EXPECT_FALSE(NormaliseProducts(vanished, untouched));
  EXPECT_EQ(untouched[0], -1.0);
}

TEST(MyHMM, SkipsAFlaggedIndividualOnlyWithPopulationInformation) {
  HmmCase c(1, 2, 2, 2, 2, kPhased);
  c.data.Individuals[0].popflag = 1;
  c.SetP(0, 0, 0, 0.5);
  c.SetP(0, 1, 0, 0.5);
  c.SetP(1, 0, 0, 0.5);
  c.SetP(1, 1, 0, 0.5);
  c.work.Posteriors.assign(c.work.Posteriors.size(), 7.0);
  c.s.USEPOPINFO = 1;
  c.Run(0);
  EXPECT_EQ(c.work.Posteriors, std::vector<double>(c.work.Posteriors.size(), 0.0)) << "it adds 0 to every sum";
  c.s.USEPOPINFO = 0;
  c.Run(0);
  EXPECT_NEAR(c.CopyPosterior(0, 1, 1, 0), 0.5, 1e-7);
}

// Alleles 0 and 1 at frequency 0.5 in both populations at every locus, so
// that allele 2 has frequency 0 everywhere.
void EvenFirstTwoAlleles(HmmCase& c) {
  for (int l = 0; l < c.s.NUMLOCI; ++l) {
    for (int k = 0; k < 2; ++k) {
      c.SetP(l, k, 0, 0.5);
      c.SetP(l, k, 1, 0.5);
    }
  }
}

// Individual 2 carries an allele of frequency 0 in both populations at its
// second locus; the message names that locus, not the first one where the
// normalising fails.
TEST(MyHMM, ZeroLikelihoodNamesTheIndividualAndLocusThenKills) {
  for (int model : {kPhased, kMixture, kMarkov}) {
    HmmCase c(2, 3, 2, 2, 3, model);
    EvenFirstTwoAlleles(c);
    c.SetGenotype(1, 1, 1, 2);
    c.Run(0);
    const auto result = RunCaptured([&] { c.Run(1); });
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output,
              "Zero likelihood! \n\n"
              "Individual 2, locus 2: the genotypes there have probability 0 under the estimates (an "
              "observed allele "
              "has frequency 0 in both populations at that locus?).\n" +
              testing_support::kExitText)
        << "model " << model;
  }
}

// In a chain of its own (a chromosome of the counter stream) the locus is
// still counted in the genome: the chain of loci 2 to 4, whose second
// locus carries the allele of frequency 0, names locus 4.
TEST(MyHMM, ZeroLikelihoodInAChainNamesTheGenomesLocus) {
  for (int model : {kPhased, kMixture, kMarkov}) {
    HmmCase c(1, 5, 2, 2, 3, model);
    EvenFirstTwoAlleles(c);
    c.data.MapDistances[2] = -1.0;
    c.est.Chains = {{0, 2}, {2, 3}};
    c.SetGenotype(0, 1, 3, 2);
    const auto result = RunCaptured([&] { c.Run(0); });
    EXPECT_TRUE(result.ended);
    EXPECT_NE(result.output.find("Individual 1, locus 4:"), std::string::npos) << "model " << model << "\n"
                                                                              << result.output;
  }
}

// Sets side by side report the first set with a zero likelihood, not the
// lowest locus among them: set 1 fails at its third locus, set 2 at its
// second.
TEST(MyHMMSets, ZeroLikelihoodNamesTheFirstSetThatHasOne) {
  for (int model : {kPhased, kMixture, kMarkov}) {
    HmmCase c(1, 3, 2, 2, 3, model);
    EvenFirstTwoAlleles(c);
    c.TabulateRetention(0);
    std::vector<std::vector<int>> genotypes(3, c.Genotypes);
    genotypes[1][GenotypeIndex(c.s, 0, 1, 2)] = 2;  // frequency 0 everywhere
    genotypes[2][GenotypeIndex(c.s, 0, 0, 1)] = 2;
    const std::vector<const int*> sets = {genotypes[0].data(), genotypes[1].data(), genotypes[2].data()};
    std::vector<HmmWork> work(3, c.work);
    const auto result = RunCaptured([&] { MyHMMSets(c.s, 0, c.data, c.est, sets, work); });
    EXPECT_TRUE(result.ended);
    EXPECT_NE(result.output.find("Individual 1, locus 3:"), std::string::npos) << "model " << model << "\n"
                                                                              << result.output;
  }
}

}  // namespace
}  // namespace veltro
