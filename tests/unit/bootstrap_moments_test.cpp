#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console.h"
#include "resampling/bootstrap.h"

namespace veltro {
namespace {

using testing_support::RunCaptured;

// A small admixed cohort on three linked loci, phased or not.
struct Cohort {
  Settings s;
  InputData data;
  Estimates estimates;
  std::vector<int> NumAlleles = {2, 2, 2};
  std::vector<int> Genotypes, SavedGenotypes, AlleleAncestry;
  HmmWork hmm;
  std::vector<double> LocusPosteriors;
  BootstrapWork work;
  std::vector<double> nullVariance;

  Cohort(int individuals, int phased, int replicates) {
    s.NUMINDS = individuals;
    s.NUMLOCI = 3;
    s.LINES = 2;
    s.MAXPOPS = 2;
    s.MAXALLELES = 2;
    s.MISSING = -9;
    s.PHASED = phased;
    s.LINKAGE = 1;
    s.MCREPS = replicates;
    data.Individuals.resize(static_cast<size_t>(individuals));
    for (IndividualInfo& individual : data.Individuals) individual.pop = 3;
    data.MapDistances = {-1.0, 0.1, 0.3};
    data.PhaseInfo.assign(static_cast<size_t>(individuals) * 3, 0.5);
    data.PhaseMixture.assign(static_cast<size_t>(individuals), 1);
    estimates.R.assign(static_cast<size_t>(individuals), 2.0);
    for (int n = 0; n < individuals; ++n) {
      const double q = 0.2 + 0.6 * n / individuals;
      estimates.Q.push_back(q);
      estimates.Q.push_back(1.0 - q);
    }
    estimates.P.assign(3 * 2 * 2, 0.0);
    const double first[3][2] = {{0.2, 0.7}, {0.6, 0.1}, {0.5, 0.9}};
    for (int l = 0; l < 3; ++l) {
      for (int k = 0; k < 2; ++k) {
        estimates.P[FrequencyIndex(s, l, k, 0)] = first[l][k];
        estimates.P[FrequencyIndex(s, l, k, 1)] = 1.0 - first[l][k];
      }
    }
    const size_t copies = static_cast<size_t>(individuals) * 2 * 3;
    Genotypes.assign(copies, 0);
    SavedGenotypes.assign(copies, 0);
    AlleleAncestry.assign(copies, 0);
    const size_t states = 2 * 2 * 3;
    hmm.ForwardProbs.assign(states, 0.0);
    hmm.BackwardProbs.assign(states, 0.0);
    hmm.StatePosteriors.assign(states, 0.0);
    hmm.ScaleFactors.assign(phased ? 6 : 3, 0.0);
    LocusPosteriors.assign(static_cast<size_t>(individuals) * 2 * 3 * 2, 0.0);
    const size_t values = static_cast<size_t>(ValuesPerLocus(s)) * 3;
    work.ReplicateValues.assign(values * static_cast<size_t>(std::max(replicates, 0)), 0.0);
    work.IndividualNullMean.assign(values * static_cast<size_t>(individuals), 0.0);
    work.IndividualNullVariance.assign(values * static_cast<size_t>(individuals), 0.0);
    nullVariance.assign(3, -1.0);
  }

  std::string Run(RandomSource& random, int v) {
    return RunCaptured([&] {
             GetGenomeMoments(s, random, v, nullVariance, data, NumAlleles, estimates, SavedGenotypes, Genotypes,
                              AlleleAncestry, hmm, LocusPosteriors, work);
           })
        .output;
  }
};

TEST(GetGenomeMoments, AnnouncesEveryTenthMemberByItsFileIndex) {
  Cohort cohort(50, 1, 2);
  for (int n = 0; n < 50; ++n) cohort.data.Individuals[static_cast<size_t>(n)].phenotype = n % 2 == 0 ? 1 : 0;
  RandomSource random;
  EXPECT_EQ(cohort.Run(random, 1), "18 38 ") << "25 members: the 10th is individual 18, the 20th 38";
  Cohort small(18, 1, 2);
  for (int n = 0; n < 18; ++n) small.data.Individuals[static_cast<size_t>(n)].phenotype = n % 2;
  EXPECT_EQ(small.Run(random, 1), "") << "a group of 9 prints nothing";
}

TEST(GetGenomeMoments, GroupVarianceIsTheMemberVariancesOverTheSquaredCopyCount) {
  for (int phased : {1, 0}) {
    SCOPED_TRACE(phased ? "phased" : "unphased");
    Cohort cohort(6, phased, 30);
    for (int n = 0; n < 6; ++n) cohort.data.Individuals[static_cast<size_t>(n)].phenotype = n < 4 ? 1 : 2;
    RandomSource random;
    cohort.Run(random, 1);
    const int copies = phased ? 2 : 1;
    for (int l = 0; l < 3; ++l) {
      double sum = 0.0;
      for (int n = 0; n < 4; ++n) {
        for (int h = 0; h < copies; ++h) {
          const double variance = cohort.work.IndividualNullVariance[static_cast<size_t>((n * copies + h) * 3 + l)];
          EXPECT_GT(variance, 0.0);
          sum += variance;
        }
      }
      EXPECT_DOUBLE_EQ(cohort.nullVariance[l], sum / std::pow(4.0 * copies, 2.0));
    }
    for (size_t i = static_cast<size_t>(4 * copies * 3); i < cohort.work.IndividualNullVariance.size(); ++i) {
      EXPECT_EQ(cohort.work.IndividualNullVariance[i], 0.0) << "non-members are left alone";
    }
  }
}

TEST(GetGenomeMoments, MomentsDescribeTheMembersReplicateValues) {
  Cohort cohort(1, 1, 40);
  cohort.data.Individuals[0].phenotype = 1;
  RandomSource random;
  cohort.Run(random, 1);
  // ReplicateValues keeps the last member's draws: its moments are the stored ones.
  for (int l = 0; l < 3; ++l) {
    for (int h = 0; h < 2; ++h) {
      double mean = 0.0, variance = 0.0;
      ReplicateMoments(cohort.work.ReplicateValues.data() + (l * 2 + h) * 40, 40, mean, variance);
      EXPECT_EQ(cohort.work.IndividualNullMean[static_cast<size_t>(h * 3 + l)], mean);
      EXPECT_EQ(cohort.work.IndividualNullVariance[static_cast<size_t>(h * 3 + l)], variance);
      EXPECT_GT(mean, 0.0);
      EXPECT_LT(mean, 1.0);
    }
  }
}

TEST(GetGenomeMoments, SkippedMemberAddsZeroVarianceButCountsInTheGroup) {
  Cohort withSkip(3, 1, 20);
  for (IndividualInfo& individual : withSkip.data.Individuals) individual.phenotype = 1;
  withSkip.s.USEPOPINFO = 1;
  withSkip.data.Individuals[1].popflag = 1;
  RandomSource random;
  withSkip.Run(random, 1);
  for (int h = 0; h < 2; ++h) {
    for (int l = 0; l < 3; ++l) {
      EXPECT_EQ(withSkip.work.IndividualNullVariance[static_cast<size_t>((1 * 2 + h) * 3 + l)], 0.0);
    }
  }
  for (int l = 0; l < 3; ++l) {
    double sum = 0.0;
    for (size_t copy : {0u, 1u, 4u, 5u}) sum += withSkip.work.IndividualNullVariance[copy * 3 + l];
    EXPECT_DOUBLE_EQ(withSkip.nullVariance[l], sum / 36.0) << "divisor (3 members x 2 copies)^2";
  }
}

TEST(GetGenomeMoments, EmptyGroupOrSingleReplicateGivesNotANumber) {
  Cohort empty(2, 1, 5);
  RandomSource random;
  RandomSource untouched;
  EXPECT_EQ(empty.Run(random, 1), "");
  for (double value : empty.nullVariance) EXPECT_TRUE(std::isnan(value));
  EXPECT_EQ(random.BaseDraw(), untouched.BaseDraw()) << "an empty group simulates nothing";

  Cohort single(2, 0, 1);
  for (IndividualInfo& individual : single.data.Individuals) individual.phenotype = 1;
  single.Run(random, 1);
  for (double value : single.nullVariance) EXPECT_TRUE(std::isnan(value));
}

TEST(GetGenomeMoments, SameSeedGivesTheSameVariances) {
  Cohort first(4, 0, 10), second(4, 0, 10);
  for (Cohort* cohort : {&first, &second}) {
    for (IndividualInfo& individual : cohort->data.Individuals) individual.phenotype = 0;
  }
  RandomSource a, b;
  first.Run(a, 0);
  second.Run(b, 0);
  EXPECT_EQ(first.nullVariance, second.nullVariance);
  EXPECT_EQ(first.Genotypes, second.Genotypes);
}

}  // namespace
}  // namespace veltro
