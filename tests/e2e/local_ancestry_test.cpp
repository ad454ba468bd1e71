// --write-local-ancestry on folders written by `veltro prepare`: the run's
// other files and console stay as they were, the export is the same on any
// number of threads, bcftools reads it and its dosages agree with the run's
// own group averages, plink2 imports its DS dosages, the memory check counts
// what it keeps, and a folder without the marker table is refused before
// anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "wide_folder.h"

namespace veltro {
namespace {

namespace fs = std::filesystem;
using testing_support::Numbers;
using testing_support::FolderContents;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const char* const kExport = "output_local_ancestry.vcf.gz";

bool Installed(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string SimulatedRate(const ScratchDir& dir) {
  std::istringstream lines(dir.Read("sim/cohort_f"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Mean value of r = ", 0) == 0) return line.substr(18);
  }
  return "";
}

// A cohort written by veltro-sim and prepared into dir/run from its VCF
// (phased calls give phased data) or its PLINK fileset.
void PreparedCohort(const ScratchDir& dir, bool phased) {
  std::vector<std::string> args = {"--cases", "24", "--controls", "18", "--chromosome-length", "1.0,0.6", "--markers",
                                   "15", "--mcreps", "6", "--extremes", "3", "--plink", "--vcf", "--ancestry-files",
                                   "--genetic-map", "--out", "sim"};
  if (phased) args.push_back("--phased");
  ASSERT_EQ(RunProgram(dir.path(), VELTRO_SIM_BINARY, args).status, 0);
  std::vector<std::string> prepare = {"prepare", "--q", "sim/cohort.Q", "--p", "sim/cohort.P", "--generations",
                                      SimulatedRate(dir), "--mcreps", "6", "--extremes", "3", "--out", "run"};
  if (phased) {
    prepare.insert(prepare.end(), {"--vcf", "sim/cohort.vcf", "--pheno", "sim/cohort.pheno", "--map", "sim/cohort.map"});
  } else {
    prepare.insert(prepare.end(), {"--bfile", "sim/cohort"});
  }
  const ProgramResult prepared = RunProgram(dir.path(), VELTRO_BINARY, prepare);
  ASSERT_EQ(prepared.status, 0) << prepared.output;
}

// Rows of numbers separated by tabs or commas (bcftools' vector fields).
std::vector<std::vector<double>> Rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::replace(line.begin(), line.end(), ',', '\t');
    rows.push_back(Numbers(line));
  }
  return rows;
}

TEST(LocalAncestryExport, LeavesTheRunAsItWasAndIsTheSameOnAnyNumberOfThreads) {
  ScratchDir dir;
  PreparedCohort(dir, true);
  fs::copy(dir.path() / "run", dir.path() / "one");
  fs::copy(dir.path() / "run", dir.path() / "four");
  const ProgramResult plain = RunProgram(dir.path() / "run", VELTRO_BINARY, {"--threads", "1"});
  const ProgramResult one = RunProgram(dir.path() / "one", VELTRO_BINARY, {"--write-local-ancestry", "--threads", "1"});
  const ProgramResult four = RunProgram(dir.path() / "four", VELTRO_BINARY, {"--threads", "4", "--write-local-ancestry"});
  ASSERT_EQ(plain.status, 0) << plain.output;
  ASSERT_EQ(one.status, 0) << one.output;
  ASSERT_EQ(four.status, 0) << four.output;

  std::map<std::string, std::string> before = FolderContents(dir.path() / "run");
  std::map<std::string, std::string> after = FolderContents(dir.path() / "one");
  EXPECT_EQ(after.count(kExport), 1u);
  EXPECT_EQ(after.count(std::string(kExport) + ".tbi"), 1u);
  EXPECT_EQ(FolderContents(dir.path() / "four")[kExport], after[kExport]);
  for (const auto& [name, bytes] : before) {
    // The log names the command, the times, the files and the phases.
    if (name != "output.log") {
      EXPECT_EQ(after[name], bytes) << name;
    }
  }
  const std::string log = after["output.log"];
  EXPECT_NE(log.find(std::string("output\t") + kExport + "\t"), std::string::npos) << log;

  // The console is the plain run's with the two files announced after the tests.
  const std::string anchor = "Output \"output_test2\" created.\n";
  const std::size_t at = plain.output.find(anchor) + anchor.size();
  ASSERT_NE(plain.output.find(anchor), std::string::npos);
  EXPECT_EQ(one.output, plain.output.substr(0, at) + "Output \"" + kExport + "\" created.\nOutput \"" + kExport +
                            ".tbi\" created.\n" + plain.output.substr(at));
  EXPECT_EQ(four.output, one.output);
}

// The export's dosages against the run's own posteriors: each group's mean
// over its members and copies is the group's series (_acas, _actr: single
// precision, five decimals); for phased data the copies' AP add up to DS.
// bcftools prints six significant digits, so each value it shows is within
// 5e-6 of the float written.
TEST(LocalAncestryExport, BcftoolsReadsDosagesThatAverageToTheRunsSeries) {
  if (!Installed("bcftools")) GTEST_SKIP() << "bcftools is not installed";
  for (const bool phased : {true, false}) {
    SCOPED_TRACE(phased ? "phased" : "unphased");
    ScratchDir dir;
    PreparedCohort(dir, phased);
    const fs::path run = dir.path() / "run";
    ASSERT_EQ(RunProgram(run, VELTRO_BINARY, {"--write-local-ancestry"}).status, 0);

    const ProgramResult header = RunProgram(run, "bcftools", {"view", "-h", kExport});
    ASSERT_EQ(header.status, 0);
    for (const char* line : {"##source=Veltro 1.0", "##veltro_seed=5489 (default)", "##veltro_PHASED=",
                                    "##veltro_MCREPS=6", "##FORMAT=<ID=DS,Number=1,Type=Float"}) {
      EXPECT_NE(header.output.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(header.output.find("##FORMAT=<ID=AP,Number=2") != std::string::npos, phased);
    const ProgramResult samples = RunProgram(run, "bcftools", {"query", "-l", kExport});
    EXPECT_EQ(Numbers(samples.output).size(), 0u);  // sample names, not numbers
    std::istringstream names(samples.output);
    std::vector<std::string> ids;
    for (std::string id; std::getline(names, id);) ids.push_back(id);
    ASSERT_EQ(ids.size(), 42u);
    EXPECT_EQ(ids.front(), "case1");
    EXPECT_EQ(ids.back(), "ctrl18");

    const ProgramResult places = RunProgram(run, "bcftools", {"query", "-f", "%CHROM\t%POS\t%ID\t%REF\t%ALT\n", kExport});
    std::istringstream markers(dir.Read("run/markers.tsv"));
    std::string line, expected;
    std::getline(markers, line);
    while (std::getline(markers, line)) {
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
      expected += f[1] + "\t" + f[2] + "\t" + f[4] + "\t" + f[5] + "\t" + f[6] + "\n";
    }
    EXPECT_EQ(places.output, expected);

    const auto dosages = Rows(RunProgram(run, "bcftools", {"query", "-f", "[%DS\t]\n", kExport}).output);
    const auto copies = Rows(RunProgram(run, "bcftools", {"query", "-f", "[%AP\t]\n", kExport}).output);
    const std::vector<double> cases = Numbers(dir.Read("run/output_acas"));
    const std::vector<double> controls = Numbers(dir.Read("run/output_actr"));
    ASSERT_EQ(dosages.size(), 30u);
    for (std::size_t l = 0; l < dosages.size(); ++l) {
      ASSERT_EQ(dosages[l].size(), 42u);
      double caseSum = 0.0, controlSum = 0.0;
      for (std::size_t m = 0; m < 42; ++m) (m < 24 ? caseSum : controlSum) += dosages[l][m];
      EXPECT_NEAR(caseSum / 48.0, cases[l], 1e-5) << l;
      EXPECT_NEAR(controlSum / 36.0, controls[l], 1e-5) << l;
      if (!phased) continue;
      ASSERT_EQ(copies[l].size(), 84u);
      for (std::size_t m = 0; m < 42; ++m) {
        EXPECT_NEAR(copies[l][2 * m] + copies[l][2 * m + 1], dosages[l][m], 2e-5) << l << " " << m;
      }
    }
    // The index serves a region: chromosome 2 alone.
    const auto second = Rows(RunProgram(run, "bcftools", {"query", "-r", "2", "-f", "%POS\n", kExport}).output);
    EXPECT_EQ(second.size(), 15u);
  }
}

// plink2 keeps a dosage in steps of 1/16384 and writes six significant
// digits: within 1e-4 of DS.
TEST(LocalAncestryExport, Plink2ImportsTheDosages) {
  if (!Installed("bcftools") || !Installed("plink2")) GTEST_SKIP() << "bcftools or plink2 is not installed";
  ScratchDir dir;
  PreparedCohort(dir, false);
  const fs::path run = dir.path() / "run";
  ASSERT_EQ(RunProgram(run, VELTRO_BINARY, {"--write-local-ancestry"}).status, 0);
  // Count ALT, the allele a VCF's DS counts.
  const ProgramResult alleles = RunProgram(run, "bcftools", {"query", "-f", "%ID\t%ALT\n", kExport});
  dir.Write("run/alt.txt", alleles.output);
  const ProgramResult plink = RunProgram(run, "plink2", {"--vcf", kExport, "dosage=DS", "--export", "A",
                                                         "--export-allele", "alt.txt", "--out", "imported"});
  ASSERT_EQ(plink.status, 0) << plink.output;
  const auto dosages = Rows(RunProgram(run, "bcftools", {"query", "-f", "[%DS\t]\n", kExport}).output);
  std::istringstream raw(dir.Read("run/imported.raw"));
  std::string line;
  std::getline(raw, line);  // FID IID PAT MAT SEX PHENOTYPE, then a column per marker
  std::size_t member = 0;
  for (; std::getline(raw, line); ++member) {
    std::istringstream fields(line);
    std::string fid, iid, pat, mat, sex, phenotype;
    fields >> fid >> iid >> pat >> mat >> sex >> phenotype;
    std::size_t l = 0;
    for (double value; fields >> value; ++l) EXPECT_NEAR(value, dosages[l][member], 1e-4) << iid << " " << l;
    EXPECT_EQ(l, dosages.size()) << iid;
  }
  EXPECT_EQ(member, 42u);
}

TEST(LocalAncestryExport, AFolderWithoutTheMarkerTableIsRefused) {
  ScratchDir dir;
  PreparedCohort(dir, false);
  fs::remove(dir.path() / "run" / "markers.tsv");
  const ProgramResult run = RunProgram(dir.path() / "run", VELTRO_BINARY, {"--write-local-ancestry"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("Option --write-local-ancestry cannot be used here: cannot open \"markers.tsv\": the "
                            "local-ancestry files need the marker and sample tables that `veltro prepare` writes"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(dir.Exists("run/output_acas"));
  EXPECT_FALSE(dir.Exists(std::string("run/") + kExport));
  // `veltro check` with the option finds the same.
  const ProgramResult check = RunProgram(dir.path() / "run", VELTRO_BINARY, {"check", "--write-local-ancestry"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.output.find("error: --write-local-ancestry: cannot open \"markers.tsv\""), std::string::npos)
      << check.output;
}

// The posteriors the export keeps (4 bytes per individual, locus and copy)
// are counted by the memory check before the data file is read: 200,000
// individuals at 200 loci need about 90 MB to run and 320 MB more to keep
// them, so under a 300 MB address-space limit the plain run goes on to read
// its data while the export is refused at once.
TEST(LocalAncestryExport, TheKeptPosteriorsAreCountedByTheMemoryCheck) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds need more address space than the limit";
#endif
  ScratchDir dir;
  const int individuals = 200000, loci = 200;
  testing_support::WriteWideFolder(dir, individuals, loci);
  const std::vector<std::string> limited = {"--as=300000000", VELTRO_BINARY, "--threads", "1", "-N",
                                            std::to_string(individuals), "-L", std::to_string(loci)};
  const ProgramResult plain = RunProgram(dir.path(), "prlimit", limited);
  EXPECT_NE(plain.output.find("Reading data file"), std::string::npos) << plain.output;
  std::vector<std::string> exporting = limited;
  exporting.push_back("--write-local-ancestry");
  const ProgramResult refused = RunProgram(dir.path(), "prlimit", exporting);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output.find("Reading data file"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("Error in assigning memory (not enough space?)\n"), std::string::npos)
      << refused.output;
}

}  // namespace
}  // namespace veltro
