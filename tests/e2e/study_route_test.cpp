// The route of a study as the README shows it: a cohort written by veltro-sim
// from the real haplotypes and the gzipped map that Debian ships, then
// `veltro prepare`, `veltro check` and `veltro`, each on the files the one
// before wrote, with no edit between them. The run must find the disease
// locus the simulation planted (its truth file), not merely finish.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const std::string kExample = "/usr/share/doc/shapeit4/examples/test";

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

// The value under `key` in a truth file ("key value" lines).
std::string TruthValue(const std::string& truth, const std::string& key) {
  std::istringstream lines(truth);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

TEST(StudyRoute, ShippedHaplotypesGoThroughPrepareCheckAndTheRunUnedited) {
  ASSERT_TRUE(std::filesystem::exists(kExample + "/reference.vcf.gz"))
      << "shapeit4-example is not installed (scripts/install-build-deps.sh installs it)";
  ScratchDir dir;
  // The README's cohort on six chromosomes and 300 + 300 members, to keep the test short.
  const ProgramResult sim = RunProgram(
      dir.path(), VELTRO_SIM_BINARY,
      {"--haplotypes", kExample + "/reference.vcf.gz", "--haplotype-map", kExample + "/chr20.b37.gmap.gz",
       "--chromosomes", "6", "--region-copies", "3", "--min-maf", "0.2", "--generations", "6", "--cases", "300",
       "--controls", "300", "--risk-ratio", "2.5", "--vcf", "--ancestry-files", "--genetic-map", "--out", "study"});
  ASSERT_EQ(sim.status, 0) << sim.output;

  const std::filesystem::path study = dir.path() / "study";
  const ProgramResult prepared =
      RunProgram(study, VELTRO_BINARY,
                 {"prepare", "--vcf", "cohort.vcf", "--pheno", "cohort.pheno", "--map", "cohort.map", "--q",
                  "cohort.Q", "--p", "cohort.P", "--generations", "auto", "--out", "run"});
  ASSERT_EQ(prepared.status, 0) << prepared.output;
  EXPECT_NE(prepared.output.find("300 cases, 300 controls, 0 neither"), std::string::npos) << prepared.output;

  const ProgramResult checked = RunProgram(study / "run", VELTRO_BINARY, {"check"});
  ASSERT_EQ(checked.status, 0) << checked.output;
  EXPECT_NE(checked.output.find("0 errors, 0 warnings"), std::string::npos) << checked.output;

  const ProgramResult run = RunProgram(study / "run", VELTRO_BINARY, {});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(study / "run" / "output_report.html"));

  // The strongest case-control locus lies on the planted chromosome, within
  // 10 cM of the planted position (ancestry tracts at 6 generations are
  // tens of cM long, so the peak is broad but not elsewhere).
  const std::string truth = dir.Read("study/truth");
  const std::string plantedChromosome = TruthValue(truth, "disease_chromosome");
  const double plantedCm = 100 * std::atof(TruthValue(truth, "disease_position").c_str());
  std::istringstream table(dir.Read("study/run/output_results.tsv"));
  std::string line;
  std::getline(table, line);
  const std::vector<std::string> header = Fields(line);
  size_t chromosome = 0, cm = 0, z = 0;
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i] == "chromosome") chromosome = i;
    if (header[i] == "position_cm") cm = i;
    if (header[i] == "casecontrol_z") z = i;
  }
  ASSERT_GT(z, 0u) << line;
  std::vector<std::string> top;
  double largest = -1;
  while (std::getline(table, line)) {
    const std::vector<std::string> row = Fields(line);
    const double value = std::fabs(std::atof(row[z].c_str()));
    if (value > largest) largest = value, top = row;
  }
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top[chromosome], plantedChromosome);
  EXPECT_NEAR(std::atof(top[cm].c_str()), plantedCm, 10.0);
}

}  // namespace
}  // namespace veltro
