// The genome scan: members selected by phenotype, the divisor with skipped
// members and for each layout, and the single-precision mean.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "hmm_fixture.h"
#include "model/group_scan.h"

namespace veltro {
namespace {

using testing_support::HmmCase;

constexpr int kPhased = -1;
constexpr int kMixture = 1;

// Five individuals at one locus: phenotypes 1, 1, 0, 1, 2; the fourth is
// flagged and skipped with population information. Each individual has its
// own proportions and alleles, so each has its own posterior.
HmmCase ScanCase(int lines, int phaseMixture) {
  HmmCase c(5, 1, lines, 2, 2, phaseMixture);
  const int phenotypes[5] = {1, 1, 0, 1, 2};
  for (int n = 0; n < 5; ++n) {
    c.data.Individuals[static_cast<std::size_t>(n)].phenotype = phenotypes[n];
    c.SetQ(n, {0.2 + 0.15 * n, 0.8 - 0.15 * n});
    for (int line = 0; line < lines; ++line) c.SetGenotype(n, line, 0, (n + line) % 2);
  }
  c.data.Individuals[3].popflag = 1;
  c.s.USEPOPINFO = 1;
  c.SetP(0, 0, 0, 0.75);
  c.SetP(0, 0, 1, 0.25);
  c.SetP(0, 1, 0, 0.125);
  c.SetP(0, 1, 1, 0.875);
  return c;
}

// The scan of group v on as many threads, each with a copy of c's work buffer.
void Scan(HmmCase& c, int v, std::vector<double>& ancestry, int threads = 1) {
  std::vector<HmmWork> workers(static_cast<std::size_t>(threads), c.work);
  c.TabulateRetention(0);
  GetGenomeValues(c.s, v, ancestry, c.data, c.est, c.Table(), workers);
}

// Sum over the copies of individual n of the one-locus posterior of
// population 0 (for unphased data: copy 1 only), from prior times emission.
double AncestrySum(const HmmCase& c, int n) {
  const double q[2] = {c.Qof(n, 0), c.Qof(n, 1)};
  if (c.Phased()) {
    double sum = 0;
    for (int line = 0; line < c.s.LINES; ++line) {
      const int g = c.GenotypeOf(n, line, 0);
      sum += q[0] * c.Pof(0, 0, g) / (q[0] * c.Pof(0, 0, g) + q[1] * c.Pof(0, 1, g));
    }
    return sum;
  }
  const int a0 = c.GenotypeOf(n, 0, 0), a1 = c.GenotypeOf(n, 1, 0);
  const double phi = c.PhaseOf(n, 0);
  double copy1First = 0, total = 0;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      const double e =
          phi * c.Pof(0, i, a0) * c.Pof(0, j, a1) + (1 - phi) * c.Pof(0, i, a1) * c.Pof(0, j, a0);
      const double w = q[i] * q[j] * e;
      total += w;
      if (j == 0) copy1First += w;
    }
  }
  return copy1First / total;
}

TEST(GetGenomeValues, AveragesMembersWithSkippedOnesInTheDivisor) {
  struct Row {
    const char* name;
    int lines;
    int phaseMixture;
    int copies;  // allele copies per member in the divisor
  };
  const Row rows[] = {
      {"haploid", 1, kPhased, 1}, {"phased diploid", 2, kPhased, 2}, {"unphased", 2, kMixture, 1}};
  for (const Row& row : rows) {
    HmmCase c = ScanCase(row.lines, row.phaseMixture);
    std::vector<double> cases(1), controls(1);
    Scan(c, 1, cases);
    // Members 0, 1 and the skipped 3; individual 2 is a control, 4 in no group.
    const double expected = (AncestrySum(c, 0) + AncestrySum(c, 1)) / (3 * row.copies);
    EXPECT_NEAR(cases[0], expected, 1e-7 * expected) << row.name;
    EXPECT_EQ(cases[0], static_cast<double>(static_cast<float>(cases[0]))) << row.name;
    const std::size_t block = c.LocusPosteriors.size() / 5;
    for (int n : {2, 3, 4}) {
      for (std::size_t at = n * block; at < (n + 1) * block; ++at)
        ASSERT_EQ(c.LocusPosteriors[at], 0.0) << row.name;
    }
    Scan(c, 0, controls);
    EXPECT_NEAR(controls[0], AncestrySum(c, 2) / row.copies, 1e-7) << row.name;
  }
}

TEST(GetGenomeValues, IsExactlyOneWhenEveryCopyIsSurelyFromTheFirstPopulation) {
  HmmCase c = ScanCase(2, kPhased);
  c.SetP(0, 1, 0, 0.0);
  c.SetP(0, 1, 1, 0.0);
  std::vector<double> cases(1);
  Scan(c, 1, cases);
  EXPECT_EQ(cases[0], static_cast<double>(4.0f / 6.0f));  // the skipped member adds 0 and counts
  c.s.USEPOPINFO = 0;
  Scan(c, 1, cases);
  EXPECT_EQ(cases[0], 1.0);
}

TEST(GetGenomeValues, AnyNumberOfThreadsGivesTheOneThreadAverages) {
  for (int phaseMixture : {kPhased, kMixture}) {
    HmmCase c(13, 4, 2, 2, 2, phaseMixture);
    for (int n = 0; n < 13; ++n) {
      c.data.Individuals[static_cast<std::size_t>(n)].phenotype = n % 4 == 0 ? 0 : 1;
      c.SetQ(n, {0.05 + 0.07 * n, 0.95 - 0.07 * n});
      for (int l = 0; l < 4; ++l) {
        for (int line = 0; line < 2; ++line) c.SetGenotype(n, line, l, (n * 3 + l + line) % 2);
      }
    }
    for (int l = 0; l < 4; ++l) {
      c.SetP(l, 0, 0, 0.3 + 0.1 * l);
      c.SetP(l, 0, 1, 0.7 - 0.1 * l);
      c.SetP(l, 1, 0, 0.9 - 0.2 * l);
      c.SetP(l, 1, 1, 0.1 + 0.2 * l);
    }
    std::vector<double> one(4);
    Scan(c, 1, one);
    for (int threads : {2, 3, 8}) {
      std::vector<double> many(4);
      Scan(c, 1, many, threads);
      EXPECT_EQ(many, one) << threads << " threads, model " << phaseMixture;
    }
  }
}

TEST(GetGenomeValues, AGroupWithoutMembersIsNotANumberEverywhere) {
  HmmCase c(2, 3, 2, 2, 2, kPhased);
  std::vector<double> group(3, 0.0);
  Scan(c, 0, group);
  for (double value : group) EXPECT_TRUE(std::isnan(value));
  EXPECT_EQ(c.LocusPosteriors, std::vector<double>(c.LocusPosteriors.size(), 0.0));
}

}  // namespace
}  // namespace veltro
