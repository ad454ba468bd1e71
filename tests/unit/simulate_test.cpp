#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "genotype_tables.h"
#include "messages.h"
#include "model/retention.h"
#include "resampling/simulate.h"

namespace veltro {
namespace {

using testing_support::RunCaptured;

constexpr int kMissingCode = -9;

// Two individuals, two copies, four loci, biallelic. Individual 0 is the one
// simulated, into copies; copy 1 of individual 0 is missing at locus 2.
struct Fixture {
  Settings s;
  Estimates estimates;
  InputData data;
  std::vector<int> numAlleles = {2, 2, 2, 2};
  std::vector<int> observed;  // both individuals, all alleles 1 but the missing copy
  std::vector<int> copies;    // individual 0's, expanded from observed, then drawn into
  RandomSource random;

  Fixture() {
    s.NUMINDS = 2;
    s.LINES = 2;
    s.NUMLOCI = 4;
    s.MAXPOPS = 2;
    s.MAXALLELES = 2;
    s.MISSING = kMissingCode;
    estimates.R = {1.0, 1.0};
    estimates.Q = {0.5, 0.5, 0.5, 0.5};
    estimates.P.assign(static_cast<size_t>(s.NUMLOCI * s.MAXPOPS * 2), 0.5);
    data.MapDistances = {0.0, 0.1, 0.2, 0.3};
    data.Individuals.resize(2);
    data.Individuals[0].pop = 3;
    data.Individuals[1].pop = 3;
    observed.assign(16, 1);
    observed[GenotypeIndex(s, 0, 1, 2)] = kMissingCode;
    ExpandCopies(s, Table(), 0, copies);
  }

  GenotypeTable Table() const { return testing_support::TableOf(observed, kMissingCode); }

  void SetQ(double q) {
    estimates.Q[0] = 1.0 - q;
    estimates.Q[1] = q;
  }
  // Frequency of allele 0 in population k at every locus.
  void SetFrequency(int k, double f) {
    for (int l = 0; l < s.NUMLOCI; ++l) estimates.P[FrequencyIndex(s, l, k, 0)] = f;
  }
  // Allele 0 only in the first population, allele 1 only in the second: a
  // drawn allele is the copy's ancestry state.
  void RevealStates() {
    SetFrequency(0, 1.0);
    SetFrequency(1, 0.0);
  }
  // Tabulates the retention from the rate and map as set, as a run does.
  void Simulate() {
    estimates.Retention = RetentionTable(estimates.R[0], data.MapDistances);
    SimulateData(s, random, 0, estimates, data, numAlleles, copies.data());
  }
  int Allele(int line, int l) const { return copies[GenotypeIndex(s, 0, line, l)]; }
};

// The model's draws from an independent copy of the generator: rnd skips a
// base draw of 0, and every base draw taken is counted.
struct ReferenceDraws {
  explicit ReferenceDraws(std::uint32_t seed) : engine(seed) {}
  double Rnd() {
    for (;;) {
      const int k = static_cast<int>(engine() >> 17);
      if (k != 0) return k / 32768.0;
    }
  }
  int Bernoulli(double p) { return Rnd() < p ? 1 : 0; }
  int NextDraw() { return static_cast<int>(engine() >> 17); }
  std::mt19937 engine;
};

TEST(SimulateData, FixedStatesAndCertainAlleles) {
  // The allele shows the state at every non-missing copy.
  struct Case {
    const char* name;
    int pop;
    double q;
    int state;
  };
  const Case cases[] = {
      {"pop 1", 1, 0.7, 0},
      {"pop 2", 2, 0.3, 1},
      {"admixed, q = 0", 3, 0.0, 0},
      {"admixed, q = 1", 3, 1.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      Fixture f;
      f.random.Seed(seed);
      f.data.Individuals[0].pop = c.pop;
      f.SetQ(c.q);
      f.data.MapDistances = {0.0, 0.01, -1.0, 50.0};
      f.RevealStates();
      f.Simulate();
      for (int line = 0; line < 2; ++line) {
        for (int l = 0; l < 4; ++l) {
          const bool missing = line == 1 && l == 2;
          ASSERT_EQ(f.Allele(line, l), missing ? kMissingCode : c.state) << "copy " << line << " locus " << l;
        }
      }
    }
  }
}

TEST(SimulateData, ZeroRateCarriesTheFirstStateAlongTheCopy) {
  int ones = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    Fixture f;
    f.random.Seed(seed);
    f.estimates.R = {0.0, 0.0};
    f.RevealStates();
    f.Simulate();
    for (int line = 0; line < 2; ++line) {
      for (int l = 1; l < 4; ++l) {
        if (line == 1 && l == 2) continue;  // missing
        ASSERT_EQ(f.Allele(line, l), f.Allele(line, 0));
      }
      ones += f.Allele(line, 0);
    }
  }
  // Both first states occur (80 fair draws), so the carry is not a constant.
  EXPECT_GT(ones, 0);
  EXPECT_LT(ones, 80);
}

TEST(SimulateData, DrawsInTheStatedOrder) {
  // Pick a seed whose first draws include a base draw of 0, which rnd
  // discards: the count of base draws taken must still come out exact.
  std::uint32_t seed = 1;
  for (;; ++seed) {
    std::mt19937 probe(seed);
    bool zero = false;
    for (int i = 0; i < 14; ++i) zero = zero || (probe() >> 17) == 0;
    if (zero) break;
  }
  Fixture f;
  f.random.Seed(seed);
  const double q = 0.4;
  f.SetQ(q);
  f.estimates.R = {1.5, 1.5};
  f.data.MapDistances = {9.0, 0.5, -1.0, 0.2};
  // Loci 0 and 1 show the state in the allele; loci 2 and 3 draw it from
  // frequencies that differ between the populations.
  f.RevealStates();
  for (int l = 2; l < 4; ++l) {
    f.estimates.P[FrequencyIndex(f.s, l, 0, 0)] = 0.2 + 0.1 * l;
    f.estimates.P[FrequencyIndex(f.s, l, 1, 0)] = 0.9 - 0.2 * l;
  }
  f.Simulate();

  // Per copy, per locus: a state draw, then an allele draw unless missing.
  ReferenceDraws reference(seed);
  for (int line = 0; line < 2; ++line) {
    int previous = 0;
    for (int l = 0; l < 4; ++l) {
      double a = q;
      if (l > 0) {
        const double d = f.data.MapDistances[static_cast<size_t>(l)];
        const double c = d < 0.0 ? 0.0 : std::exp(-1.5 * d);
        a = previous == 0 ? (1 - c) * q : c + (1 - c) * q;
      }
      const int state = reference.Bernoulli(a);
      previous = state;
      if (line == 1 && l == 2) {
        EXPECT_EQ(f.Allele(line, l), kMissingCode);
        continue;
      }
      const double freq = f.estimates.P[FrequencyIndex(f.s, l, state, 0)];
      EXPECT_EQ(f.Allele(line, l), reference.Bernoulli(1 - freq)) << "copy " << line << " locus " << l;
    }
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.random.BaseDraw(), reference.NextDraw());
}

TEST(AlleleFromDraw, SplitsTheDrawOverTheAllelesBesidesTheFirst) {
  // Frequencies in binary fractions, so every threshold is exact: 1 - f0 =
  // 0.5 is split over alleles 1, 2, 3 (0.25, 0.125, 0.125 of 0.5 in all) at
  // 0.5 * 0.25 / 0.5 = 0.25 and 0.5 * 0.375 / 0.5 = 0.375; from 0.5 up the
  // copy is allele 0. Each threshold belongs to the allele above it.
  const double four[] = {0.5, 0.25, 0.125, 0.125};
  // Three alleles, f = 0.75, 0.125, 0.125: the single split at 0.125.
  const double three[] = {0.75, 0.125, 0.125};
  // Two alleles read only f0, even when the slot of allele 1 holds nonsense.
  const double two[] = {0.5, 7.0};
  const double notANumber[] = {std::nan(""), 0.5, 0.5};
  struct Case {
    const double* frequencies;
    int alleles;
    double u;
    int allele;
  };
  const Case cases[] = {
      {four, 4, 0.01, 1},  {four, 4, 0.2499, 1}, {four, 4, 0.25, 2},    {four, 4, 0.3749, 2},
      {four, 4, 0.375, 3}, {four, 4, 0.4999, 3}, {four, 4, 0.5, 0},     {four, 4, 0.99, 0},
      {three, 3, 0.1, 1},  {three, 3, 0.125, 2}, {three, 3, 0.2499, 2}, {three, 3, 0.25, 0},
      {two, 2, 0.4999, 1}, {two, 2, 0.5, 0},     {two, 1, 0.3, 1},      {notANumber, 3, 0.1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlleleFromDraw(c.u, c.frequencies, c.alleles), c.allele)
        << c.alleles << " alleles, f0 " << c.frequencies[0] << ", u " << c.u;
  }
}

TEST(SimulateData, MultiAllelicLociFollowTheFrequenciesWithTwoDrawsPerCopy) {
  // A member of the first population (state 0 throughout) at loci with 3, 4,
  // 5 and 2 alleles. Over 2 copies x 1000 seeds each locus gets 2000 draws
  // (1000 at locus 2, where copy 1 is missing); every allele's count must be
  // within 4.5 binomial standard deviations of its frequency, which a draw of
  // allele 1 for every non-0 copy (the count of allele 1 off by hundreds)
  // cannot meet. Each non-missing copy takes one rnd for the state and one for
  // the allele, whatever the allele count.
  const std::vector<std::vector<double>> frequencies = {
      {0.3, 0.5, 0.2}, {0.1, 0.2, 0.3, 0.4}, {0.2, 0.2, 0.2, 0.2, 0.2}, {0.6, 0.4}};
  std::vector<std::vector<int>> counts(4);
  for (int l = 0; l < 4; ++l) counts[l].assign(frequencies[l].size(), 0);
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    Fixture f;
    f.s.MAXALLELES = 5;
    f.numAlleles = {3, 4, 5, 2};
    f.estimates.P.assign(static_cast<size_t>(f.s.NUMLOCI * f.s.MAXPOPS * 5), 0.0);
    for (int l = 0; l < 4; ++l) {
      for (size_t a = 0; a < frequencies[l].size(); ++a) {
        f.estimates.P[FrequencyIndex(f.s, l, 0, static_cast<int>(a))] = frequencies[l][a];
      }
    }
    f.data.Individuals[0].pop = 1;
    f.random.Seed(seed);
    f.Simulate();
    for (int line = 0; line < 2; ++line) {
      for (int l = 0; l < 4; ++l) {
        if (line == 1 && l == 2) continue;
        const int allele = f.Allele(line, l);
        ASSERT_GE(allele, 0);
        ASSERT_LT(allele, f.numAlleles[l]);
        ++counts[l][static_cast<size_t>(allele)];
      }
    }
    ReferenceDraws reference(seed);
    for (int i = 0; i < 15; ++i) reference.Rnd();
    ASSERT_EQ(f.random.BaseDraw(), reference.NextDraw()) << "seed " << seed;
  }
  for (int l = 0; l < 4; ++l) {
    const double draws = l == 2 ? 1000.0 : 2000.0;
    for (size_t a = 0; a < frequencies[l].size(); ++a) {
      const double p = frequencies[l][a];
      EXPECT_NEAR(counts[l][a], draws * p, 4.5 * std::sqrt(draws * p * (1 - p)))
          << "locus " << l << " allele " << a;
    }
  }
}

TEST(SimulateData, IndividualWithoutSimulationPopulationEndsTheRun) {
  for (int pop : {0, 4, -1}) {
    SCOPED_TRACE("pop " + std::to_string(pop));
    Fixture f;
    f.data.Individuals[1].pop = pop;
    const std::vector<int> before = f.copies;
    const auto result =
        RunCaptured([&] { SimulateData(f.s, f.random, 1, f.estimates, f.data, f.numAlleles, f.copies.data()); });
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output,
              "Cannot simulate individual 2: its population is " + std::to_string(pop) +
                  ", but the simulation needs population 1, 2 or 3 for every individual analysed "
                  "(a data file without a population column gives every individual population 0).\n" +
                  testing_support::kExitText);
    // Nothing drawn, nothing written.
    EXPECT_EQ(f.copies, before);
    RandomSource untouched;
    EXPECT_EQ(f.random.BaseDraw(), untouched.BaseDraw());
  }
}

// A seed whose first 15 base draws include a 0 (which rnd draws again).
std::uint32_t SeedWithAnEarlyZeroDraw() {
  for (std::uint32_t seed = 1;; ++seed) {
    std::mt19937 engine(seed);
    for (int i = 0; i < 15; ++i) {
      if ((engine() >> 17) == 0) return seed;
    }
  }
}

// The stream is cut into individuals by skipping their draws: 8 copy-loci
// and 7 alleles (one copy is missing) are 15 rnd() calls, and skipping them
// leaves the generator where the simulation leaves it, redraws included.
TEST(SimulationDraws, SkippingThemLeavesTheGeneratorWhereTheSimulationDoes) {
  for (std::uint32_t seed : {1u, 5489u, SeedWithAnEarlyZeroDraw()}) {
    Fixture f;
    f.random.Seed(seed);
    EXPECT_EQ(SimulationDraws(f.s, 0, f.Table()), 15);
    EXPECT_EQ(SimulationDraws(f.s, 1, f.Table()), 16);
    RandomSource skipped = f.random;
    SkipRnd(skipped, SimulationDraws(f.s, 0, f.Table()));
    f.Simulate();
    EXPECT_EQ(f.copies[GenotypeIndex(f.s, 0, 1, 2)], kMissingCode) << "the missing pattern survives the draw";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(skipped.BaseDraw(), f.random.BaseDraw()) << "seed " << seed;
  }
}

}  // namespace
}  // namespace veltro
