// The precision rules of the passes, checked bit for bit: each pass is
// written out here term by term, with the kernel evaluated afresh for every
// term, single-precision running sums where the model keeps them and every
// product grouped as the model defines it. The passes cache kernel and
// emission values; the bits must not change.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

#include "hmm_fixture.h"
#include "model/hmm.h"
#include "model/kernel.h"

namespace veltro {
namespace {

using testing_support::HmmCase;
using testing_support::kMissing;

// Rounds to float after every term. Adding all terms in double and narrowing once at the end could
// give a different last bit.
float AddRounded(float sum, double term) { return static_cast<float>(static_cast<double>(sum) + term); }

// The reference calculation for individual 0. It reads the inputs from c but only the sizes of c's
// work buffers, so the values Run computed cannot leak into it. c is held by reference and must
// outlive this object.
struct LiteralPasses {
  const HmmCase& c;
  std::vector<double> F, B, scale;

  // B can take its size from F because members are initialised in declaration order.
  explicit LiteralPasses(const HmmCase& hmm)
      : c(hmm), F(hmm.work.ForwardProbs.size()), B(F.size()), scale(hmm.work.ScaleFactors.size()) {}

  int M() const { return c.M(); }
  // Kernel takes the target state before the source, the reverse of the order here. l is the locus
  // arrived at, so locus 0 is never asked for.
  double K(int l, int from, int to) const { return Kernel(c.s, l, 0, to, from, c.est, c.data.MapDistances); }
  double Copy(int line, int l, int k) const {
    const int g = c.GenotypeOf(0, line, l);
    return g == kMissing ? 1.0 : c.Pof(l, k, g);
  }
  // Unlike in Copy, the frequency is rounded to single precision before it enters a product.
  double f(int l, int k, int line) const {
    const int a = c.GenotypeOf(0, line, l);
    return a == kMissing ? 1.0 : static_cast<double>(static_cast<float>(c.Pof(l, k, a)));
  }
  double Listed(int l, int i, int j) const { return f(l, i, 0) * f(l, j, 1); }
  double Swapped(int l, int i, int j) const { return f(l, i, 1) * f(l, j, 0); }
  double Mixture(int l, int i, int j) const {
    const double phi = c.PhaseOf(0, l);
    return phi * Listed(l, i, j) + (1.0 - phi) * Swapped(l, i, j);
  }
  // Weight of the step from pair (ip, jp) to (i, j): straight with phi, crossed with 1 - phi. At
  // phi 0 only K(l, jp, i) * K(l, ip, j) is left, so each copy continues the other's ancestry. The
  // parentheses matter, since regrouping a floating-point product can change its rounding.
  double T(int l, int ip, int jp, int i, int j) const {
    const double phi = c.PhaseOf(0, l);
    return ((phi * K(l, ip, i)) * K(l, jp, j)) + (((1.0 - phi) * K(l, jp, i)) * K(l, ip, j));
  }
  // Multiplies by the reciprocal, because x * (1 / sum) and x / sum can round differently. Values
  // 0.1 and 0.3 give the factor 2.5 and become 0.25 and 0.75.
  void Scale(std::size_t first, int count, double& factor) {
    double sum = 0.0;
    for (int s = 0; s < count; ++s) sum += F[first + s];
    factor = 1.0 / sum;
    for (int s = 0; s < count; ++s) F[first + s] *= factor;
  }

  // Each copy is a separate chain. With two copies and two states, locus 3, copy 1, state 0 is
  // stored at (3 * 2 + 1) * 2 + 0 = 14.
  void Phased() {
    const int L = c.s.NUMLOCI, lines = c.s.LINES;
    auto at = [&](int l, int line, int k) { return static_cast<std::size_t>((l * lines + line) * M() + k); };
    for (int line = 0; line < lines; ++line) {
      for (int k = 0; k < M(); ++k) F[at(0, line, k)] = c.Qof(0, k) * Copy(line, 0, k);
      Scale(at(0, line, 0), M(), scale[0 * lines + line]);
      for (int l = 1; l < L; ++l) {
        for (int k = 0; k < M(); ++k) {
          float sum = 0.0f;
          for (int kp = 0; kp < M(); ++kp) sum = AddRounded(sum, F[at(l - 1, line, kp)] * K(l, kp, k));
          F[at(l, line, k)] = static_cast<double>(sum) * Copy(line, l, k);
        }
        Scale(at(l, line, 0), M(), scale[l * lines + line]);
      }
      // The backward pass reuses the forward scale factors, starting from the last one instead of
      // 1, so the forward loop must be complete first.
      for (int k = 0; k < M(); ++k) B[at(L - 1, line, k)] = scale[(L - 1) * lines + line];
      for (int l = L - 2; l >= 0; --l) {
        for (int k = 0; k < M(); ++k) {
          float sum = 0.0f;
          for (int kp = 0; kp < M(); ++kp) {
            sum = AddRounded(sum, (B[at(l + 1, line, kp)] * K(l + 1, k, kp)) * Copy(line, l + 1, kp));
          }
          B[at(l, line, k)] = static_cast<double>(sum) * scale[l * lines + line];
        }
      }
    }
  }

  // Treats the two copies jointly, with M() * M() states per locus. The mixture puts the phase
  // into the emission; the Markov model puts it into T, so its phase at locus 0 has no effect.
  void Pairs(bool mixture) {
    const int L = c.s.NUMLOCI;
    auto at = [&](int l, int i, int j) { return static_cast<std::size_t>((l * M() + i) * M() + j); };
    for (int i = 0; i < M(); ++i) {
      for (int j = 0; j < M(); ++j) {
        F[at(0, i, j)] = (c.Qof(0, i) * c.Qof(0, j)) * (mixture ? Mixture(0, i, j) : Listed(0, i, j));
      }
    }
    Scale(0, M() * M(), scale[0]);
    for (int l = 1; l < L; ++l) {
      for (int i = 0; i < M(); ++i) {
        for (int j = 0; j < M(); ++j) {
          float single = 0.0f;
          double markov = 0.0;
          for (int ip = 0; ip < M(); ++ip) {
            for (int jp = 0; jp < M(); ++jp) {
              // The mixture multiplies the two kernels first and applies the emission after the
              // single-precision sum. The Markov model has the emission inside each term and sums
              // in double.
              if (mixture) {
                single = AddRounded(single, F[at(l - 1, ip, jp)] * (K(l, ip, i) * K(l, jp, j)));
              } else {
                markov += (F[at(l - 1, ip, jp)] * Listed(l, i, j)) * T(l, ip, jp, i, j);
              }
            }
          }
          F[at(l, i, j)] = mixture ? static_cast<double>(single) * Mixture(l, i, j) : markov;
        }
      }
      Scale(at(l, 0, 0), M() * M(), scale[l]);
    }
    for (int s = 0; s < M() * M(); ++s) B[at(L - 1, 0, 0) + s] = scale[L - 1];
    for (int l = L - 2; l >= 0; --l) {
      for (int i = 0; i < M(); ++i) {
        for (int j = 0; j < M(); ++j) {
          float sum = 0.0f;
          for (int ip = 0; ip < M(); ++ip) {
            for (int jp = 0; jp < M(); ++jp) {
              const double b = B[at(l + 1, ip, jp)];
              // Going backward, both models use the single-precision sum, and the mixture applies
              // its kernels one after the other instead of as a product.
              sum =
                  AddRounded(sum, mixture ? ((b * K(l + 1, i, ip)) * K(l + 1, j, jp)) * Mixture(l + 1, ip, jp)
                                          : (b * Listed(l + 1, ip, jp)) * T(l + 1, i, j, ip, jp));
            }
          }
          B[at(l, i, j)] = static_cast<double>(sum) * scale[l];
        }
      }
    }
  }
};

class PassBits : public ::testing::TestWithParam<int> {};  // phased, mixture, Markov

TEST_P(PassBits, EqualTheTermByTermDefinition) {
  const int model = GetParam();
  std::mt19937 engine(7);
  std::uniform_real_distribution<double> unit(0.01, 1.0);
  for (int replicate = 0; replicate < 20; ++replicate) {
    const int L = 30, A = 3;
    HmmCase c(1, L, 2, 2, A, model);
    c.est.R[0] = 0.5 + 5 * unit(engine);
    const double q0 = unit(engine);
    c.SetQ(0, {q0, 1 - q0});
    for (int l = 0; l < L; ++l) {
      // One draw picks the special cases: 0.1 makes the locus unlinked, 0.2 gives distance 0, and
      // 0.95 gives a random distance with phase exactly 1.
      const double kind = unit(engine);
      c.data.MapDistances[static_cast<std::size_t>(l)] = kind < 0.15   ? -1.0
                                                         : kind < 0.25 ? 0.0
                                                                       : unit(engine);
      c.SetPhase(0, l, kind > 0.9 ? 1.0 : unit(engine));
      for (int k = 0; k < 2; ++k) {
        double p[A], sum = 0;
        for (double& v : p) sum += (v = unit(engine));
        for (int a = 0; a < A; ++a) c.SetP(l, k, a, p[a] / sum);
      }
      for (int line = 0; line < 2; ++line) {
        // The remainder keeps the allele below A even if the draw rounds up to 1.0, where 1.0 * 3
        // would give 3.
        c.SetGenotype(0, line, l, unit(engine) < 0.1 ? kMissing : static_cast<int>(unit(engine) * A) % A);
      }
    }
    c.Run(0);
    LiteralPasses literal(c);
    if (model < 0) {
      literal.Phased();
    } else {
      literal.Pairs(model == 1);
    }
    ASSERT_EQ(c.work.ScaleFactors, literal.scale) << "replicate " << replicate;
    ASSERT_EQ(c.work.ForwardProbs, literal.F) << "replicate " << replicate;
    ASSERT_EQ(c.work.BackwardProbs, literal.B) << "replicate " << replicate;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, PassBits, ::testing::Values(-1, 1, 0), [](const auto& info) {
  return info.param < 0 ? "Phased" : info.param == 1 ? "Mixture" : "Markov";
});

}  // namespace
}  // namespace veltro
