// The kernels against the plain passes, bit for bit: each pass is written
// out here term by term, with the kernel evaluated afresh for every term,
// single-precision running sums where the model keeps them, every product
// grouped as the model defines it and every state's posterior normalised
// from stored forward and backward values. The kernels tabulate retention,
// keep values in registers and fuse the posteriors into the backward pass;
// not one bit may change, whatever the compiler and optimisation level
// (scripts/check-kernel-bits.sh builds this test with each of them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/kill.h"
#include "hmm_fixture.h"
#include "model/hmm.h"
#include "model/kernel.h"
#include "multiway/multiway_hmm.h"

namespace veltro {
namespace {

using testing_support::HmmCase;
using testing_support::kMissing;

// Adds in double and rounds to single once per term, so the order of terms matters. A sum of
// 16777216 plus 1.0 is rounded back to 16777216.
float AddRounded(float sum, double term) { return static_cast<float>(static_cast<double>(sum) + term); }

// The reference passes for one individual. Only the array sizes are taken from the kernel's work,
// never its values, and the layouts match so that whole arrays can be compared. The HmmCase is
// held by reference and must outlive this object.
struct PlainPasses {
  const HmmCase& c;
  int n;
  std::vector<double> F, B, scale, posterior;

  PlainPasses(const HmmCase& hmm, int individual)
      : c(hmm),
        n(individual),
        F(hmm.work.ForwardProbs.size()),
        B(F.size()),
        scale(hmm.work.ScaleFactors.size()),
        posterior(F.size()) {}

  int M() const { return c.M(); }
  // The chance of moving from one state at locus l - 1 to another at l. A negative distance keeps
  // nothing, so the new state follows Q alone; zero distance keeps everything. With rate 2,
  // distance 0.5 and Q 0.25, keep is about 0.368, a change of state gets 0.158 and staying gets
  // 0.526.
  double K(int l, int from, int to) const {
    const double d = c.data.MapDistances[static_cast<std::size_t>(l)];
    const double keep = d < 0.0 ? 0.0 : std::exp(-c.est.R[static_cast<std::size_t>(n)] * d);
    const double value = (1.0 - keep) * c.Qof(n, to);
    return from == to ? value + keep : value;
  }
  // A missing allele gives 1 for every state, so it favours none. The frequency stays in double
  // here, unlike in f.
  double Copy(int line, int l, int k) const {
    const int g = c.GenotypeOf(n, line, l);
    return g == kMissing ? 1.0 : c.Pof(l, k, g);
  }
  // The pair passes round each frequency to single before multiplying. Using Copy in its place
  // would change the low bits of the products.
  double f(int l, int k, int line) const {
    const int a = c.GenotypeOf(n, line, l);
    return a == kMissing ? 1.0 : static_cast<double>(static_cast<float>(c.Pof(l, k, a)));
  }
  // Listed gives state i the first copy and j the second; Swapped exchanges the copies. Phase
  // uncertainty is a choice between these two.
  double Listed(int l, int i, int j) const { return f(l, i, 0) * f(l, j, 1); }
  double Swapped(int l, int i, int j) const { return f(l, i, 1) * f(l, j, 0); }
  // Weighs the two assignments at one locus by phi, the chance of the listed order. With phi 1 the
  // result is Listed alone.
  double Mixture(int l, int i, int j) const {
    const double phi = c.PhaseOf(n, l);
    return phi * Listed(l, i, j) + (1.0 - phi) * Swapped(l, i, j);
  }
  // Here phi weighs the transitions instead: i follows ip and j follows jp, or, with chance 1 -
  // phi, the two cross over. The brackets fix the order of multiplication, which decides the last
  // bits.
  double T(int l, int ip, int jp, int i, int j) const {
    const double phi = c.PhaseOf(n, l);
    return ((phi * K(l, ip, i)) * K(l, jp, j)) + (((1.0 - phi) * K(l, jp, i)) * K(l, ip, j));
  }
  // Multiplies by the stored reciprocal instead of dividing by the sum, since the two can round
  // differently. The backward pass uses the same factor again.
  void Scale(std::size_t first, int count, double& factor) {
    double sum = 0.0;
    for (int s = 0; s < count; ++s) sum += F[first + s];
    factor = 1.0 / sum;
    for (int s = 0; s < count; ++s) F[first + s] *= factor;
  }
  // Products divided by 1e-50 when their sum is below it, then normalised.
  void Normalise(std::size_t first, int count) {
    double sum = 0.0;
    for (int s = 0; s < count; ++s) sum += F[first + s] * B[first + s];
    const bool tiny = sum < 1e-50;
    // A common divisor cancels in exact arithmetic but can alter rounding, so the choice is made
    // once for all states. A sum of 3e-51 becomes a total of about 0.3.
    auto term = [&](int s) { return tiny ? (F[first + s] * B[first + s]) / 1e-50 : F[first + s] * B[first + s]; };
    double total = 0.0;
    for (int s = 0; s < count; ++s) total += term(s);
    for (int s = 0; s < count; ++s) posterior[first + s] = term(s) / total;
  }

  // Each allele copy is a chain of its own with its own stretch of L scale factors. With 40 loci
  // and two states, copy 1, locus 3, state 1 sits at (40 + 3) * 2 + 1 = 87.
  void Phased() {
    const int L = c.s.NUMLOCI;
    for (int line = 0; line < c.s.LINES; ++line) {
      auto at = [&](int l, int k) { return static_cast<std::size_t>((line * L + l) * M() + k); };
      double* factor = scale.data() + line * L;
      for (int k = 0; k < M(); ++k) F[at(0, k)] = c.Qof(n, k) * Copy(line, 0, k);
      Scale(at(0, 0), M(), factor[0]);
      for (int l = 1; l < L; ++l) {
        for (int k = 0; k < M(); ++k) {
          // The running sum is single precision and takes the source states in ascending order.
          // The allele's frequency is multiplied in afterwards, in double.
          float sum = 0.0f;
          for (int kp = 0; kp < M(); ++kp) sum = AddRounded(sum, F[at(l - 1, kp)] * K(l, kp, k));
          F[at(l, k)] = static_cast<double>(sum) * Copy(line, l, k);
        }
        Scale(at(l, 0), M(), factor[l]);
      }
      // The backward values start from the last scale factor instead of 1, and each step back
      // applies its own locus's factor. F times B thus carries that factor twice, which Normalise
      // divides out.
      for (int k = 0; k < M(); ++k) B[at(L - 1, k)] = factor[L - 1];
      for (int l = L - 2; l >= 0; --l) {
        for (int k = 0; k < M(); ++k) {
          float sum = 0.0f;
          for (int kp = 0; kp < M(); ++kp) {
            // The allele term belongs to the state being summed over, so unlike in the forward
            // pass it cannot be taken out of the sum.
            sum = AddRounded(sum, (B[at(l + 1, kp)] * K(l + 1, k, kp)) * Copy(line, l + 1, kp));
          }
          B[at(l, k)] = static_cast<double>(sum) * factor[l];
        }
      }
      for (int l = 0; l < L; ++l) Normalise(at(l, 0), M());
    }
  }

  // Runs one chain over ordered pairs of states for two allele copies. The mixture model puts the
  // phase chance in the allele term; the other puts it in the transition through T.
  void Pairs(bool mixture) {
    const int L = c.s.NUMLOCI;
    auto at = [&](int l, int i, int j) { return static_cast<std::size_t>((l * M() + i) * M() + j); };
    for (int i = 0; i < M(); ++i) {
      for (int j = 0; j < M(); ++j) {
        // The first locus has no transition before it to carry a phase, so the Markov form uses
        // the listed order.
        F[at(0, i, j)] = (c.Qof(n, i) * c.Qof(n, j)) * (mixture ? Mixture(0, i, j) : Listed(0, i, j));
      }
    }
    Scale(0, M() * M(), scale[0]);
    for (int l = 1; l < L; ++l) {
      for (int i = 0; i < M(); ++i) {
        for (int j = 0; j < M(); ++j) {
          // The forward sums differ in precision: single for the mixture, double for the Markov
          // form. The backward sums below are single for both.
          float single = 0.0f;
          double markov = 0.0;
          for (int ip = 0; ip < M(); ++ip) {
            for (int jp = 0; jp < M(); ++jp) {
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
              // The mixture multiplies b by one transition and then the other, whereas the forward
              // pass multiplies the two transitions together first. Regrouping either would break
              // the bit comparison.
              sum =
                  AddRounded(sum, mixture ? ((b * K(l + 1, i, ip)) * K(l + 1, j, jp)) * Mixture(l + 1, ip, jp)
                                          : (b * Listed(l + 1, ip, jp)) * T(l + 1, i, j, ip, jp));
            }
          }
          B[at(l, i, j)] = static_cast<double>(sum) * scale[l];
        }
      }
    }
    for (int l = 0; l < L; ++l) Normalise(at(l, 0, 0), M() * M());
  }
};

// The kernel's posterior of a state (k, or 2 i + j for a pair), read from
// LocusPosteriors.
double KernelPosterior(const HmmCase& c, int n, int line, int l, int state) {
  // A pair state unpacks as i = state / 2 and j = state % 2, so state 2 is the pair (1, 0). A pair
  // covers both copies, so line is not used for it.
  if (c.Phased()) return c.CopyPosterior(n, line, l, state);
  return c.PairPosterior(n, state / 2, state % 2, l);
}

struct Model {
  const char* name;
  int lines;
  int phaseMixture;  // < 0: phased
};

// GoogleTest finds this by argument lookup and prints the model's name in failures instead of its
// raw bytes.
void PrintTo(const Model& model, std::ostream* out) { *out << model.name; }

class KernelBits : public ::testing::TestWithParam<Model> {};

constexpr int kIndividuals = 2, kLoci = 40, kAlleles = 3;

// Alleles drawn afresh for every copy of individual n, one in ten missing.
void DrawGenotypes(HmmCase& c, int n, std::mt19937& engine) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int alleles = c.s.MAXALLELES;
  for (int line = 0; line < c.s.LINES; ++line) {
    for (int l = 0; l < kLoci; ++l)
      c.SetGenotype(n, line, l, unit(engine) < 0.1 ? kMissing : static_cast<int>(unit(engine) * alleles) % alleles);
  }
}

// A random cohort of two individuals with their own rates: linked, unlinked
// and zero-distance loci, missing alleles, `alleles` alleles per locus (at
// most kAlleles), phase values drawn with 1 among them.
HmmCase RandomCase(const Model& model, std::mt19937& engine, int alleles = kAlleles) {
  std::uniform_real_distribution<double> unit(0.01, 1.0);
  HmmCase c(kIndividuals, kLoci, model.lines, 2, alleles, model.phaseMixture);
  for (int n = 0; n < kIndividuals; ++n) {
    c.est.R[static_cast<std::size_t>(n)] = 0.5 + 5 * unit(engine);
    const double q0 = unit(engine);
    c.SetQ(n, {q0, 1 - q0});
  }
  for (int l = 0; l < kLoci; ++l) {
    const double kind = unit(engine);
    c.data.MapDistances[static_cast<std::size_t>(l)] = kind < 0.15 ? -1.0 : kind < 0.25 ? 0.0 : unit(engine);
    for (int n = 0; n < kIndividuals; ++n) c.SetPhase(n, l, kind > 0.9 ? 1.0 : unit(engine));
    for (int k = 0; k < 2; ++k) {
      double p[kAlleles], sum = 0;
      for (int a = 0; a < alleles; ++a) sum += (p[a] = unit(engine));
      for (int a = 0; a < alleles; ++a) c.SetP(l, k, a, p[a] / sum);
    }
  }
  for (int n = 0; n < kIndividuals; ++n) DrawGenotypes(c, n, engine);
  return c;
}

// Individual n of c analysed by the kernel and by the plain passes: the
// same bits everywhere. Returns the plain posteriors.
std::vector<double> ExpectThePlainPassesBits(const Model& model, HmmCase& c, int n, const std::string& where) {
  const int L = kLoci;
  c.Run(n);
  PlainPasses plain(c, n);
  if (c.Phased()) {
    plain.Phased();
  } else {
    plain.Pairs(model.phaseMixture == 1);
  }
  EXPECT_EQ(c.work.ScaleFactors, plain.scale) << where;
  EXPECT_EQ(c.work.ForwardProbs, plain.F) << where;
  const int copies = c.Phased() ? c.s.LINES : 1;
  const int states = c.Phased() ? 2 : 4;
  for (int line = 0; line < copies; ++line) {
    for (int l = 0; l < L; ++l) {
      for (int state = 0; state < states; ++state) {
        const std::size_t at = static_cast<std::size_t>((line * L + l) * states + state);
        EXPECT_EQ(KernelPosterior(c, n, line, l, state), plain.posterior[at])
            << where << " copy " << line << " locus " << l << " state " << state;
      }
    }
  }
  return plain.posterior;
}

TEST_P(KernelBits, EqualThePlainPasses) {
  std::mt19937 engine(7);
  for (int replicate = 0; replicate < 20; ++replicate) {
    HmmCase c = RandomCase(GetParam(), engine);
    for (int n = 0; n < kIndividuals; ++n)
      ExpectThePlainPassesBits(GetParam(), c, n, "replicate " + std::to_string(replicate) + " individual " + std::to_string(n));
  }
}

// Proportions of exactly 0 and 1, where the plain passes stay finite (random
// genotypes over these loci): the kernel holds the backward values of the
// population never entered at 0, and no bit changes.
TEST_P(KernelBits, EqualThePlainPassesWithProportionsOfZeroAndOne) {
  std::mt19937 engine(13);
  for (int replicate = 0; replicate < 20; ++replicate) {
    HmmCase c = RandomCase(GetParam(), engine);
    c.SetQ(0, {1.0, 0.0});
    c.SetQ(1, {0.0, 1.0});
    for (int n = 0; n < kIndividuals; ++n) {
      const std::vector<double> plain = ExpectThePlainPassesBits(
          GetParam(), c, n, "replicate " + std::to_string(replicate) + " individual " + std::to_string(n));
      for (double posterior : plain) ASSERT_TRUE(posterior == 0.0 || posterior == 1.0) << posterior;
    }
  }
}

// Genotype sets side by side (the bootstrap's replicates) give each set the
// bits of a lone run: five sets, so that groups of four, two and one chains
// all occur whatever the ploidy.
TEST_P(KernelBits, SetsSideBySideEqualLoneRuns) {
  std::mt19937 engine(11);
  HmmCase c = RandomCase(GetParam(), engine);
  const int n = 1, sets = 5;
  std::vector<std::vector<int>> genotypes;
  std::vector<HmmWork> alone;
  for (int set = 0; set < sets; ++set) {
    // Only this individual's genotypes change between sets; rates, Q, P, distances and phases stay
    // fixed, as the sets share them in the joint call.
    DrawGenotypes(c, n, engine);
    genotypes.push_back(c.Genotypes);
    c.Run(n);
    alone.push_back(c.work);
  }
  std::vector<const int*> copies;
  // Each pointer starts at the individual's first copy and locus and borrows from genotypes, which
  // must stay alive through the call.
  for (const std::vector<int>& set : genotypes) copies.push_back(set.data() + GenotypeIndex(c.s, n, 0, 0));
  // Copying c.work gives every set buffers of the right size. They still hold the last lone run's
  // values, so the joint run has to overwrite them.
  std::vector<HmmWork> together(static_cast<std::size_t>(sets), c.work);
  MyHMMSets(c.s, n, c.data, c.est, copies, together);
  for (std::size_t set = 0; set < together.size(); ++set) {
    EXPECT_EQ(together[set].ForwardProbs, alone[set].ForwardProbs) << "set " << set;
    EXPECT_EQ(together[set].ScaleFactors, alone[set].ScaleFactors) << "set " << set;
    EXPECT_EQ(together[set].Posteriors, alone[set].Posteriors) << "set " << set;
  }
}

// The sets of individual n (their copies one after another, as MyHMMSets
// takes them) analysed over span with the chains carried as `lanes` says;
// the message of a zero likelihood, or "".
std::string AnalyseSets(HmmCase& c, int n, const std::vector<std::vector<int>>& sets, LocusSpan span,
                        ChainLanes lanes, std::vector<HmmWork>& work) {
  c.TabulateRetention(n);
  std::vector<const int*> copies;
  for (const std::vector<int>& set : sets) copies.push_back(set.data());
  work.assign(sets.size(), c.work);
  try {
    if (c.Phased()) {
      PhasedSets(c.s, n, c.est, copies.data(), static_cast<int>(sets.size()), work.data(), span, lanes);
    } else {
      UnphasedSets(c.s, n, c.data, c.est, copies.data(), static_cast<int>(sets.size()), work.data(), span,
                   lanes);
    }
  } catch (const DeferredFailure& failure) {
    return failure.message;
  }
  return "";
}

// Four chains to an AVX2 vector against the plain code, bit for bit: every
// count of sets from 1 to 17, so that flights of four, two and one vectors
// and vectors partly filled all occur (a set holds LINES chains when
// phased), for an individual with proportions strictly between 0 and 1 and
// one with a proportion of exactly 0, with three alleles per locus and with
// two (whose frequencies the vectors read otherwise), over the genome and
// over a chain of its own inside it (from an odd locus); then a set whose
// likelihood vanishes, reported alike, at the genome's locus.
TEST_P(KernelBits, VectorLanesEqualThePlainLanes) {
  if (FastestChainLanes() != ChainLanes::kAvx2) GTEST_SKIP() << "this processor has no AVX2";
  std::mt19937 engine(17);
  const LocusSpan spans[] = {{0, kLoci}, {13, 21}};
  for (int cohort = 0; cohort < 4; ++cohort) {
    HmmCase c = RandomCase(GetParam(), engine, cohort < 2 ? 3 : 2);
    c.SetQ(1, {0.0, 1.0});
    const int n = cohort % 2;
    const std::size_t setSize = static_cast<std::size_t>(c.s.LINES * kLoci);
    std::vector<std::vector<int>> sets;
    for (int count = 1; count <= 17; ++count) {
      DrawGenotypes(c, n, engine);
      const int* copies = c.CopiesOf(n);
      sets.emplace_back(copies, copies + setSize);
      for (const LocusSpan span : spans) {
        std::vector<HmmWork> plain, vector;
        ASSERT_EQ(AnalyseSets(c, n, sets, span, ChainLanes::kPlain, plain), "");
        ASSERT_EQ(AnalyseSets(c, n, sets, span, ChainLanes::kAvx2, vector), "");
        for (std::size_t set = 0; set < sets.size(); ++set) {
          const std::string where = "cohort " + std::to_string(cohort) + ", " + std::to_string(count) +
                                    " sets, set " + std::to_string(set) + ", chain from locus " +
                                    std::to_string(span.first);
          EXPECT_EQ(vector[set].ForwardProbs, plain[set].ForwardProbs) << where;
          EXPECT_EQ(vector[set].ScaleFactors, plain[set].ScaleFactors) << where;
          EXPECT_EQ(vector[set].Posteriors, plain[set].Posteriors) << where;
        }
      }
    }
    // Allele 0 made of frequency 0 in both populations at locus 30, and given
    // to set 6's last copy there: the likelihood of every set with it
    // vanishes at that locus, and both carriers name the same first one, the
    // genome's locus 31 whichever chain holds it.
    for (int k = 0; k < 2; ++k) c.SetP(30, k, 0, 0.0);
    sets[6][setSize - kLoci + 30] = 0;
    for (const LocusSpan span : spans) {
      std::vector<HmmWork> plain, vector;
      const std::string failure = AnalyseSets(c, n, sets, span, ChainLanes::kPlain, plain);
      EXPECT_NE(failure.find("Zero likelihood! \n\nIndividual " + std::to_string(n + 1) + ", locus 31:"),
                std::string::npos)
          << failure;
      EXPECT_EQ(AnalyseSets(c, n, sets, span, ChainLanes::kAvx2, vector), failure);
    }
  }
}

// The K-population kernels with K = 2 against MyHMM: the same bits in every
// array and in the ancestry read from the posteriors, on random cohorts, with
// proportions of 0 and 1, with evidence against the proportions of 0 and 1
// (where the backward values of the population never entered are held at 0),
// and with one phase row shared by all members (a run without phase rows).
TEST_P(KernelBits, MultiwayKernelsWithTwoPopulationsGiveMyHmmBits) {
  std::mt19937 engine(17);
  for (int replicate = 0; replicate < 24; ++replicate) {
    HmmCase c = RandomCase(GetParam(), engine);
    const int variant = replicate % 4;
    if (variant == 1 || variant == 2) {
      c.SetQ(0, {1.0, 0.0});
      c.SetQ(1, {0.0, 1.0});
    }
    if (variant == 2) {
      for (int l = 0; l < kLoci; ++l) {
        // Allele k is rare in population k and common in the other.
        for (int k = 0; k < 2; ++k) {
          c.SetP(l, k, k, 1e-6);
          c.SetP(l, k, 1 - k, 0.9);
          c.SetP(l, k, 2, 0.1 - 1e-6);
        }
        for (int line = 0; line < c.s.LINES; ++line) {
          c.SetGenotype(0, line, l, 0);
          c.SetGenotype(1, line, l, 1);
        }
      }
    }
    if (variant == 3) c.s.PHASEINFO = 0;
    for (int n = 0; n < kIndividuals; ++n) {
      const std::string where = "replicate " + std::to_string(replicate) + " individual " + std::to_string(n);
      c.Run(n);
      const MultiwayModel model = MultiwayModelOf(c.s, c.data, c.est);
      MultiwayWork work;
      AllocateMultiwayWork(model, work);
      MultiwayHmm(model, n, c.CopiesOf(n), work);
      EXPECT_EQ(work.ForwardProbs, c.work.ForwardProbs) << where;
      EXPECT_EQ(work.ScaleFactors, c.work.ScaleFactors) << where;
      EXPECT_EQ(work.Posteriors, c.work.Posteriors) << where;
      for (int line = 0; line < c.s.LINES; ++line) {
        for (int l = 0; l < kLoci; ++l) {
          const int read = c.Phased() ? line : 1;  // unphased runs read copy 1
          ASSERT_EQ(CopyAncestry(model, work, read, l, 0),
                    AncestryFromFirstPopulation(c.s, c.work.Posteriors, line, l))
              << where << " copy " << line << " locus " << l;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, KernelBits,
                         ::testing::Values(Model{"PhasedHaploid", 1, -1}, Model{"PhasedDiploid", 2, -1},
                                           Model{"PhasedTriploid", 3, -1}, Model{"UnphasedMixture", 2, 1},
                                           Model{"UnphasedMarkov", 2, 0}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace veltro
