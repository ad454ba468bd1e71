// Members whose ancestry proportions are exactly 0 or 1 in the clustering
// results (rows "1.000000 0.000000", as a clustering run rounds them),
// though their genotypes carry both ancestries: `veltro check` passes the
// folder, the run goes to its end, and the model, which never enters a
// population of proportion 0, gives each such member a posterior of exactly
// 1 or 0 at every locus.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::Numbers;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

constexpr int kLoci = 300;

// Eight cases (individuals 1-8) and eight controls (9-16) on markers dense
// and informative enough that, over the stretches of the other ancestry a
// fixed member carries, the backward values of the population it never
// enters would pass the single-precision range if the recursion ran on.
const std::vector<std::string> kCohort = {"--seed", "3", "--cases", "8", "--controls", "8", "--chromosomes", "1",
                                          "--markers", "300", "--delta", "0.6", "--mcreps", "10", "--extremes", "2",
                                          "--out", "."};

// Individuals given all their ancestry from the first population, and from
// the second: one of each among the cases and among the controls.
const std::set<int> kFirstOnly = {1, 9};
const std::set<int> kSecondOnly = {2, 10};
const std::set<std::string> kFixedLabels = {"case1", "case2", "ctrl1", "ctrl2"};

// text with every line passed through edit (which may change it in place).
template <class Edit>
std::string EachLineEdited(const std::string& text, Edit edit) {
  std::istringstream in(text);
  std::string edited;
  for (std::string line; std::getline(in, line);) {
    edit(line);
    edited += line + "\n";
  }
  return edited;
}

// The clustering results with the fixed members' ancestry lines ("N (0) 3 :
// first second") set to exactly 1 and 0.
std::string WithFixedProportions(const std::string& results) {
  return EachLineEdited(results, [](std::string& line) {
    std::istringstream words(line);
    int individual = 0;
    std::string missing, pop, colon;
    if (!(words >> individual >> missing >> pop >> colon) || colon != ":") return;
    const std::string prefix = line.substr(0, line.find(':') + 1);
    if (kFirstOnly.count(individual) != 0) line = prefix + " 1.000000 0.000000";
    if (kSecondOnly.count(individual) != 0) line = prefix + " 0.000000 1.000000";
  });
}

// The data file with the fixed members' phenotype (the third word of each of
// their rows) set to -9, so that neither group holds them.
std::string WithoutFixedMembers(const std::string& data) {
  return EachLineEdited(data, [](std::string& line) {
    std::istringstream words(line);
    std::string label, pop, phenotype;
    if (!(words >> label >> pop >> phenotype) || kFixedLabels.count(label) == 0) return;
    std::string rest;
    std::getline(words, rest);
    line = label + " " + pop + " -9" + rest;
  });
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Variant {
  const char* name;
  std::vector<std::string> simulation;  // beyond kCohort
  const char* markovPhase;              // MARKOVPHASE for unphased data
};

TEST(FixedAncestry, MembersOfProportionZeroOrOneRunToTheEndWithPosteriorsOfZeroOrOne) {
  const std::vector<Variant> variants = {{"unphased, mixture phase model", {}, "0"},
                                         {"unphased, Markov phase model", {}, "1"},
                                         {"phased", {"--phased"}, "0"}};
  for (const Variant& variant : variants) {
    ScratchDir fixed, without;
    std::vector<std::string> args = kCohort;
    args.insert(args.end(), variant.simulation.begin(), variant.simulation.end());
    for (const ScratchDir* dir : {&fixed, &without}) {
      ASSERT_EQ(RunProgram(dir->path(), VELTRO_SIM_BINARY, args).status, 0) << variant.name;
      dir->Write("mainparams", Replaced(dir->Read("mainparams"), "MARKOVPHASE 0",
                                        std::string("MARKOVPHASE ") + variant.markovPhase));
      dir->Write("cohort_f", WithFixedProportions(dir->Read("cohort_f")));
    }
    without.Write("cohort", WithoutFixedMembers(without.Read("cohort")));

    const ProgramResult check = RunProgram(fixed.path(), VELTRO_BINARY, {"check"});
    EXPECT_EQ(check.status, 0) << variant.name << check.output;
    EXPECT_NE(check.output.find("the run would start cleanly"), std::string::npos) << variant.name << check.output;
    const ProgramResult run = RunProgram(fixed.path(), VELTRO_BINARY);
    ASSERT_EQ(run.status, 0) << variant.name << run.output;
    EXPECT_NE(run.output.find("\n All done. \n"), std::string::npos) << variant.name;
    for (const char* series : {"output_acas", "output_actr", "output_test1", "output_test_ctr", "output_test2"})
      EXPECT_EQ(Numbers(fixed.Read(series)).size(), static_cast<std::size_t>(kLoci)) << variant.name << series;
    for (const char* series : {"output_extrs1", "output_extrs2"})
      EXPECT_EQ(Numbers(fixed.Read(series)).size(), 2u) << variant.name << series;
    ASSERT_EQ(RunProgram(without.path(), VELTRO_BINARY).status, 0) << variant.name;

    // Each group of eight holds one member of posterior 1 and one of
    // posterior 0 beside the six it holds without them: its average is
    // (6 * the average of the six + 1) / 8. Both series hold five decimals.
    for (const char* series : {"output_acas", "output_actr"}) {
      const std::vector<double> all = Numbers(fixed.Read(series));
      const std::vector<double> rest = Numbers(without.Read(series));
      ASSERT_EQ(all.size(), rest.size()) << variant.name << series;
      for (std::size_t l = 0; l < all.size(); ++l)
        ASSERT_NEAR(8 * all[l], 6 * rest[l] + 1, 8e-5) << variant.name << " " << series << " locus " << l + 1;
    }
  }
}

}  // namespace
}  // namespace veltro
