#include "model/group_spread.h"

#include <cstddef>

namespace veltro {

double MemberCentre(const float* ancestry, int loci) {
  double sum = 0.0;
  for (int l = 0; l < loci; ++l) sum += ancestry[l];
  return sum / loci;
}

void AddMember(const float* ancestry, double centre, int loci, GroupSpread& group) {
  const std::size_t count = static_cast<std::size_t>(loci);
  group.sum.resize(count, 0.0);
  group.squares.resize(count, 0.0);
  for (std::size_t l = 0; l < count; ++l) {
    const double b = ancestry[l] - centre;
    group.sum[l] += b;
    group.squares[l] += b * b;
  }
  ++group.members;
}

}  // namespace veltro
