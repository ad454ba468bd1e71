// A locus with more allele codes than one byte can number, run end to end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const std::filesystem::path kSmall = std::filesystem::path(VELTRO_FIXTURES) / "small";

constexpr int kIndividuals = 200;
constexpr int kGroupCodes = 200;  // copies of each allele of the biallelic locus 2

// Whether copy c (0..399) of locus 2 carries allele 1: a fixed scatter with
// exactly half of the copies.
bool FirstAllele(int c) { return (c * 7) % (2 * kIndividuals) < kIndividuals; }

// 200 phased individuals, cases and controls alternating, on three loci.
// Locus 2 is biallelic, or, when wide, every copy has a code of its own: the
// copies of allele 1 codes 1000, 1001, ..., those of allele 2 codes 2000,
// 2001, ... (400 codes).
std::string DataFile(bool wide) {
  std::string text = "m1 m2 m3\n-1 0.05 0.4\n";
  int first = 0, second = 0;
  for (int n = 0; n < kIndividuals; ++n) {
    for (int line = 0; line < 2; ++line) {
      const int c = 2 * n + line;
      const bool one = FirstAllele(c);
      const int code = !wide ? (one ? 1 : 2) : one ? 1000 + first++ : 2000 + second++;
      text += "i" + std::to_string(n) + " 3 " + std::to_string(1 - n % 2) + " " + std::to_string(1 + (n + line) % 2) +
              " " + std::to_string(code) + " " + std::to_string(1 + (n / 3 + line) % 2) + "\n";
    }
  }
  return text;
}

// Each wide code has its allele's frequency divided by the 200 codes that
// share it, in both populations alike: the emission of every copy is its
// biallelic one times a factor common to both populations, so the ancestry
// posteriors are those of the biallelic data. The divided frequencies are
// exact in the file's six decimals.
std::string ResultsFile(bool wide) {
  std::string text = "Run parameters:\n   200 individuals\n   3 loci\n   2 populations assumed\n\n"
                     "Mean value of r = 2.0000\n\nInferred ancestry of individuals:\n"
                     "        Label (%Miss) Pop:  Inferred clusters\n";
  for (int n = 0; n < kIndividuals; ++n) {
    const double q = 0.2 + 0.003 * n;
    char row[80];
    std::snprintf(row, sizeof row, "%3d     (0)    3 :  %.3f %.3f\n", n + 1, q, 1.0 - q);
    text += row;
  }
  text += "\nEstimated Allele Frequencies in each population\n\n"
          "Locus 1 :\n2 alleles\n0.0% missing data\n   1   0.200 0.700\n   2   0.800 0.300\n\nLocus 2 :\n";
  if (wide) {
    text += "400 alleles\n0.0% missing data\n";
    for (int k = 0; k < kGroupCodes; ++k) text += std::to_string(1000 + k) + " 0.001500 0.004000\n";
    for (int k = 0; k < kGroupCodes; ++k) text += std::to_string(2000 + k) + " 0.003500 0.001000\n";
  } else {
    text += "2 alleles\n0.0% missing data\n   1   0.300 0.800\n   2   0.700 0.200\n";
  }
  text += "\nLocus 3 :\n2 alleles\n0.0% missing data\n   1   0.500 0.150\n   2   0.500 0.850\n\nHere the file ends.\n";
  return text;
}

struct Scan {
  ProgramResult run;
  std::vector<double> cases, controls;
};

Scan RunScan(bool wide) {
  ScratchDir dir;
  for (const char* name : {"mainparams", "extraparams"}) dir.CopyIn(kSmall / name, name);
  dir.Write("smalldata", DataFile(wide));
  dir.Write("smalldata_f", ResultsFile(wide));
  Scan scan;
  scan.run = RunProgram(dir.path(), VELTRO_BINARY, {"-N", "200", "-R", "2", "-X", "0"});
  scan.cases = testing_support::Numbers(dir.Read("small_acas"));
  scan.controls = testing_support::Numbers(dir.Read("small_actr"));
  return scan;
}

// The scans are compared within the series' five decimals: the wide
// frequencies are proportional to the biallelic ones only up to their
// single-precision reading.
TEST(WideLocus, FourHundredCodesScanAsTheirTwoAllelesDo) {
  const Scan biallelic = RunScan(false);
  const Scan wide = RunScan(true);
  ASSERT_EQ(biallelic.run.status, 0) << biallelic.run.output;
  ASSERT_EQ(wide.run.status, 0) << wide.run.output;
  EXPECT_NE(wide.run.output.find("Number of alleles per locus: min= 2; ave=134.7; max=400"), std::string::npos)
      << wide.run.output;
  ASSERT_EQ(wide.cases.size(), 3u);
  ASSERT_EQ(wide.controls.size(), 3u);
  for (std::size_t l = 0; l < 3; ++l) {
    EXPECT_NEAR(wide.cases[l], biallelic.cases[l], 2e-5) << "locus " << l + 1;
    EXPECT_NEAR(wide.controls[l], biallelic.controls[l], 2e-5) << "locus " << l + 1;
  }
}

}  // namespace
}  // namespace veltro
