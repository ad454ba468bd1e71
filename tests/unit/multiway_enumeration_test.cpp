// The K-population ancestry HMM against brute force: every ancestry path of a
// few loci enumerated for three and four populations, weighted by prior,
// transitions and emissions, and marginalised per locus.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "hmm_fixture.h"
#include "multiway/multiway_hmm.h"
#include "path_enumeration.h"

namespace veltro {
namespace {

using testing_support::EvidenceAgainstTheProportions;
using testing_support::HmmCase;
using testing_support::Model;
using testing_support::RandomCase;
using testing_support::ReferenceModel;
using testing_support::StateTable;

// The kernel run on individual n of c, with its retention table.
struct Analysis {
  MultiwayModel model;
  MultiwayWork work;

  Analysis(HmmCase& c, int n) {
    c.TabulateRetention(n);
    model = MultiwayModelOf(c.s, c.data, c.est);
    AllocateMultiwayWork(model, work);
    MultiwayHmm(model, n, c.CopiesOf(n), work);
  }

  // Posterior of state st (k for a phased copy, K i + j for a pair) at l.
  double Posterior(int line, int l, int st) const {
    const int K = model.populations;
    if (model.phased) return work.Posteriors[static_cast<std::size_t>((line * model.loci + l) * K + st)];
    return work.Posteriors[static_cast<std::size_t>(((st % K) * model.loci + l) * K + st / K)];
  }
  // Minus the sum of the logs of the scale factors of copy `line` (of the
  // pair, unphased).
  double LogLikelihood(int line) const {
    double sum = 0.0;
    for (int l = 0; l < model.loci; ++l)
      sum -= std::log(work.ScaleFactors[static_cast<std::size_t>(line * model.loci + l)]);
    return sum;
  }
};

// The enumerated probability that copy `copy` descends from population k at
// locus l: for an unphased pair, summed over the other copy's population.
long double CopyMarginal(const HmmCase& c, const StateTable& table, int copy, int l, int k) {
  if (c.Phased()) return table[static_cast<std::size_t>(l)][static_cast<std::size_t>(k)];
  long double sum = 0;
  for (int other = 0; other < c.M(); ++other) {
    const int pair = copy == 0 ? k * c.M() + other : other * c.M() + k;
    sum += table[static_cast<std::size_t>(l)][static_cast<std::size_t>(pair)];
  }
  return sum;
}

class Populations : public ::testing::TestWithParam<Model> {};

// Rounding as for two populations: single-precision running sums over up to
// K^2 = 16 terms per state, a few times 1e-7 per locus and pass.
constexpr double kEnumerationTolerance = 2e-6;

// Compares every state's posterior, every copy's ancestry and the
// log-likelihood of individual n with the enumeration; a state marked in
// `exactZero` must have posterior exactly 0.
void ExpectTheEnumeration(HmmCase& c, int n, const std::vector<bool>& exactZero, const std::string& where) {
  const Analysis kernel(c, n);
  const ReferenceModel reference{c, n};
  const int chains = c.Phased() ? c.s.LINES : 1;
  for (int line = 0; line < chains; ++line) {
    const StateTable expected = reference.Enumerate(line);
    for (int l = 0; l < c.s.NUMLOCI; ++l) {
      for (int st = 0; st < reference.States(); ++st) {
        const double actual = kernel.Posterior(line, l, st);
        if (exactZero[static_cast<std::size_t>(st)]) {
          EXPECT_EQ(actual, 0.0) << where << " copy " << line << " locus " << l << " state " << st;
        }
        EXPECT_NEAR(actual,
                    static_cast<double>(expected[static_cast<std::size_t>(l)][static_cast<std::size_t>(st)]),
                    kEnumerationTolerance)
            << where << " copy " << line << " locus " << l << " state " << st;
      }
      for (int copy = 0; copy < (c.Phased() ? 1 : 2); ++copy) {
        const int read = c.Phased() ? line : copy;
        for (int k = 0; k < c.M(); ++k) {
          EXPECT_NEAR(CopyAncestry(kernel.model, kernel.work, read, l, k),
                      static_cast<double>(CopyMarginal(c, expected, copy, l, k)), kEnumerationTolerance)
              << where << " copy " << read << " locus " << l << " population " << k;
        }
      }
    }
    // A relative error of a few times 1e-7 in each scale factor.
    EXPECT_NEAR(kernel.LogLikelihood(line), static_cast<double>(std::log(reference.Likelihood(line))), 1e-5)
        << where << " copy " << line;
  }
}

TEST_P(Populations, PosteriorsMatchEnumerationOfAllPaths) {
  HmmCase c = RandomCase(GetParam(), 61);
  const std::vector<bool> none(static_cast<std::size_t>(ReferenceModel{c, 0}.States()), false);
  for (int n = 0; n < c.s.NUMINDS; ++n) ExpectTheEnumeration(c, n, none, "individual " + std::to_string(n));
}

// Population 1 of proportion exactly 0 among the others: every state with a
// copy from it has posterior exactly 0 and the rest match the enumeration,
// on random genotypes and where every allele observed is far more frequent
// in population 1, so that its backward values, left to the recursion,
// would leave the single-precision range: within nine loci for a copy,
// within five for a pair of copies both from it (the ratio squared per step,
// and K^(2 L) paths to enumerate).
TEST_P(Populations, APopulationOfProportionZeroIsNeverEntered) {
  const Model model = GetParam();
  std::vector<double> q(static_cast<std::size_t>(model.pops), 1.0 / (model.pops - 1));
  q[1] = 0.0;
  const int states = model.phaseMixture < 0 ? model.pops : model.pops * model.pops;
  std::vector<bool> throughAbsent(static_cast<std::size_t>(states));
  for (int st = 0; st < states; ++st) {
    throughAbsent[static_cast<std::size_t>(st)] =
        model.phaseMixture < 0 ? st == 1 : st / model.pops == 1 || st % model.pops == 1;
  }
  for (bool against : {false, true}) {
    HmmCase c = against ? EvidenceAgainstTheProportions(model, 1, model.phaseMixture < 0 ? 9 : 5)
                        : RandomCase(model, 67);
    c.SetQ(0, q);
    ExpectTheEnumeration(c, 0, throughAbsent, against ? "evidence against" : "random genotypes");
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Populations,
                         ::testing::Values(Model{"PhasedDiploidThree", 2, 3, -1},
                                           Model{"PhasedTriploidFour", 3, 4, -1}, Model{"MixtureThree", 2, 3, 1},
                                           Model{"MarkovThree", 2, 3, 0}, Model{"MixtureFour", 2, 4, 1},
                                           Model{"MarkovFour", 2, 4, 0}),
                         [](const ::testing::TestParamInfo<Model>& info) { return info.param.name; });

}  // namespace
}  // namespace veltro
