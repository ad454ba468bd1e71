// The binary genotype file of `veltro prepare --binary-genotypes`: a run that
// reads it writes every file a run on the text rows writes, a shard reads its
// own loci from it, and a binary file the data file no longer matches is
// ignored, as the run log says.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

namespace fs = std::filesystem;
using testing_support::FolderContents;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// Every file of a finished run but its log (which names its folder and
// times), and the log's genotypes record.
struct RunFiles {
  std::map<std::string, std::string> files;
  std::string genotypesRecord;
};

std::string LogRecord(const std::string& log, const std::string& kind) {
  const std::size_t at = log.find("\n" + kind + "\t");
  return at == std::string::npos ? "" : log.substr(at + 1, log.find('\n', at + 1) - at - 1);
}

RunFiles RunIn(const fs::path& folder, const std::vector<std::string>& args, const std::string& logName) {
  const ProgramResult run = RunProgram(folder, VELTRO_BINARY, args);
  EXPECT_EQ(run.status, 0) << folder << "\n" << run.output;
  RunFiles out;
  out.files = FolderContents(folder, "output.log");
  out.files["console"] = run.output;
  out.genotypesRecord = LogRecord(ScratchDir::ReadFile(folder / logName), "genotypes");
  return out;
}

// A prepared folder of a simulated cohort, from a PLINK fileset (unphased)
// or from a VCF (phased when the cohort is), with its binary file; beside it
// a copy without one.
void PrepareFolders(const ScratchDir& dir, const std::vector<std::string>& simulate, bool vcf) {
  std::vector<std::string> args = simulate;
  args.insert(args.end(), {"--out", "sim", "--plink", "--vcf", "--genetic-map", "--ancestry-files", "--sorted-alleles"});
  ProgramResult result = RunProgram(dir.path(), VELTRO_SIM_BINARY, args);
  ASSERT_EQ(result.status, 0) << result.output;
  std::vector<std::string> input = {"--bfile", "sim/cohort"};
  if (vcf) input = {"--vcf", "sim/cohort.vcf", "--pheno", "sim/cohort.pheno", "--map", "sim/cohort.map"};
  std::vector<std::string> prepare = {"prepare", "--q", "sim/cohort.Q", "--p", "sim/cohort.P", "--generations", "10",
                                      "--all-markers", "--mcreps", "4", "--extremes", "3", "--out", "binary",
                                      "--binary-genotypes"};
  prepare.insert(prepare.begin() + 1, input.begin(), input.end());
  result = RunProgram(dir.path(), VELTRO_BINARY, prepare);
  ASSERT_EQ(result.status, 0) << result.output;
  ASSERT_TRUE(dir.Exists("binary/genotypes.bin"));
  fs::copy(dir.path() / "binary", dir.path() / "text");
  fs::remove(dir.path() / "text/genotypes.bin");
}

TEST(BinaryGenotypes, RunsAndShardsOnTheBinaryFileWriteWhatTheTextRowsGive) {
  struct Cohort {
    std::vector<std::string> simulate;
    bool vcf;
  };
  const std::vector<Cohort> cohorts = {
      {{"--cases", "30", "--controls", "25", "--chromosomes", "3", "--markers", "21", "--missing-rate", "0.05"}, false},
      {{"--cases", "20", "--controls", "0", "--chromosomes", "3", "--markers", "18", "--phased"}, true},
  };
  const std::vector<std::vector<std::string>> runs = {
      {"--threads", "1"},
      {"--threads", "3"},
      {"--threads", "2", "--stream", "counter", "--chromosomes", "2", "--shard-out", "shard"},
  };
  for (const Cohort& cohort : cohorts) {
    SCOPED_TRACE(cohort.simulate.back());
    ScratchDir dir;
    PrepareFolders(dir, cohort.simulate, cohort.vcf);
    const bool phased = dir.Read("binary/mainparams").find("#define PHASED 1\n") != std::string::npos;
    ASSERT_EQ(phased, cohort.vcf);
    for (const auto& args : runs) {
      SCOPED_TRACE(args[1]);
      const bool shard = args.size() > 2;
      const std::string log = shard ? "shard/output.log" : "output.log";
      const RunFiles text = RunIn(dir.path() / "text", args, log);
      const RunFiles binary = RunIn(dir.path() / "binary", args, log);
      EXPECT_EQ(text.genotypesRecord, "");
      EXPECT_EQ(binary.genotypesRecord, "genotypes\tbinary\tgenotypes.bin");
      std::map<std::string, std::string> withoutBinary = binary.files;
      withoutBinary.erase("genotypes.bin");
      EXPECT_EQ(withoutBinary, text.files);
      if (shard) {
        EXPECT_EQ(dir.Read("binary/shard/shard.part"), dir.Read("text/shard/shard.part"));
        EXPECT_FALSE(dir.Read("text/shard/shard.part").empty());
      }
    }
  }
}

// The data file changed after the binary file was written: one code of the
// first individual's first row turned into the other, the size unchanged.
TEST(BinaryGenotypes, ABinaryFileTheDataFileNoLongerMatchesIsIgnored) {
  ScratchDir dir;
  PrepareFolders(dir, {"--cases", "15", "--controls", "15", "--chromosomes", "2", "--markers", "10"}, false);
  for (const char* folder : {"binary", "text"}) {
    std::string data = dir.Read(std::string(folder) + "/genotypes");
    const std::size_t rows = data.find('\n', data.find('\n') + 1) + 1;  // after the two header rows
    const std::size_t code = data.find_first_of("12", data.find(' ', data.find(' ', data.find(' ', rows) + 1) + 1));
    data[code] = data[code] == '1' ? '2' : '1';
    dir.Write(std::string(folder) + "/genotypes", data);
  }
  const RunFiles text = RunIn(dir.path() / "text", {"--threads", "1"}, "output.log");
  const RunFiles binary = RunIn(dir.path() / "binary", {"--threads", "1"}, "output.log");
  EXPECT_EQ(binary.genotypesRecord,
            "genotypes\ttext\tgenotypes.bin\tthe text file's CRC-32 differs from the one the binary file was "
            "written for");
  std::map<std::string, std::string> withoutBinary = binary.files;
  withoutBinary.erase("genotypes.bin");
  EXPECT_EQ(withoutBinary, text.files);
}

}  // namespace
}  // namespace veltro
