#include "resampling/permutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "model/group_scan.h"

namespace veltro {
namespace {

// Members with the given labels and ancestry rows (member-major).
MemberAncestry Members(std::vector<char> isCase, int loci, std::vector<float> values) {
  MemberAncestry m;
  m.loci = loci;
  m.isCase = std::move(isCase);
  m.values = std::move(values);
  return m;
}

TEST(AppendMemberAncestry, TheMeanOfThePhasedCopiesOrTheUnphasedCopyOne) {
  // Two loci, two copies, two populations. Phased posteriors of one
  // individual at (line * NUMLOCI + l) * 2 + k: copy 0 holds 0.25, 0.5 and
  // copy 1 0.75, 1.0 for population 0, so the means are 0.5 and 0.75.
  Settings s;
  s.NUMLOCI = 2;
  s.LINES = 2;
  s.MAXPOPS = 2;
  s.PHASED = 1;
  std::vector<double> posteriors(8, 0.0);
  const double first[2][2] = {{0.25, 0.5}, {0.75, 1.0}};
  for (int line = 0; line < 2; ++line) {
    for (int l = 0; l < 2; ++l) posteriors[static_cast<size_t>((line * 2 + l) * 2)] = first[line][l];
  }
  std::vector<float> kept = {9.0f};
  AppendMemberAncestry(s, posteriors, kept);
  EXPECT_EQ(kept, (std::vector<float>{9.0f, 0.5f, 0.75f}));

  // Unphased: the probability that copy 1 is from population 0, the entries
  // (i, 0) of the pair block, at (j * NUMLOCI + l) * 2 + i, summed over i:
  // 0.125 + 0.25 at both loci.
  s.PHASED = 0;
  std::vector<double> pairs(8, 0.0625);
  for (int l = 0; l < 2; ++l) {
    pairs[static_cast<size_t>(l * 2 + 0)] = 0.125;
    pairs[static_cast<size_t>(l * 2 + 1)] = 0.25;
  }
  kept.clear();
  AppendMemberAncestry(s, pairs, kept);
  EXPECT_EQ(kept, (std::vector<float>{0.375f, 0.375f}));
}

TEST(KeepMemberAncestry, CasesAndControlsInterleavedInFileOrder) {
  // Individuals: control, case, neither (phenotype 2), case, control.
  Settings s;
  s.NUMLOCI = 2;
  InputData data;
  data.Individuals.resize(5);
  const int phenotypes[] = {0, 1, 2, 1, 0};
  for (int n = 0; n < 5; ++n) data.Individuals[static_cast<size_t>(n)].phenotype = phenotypes[n];
  const MemberAncestry m = KeepMemberAncestry(s, data, {1, 2, 3, 4}, {5, 6, 7, 8});
  EXPECT_EQ(m.loci, 2);
  EXPECT_EQ(m.isCase, (std::vector<char>{0, 1, 1, 0}));
  EXPECT_EQ(m.values, (std::vector<float>{5, 6, 1, 2, 3, 4, 7, 8}));
}

TEST(AncestryStrata, EqualCountsInAscendingOrderOfGenomeMeanTiesInMemberOrder) {
  const std::vector<double> centre = {0.9, 0.1, 0.5, 0.3, 0.7, 0.5};
  EXPECT_EQ(AncestryStrata(centre, 3), (std::vector<std::vector<std::size_t>>{{1, 3}, {2, 5}, {4, 0}}));
  EXPECT_EQ(AncestryStrata(centre, 1), (std::vector<std::vector<std::size_t>>{{1, 3, 2, 5, 4, 0}}));
  // Seven members in two strata: sizes 4 and 3 (member i goes to i * 2 / 7).
  const std::vector<double> seven = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
  EXPECT_EQ(AncestryStrata(seven, 2), (std::vector<std::vector<std::size_t>>{{0, 1, 2, 3}, {4, 5, 6}}));
}

TEST(PermuteCaseControl, PValuesMatchTheExactPermutationDistribution) {
  // Six members (one stratum), cases 0, 1, 2: 20 labellings. Locus 0 holds
  // 0.5, 0.4, ..., 0.0 in member order, locus 1 is flat at 0.5, so each
  // member's centred values are b_0 = (a_0 - 0.5) / 2 = -b_1. Observed: case
  // b_0 0, -0.05, -0.1 against -0.15, -0.2, -0.25, a difference of 0.15 over
  // sqrt(0.0025 / 3 + 0.0025 / 3): z = 3.674, reached in magnitude only by
  // its mirror (cases 3, 4, 5); the next labelling, cases 0, 1, 3, gives
  // 0.1167 / 0.0624 = 1.87. So the exact p is 2/20 = 0.1. Over the 20
  // labellings z and its mirror cancel, so the mean subtracted is near 0.
  // With B = 20000 shuffles the estimate (1 + hits) / (B + 1) has standard
  // error sqrt(0.1 * 0.9 / B) = 0.0021; the bound is five of those.
  std::vector<float> values;
  for (int m = 0; m < 6; ++m) values.insert(values.end(), {0.1f * static_cast<float>(5 - m), 0.5f});
  const MemberAncestry ranked = Members({1, 1, 1, 0, 0, 0}, 2, values);
  const PermutationResult result = PermuteCaseControl(ranked, 20000, 3, 1);
  EXPECT_GT(result.z[0], 1.0);  // the largest of the 20 values over their spread
  EXPECT_NEAR(result.locusP[0], 0.1, 0.0106);
  // z_1 = -z_0 in every labelling, so a permutation's maximum is its
  // |z_0 - m_0|: the genome-wide p equals the locus's own.
  EXPECT_DOUBLE_EQ(result.genomeP[0], result.locusP[0]);
}

// Members drawn as a two-copy average of independent locus ancestries with
// the member's own proportion (Beta around mean, sd 0.1), loci independent.
void AddMembers(std::mt19937& engine, int count, double mean, char isCase, int loci, MemberAncestry& m) {
  const double k = mean * (1.0 - mean) / 0.01 - 1.0;
  std::gamma_distribution<double> first(mean * k, 1.0), second((1.0 - mean) * k, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int n = 0; n < count; ++n) {
    const double x = first(engine), y = second(engine), q = x / (x + y);
    m.isCase.push_back(isCase);
    for (int l = 0; l < loci; ++l) {
      m.values.push_back(static_cast<float>(((unit(engine) < q) + (unit(engine) < q)) / 2.0));
    }
  }
}

TEST(PermuteCaseControl, HoldsWhenTheGroupsDifferInAdmixtureAndInSize) {
  // 300 cases of mean ancestry 0.9 against 100 controls of 0.7, no
  // association: labels shuffled across all members make the controls'
  // wider spread look like the cases' and reject far more often than the
  // level. Within strata of similar ancestry and studentised, the
  // family-wise rate at 5 % over 100 null cohorts is binomial(100, 0.05):
  // mean 5, sd 2.2; the bound is three sd above.
  std::mt19937 engine(19);
  int rejections = 0;
  for (int cohort = 0; cohort < 100; ++cohort) {
    MemberAncestry m;
    m.loci = 100;
    AddMembers(engine, 300, 0.9, 1, m.loci, m);
    AddMembers(engine, 100, 0.7, 0, m.loci, m);
    const PermutationResult result = PermuteCaseControl(m, 99, static_cast<std::uint32_t>(cohort + 1), 4);
    rejections += *std::min_element(result.genomeP.begin(), result.genomeP.end()) <= 0.05;
  }
  EXPECT_LE(rejections, 12);
}

TEST(PermuteCaseControl, AnAncestryThatSeparatesTheGroupsLeavesNothingToPermute) {
  // 40 controls of ancestry about 0.3 and 40 cases of about 0.8 fall in two
  // strata of their own, so every shuffle within strata is the observed
  // labelling: the labellings have no spread and the test no evidence at
  // any locus (not a number), however far apart the groups' local ancestry.
  std::mt19937 engine(2);
  std::uniform_real_distribution<float> jitter(-0.1f, 0.1f);
  MemberAncestry m;
  m.loci = 5;
  for (int n = 0; n < 80; ++n) {
    m.isCase.push_back(n >= 40 ? 1 : 0);
    for (int l = 0; l < m.loci; ++l) m.values.push_back((n >= 40 ? 0.8f : 0.3f) + jitter(engine));
  }
  const PermutationResult result = PermuteCaseControl(m, 50, 1, 1);
  for (int l = 0; l < m.loci; ++l) {
    EXPECT_TRUE(std::isnan(result.z[static_cast<size_t>(l)])) << "locus " << l;
    EXPECT_TRUE(std::isnan(result.locusP[static_cast<size_t>(l)])) << "locus " << l;
    EXPECT_TRUE(std::isnan(result.genomeP[static_cast<size_t>(l)])) << "locus " << l;
  }
}

TEST(PermuteCaseControl, SameSeedSameResultOnAnyNumberOfThreads) {
  std::mt19937 engine(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // 90 members: two strata.
  std::vector<float> values(90 * 30);
  for (float& v : values) v = unit(engine);
  std::vector<char> labels(90, 0);
  for (int m = 0; m < 90; m += 3) labels[static_cast<size_t>(m)] = 1;
  const MemberAncestry m = Members(labels, 30, values);
  const PermutationResult one = PermuteCaseControl(m, 300, 11, 1);
  for (int threads : {2, 5}) {
    const PermutationResult many = PermuteCaseControl(m, 300, 11, threads);
    EXPECT_EQ(one.z, many.z) << threads << " threads";
    EXPECT_EQ(one.locusP, many.locusP) << threads << " threads";
    EXPECT_EQ(one.genomeP, many.genomeP) << threads << " threads";
  }
  const PermutationResult otherSeed = PermuteCaseControl(m, 300, 12, 1);
  EXPECT_NE(one.locusP, otherSeed.locusP);
  // A genome-wide p is never below its locus's own p: each permutation's
  // maximum is at least its value at that locus.
  for (size_t l = 0; l < one.z.size(); ++l) EXPECT_GE(one.genomeP[l], one.locusP[l]) << "locus " << l;
}

TEST(PermuteCaseControlJointly, PopulationsTestedTogetherHoldTheFamilyWiseLevel) {
  // Three populations of 150 cases of mean ancestry 0.6, 0.3, 0.1 and 50
  // controls of 0.5, 0.35, 0.15, no association. Each labelling's largest
  // departure over every locus of all three makes the chance that any
  // population passes 5 %; taken over one population's loci alone it would
  // be about 1 - 0.95^3 = 14 %. Over 100 null cohorts the rejections are
  // binomial(100, 0.05): mean 5, sd 2.2; the bound is three sd above.
  std::mt19937 engine(23);
  int rejections = 0;
  for (int cohort = 0; cohort < 100; ++cohort) {
    std::vector<MemberAncestry> populations(3);
    const double caseMeans[] = {0.6, 0.3, 0.1}, controlMeans[] = {0.5, 0.35, 0.15};
    for (size_t k = 0; k < 3; ++k) {
      populations[k].loci = 50;
      AddMembers(engine, 150, caseMeans[k], 1, 50, populations[k]);
      AddMembers(engine, 50, controlMeans[k], 0, 50, populations[k]);
    }
    const std::vector<PermutationResult> results = PermuteCaseControlJointly(
        {&populations[0], &populations[1], &populations[2]}, 99, static_cast<std::uint32_t>(cohort + 1), 4);
    double smallest = 1.0;
    for (const PermutationResult& result : results) {
      smallest = std::min(smallest, *std::min_element(result.genomeP.begin(), result.genomeP.end()));
    }
    rejections += smallest <= 0.05;
  }
  EXPECT_LE(rejections, 12);
  EXPECT_GE(rejections, 1);  // 0 of 100 at 5 % has chance 0.006: the maxima would be too large
}

TEST(PermuteCaseControlJointly, OneLabellingForAllInStrataOfTheWidestPopulation) {
  // Population 1's ancestry is about 0.5 in everyone; population 2's is
  // about 0.3 in the 40 controls and 0.8 in the 40 cases. The strata follow
  // population 2, whose genome means vary most, though it is listed second:
  // two strata, one of cases and one of controls, so no shuffle moves a
  // label and neither population has a spread to test against.
  std::mt19937 engine(4);
  std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
  MemberAncestry even, separating;
  even.loci = separating.loci = 5;
  for (int n = 0; n < 80; ++n) {
    even.isCase.push_back(n >= 40 ? 1 : 0);
    separating.isCase.push_back(n >= 40 ? 1 : 0);
    for (int l = 0; l < 5; ++l) {
      even.values.push_back(0.5f + jitter(engine));
      separating.values.push_back((n >= 40 ? 0.8f : 0.3f) + jitter(engine));
    }
  }
  for (const PermutationResult& result : PermuteCaseControlJointly({&even, &separating}, 50, 1, 2)) {
    for (double z : result.z) EXPECT_TRUE(std::isnan(z));
  }
  // Alone, population 1 sorts its own members into strata of mixed labels.
  const PermutationResult alone = PermuteCaseControl(even, 50, 1, 2);
  EXPECT_TRUE(std::all_of(alone.z.begin(), alone.z.end(), [](double z) { return std::isfinite(z); }));
}

TEST(PermuteCaseControlJointly, ACopiedPopulationChangesNothing) {
  // Two identical populations share strata and labellings, and a
  // labelling's largest departure over both is that over one: each result
  // is the one-population test's, bit for bit.
  std::mt19937 engine(8);
  MemberAncestry m;
  m.loci = 20;
  AddMembers(engine, 60, 0.4, 1, m.loci, m);
  AddMembers(engine, 50, 0.5, 0, m.loci, m);
  const PermutationResult alone = PermuteCaseControl(m, 200, 9, 3);
  for (const PermutationResult& result : PermuteCaseControlJointly({&m, &m}, 200, 9, 1)) {
    EXPECT_EQ(result.z, alone.z);
    EXPECT_EQ(result.locusP, alone.locusP);
    EXPECT_EQ(result.genomeP, alone.genomeP);
  }
}

}  // namespace
}  // namespace veltro
