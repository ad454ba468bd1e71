// Permutation null of the case-control test. The observed scan's ancestry of
// every case and control is kept (one float per member and locus); the case
// and control labels are then shuffled among the members, and for each
// labelling the difference of the groups' mean ancestry is recomputed, with
// no new HMM run. For a labelling with case set C (size c) and the t other
// members, at locus l
//     D_l = sum_C a_nl / c - sum_notC a_nl / t,    T_l = D_l - mean over loci of D,
// the genome mean removed as the bootstrap statistics remove it. Each locus
// is standardised by the root mean square s_l of its T over the B
// permutations (their mean is 0 by symmetry):
//     z_l   = T_l(observed) / s_l,
//     p_l   = (1 + #{b : |T_l(b)| >= |T_l(observed)|}) / (B + 1),
//     gw_l  = (1 + #{b : max_l' |T_l'(b)| / s_l' >= |z_l|}) / (B + 1).
// The labels are exchangeable under no association whatever errors the
// estimates carry, since both groups are analysed with the same estimates.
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

// T of one labelling (isCase per member) into difference (loci entries).
// The sums run over members in order, in double. A labelling without a case
// or without a control gives values that are not numbers.
void CaseControlDifference(const MemberAncestry& ancestry, const std::vector<char>& isCase,
                           std::vector<double>& difference);

struct PermutationResult {
  std::vector<double> z;        // per locus; not a number where s_l is 0
  std::vector<double> locusP;   // per locus
  std::vector<double> genomeP;  // per locus
};

// The permutation test with B = permutations labellings, each a uniform
// shuffle of the observed labels from a generator of its own seeded with
// seed (the run's generator is not touched). Runs on `threads` threads with
// the result of one: the shuffles are drawn in order, every sum runs in
// member or permutation order.
PermutationResult PermuteCaseControl(const MemberAncestry& ancestry, int permutations, std::uint32_t seed,
                                     int threads);

}  // namespace veltro
