// The spread of the members' ancestry in a group, per locus, summed as the
// genome scan meets the members. Member n's ancestry at locus l, a_nl (the
// mean over its allele copies), is centred on the member's own genome mean,
//     b_nl = a_nl - c_n,   c_n = (1/L) sum_l' a_nl',
// so that a member's global ancestry does not enter the spread; the group's
// mean of b at l is its ancestry there with its genome mean removed, and the
// sum of b^2 gives its sample variance. The case-control statistic built on
// it is in resampling/statistics.h.
#pragma once

#include <cstdint>
#include <vector>

namespace veltro {

// Per-locus sums of b and b^2 over the members of one group.
struct GroupSpread {
  std::int64_t members = 0;
  std::vector<double> sum;      // per locus
  std::vector<double> squares;  // per locus
};

// c_n of one member's loci values of a, summed in locus order in double.
double MemberCentre(const float* ancestry, int loci);

// Adds one member's b (its loci values of a less centre) to group, sizing
// the sums on first use. The sums repeat bit for bit when the members come
// in the same order.
void AddMember(const float* ancestry, double centre, int loci, GroupSpread& group);

}  // namespace veltro
