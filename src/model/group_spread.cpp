/*
 * Turns each member's ancestry into deviations from its own mean and accumulates them with their
 * squares, so no member's row has to be kept.
 */
#include "model/group_spread.h"

#include <cstddef>

namespace veltro {

double SumOfAncestry(const float* ancestry, int loci, double start) {
  double sum = start;
  for (int l = 0; l < loci; ++l) sum += ancestry[l];
  return sum;
}

double MemberCentre(const float* ancestry, int loci) { return SumOfAncestry(ancestry, loci, 0.0) / loci; }

void AddMemberLoci(const float* ancestry, double centre, std::size_t first, std::size_t count, GroupSpread& group) {
  for (std::size_t l = 0; l < count; ++l) {
    // Values 0.25 and 0.75 have centre 0.5, adding -0.25 and 0.25 to sum and 0.0625 to squares at
    // both loci.
    const double b = ancestry[l] - centre;
    group.sum[first + l] += b;
    group.squares[first + l] += b * b;
  }
}

void AddMember(const float* ancestry, double centre, int loci, GroupSpread& group) {
  const std::size_t count = static_cast<std::size_t>(loci);
  group.sum.resize(count, 0.0);
  group.squares.resize(count, 0.0);
  AddMemberLoci(ancestry, centre, 0, count, group);
  ++group.members;
}

}  // namespace veltro
