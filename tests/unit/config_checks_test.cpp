/*
 * Runs the two settings checks on small changes to one acceptable configuration and compares the
 * exact console text, the exit status and whether the run ended. Tables hold the cases: each row
 * gets a fresh Settings, its change is applied, and the check is called inside RunCaptured, which
 * reports what was printed and whether the run was ended. The two checks differ in style:
 * CheckIfMissing gathers all its complaints before it ends the run, while CheckParamCombinations
 * ends at the first refusal but may print warnings on the way. The last tests look at effects on
 * the settings themselves and at defaults that a parameter file leaves in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/params.h"
#include "config_settings_probe.h"
#include "console.h"
#include "messages.h"

namespace veltro {
namespace {

using testing_support::PresetSettings;
using testing_support::RunCaptured;
using testing_support::TextStream;

const std::string& kExit = testing_support::kExitText;

// Defaults plus the settings a run must give: passes both checks.
Settings RunnableSettings() {
  // Starting from the program's own defaults makes a row's change the one departure from a valid
  // run, so a message can be traced to that change. It also lets rows rely on defaults, such as
  // ADMBURNIN 2500.
  Settings s = PresetSettings();
  s.DATAFILE = "data";
  s.NUMINDS = 10;
  s.NUMLOCI = 20;
  s.LABEL = 1;
  s.POPDATA = 0;
  s.POPFLAG = 0;
  s.PHENOTYPE = 1;
  s.EXTRACOLS = 0;
  // The default of -1 would be refused by CheckParamCombinations, which wants exactly 2 unless it
  // is called with the multiway range.
  s.MAXPOPS = 2;
  return s;
}

struct CheckRow {
  const char* name;
  // A plain function pointer, so the lambdas in the tables cannot capture anything; a row has to
  // state its whole change through the Settings it is handed.
  void (*change)(Settings&);  // applied to RunnableSettings
  std::string output;         // the exit message is added when the run ends
  // Also decides the expected status: 1 when the run ends, 0 when the check returns. A warning row
  // has output but false here.
  bool ends;
};

// The flags count as unset at exactly -1, so POPDATA -2 and POPFLAG 7 pass, whereas EXTRACOLS is
// tested by range and -2 is refused. NUMINDS and NUMLOCI must be above 0, so 0 fails as well. The
// messages come in a fixed order, and one exit text follows the last of them.
TEST(CheckIfMissing, ReportsEveryUnsetSettingThenStops) {
  const CheckRow rows[] = {
      {"all given", [](Settings&) {}, "", false},
      {"LABEL, POPDATA, POPFLAG, PHENOTYPE 2 and other values than -1 pass",
       [](Settings& s) { s.LABEL = 2; s.POPDATA = -2; s.POPFLAG = 7; s.PHENOTYPE = 0; }, "", false},
      {"only INFILE, NUMINDS and NUMLOCI set",
       [](Settings& s) { s.LABEL = s.POPDATA = s.POPFLAG = s.PHENOTYPE = s.EXTRACOLS = -1; },
       "Need to set LABEL=0 or 1 in the file mainparams\n"
       "Need to set POPDATA=0 or 1 in the file mainparams\n"
       "Need to set POPFLAG=0 or 1 in the file mainparams\n"
       "Need to set PHENOTYPE=0 or 1 in the file mainparams\n"
       "Need to set EXTRACOLS>=0 in the file mainparams\n",
       true},
      {"negative counts", [](Settings& s) { s.NUMINDS = -3; s.EXTRACOLS = -2; },
       "Need to set NUMINDS>0 in the file mainparams\nNeed to set EXTRACOLS>=0 in the file mainparams\n", true},
      {"no data file", [](Settings& s) { s.DATAFILE.clear(); s.NUMLOCI = 0; },
       "Need to specify the name of the data file\nNeed to set NUMLOCI>0 in the file mainparams\n", true},
  };
  for (const CheckRow& row : rows) {
    // Built anew for each row, so that neither a row's change nor a change made by the check
    // reaches the next row.
    Settings settings = RunnableSettings();
    row.change(settings);
    const auto call = RunCaptured([&] { CheckIfMissing(settings); });
    EXPECT_EQ(call.ended, row.ends) << row.name;
    EXPECT_EQ(call.output, row.output + (row.ends ? kExit : "")) << row.name;
    EXPECT_EQ(call.status, row.ends ? 1 : 0) << row.name;
  }
}

// The rule texts are compared character by character, so leading blanks, doubled marks and blanks
// before a line feed are part of the expected output.
const char kRule1[] = " USEPOPINFO does not work for ploidy >2\n";
const char kRule2[] = "phase info is only applicable to diploid data!! \n";
const char kRule3[] = "You need to specify a phase model using the parameter MARKOVPHASE!! \n";
const char kRule4[] = "unphased data only permitted for diploids!! \n";
const char kRule5[] = "please choose the LINKAGE option or the NOADMIX option, but not both \n";
const char kRule6[] =
    "Warning!, choosing both INFERLAMBDA and FREQSCORR parameters may leave the computer with insufficient "
    "information to estimate either parameter accurately \n";
// Has no line feed of its own, unlike the other rules; the exit text follows it directly.
const char kRule7[] = "You are only allowed to have NONPOLYMORPHICMARKERS >0 if you also have MARKERNAMES";
const char kRule8[] = "SITEBYSITE is not currently implemented for no-linkage model\n";
const char kRule9[] = "The ADMBURNIN should finish before the BURNIN!! \n";

TEST(CheckParamCombinations, RefusesTheFirstUnsupportedCombination) {
  // Copies as std::string, because two character arrays cannot be joined with +; one operand has
  // to be a string.
  const std::string r6 = kRule6, r8 = kRule8;
  const CheckRow rows[] = {
      {"runnable", [](Settings&) {}, "", false},
      {"rule 1 before rule 2", [](Settings& s) { s.LINES = 3; s.USEPOPINFO = 1; s.PHASEINFO = 1; }, kRule1, true},
      {"rule 1 wants USEPOPINFO exactly 1", [](Settings& s) { s.LINES = 3; s.USEPOPINFO = 2; }, "", false},
      {"rule 2", [](Settings& s) { s.LINES = 1; s.PHASEINFO = 1; }, kRule2, true},
      {"rule 3", [](Settings& s) { s.PHASEINFO = 1; s.PHASED = 0; s.LINKAGE = 1; }, kRule3, true},
      {"rule 3 passes with MARKOVPHASE 0",
       [](Settings& s) { s.PHASEINFO = 1; s.PHASED = 0; s.LINKAGE = 1; s.MARKOVPHASE = 0; }, "", false},
      {"rule 3 passes with MARKOVPHASE 1",
       [](Settings& s) { s.PHASEINFO = 1; s.PHASED = 0; s.LINKAGE = 1; s.MARKOVPHASE = 1; }, "", false},
      {"rule 3 wants PHASEINFO exactly 1",
       [](Settings& s) { s.PHASEINFO = 2; s.PHASED = 0; s.LINKAGE = 1; }, "", false},
      {"rule 4 with linkage", [](Settings& s) { s.LINES = 3; s.PHASED = 0; s.LINKAGE = 1; }, kRule4, true},
      {"rule 4 without linkage too", [](Settings& s) { s.LINES = 1; s.PHASED = 0; }, kRule4, true},
      {"unphased diploids pass", [](Settings& s) { s.PHASED = 0; }, "", false},
      {"rule 5 before rule 9", [](Settings& s) { s.LINKAGE = 1; s.NOADMIX = 1; s.BURNIN = 100; }, kRule5, true},
      {"rule 6 warns with the default INFERLAMBDA", [](Settings& s) { s.FREQSCORR = 1; }, kRule6, false},
      {"rule 6 silent without INFERLAMBDA", [](Settings& s) { s.FREQSCORR = 1; s.INFERLAMBDA = 0; }, "", false},
      {"rule 6 warning, then rule 7", [](Settings& s) { s.FREQSCORR = 1; s.NONPOLYMORPHICMARKERS = 2; },
       r6 + kRule7, true},
      {"rule 7 passes with MARKERNAMES", [](Settings& s) { s.NONPOLYMORPHICMARKERS = 2; s.MARKERNAMES = 1; }, "",
       false},
      {"rule 8 warns", [](Settings& s) { s.SITEBYSITE = 1; }, kRule8, false},
      {"rule 8 silent with linkage", [](Settings& s) { s.SITEBYSITE = 1; s.LINKAGE = 1; }, "", false},
      {"rule 9 with linkage at equal values", [](Settings& s) { s.LINKAGE = 1; s.BURNIN = 2500; }, kRule9, true},
      {"rule 9 passes one above", [](Settings& s) { s.LINKAGE = 1; s.BURNIN = 2501; }, "", false},
      {"rule 9 with NOADMIX", [](Settings& s) { s.NOADMIX = 1; s.BURNIN = 2000; }, kRule9, true},
      {"rule 9 not tested without LINKAGE or NOADMIX", [](Settings& s) { s.BURNIN = 5; }, "", false},
      {"PLOIDY 0", [](Settings& s) { s.LINES = 0; },
       "PLOIDY must be at least 1 (allele copies per individual and locus), not 0\n", true},
      {"PLOIDY -4 before MAXPOPS", [](Settings& s) { s.LINES = -4; s.MAXPOPS = 3; },
       "PLOIDY must be at least 1 (allele copies per individual and locus), not -4\n", true},
      {"MAXPOPS left at its default", [](Settings& s) { s.MAXPOPS = -1; },
       "Veltro handles exactly two ancestral populations: MAXPOPS must be 2, not -1\n", true},
      {"rule 8 warning, then MAXPOPS, naming the command for three populations",
       [](Settings& s) { s.SITEBYSITE = 1; s.MAXPOPS = 3; },
       r8 + "Veltro handles exactly two ancestral populations: MAXPOPS must be 2, not 3\n"
            "For 3 ancestral populations (a folder of veltro prepare --ancestries 3) run veltro multiway.\n",
       true},
      {"MAXPOPS beyond the multiway range names no command", [](Settings& s) { s.MAXPOPS = 9; },
       "Veltro handles exactly two ancestral populations: MAXPOPS must be 2, not 9\n", true},
      {"haploid phased data pass", [](Settings& s) { s.LINES = 1; }, "", false},
      {"MCREPS -1", [](Settings& s) { s.MCREPS = -1; },
       "MCREPS (bootstrap replicates per individual) must be 0 or more, not -1\n", true},
      {"MCREPS 0 passes", [](Settings& s) { s.MCREPS = 0; }, "", false},
  };
  for (const CheckRow& row : rows) {
    Settings settings = RunnableSettings();
    row.change(settings);
    const auto call = RunCaptured([&] { CheckParamCombinations(settings); });
    EXPECT_EQ(call.ended, row.ends) << row.name;
    EXPECT_EQ(call.output, row.output + (row.ends ? kExit : "")) << row.name;
    EXPECT_EQ(call.status, row.ends ? 1 : 0) << row.name;
  }
}

// Tests both ends of the range from inside and outside: 1 and 9 are refused, 2 and 8 pass. The
// value 3 passes here but is refused in the table above, where no range is given.
TEST(CheckParamCombinations, TheMultiwayRangeTakesTwoToEightPopulations) {
  const std::string refusal = "veltro multiway handles 2 to 8 ancestral populations: MAXPOPS must lie in that range, not ";
  // The first element names its type, which fixes the list as pairs of int and bool; the bare
  // braces after it are converted to that.
  for (const auto& [populations, ends] : {std::pair{1, true}, {2, false}, {3, false}, {8, false}, {9, true}}) {
    Settings settings = RunnableSettings();
    settings.MAXPOPS = populations;
    const auto call = RunCaptured([&] { CheckParamCombinations(settings, PopulationRange::kMultiway); });
    EXPECT_EQ(call.ended, ends) << populations;
    EXPECT_EQ(call.output, ends ? refusal + std::to_string(populations) + "\n" + kExit : "") << populations;
  }
}

// Rule 8 does more than warn: without LINKAGE it switches SITEBYSITE off in the caller's settings,
// so later code sees 0. With LINKAGE the value 3 stays as given.
TEST(CheckParamCombinations, ResetsSiteBySiteWithoutLinkage) {
  Settings unlinked = RunnableSettings();
  unlinked.SITEBYSITE = 3;
  // Copied before either check runs, so that both start with SITEBYSITE 3.
  Settings linked = unlinked;
  linked.LINKAGE = 1;
  // Captured just to keep the warning off the console; the assertions below read the settings,
  // which the check changes in place.
  RunCaptured([&] {
    CheckParamCombinations(unlinked);
    CheckParamCombinations(linked);
  });
  EXPECT_EQ(unlinked.SITEBYSITE, 0);
  EXPECT_EQ(linked.SITEBYSITE, 3);
}

// ADMBURNIN is not derived from BURNIN. A file that lowers BURNIN to 2000 and leaves ADMBURNIN out
// keeps 2500, and since 2500 is not below 2000, rule 9 ends a run with LINKAGE.
TEST(CheckParamCombinations, AdmBurninKeepsItsDefaultWhenOnlyBurninIsRead) {
  Settings settings = RunnableSettings();
  TextStream file("#define BURNIN 2000\n#define LINKAGE 1\n");
  ReadFile(file.get(), settings);
  EXPECT_EQ(settings.ADMBURNIN, 2500);
  const auto call = RunCaptured([&] { CheckParamCombinations(settings); });
  EXPECT_EQ(call.output, std::string(kRule9) + kExit);
}

}  // namespace
}  // namespace veltro
