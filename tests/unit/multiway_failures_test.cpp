// What the K-population HMM does with inputs it cannot analyse: a zero
// likelihood and a number of populations it was not built for.
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "hmm_fixture.h"
#include "messages.h"
#include "multiway/multiway_hmm.h"

namespace veltro {
namespace {

using testing_support::HmmCase;
using testing_support::RunCaptured;

// Individual 2 of three populations carries, at its second locus, an allele
// of frequency 0 in every population: the message names it and that locus
// (not the first locus where normalising fails), under each model.
TEST(MultiwayHmm, ZeroLikelihoodNamesTheIndividualAndLocusThenKills) {
  for (int model : {-1, 1, 0}) {
    HmmCase c(2, 3, 2, 3, 3, model);
    for (int l = 0; l < 3; ++l) {
      for (int k = 0; k < 3; ++k) {
        c.SetP(l, k, 0, 0.5);
        c.SetP(l, k, 1, 0.5);
      }
    }
    c.SetGenotype(1, 1, 1, 2);
    c.TabulateRetention(1);
    const MultiwayModel m = MultiwayModelOf(c.s, c.data, c.est);
    MultiwayWork work;
    AllocateMultiwayWork(m, work);
    const auto result = RunCaptured([&] { MultiwayHmm(m, 1, c.CopiesOf(1), work); });
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output,
              "Zero likelihood! \n\n"
              "Individual 2, locus 2: the genotypes there have probability 0 under the estimates (an observed "
              "allele has frequency 0 in every ancestral population of the individual at that locus?).\n" +
                  testing_support::kExitText)
        << "model " << model;
  }
}

TEST(MultiwayHmm, NineOrOnePopulationsEndTheRunNamingTheNumber) {
  for (int populations : {1, 9}) {
    HmmCase c(1, 2, 2, 2, 2, -1);
    c.TabulateRetention(0);
    MultiwayModel m = MultiwayModelOf(c.s, c.data, c.est);
    MultiwayWork work;
    AllocateMultiwayWork(m, work);
    m.populations = populations;  // nothing is read before K is checked
    const auto result = RunCaptured([&] { MultiwayHmm(m, 0, c.CopiesOf(0), work); });
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.output, "The ancestry model takes 2 to 8 ancestral populations, but it was given " +
                                 std::to_string(populations) + ".\n" + testing_support::kExitText);
  }
}

}  // namespace
}  // namespace veltro
