// Permutation null of the case-control test, conditioned on global ancestry.
// The observed scan's ancestry of every case and control is kept (one float
// per member and locus); the case and control labels are then shuffled and,
// for each labelling, the case-control statistic from the observed spread
// (SpreadZ in resampling/statistics.h: the groups' difference of centred
// ancestry over each group's own sample variance) is recomputed, with no new
// HMM run.
//
// Labels are exchangeable only between members of similar global ancestry:
// the spread of a member's local ancestry, and any error of the estimates,
// depend on it. So the members are put in S strata by their genome mean
// ancestry c_n (equal counts, S = members / 40 between 1 and 10) and each
// labelling shuffles the labels within every stratum, keeping each
// stratum's count of cases. Studentising weighs the groups' unequal
// spreads and sizes within strata. With z_l(b) the statistic of labelling b
// of B, m_l its mean and s_l its standard deviation over the observed
// labelling and those B (divisor B + 1: a function of the whole set, so that
// the observed labelling ranks among equals and the test is exact for any B),
//     z_l   = (z_l(observed) - m_l) / s_l,
//     p_l   = (1 + #{b : |z_l(b) - m_l| / s_l >= |z_l|}) / (B + 1),
//     gw_l  = (1 + #{b : max_l' |z_l'(b) - m_l'| / s_l' >= |z_l|}) / (B + 1),
// loci where z is not a number (s_l = 0) left out of the maxima. The labels are
// exchangeable within strata under no association whatever errors the
// estimates carry, since every member is analysed with the same estimates.
#pragma once

#include <cstdint>
#include <vector>

#include "base/arrays.h"
#include "config/params.h"

namespace veltro {

// The observed ancestry of the members of both groups, in file order.
struct MemberAncestry {
  int loci = 0;
  std::vector<char> isCase;   // per member: 1 case (phenotype 1), 0 control (phenotype 0)
  std::vector<float> values;  // member * loci + locus: ancestry from population 0
};

// Interleaves in file order the members' ancestry that the observed scans
// kept (GetGenomeValues' memberAncestry: NUMLOCI values per member, the
// cases' and the controls' each in file order).
MemberAncestry KeepMemberAncestry(const Settings& settings, const InputData& data,
                                  const std::vector<float>& caseAncestry, const std::vector<float>& controlAncestry);

// The members' indices in strata of similar genome mean (centre per
// member): count strata of sizes differing by at most one, in ascending
// order of centre, ties in member order.
std::vector<std::vector<std::size_t>> AncestryStrata(const std::vector<double>& centre, int count);

// SpreadZ of one labelling (isCase per member) into z (loci entries), the
// groups summed in member order, so that the observed labelling gives the
// bits of the scan's spread-based statistic.
void LabellingZ(const MemberAncestry& ancestry, const std::vector<double>& centre, const std::vector<char>& isCase,
                std::vector<double>& z);

struct PermutationResult {
  std::vector<double> z;        // per locus; not a number where the statistic is not
  std::vector<double> locusP;   // per locus
  std::vector<double> genomeP;  // per locus
  // Per labelling, its largest standardised departure over every locus (of
  // every population tested with it), ascending: the null maxima genomeP
  // ranks |z| among.
  std::vector<double> labellingMaxima;
};

// The permutation test with B = permutations labellings, each shuffling the
// observed labels within the strata above, from a generator of its own
// seeded with seed (the run's generator is not touched). Runs on `threads`
// threads with the result of one: the shuffles are drawn in order, every sum
// runs in member or permutation order.
PermutationResult PermuteCaseControl(const MemberAncestry& ancestry, int permutations, std::uint32_t seed,
                                     int threads);

// The same test of several ancestral populations of one cohort at once
// (each population's MemberAncestry: the same members, labels and loci),
// every labelling shuffled once and applied to all of them, so that the
// populations' dependence is kept: per population z and locusP as above,
// and genomeP from each labelling's largest standardised departure over
// every locus of every population (the chance that any population of a
// null cohort passes is the level). The strata are those of the population
// whose members' genome means vary most (the first of equals); for one
// population this is PermuteCaseControl bit for bit. Requires at least one
// population.
std::vector<PermutationResult> PermuteCaseControlJointly(const std::vector<const MemberAncestry*>& populations,
                                                         int permutations, std::uint32_t seed, int threads);

}  // namespace veltro
