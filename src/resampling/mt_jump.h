// Jump-ahead of the 32-bit Mersenne Twister (MersenneTwister32 in ran.h).
//
// One step of the recurrence takes the 624 state words x[k] .. x[k+623] to
// x[k+1] .. x[k+624]: a linear map T over GF(2) on the 624 x 32 state bits.
// The 31 low bits of the oldest word are never read again, so T has a
// kernel of 31 bits and otherwise the generator's characteristic polynomial
// p of degree 19937; M = x p(x) is then T's minimal polynomial (M(T) = 0 on
// every state). p is found once per process by the Berlekamp-Massey
// algorithm on 2 x 19937 output bits of the generator itself.
//
// For a number of steps J, the polynomial r = x^J mod M gives
// T^J = r(T): the state J steps on is the sum (exclusive or) of T^i s over
// the coefficients r_i = 1, every bit of it, the unused low bits included.
// Computing r costs about log2(J) squarings modulo M (milliseconds), applying
// it about 19937 steps and 10000 exclusive ors of a state (a fraction of a
// millisecond), whatever J is.
#pragma once

#include <cstdint>
#include <vector>

namespace veltro {

class MtJump {
 public:
  static constexpr int kWords = 624;  // state words of the recurrence

  // The jump by `steps` words of the recurrence (any number, 0 included).
  explicit MtJump(std::uint64_t steps);

  // Moves state (kWords words, the oldest first: the engine's state after
  // a whole block of 624 outputs, or its textual form) `steps` steps on.
  void Apply(std::uint32_t* state) const;

 private:
  std::vector<std::uint64_t> coefficients_;  // r, bit i of word i / 64 for x^i
  int degree_ = 0;                           // r's highest power with coefficient 1
};

}  // namespace veltro
