/*
 * Checks the state a run starts from: recoded genotypes, start populations drawn at random or
 * taken from population information, population flags and phase values. Each test builds a
 * SetUpRun, changes its settings or data and then calls Run, which numbers the file codes and
 * calls Initialization with console output and program end captured. The number of random draws is
 * measured indirectly: the next BaseDraw of the run's source is compared with DrawAfter, so one
 * draw too many or too few makes the two sequences differ. Changes must come before Run, because
 * the file codes are numbered there.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "genotype_tables.h"
#include "messages.h"
#include "resampling/init.h"

namespace veltro {
namespace {

using testing_support::RunCaptured;

// The base draw that follows `count` draws of the unseeded sequence, from an
// independent generator: where Initialization must leave the run's one.
int DrawAfter(int count) {
  std::mt19937 engine;
  engine.discard(static_cast<unsigned long long>(count));
  // The shift keeps the top 15 of the engine's 32 bits, so the result lies in 0..32767 and fits an
  // int.
  return static_cast<int>(engine() >> 17);
}

constexpr int kMissingCode = -9;

// Three individuals, two copies, two loci; file codes with the missing code -9.
// Individual 1 (pop 1) is valid; individuals 2 (pop 0) and 3 (pop 3) are not
// valid for two populations. Individual 2 has one missing copy.
struct SetUpRun {
  Settings s;
  std::vector<int> genotypes;  // file codes
  InputData data;
  AlleleCoding coding;
  RandomSource random;

  SetUpRun() {
    s.NUMINDS = 3;
    s.LINES = 2;
    s.NUMLOCI = 2;
    s.MAXPOPS = 2;
    s.MISSING = kMissingCode;
    s.MAXALLELES = 2;
    s.POPDATA = 1;
    // Inside [0, 1], so tests that turn USEPOPINFO on pass the range check unless they set another
    // value.
    s.MIGRPRIOR = 0.05;
    // Genotype index order: individual, copy, locus.
    genotypes = {11, 12, 12, 11, /**/ 11, -9, 12, 12, /**/ 12, 12, 11, 11};
    data.Individuals.resize(3);
    data.Individuals[0].pop = 1;
    data.Individuals[1].pop = 0;
    data.Individuals[2].pop = 3;
    // One value per individual and locus. None is 0.5, so a reset to 0.5 shows in every element.
    data.PhaseInfo = {0.1, 0.9, 0.3, 0.7, 1.0, 0.0};
    // Two slots for each of the two loci: the codes of locus l start at l * MAXALLELES.
    coding.Translation.assign(4, 0);
    coding.NumAlleles.assign(2, 0);
  }

  // The table and numbering are local, so tests see the effects through s, data, coding and
  // random, which outlive the call.
  testing_support::CallResult Run() {
    GenotypeTable table;
    AlleleNumbering numbering;
    testing_support::NumberFileCodes(s, genotypes, table, numbering);
    return RunCaptured([&] { Initialization(s, random, table, numbering, data, coding); });
  }
};

const char kUsingPopInfo[] = "USING GIVEN POPULATION INFO TO SET INITIAL CONDITION\n";
const char kTwoAtRandom[] =
    "WARNING: unable to initialize 2 individuals to the predefined\n"
    "populations because their population names were not in the range\n"
    "{1..2}.  These individuals were initialized at random.\n";

TEST(Initialization, RecodesThenDrawsOneStatePerNonMissingCopy) {
  SetUpRun setUp;
  const auto result = setUp.Run();

  EXPECT_EQ(result.output, "");
  EXPECT_EQ(setUp.s.MISSING, -9);
  EXPECT_EQ(setUp.coding.NumAlleles, (std::vector<int>{2, 2}));
  // Locus 0 meets 11 first, locus 1 meets 12 first.
  EXPECT_EQ(setUp.coding.Translation, (std::vector<int>{11, 12, 12, 11}));
  // Of the 3 * 2 * 2 = 12 copies one is -9, which leaves 11 draws.
  EXPECT_EQ(setUp.random.BaseDraw(), DrawAfter(11)) << "one draw per non-missing copy";
}

TEST(Initialization, MissingTestUsesTheRecodedCode) {
  // The file's missing code 0 is an allele index, so it is moved to -9 first;
  // a recoded allele 0 must still draw a state.
  SetUpRun setUp;
  setUp.s.MISSING = 0;
  // Three of the twelve copies hold the missing code 0, so 9 draws remain. At both loci 5 is met
  // before 6 and becomes allele 0, the value a test against the old code would mistake for
  // missing.
  setUp.genotypes = {0, 5, 5, 6, 0, 0, 6, 6, 5, 5, 5, 6};
  setUp.Run();

  EXPECT_EQ(setUp.s.MISSING, -9);
  EXPECT_EQ(setUp.random.BaseDraw(), DrawAfter(9));
}

TEST(Initialization, StartsFromPopulationInformation) {
  struct Case {
    const char* name;
    int popdata;
    int useinfo;
    bool allValid;
    std::string output;
    int draws;  // one per non-missing copy drawn at random, in every pass
  };
  // Individual 1 takes its start from its population and needs no draw. Individual 2 has 3
  // non-missing copies and individual 3 has 4, so one pass over the invalid two draws 7 times and
  // two passes draw 14.
  const Case cases[] = {
      {"no POPDATA: random start", 0, 0, false, "Starting from a random configuration because POP=0\n", 11},
      {"all valid: no draw", 1, 0, true, kUsingPopInfo, 0},
      {"two invalid: drawn and reported", 1, 0, false, std::string(kUsingPopInfo) + kTwoAtRandom, 7},
      {"with USEPOPINFO: drawn twice, second pass silent", 1, 1, false,
       std::string(kUsingPopInfo) + kTwoAtRandom +
           "Warning: population prior for individual 2 is 0, which is not\n"
           "  in the range 1..2.  Population prior for this individual will\n"
           "  be ignored\n"
           "Warning: population prior for individual 3 is 3, which is not\n"
           "  in the range 1..2.  Population prior for this individual will\n"
           "  be ignored\n",
       14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpRun setUp;
    setUp.s.STARTATPOPINFO = 1;
    setUp.s.POPDATA = c.popdata;
    setUp.s.USEPOPINFO = c.useinfo;
    // Populations 2 and 1 both lie in 1..MAXPOPS, so no individual is left to be drawn.
    if (c.allValid) {
      setUp.data.Individuals[1].pop = 2;
      setUp.data.Individuals[2].pop = 1;
    }
    const auto result = setUp.Run();
    EXPECT_FALSE(result.ended);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(setUp.random.BaseDraw(), DrawAfter(c.draws));
  }
}

// Without a flag column the flags follow from the populations: 1 is in 1..2 and gets flag 1, while
// 0 and 3 are outside and get 0.
TEST(Initialization, UsePopInfoWithoutFlagColumnFlagsTheValidOnes) {
  SetUpRun setUp;
  setUp.s.USEPOPINFO = 1;
  setUp.s.POPFLAG = 0;
  const auto result = setUp.Run();

  EXPECT_FALSE(result.ended);
  EXPECT_EQ(setUp.data.Individuals[0].popflag, 1);
  EXPECT_EQ(setUp.data.Individuals[1].popflag, 0);
  EXPECT_EQ(setUp.data.Individuals[2].popflag, 0);
  EXPECT_NE(result.output.find("population prior for individual 3 is 3"), std::string::npos);
}

// Individual 2 also has an invalid population, but its flag is 0, so no warning names it.
// Individual 3 is flagged with population 3, so it is reported and its flag is cleared.
TEST(Initialization, UsePopInfoWithFlagColumnWarnsOnlyFlaggedIndividuals) {
  SetUpRun setUp;
  setUp.s.USEPOPINFO = 1;
  setUp.s.POPFLAG = 1;
  setUp.data.Individuals[0].popflag = 1;
  setUp.data.Individuals[1].popflag = 0;
  setUp.data.Individuals[2].popflag = 1;
  const auto result = setUp.Run();

  EXPECT_EQ(result.output,
            "Warning: population prior for individual 3 is 3, which is not\n"
            "  in the range 1..2.  Population prior for this individual will\n"
            "  be ignored\n");
  EXPECT_EQ(setUp.data.Individuals[0].popflag, 1);
  EXPECT_EQ(setUp.data.Individuals[2].popflag, 0);
}

TEST(Initialization, UsePopInfoStops) {
  struct Case {
    int popdata;
    double migrprior;
    std::string message;
  };
  // The last row keeps MIGRPRIOR in range, so that the absent POPDATA is the sole reason to stop.
  const Case cases[] = {
      {1, 1.5, "MIGRPRIOR (which is currently set to 1.500) must be in the range [0.0, 1.0]\n"},
      {1, -0.25, "MIGRPRIOR (which is currently set to -0.250) must be in the range [0.0, 1.0]\n"},
      {0, 0.05, "Can't apply USEPOPINFO because no POPDATA in input data file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SetUpRun setUp;
    setUp.s.USEPOPINFO = 1;
    setUp.s.POPDATA = c.popdata;
    setUp.s.MIGRPRIOR = c.migrprior;
    const auto result = setUp.Run();
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, c.message + testing_support::kExitText);
  }
}

TEST(Initialization, PhaseInfoResetOnlyForUnphasedLinkage) {
  struct Case {
    int linkage;
    int phased;
    bool reset;
  };
  for (const Case& c : {Case{1, 0, true}, Case{1, 1, false}, Case{0, 0, false}}) {
    SCOPED_TRACE("LINKAGE " + std::to_string(c.linkage) + " PHASED " + std::to_string(c.phased));
    SetUpRun setUp;
    setUp.s.LINKAGE = c.linkage;
    setUp.s.PHASED = c.phased;
    // Copied before the call, because Initialization changes PhaseInfo in place.
    const std::vector<double> read = setUp.data.PhaseInfo;
    setUp.Run();
    EXPECT_EQ(setUp.data.PhaseInfo, c.reset ? std::vector<double>(6, 0.5) : read);
  }
}

}  // namespace
}  // namespace veltro
