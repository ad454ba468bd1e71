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

// The running sum of MemberCentre: start plus the loci values of a, in
// order, in double. A genome taken in pieces in map order, each piece's sum
// started from the one before, gives MemberCentre's sum bit for bit.
double SumOfAncestry(const float* ancestry, int loci, double start);

// Adds one member's b (its loci values of a less centre) to group, sizing
// the sums on first use. The sums repeat bit for bit when the members come
// in the same order.
void AddMember(const float* ancestry, double centre, int loci, GroupSpread& group);

// Adds b at count loci from locus `first` of group's sums (sized by the
// caller), ancestry holding those loci's values; does not count the member.
// AddMember over the genome is this over its loci and the count.
void AddMemberLoci(const float* ancestry, double centre, std::size_t first, std::size_t count, GroupSpread& group);

}  // namespace veltro
