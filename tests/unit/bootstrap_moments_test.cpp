#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console.h"
#include "genotype_tables.h"
#include "model/retention.h"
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
  std::vector<int> Genotypes;  // observed allele indices, -9 missing
  std::vector<double> LocusPosteriors;
  std::vector<BootstrapWork> work;  // one per thread
  std::vector<double> nullVariance;

  Cohort(int individuals, int phased, int replicates, int threads = 1) {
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
    estimates.Retention = RetentionTable(2.0, data.MapDistances);
    LocusPosteriors.assign(static_cast<size_t>(individuals) * 2 * 3 * 2, 0.0);
    const size_t values = static_cast<size_t>(ValuesPerLocus(s)) * 3;
    work.resize(static_cast<size_t>(threads));
    for (BootstrapWork& w : work) w.ReplicateValues.assign(values * static_cast<size_t>(std::max(replicates, 0)), 0.0);
    nullVariance.assign(3, -1.0);
  }

  std::string Run(RandomSource& random, int v) { return RunEnding(random, v).output; }

  // The console text and whether the run ended; members whose replicate
  // values take more than wholeMemberBytes are cut into units.
  testing_support::CallResult RunEnding(RandomSource& random, int v,
                                        std::int64_t wholeMemberBytes = kWholeMemberBytes) {
    return RunCaptured([&] {
      const GenotypeTable table = testing_support::TableOf(Genotypes, -9);
      GetGenomeMoments(s, random, v, nullVariance, BootstrapModel{data, estimates, NumAlleles, table},
                       BootstrapRun{work, nullptr, wholeMemberBytes});
    });
  }
};

// The argument v picks members by phenotype. With the even individuals in the group, member number
// m is individual 2(m - 1); the second cohort takes the odd ones and stops one short of ten.
TEST(GetGenomeMoments, AnnouncesEveryTenthMemberByItsFileIndex) {
  Cohort cohort(50, 1, 2);
  for (int n = 0; n < 50; ++n) cohort.data.Individuals[static_cast<size_t>(n)].phenotype = n % 2 == 0 ? 1 : 0;
  RandomSource random;
  EXPECT_EQ(cohort.Run(random, 1), "18 38 ") << "25 members: the 10th is individual 18, the 20th 38";
  Cohort small(18, 1, 2);
  for (int n = 0; n < 18; ++n) small.data.Individuals[static_cast<size_t>(n)].phenotype = n % 2;
  EXPECT_EQ(small.Run(random, 1), "") << "a group of 9 prints nothing";
}

// Each member alone, in file order on one generator: the group of one member
// n gives the sum of n's copy variances divided by H^2, and leaves the
// generator where member n + 1's draws start. Returns those sums per member.
std::vector<std::vector<double>> MemberVarianceSums(Cohort& cohort, const std::vector<int>& members, int v) {
  const int copies = ValuesPerLocus(cohort.s);
  std::vector<std::vector<double>> sums;
  RandomSource random;
  std::vector<int> phenotypes;
  for (const IndividualInfo& individual : cohort.data.Individuals) phenotypes.push_back(individual.phenotype);
  for (int n : members) {
    // Any value other than v would do for the rest: n must be the whole group.
    for (size_t i = 0; i < phenotypes.size(); ++i) cohort.data.Individuals[i].phenotype = static_cast<int>(i) == n ? v : v + 5;
    cohort.Run(random, v);
    std::vector<double> sum;
    // For a group of one the divisor is the squared copy count, so multiplying by it twice (2 x 2
    // when phased, 1 when unphased) gives the plain sum back.
    for (double value : cohort.nullVariance) sum.push_back(value * copies * copies);
    sums.push_back(sum);
  }
  // Callers run the full group on this cohort next, so its phenotypes must be back in place.
  for (size_t i = 0; i < phenotypes.size(); ++i) cohort.data.Individuals[i].phenotype = phenotypes[i];
  return sums;
}

TEST(GetGenomeMoments, GroupVarianceIsTheMemberVariancesOverTheSquaredCopyCount) {
  for (int phased : {1, 0}) {
    SCOPED_TRACE(phased ? "phased" : "unphased");
    Cohort cohort(6, phased, 30);
    for (int n = 0; n < 6; ++n) cohort.data.Individuals[static_cast<size_t>(n)].phenotype = n < 4 ? 1 : 2;
    const std::vector<std::vector<double>> members = MemberVarianceSums(cohort, {0, 1, 2, 3}, 1);
    // A fresh generator repeats the draws that MemberVarianceSums began with, and the group takes
    // its members in the same file order.
    RandomSource random;
    cohort.Run(random, 1);
    const int copies = phased ? 2 : 1;
    for (int l = 0; l < 3; ++l) {
      double sum = 0.0;
      for (const std::vector<double>& member : members) {
        EXPECT_GT(member[l], 0.0);
        sum += member[l];
      }
      // Four members give a divisor of 8 squared = 64 when phased and 4 squared = 16 when
      // unphased.
      EXPECT_NEAR(cohort.nullVariance[l], sum / std::pow(4.0 * copies, 2.0), 1e-15);
    }
  }
}

TEST(GetGenomeMoments, MomentsDescribeTheMembersReplicateValues) {
  Cohort cohort(1, 1, 40);
  cohort.data.Individuals[0].phenotype = 1;
  RandomSource random;
  cohort.Run(random, 1);
  // ReplicateValues keeps the member's draws, a row per replicate: the group
  // variance is made of their moments.
  for (int l = 0; l < 3; ++l) {
    double sum = 0.0;
    for (int h = 0; h < 2; ++h) {
      std::vector<double> column;
      for (int r = 0; r < 40; ++r) column.push_back(cohort.work[0].ReplicateValues[static_cast<size_t>(r * 6 + l * 2 + h)]);
      double mean = 0.0, variance = 0.0;
      ReplicateMoments(column.data(), 40, mean, variance);
      EXPECT_GT(mean, 0.0);
      EXPECT_LT(mean, 1.0);
      sum += variance;
    }
    EXPECT_EQ(cohort.nullVariance[l], sum / 4.0);
  }
}

TEST(GetGenomeMoments, SkippedMemberAddsZeroVarianceButCountsInTheGroup) {
  Cohort withSkip(3, 1, 20);
  for (IndividualInfo& individual : withSkip.data.Individuals) individual.phenotype = 1;
  // With USEPOPINFO on, popflag 1 takes individual 1 out of the simulation while its phenotype
  // keeps it in the group.
  withSkip.s.USEPOPINFO = 1;
  withSkip.data.Individuals[1].popflag = 1;
  const std::vector<std::vector<double>> members = MemberVarianceSums(withSkip, {0, 1, 2}, 1);
  RandomSource random;
  withSkip.Run(random, 1);
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(members[1][l], 0.0);
    EXPECT_NEAR(withSkip.nullVariance[l], (members[0][l] + members[2][l]) / 36.0, 1e-15)
        << "divisor (3 members x 2 copies)^2";
  }
}

// The members run on several threads: the variances, the progress text and
// the generator are those of one thread.
TEST(GetGenomeMoments, AnyNumberOfThreadsGivesTheOneThreadResult) {
  for (int phased : {1, 0}) {
    SCOPED_TRACE(phased ? "phased" : "unphased");
    Cohort one(23, phased, 7);
    for (int n = 0; n < 23; ++n) one.data.Individuals[static_cast<size_t>(n)].phenotype = n % 3 == 2 ? 0 : 1;
    one.Genotypes[5] = one.Genotypes[40] = -9;  // missing copies draw no allele
    const std::vector<int> observed = one.Genotypes;
    RandomSource reference;
    const std::string text = one.Run(reference, 1);
    for (int threads : {2, 3, 8}) {
      Cohort many(23, phased, 7, threads);
      many.data = one.data;
      many.Genotypes = observed;
      RandomSource random;
      EXPECT_EQ(many.Run(random, 1), text) << threads;
      EXPECT_EQ(many.nullVariance, one.nullVariance) << threads;
      RandomSource after = reference;
      EXPECT_EQ(random.BaseDraw(), after.BaseDraw()) << threads;
    }
  }
}

// Members cut into units of a few replicates (a threshold of no bytes cuts
// every member of more than one batch) draw what whole members draw, in the
// same order: the same variances, text and generator, on any number of
// threads, also when the last unit of a member is short.
TEST(GetGenomeMoments, CutMembersGiveTheWholeMembersResultOnAnyNumberOfThreads) {
  for (int phased : {1, 0}) {
    for (int replicates : {7, 9}) {
      SCOPED_TRACE(std::string(phased ? "phased, " : "unphased, ") + std::to_string(replicates) + " replicates");
      Cohort whole(23, phased, replicates);
      for (int n = 0; n < 23; ++n) whole.data.Individuals[static_cast<size_t>(n)].phenotype = n % 3 == 2 ? 0 : 1;
      whole.Genotypes[5] = whole.Genotypes[40] = -9;
      RandomSource reference;
      const std::string text = whole.Run(reference, 1);
      for (int threads : {1, 2, 3, 8}) {
        Cohort cut(23, phased, replicates, threads);
        cut.data = whole.data;
        cut.Genotypes = whole.Genotypes;
        RandomSource random;
        EXPECT_EQ(cut.RunEnding(random, 1, 0).output, text) << threads;
        EXPECT_EQ(cut.nullVariance, whole.nullVariance) << threads;
        RandomSource after = reference;
        EXPECT_EQ(random.BaseDraw(), after.BaseDraw()) << threads;
      }
    }
  }
}

// A member that cannot be simulated ends the run where a one-thread run of
// whole members does: the 10th member (individual 13) is still announced.
TEST(GetGenomeMoments, FailingMemberEndsTheRunAfterItsAnnouncementOnAnyNumberOfThreads) {
  for (std::int64_t wholeMemberBytes : {kWholeMemberBytes, std::int64_t{0}}) {
    for (int threads : {1, 2, 8}) {
      SCOPED_TRACE(std::to_string(threads) + (wholeMemberBytes == 0 ? " threads, cut" : " threads, whole"));
      Cohort cohort(23, 1, 9, threads);
      for (int n = 0; n < 23; ++n) cohort.data.Individuals[static_cast<size_t>(n)].phenotype = n % 3 == 2 ? 0 : 1;
      cohort.data.Individuals[13].pop = 0;
      cohort.data.Individuals[16].pop = 0;  // a later failure is never reported
      RandomSource random;
      const testing_support::CallResult result = cohort.RunEnding(random, 1, wholeMemberBytes);
      EXPECT_TRUE(result.ended);
      EXPECT_EQ(result.output.rfind("13 Cannot simulate individual 14: its population is 0", 0), 0u) << result.output;
      EXPECT_EQ(result.output.find("individual 17"), std::string::npos);
    }
  }
}

// The first cohort has nobody with phenotype 1, so its divisor is zero. One replicate leaves each
// member's variance undefined, which carries over to the group.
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
}

}  // namespace
}  // namespace veltro
