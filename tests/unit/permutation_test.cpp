#include "resampling/permutation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "model/hmm.h"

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

TEST(CaseControlDifference, GroupMeansApartWithTheGenomeMeanRemoved) {
  // Cases 0 and 2, controls 1 and 3, two loci. Locus 0: cases 0.5, 0.75
  // (mean 0.625), controls 0.25, 0.25: D = 0.375. Locus 1: cases 1, 0.5
  // (0.75), controls 0.5, 0.5: D = 0.25. Genome mean 0.3125, so T = +-0.0625.
  const MemberAncestry m = Members({1, 0, 1, 0}, 2, {0.5f, 1.0f, 0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 0.5f});
  std::vector<double> t;
  CaseControlDifference(m, m.isCase, t);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_DOUBLE_EQ(t[0], 0.0625);
  EXPECT_DOUBLE_EQ(t[1], -0.0625);
  std::vector<double> noControl;
  CaseControlDifference(m, {1, 1, 1, 1}, noControl);
  EXPECT_TRUE(std::isnan(noControl[0]));
}

TEST(PermuteCaseControl, PValuesMatchTheExactPermutationDistribution) {
  // Two cases among four members: six labellings. At locus 0 member 0 alone
  // carries ancestry 1, so D_0 = +0.5 when it is a case and -0.5 otherwise;
  // locus 1 is flat, D_1 = 0. The genome mean D_0 / 2 leaves T_0 = -T_1 =
  // D_0 / 2 = +-0.25 for every labelling: each reaches the observed |T|, so
  // p = 1 at both loci whatever the draws. The spreads are 0.25, z = +-1, and
  // every permutation's maximum is 1: the genome-wide p is 1 as well.
  const MemberAncestry flat = Members({1, 0, 1, 0}, 2, {1.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f});
  const PermutationResult flatResult = PermuteCaseControl(flat, 200, 7, 1);
  EXPECT_DOUBLE_EQ(flatResult.z[0], 1.0);
  EXPECT_DOUBLE_EQ(flatResult.z[1], -1.0);
  for (int l = 0; l < 2; ++l) {
    EXPECT_DOUBLE_EQ(flatResult.locusP[l], 1.0);
    EXPECT_DOUBLE_EQ(flatResult.genomeP[l], 1.0);
  }

  // Six members, cases 0, 1, 2: 20 labellings. Locus 0 holds 0.5, 0.4, ...,
  // 0.0 in member order, locus 1 is flat. The observed case sum 1.2 is the
  // largest of the 20 and its mirror 0.3 the smallest, each reached by one
  // labelling, so the exact p is 2/20 = 0.1. With B = 20000 shuffles the
  // estimate (1 + hits) / (B + 1) has standard error sqrt(0.1 * 0.9 / B) =
  // 0.0021; the bound is five of those.
  std::vector<float> values;
  for (int m = 0; m < 6; ++m) values.insert(values.end(), {0.1f * static_cast<float>(5 - m), 0.5f});
  const MemberAncestry ranked = Members({1, 1, 1, 0, 0, 0}, 2, values);
  const PermutationResult result = PermuteCaseControl(ranked, 20000, 3, 1);
  EXPECT_NEAR(result.locusP[0], 0.1, 0.0106);
  // Here T_1 = -T_0 in every labelling, so a permutation's maximum is its
  // |T_0| / s: the genome-wide p equals the locus's own.
  EXPECT_DOUBLE_EQ(result.genomeP[0], result.locusP[0]);
}

TEST(PermuteCaseControl, SameSeedSameResultOnAnyNumberOfThreads) {
  std::mt19937 engine(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> values(40 * 30);
  for (float& v : values) v = unit(engine);
  std::vector<char> labels(40, 0);
  for (int m = 0; m < 40; m += 3) labels[static_cast<size_t>(m)] = 1;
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

}  // namespace
}  // namespace veltro
