// End-to-end runs of the veltro binary on the small hand-checked fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "messages.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// The fixture stays in the source tree. Tests work on copies in a scratch directory, so they can
// rewrite a parameter or data file without touching the original.
const std::filesystem::path kSmall = std::filesystem::path(VELTRO_FIXTURES) / "small";
// Failing runs are expected to end with this text. Binding a reference reads nothing during static
// initialization; the string is first used inside the tests.
const std::string& kExit = testing_support::kExitText;
// Listed in the order a full run announces its files. Tests put "small" in front and check the
// whole list, so a file that should not have been written is noticed as well as a missing one.
const std::vector<std::string> kSeriesSuffixes = {"_acas",  "_actr",   "_test1", "_test_ctr",
                                                 "_test2", "_extrs1", "_extrs2"};

// Inputs are named smalldata and smalldata_f, while the series files the run writes start with
// "small_", so outputs never replace these copies.
void CopySmallFixture(const ScratchDir& dir) {
  for (const char* name : {"mainparams", "extraparams", "smalldata", "smalldata_f"}) dir.CopyIn(kSmall / name, name);
}

std::vector<double> ReadSeries(const ScratchDir& dir, const std::string& name) {
  return testing_support::Numbers(dir.Read(name));
}

// Standard output of one of the Python scripts beside these tests.
std::string ScriptOutput(const std::string& script, const std::string& arguments) {
  // The arguments reach the shell as they are, which lets one string carry several words. A caller
  // passing a path that may hold spaces has to quote it first, as the reanalysis test does with
  // ShellQuote.
  const std::string command =
      "python3 " + std::string(VELTRO_FIXTURES) + "/../e2e/" + script + " " + arguments;
  // popen captures standard output only; what the script writes to standard error goes to the
  // test's own log.
  FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  char buffer[512];
  // Reads until fread returns 0, so output longer than the buffer arrives in pieces. The pipe must
  // be drained before pclose, or a script still writing could fail on a closed pipe.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  // pclose returns the script's wait status, 0 only for a normal exit with code 0. This has to be
  // EXPECT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return text;
}

// Per-locus group averages from the brute-force enumeration script, for
// phenotype 1 (first line) and 0 (second line).
std::vector<std::vector<double>> EnumeratedAncestry(const std::string& model) {
  const std::string text = ScriptOutput("enumerate_paths.py", kSmall.string() + " " + model);
  std::vector<std::vector<double>> groups;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int phenotype;
    // The phenotype is read only to step past it: a line "1 0.5 0.4 0.3" becomes {0.5, 0.4, 0.3}.
    // Callers rely on the line order, cases at index 0 and controls at index 1.
    fields >> phenotype;
    std::vector<double> means;
    for (double mean; fields >> mean;) means.push_back(mean);
    groups.push_back(means);
  }
  return groups;
}

// A series file holds five decimals: half a unit of the last one, plus the
// single-precision group sums.
void ExpectSeriesNear(const std::vector<double>& actual, const std::vector<double>& expected) {
  // A length mismatch leaves this helper before the loop could index past the shorter vector; the
  // calling test carries on, already marked as failed.
  ASSERT_EQ(actual.size(), expected.size());
  // The tolerance is 5e-6 for rounding to five decimals plus 1e-6 for the single-precision sums.
  for (size_t l = 0; l < expected.size(); ++l) EXPECT_NEAR(actual[l], expected[l], 6e-6) << "locus " << l;
}

// Compared character for character, trailing spaces included. The banner comes out before the
// parameter files are read, so the tests of missing and empty parameter files expect it in front
// of their errors too.
std::string Banner() {
  const std::string rule(61, '-');
  return "\n\n" + rule + "\n  Veltro 1.0 (September 2004) \n" +
         "  Software for Mapping by Admixture Linkage Disequilibrium  \n" +
         "  Ancestry scans of admixed case-control cohorts \n" + rule + "\n\n\n";
}

// Compares the complete output, so a reworded, added or reordered message fails here. The Q shown
// is the mean of the four individuals' proportions: (0.3 + 0.6 + 0.45 + 0.8) / 4 = 0.5375.
TEST(Pipeline, FullRunPrintsEveryPhaseInOrderAndWritesTheSevenSeries) {
  ScratchDir dir;
  CopySmallFixture(dir);
  const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY);
  const std::string expected =
      Banner() +
      "Individual     4\nMarkers        3\nPopulations    2\nJump rate      2.000000\n"
      "\nReading data file \"smalldata\" ...\n\n"
      "Number of alleles per locus: min= 2; ave=2.0; max= 2\n"
      "\n\n--------------------------------------\n\n"
      "Finished initialization. \n"
      "Reading parameters from \"smalldata_ests\" ... \n"
      "Done. [ R=2.000000, Q=0.537500 ]\n"
      "Estimating ancestry proportions in cases ... \n"
      "Output \"small_acas\" created.\n"
      "Estimating ancestry proportions in controls ... \n"
      "Output \"small_actr\" created.\n"
      "Running parametric bootstrap in cases (20 reps) ... \n"
      "Computing cases-only tests ... \n"
      "Output \"small_test1\" created.\n"
      "Running parametric bootstrap in controls (20 reps) ... \n"
      "Computing control-only tests ... \n"
      "Output \"small_test_ctr\" created.\n"
      "Computing case-control tests ... \n"
      "Output \"small_test2\" created.\n"
      "Generating distribution of extreme values ... \n"
      "Output \"small_extrs1\" created.\n"
      "Output \"small_extrs2\" created.\n"
      "\n All done. \n";
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.status, 0);
  // Order of the 17 values: the jump rate, one proportion for each of the 4 individuals, then the
  // allele frequencies locus by locus, population 1 before population 2. Locus 1 gives 0.2 and 0.8
  // for the first population, then 0.7 and 0.3 for the second.
  EXPECT_EQ(dir.Read("smalldata_ests"),
            "2.000000\n0.300000\n0.600000\n0.450000\n0.800000\n"
            "0.200000\n0.800000\n0.700000\n0.300000\n"
            "0.350000\n0.650000\n0.900000\n0.100000\n"
            "0.500000\n0.500000\n0.150000\n0.850000\n");
  // The statistic files hold one value per locus, here 3. Only their length is checked; the digits
  // are pinned by the reanalysis test below.
  for (const char* series : {"small_test1", "small_test_ctr", "small_test2"}) {
    EXPECT_EQ(ReadSeries(dir, series).size(), 3u) << series;
  }
  // These files hold one maximum per null data set, not one value per locus, so this 3 does not
  // follow from the number of markers.
  for (const char* series : {"small_extrs1", "small_extrs2"}) EXPECT_EQ(ReadSeries(dir, series).size(), 3u);
}

// Checks the ancestry estimates against exhaustive enumeration under three phase models. The model
// name is also the script's argument, so it must be one the script knows. MCREPS is kept at 2
// because the bootstrap results are not looked at here.
TEST(Pipeline, GroupAncestryAgreesWithEnumerationOfAllPaths) {
  struct Case {
    const char* model;
    const char* extraparams;
  };
  const Case cases[] = {
      {"phased", "#define RANDOMIZE 0\n#define WHICHTEST 2\n#define MCREPS 2\n#define INFERLAMBDA 0\n"},
      {"mixture", "#define PHASED 0\n#define MARKOVPHASE 0\n#define WHICHTEST 2\n#define MCREPS 2\n"
                  "#define INFERLAMBDA 0\n"},
      {"markov", "#define PHASED 0\n#define MARKOVPHASE 1\n#define WHICHTEST 2\n#define MCREPS 2\n"
                 "#define INFERLAMBDA 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ScratchDir dir;
    CopySmallFixture(dir);
    dir.Write("extraparams", c.extraparams);
    const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto expected = EnumeratedAncestry(c.model);
    // Guards the two index accesses below, should the script print fewer lines than expected.
    ASSERT_EQ(expected.size(), 2u);
    ExpectSeriesNear(ReadSeries(dir, "small_acas"), expected[0]);
    ExpectSeriesNear(ReadSeries(dir, "small_actr"), expected[1]);
  }
}

// Every series file, digit for digit, against a reimplementation of the
// analysis in Python (its own generator, single-precision rounding and draw
// order), which pins the bootstraps and the extreme-value replicates too.
TEST(Pipeline, EverySeriesFileMatchesAnIndependentReanalysis) {
  const std::string replicates = "#define RANDOMIZE 0\n#define MCREPS 20\n#define EXTREMES 3\n";
  const struct {
    const char* name;
    std::string extraparams;
  } cases[] = {
      {"phased, cases and controls", replicates + "#define WHICHTEST 2\n"},
      {"phased, cases only", replicates + "#define WHICHTEST 1\n"},
      {"unphased mixture", replicates + "#define WHICHTEST 2\n#define PHASED 0\n#define MARKOVPHASE 0\n"},
      {"unphased Markov phase", replicates + "#define WHICHTEST 2\n#define PHASED 0\n#define MARKOVPHASE 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    CopySmallFixture(dir);
    dir.Write("extraparams", c.extraparams + "#define INFERLAMBDA 0\n");
    const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY);
    ASSERT_EQ(run.status, 0) << run.output;
    // The script is given nothing but the run directory, so it has to find the same edited
    // settings there that the binary used.
    std::istringstream expected(ScriptOutput("reference_run.py", testing_support::ShellQuote(dir.path().string())));
    int files = 0;
    // Each line is a file suffix, a tab and the series text, so "_acas" followed by a tab names
    // small_acas. getline strips the newline, which is put back before the exact comparison.
    for (std::string line; std::getline(expected, line); ++files) {
      const size_t tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos) << line;
      const std::string name = "small" + line.substr(0, tab);
      EXPECT_EQ(dir.Read(name), line.substr(tab + 1) + "\n") << name;
    }
    // Without this count a script that printed nothing would pass, since the loop would compare no
    // file. WHICHTEST 2 gives all seven files; WHICHTEST 1 gives three: _acas, _test1 and _extrs1.
    EXPECT_EQ(files, c.extraparams.find("WHICHTEST 2") != std::string::npos ? 7 : 3);
  }
}

// Options on the command line take the place of the fixture's settings. The value 258, which is 2
// modulo 256, is expected to select the same files as 2.
TEST(Pipeline, WhichTestAndExtremesChooseTheFilesWritten) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {{"-T", "0", "-X", "0"}, {"_acas", "_test1"}},
      {{"-T", "1", "-X", "2"}, {"_acas", "_test1", "_extrs1"}},
      {{"-T", "2", "-X", "0"}, {"_acas", "_actr", "_test1", "_test_ctr", "_test2"}},
      {{"-T", "258", "-X", "1"}, {"_acas", "_actr", "_test1", "_test_ctr", "_test2", "_extrs1", "_extrs2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[1] + " " + c.options[3]);
    ScratchDir dir;
    CopySmallFixture(dir);
    const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY, c.options);
    ASSERT_EQ(run.status, 0) << run.output;
    // Joined into one string so that the comparison covers the order of the announcements too; the
    // suffixes in a case must therefore follow the order of the run.
    std::string announced;
    for (const std::string& suffix : c.written) announced += "Output \"small" + suffix + "\" created.\n";
    std::string seen;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("Output \"", 0) == 0) seen += line + "\n";
    }
    EXPECT_EQ(seen, announced);
    for (const std::string& suffix : kSeriesSuffixes) {
      const bool wanted = std::find(c.written.begin(), c.written.end(), suffix) != c.written.end();
      EXPECT_EQ(dir.Exists("small" + suffix), wanted) << suffix;
    }
    // Index 1 is the value of -T and index 3 that of -X. Phases that were not chosen must not be
    // mentioned at all. The search for "controls" works because the banner only says
    // "case-control".
    const bool controls = c.options[1] == "2" || c.options[1] == "258";
    EXPECT_EQ(run.output.find("controls") != std::string::npos, controls);
    EXPECT_EQ(run.output.find("extreme values") != std::string::npos, c.options[3] != "0");
  }
}

// Failures in the middle of a run: each names its cause, ends with status 1
// through the usual exit text, and leaves the files written before it.
TEST(Pipeline, FailuresMidRunEndWithStatusOne) {
  struct Case {
    const char* name;
    std::string from, to;  // one edit of a fixture file
    const char* file;
    std::vector<std::string> options;
    std::string message;
    // Lists exactly what may be left behind. In the population case both ancestry files survive,
    // because they are written before the first bootstrap starts.
    std::vector<std::string> kept;  // series files written before the failure
  };
  const Case cases[] = {
      {"arrays beyond memory", "", "", "", {"-N", "2000000000", "-L", "2000000000"},
       "Error in assigning memory (not enough space?)\n", {}},
      // Allele 1 of locus 1, carried by individual 1, has frequency 0 in both populations.
      {"zero likelihood", "   1   0.200 0.700\n   2   0.800 0.300", "   1   0.000 0.000\n   2   1.000 1.000",
       "smalldata_f", {}, "Zero likelihood! \n\nIndividual 1, locus 1: ", {}},
      // Individual 2 (a case) has population 5: its bootstrap cannot start.
      {"population outside 1 to 3", "ind2 3 1", "ind2 5 1", "smalldata", {},
       "Cannot simulate individual 2: its population is 5", {"_acas", "_actr"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    CopySmallFixture(dir);
    if (!c.from.empty()) {
      std::string text = dir.Read(c.file);
      // Replaces all occurrences, since an individual has two rows in the data file. The search
      // restarts from the beginning each time, so a replacement that contained its own pattern
      // would never end.
      for (size_t at; (at = text.find(c.from)) != std::string::npos;) text.replace(at, c.from.size(), c.to);
      dir.Write(c.file, text);
    }
    const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY, c.options);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    // Without this check, output shorter than the exit text would wrap the unsigned subtraction
    // below and make substr throw.
    ASSERT_GE(run.output.size(), kExit.size());
    EXPECT_EQ(run.output.substr(run.output.size() - kExit.size()), kExit);
    for (const std::string& suffix : kSeriesSuffixes) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), suffix) != c.kept.end();
      EXPECT_EQ(dir.Exists("small" + suffix), kept) << suffix;
    }
  }
}

// Under an address-space limit (as a batch system sets one), a run whose
// arrays cannot all fit is refused before the data file is read, even when
// the arrays needed to read it would fit; a small run under the same limit
// completes. (The sanitizers reserve more address space than the limit.)
TEST(Pipeline, ARunBeyondTheMemoryLimitIsRefusedBeforeReadingTheData) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds need more address space than the limit";
#endif
  // 6,500,000 phased individuals at one locus: about 26 bytes each to read
  // the data (two one-byte allele codes, the individual's record), 50 in all
  // (its proportions and rate besides): 169 MB to read, 325 MB in all.
  const std::vector<std::string> limited = {"--as=285000000", VELTRO_BINARY};
  // The limit of 285 MB lies between the 169 MB needed for reading and the 325 MB needed in all. A
  // program that checked only the reading arrays would get as far as opening the data, so the
  // refusal has to come from the total.
  ScratchDir dir;
  CopySmallFixture(dir);
  std::vector<std::string> big = limited;
  big.insert(big.end(), {"-N", "6500000", "-L", "1"});
  // prlimit applies the limit and then executes the rest of its arguments, so the status and
  // output seen here are those of veltro.
  const ProgramResult refused = RunProgram(dir.path(), "prlimit", big);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output.find("Reading data file"), std::string::npos) << refused.output;
  const std::string ending = "Error in assigning memory (not enough space?)\n" + kExit;
  ASSERT_GE(refused.output.size(), ending.size());
  EXPECT_EQ(refused.output.substr(refused.output.size() - ending.size()), ending);

  // The counterpart: it shows that the limit alone does not stop the program, so the refusal above
  // is due to the size of the run.
  const ProgramResult small = RunProgram(dir.path(), "prlimit", limited);
  EXPECT_EQ(small.status, 0) << small.output;
}

// Every locus with a single allele: MAXALLELES is 1, while the simulation and
// the model still address two alleles per locus.
TEST(Pipeline, SingleAlleleLociRunToTheEnd) {
  ScratchDir dir;
  CopySmallFixture(dir);
  dir.Write("smalldata",
            "m1 m2 m3\n-1 0.05 0.4\n"
            "ind1 3 1 7 7 7\nind1 3 1 7 7 -9\nind2 3 1 7 7 7\nind2 3 1 7 7 7\n"
            "ind3 3 0 7 7 7\nind3 3 0 7 7 7\nind4 3 0 7 -9 7\nind4 3 0 7 7 7\n");
  std::string results = dir.Read("smalldata_f");
  // Keeps the results file up to its first locus table and appends three one-allele tables. Their
  // allele code 7 must match the data, and its frequency of 1 in both populations means no
  // observed allele has likelihood 0.
  results = results.substr(0, results.find("Locus 1 :"));
  for (const char* missing : {"0.0", "6.2", "6.2"}) {
    results += std::string("Locus : \n1 alleles\n") + missing + "% missing data\n   7   1.000 1.000\n\n";
  }
  dir.Write("smalldata_f", results + "Here the file ends.\n");
  const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY);
  EXPECT_EQ(run.status, 0) << run.output;
  // Confirms that the edited data really produced loci with one allele, rather than the run
  // passing on some other reading of the file.
  EXPECT_NE(run.output.find("Number of alleles per locus: min= 1; ave=1.0; max= 1"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\n All done. \n"), std::string::npos);
}

// Separate directories keep the second run from seeing or overwriting the first one's files. The
// bootstraps draw random numbers, so equal bytes also show that the draws repeat.
TEST(Pipeline, SameInputsGiveByteIdenticalFiles) {
  ScratchDir first, second;
  CopySmallFixture(first);
  CopySmallFixture(second);
  ASSERT_EQ(RunProgram(first.path(), VELTRO_BINARY).status, 0);
  ASSERT_EQ(RunProgram(second.path(), VELTRO_BINARY).status, 0);
  for (const std::string& suffix : kSeriesSuffixes) {
    EXPECT_EQ(first.Read("small" + suffix), second.Read("small" + suffix)) << suffix;
  }
}

// The directory is empty, where a plain run fails for lack of mainparams; status 0 therefore shows
// that these options are handled before the parameters are read.
TEST(Pipeline, HelpAndVersionReadNoFile) {
  ScratchDir empty;
  for (const char* option : {"--help", "-h"}) {
    const ProgramResult help = RunProgram(empty.path(), VELTRO_BINARY, {option});
    EXPECT_EQ(help.status, 0) << option;
    EXPECT_EQ(help.output.rfind("Usage: veltro", 0), 0u) << option;
  }
  const ProgramResult version = RunProgram(empty.path(), VELTRO_BINARY, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "Veltro 1.0 (September 2004)\n");
}

// Both parameter files are absent, yet only mainparams is reported: the run stops at the first one
// it cannot open.
TEST(Pipeline, AMissingParameterFileEndsTheRunWithStatusOne) {
  ScratchDir empty;
  const ProgramResult run = RunProgram(empty.path(), VELTRO_BINARY);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, Banner() + "Can't open the file \"mainparams\".\n" + kExit);
}

// Unlike a file that cannot be opened, empty files are read through, and the missing settings are
// reported together before the run ends.
TEST(Pipeline, EmptyParameterFilesReportEveryMissingSetting) {
  ScratchDir dir;
  dir.Write("mainparams", "");
  dir.Write("extraparams", "");
  const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, Banner() + testing_support::kEverySettingMissing + kExit);
}

}  // namespace
}  // namespace veltro
