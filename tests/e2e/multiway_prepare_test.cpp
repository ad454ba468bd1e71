// `veltro prepare --ancestries 3` on a three-population cohort of veltro-sim:
// the folder carries the .Q and .P as read, in the population order asked
// for; a .P whose columns or alleles are the other way round, and tables of
// the wrong shape, are refused naming the file, the line and the value; the
// two-population analysis refuses the folder and names the command to run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

namespace fs = std::filesystem;
using testing_support::Numbers;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

std::vector<std::vector<double>> Rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) rows.push_back(Numbers(line));
  }
  return rows;
}

std::string Text(const std::vector<std::vector<double>>& rows) {
  std::string text;
  for (const std::vector<double>& row : rows) {
    for (size_t k = 0; k < row.size(); ++k) {
      char value[32];
      std::snprintf(value, sizeof value, "%s%.6f", k == 0 ? "" : " ", row[k]);
      text += value;
    }
    text += "\n";
  }
  return text;
}

void Simulate(const ScratchDir& dir) {
  const ProgramResult result = RunProgram(
      dir.path(), VELTRO_SIM_BINARY,
      {"--ancestries", "3", "--ancestry-means", "0.6,0.3,0.1", "--risk-population", "3", "--cases", "60",
       "--controls", "40", "--markers", "60", "--generations", "8", "--vcf", "--ancestry-files", "--genetic-map",
       "--out", "sim"});
  ASSERT_EQ(result.status, 0) << result.output;
}

ProgramResult Prepare(const ScratchDir& dir, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"prepare", "--vcf", "sim/cohort.vcf", "--pheno", "sim/cohort.pheno", "--map",
                                   "sim/cohort.map", "--q", "sim/cohort.Q", "--p", "sim/cohort.P", "--generations",
                                   "8", "--all-markers", "--out", "out", "--force"};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunProgram(dir.path(), VELTRO_BINARY, args);
}

// The results file's proportions per sample and the frequencies of code 2 per
// locus (loci in order: with --all-markers every marker of the VCF).
struct ResultsTables {
  std::vector<std::vector<double>> q, p;
};

ResultsTables ReadResults(const std::string& text) {
  ResultsTables tables;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(" 3 : ");
    if (colon != std::string::npos) tables.q.push_back(Numbers(line.substr(colon + 5)));
    if (line.rfind("2 ", 0) == 0 && colon == std::string::npos && line.find("alleles") == std::string::npos) {
      std::vector<double> row = Numbers(line);
      row.erase(row.begin());
      tables.p.push_back(row);
    }
  }
  return tables;
}

TEST(MultiwayPrepare, TheFolderCarriesTheEstimatesInThePopulationOrderAsked) {
  ScratchDir dir;
  Simulate(dir);
  const std::vector<std::vector<double>> q = Rows(dir.Read("sim/cohort.Q"));
  const std::vector<std::vector<double>> p = Rows(dir.Read("sim/cohort.P"));
  ASSERT_EQ(q[0].size(), 3u);
  const std::vector<int> order = {3, 1, 2};  // populations 1, 2, 3 of the run are these columns
  const ProgramResult prepared = Prepare(dir, {"--ancestries", "3", "--population-order", "3,1,2"});
  ASSERT_EQ(prepared.status, 0) << prepared.output;
  EXPECT_NE(dir.Read("out/mainparams").find("#define MAXPOPS 3\n"), std::string::npos);
  const ResultsTables results = ReadResults(dir.Read("out/genotypes_f"));
  EXPECT_NE(dir.Read("out/genotypes_f").find("\n3 populations assumed\n"), std::string::npos);
  ASSERT_EQ(results.q.size(), q.size());
  ASSERT_EQ(results.p.size(), p.size());
  std::vector<double> sums(3, 0.0);
  for (size_t n = 0; n < q.size(); ++n) {
    ASSERT_EQ(results.q[n].size(), 3u);
    // Printed to six decimals summing to 1, the proportions are kept as read.
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(results.q[n][k], q[n][static_cast<size_t>(order[k] - 1)]) << n;
      sums[k] += q[n][static_cast<size_t>(order[k] - 1)];
    }
  }
  // The frequencies of code 2 may move by a millionth so that each column's
  // two frequencies read back in single precision sum to 1.
  for (size_t l = 0; l < p.size(); ++l) {
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(results.p[l][k], p[l][static_cast<size_t>(order[k] - 1)], 1.5e-6) << l;
    }
  }
  const std::vector<std::vector<double>> populations = Rows(dir.Read("out/populations.tsv").substr(
      dir.Read("out/populations.tsv").find('\n') + 1));
  ASSERT_EQ(populations.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(populations[k][0], static_cast<double>(k + 1));
    EXPECT_EQ(populations[k][1], static_cast<double>(order[k]));
    EXPECT_NEAR(populations[k][2], sums[k] / static_cast<double>(q.size()), 5e-7);
  }
  // --first-population alone takes that column first, the rest in order.
  ASSERT_EQ(Prepare(dir, {"--ancestries", "3", "--first-population", "3"}).status, 0);
  EXPECT_EQ(ReadResults(dir.Read("out/genotypes_f")).q[0], results.q[0]);
}

TEST(MultiwayPrepare, TheTwoPopulationAnalysisNamesTheCommandForTheFolder) {
  ScratchDir dir;
  Simulate(dir);
  ASSERT_EQ(Prepare(dir, {"--ancestries", "3"}).status, 0);
  const ProgramResult run = RunProgram(dir.path() / "out", VELTRO_BINARY, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("Veltro handles exactly two ancestral populations: MAXPOPS must be 2, not 3\n"
                            "For 3 ancestral populations (a folder of veltro prepare --ancestries 3) run veltro "
                            "multiway.\n"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "output_summary.txt"));
}

struct Spoiled {
  const char* what;
  std::function<void(const ScratchDir&)> spoil;
  std::vector<std::string> options;
  std::vector<std::string> messages;  // each in the refusal, the first right after "veltro prepare: "
};

TEST(MultiwayPrepare, MisreadOrMisshapenTablesAreRefusedNamingTheFileLineAndValue) {
  ScratchDir dir;
  Simulate(dir);
  const std::string q_text = dir.Read("sim/cohort.Q");
  const std::string p_text = dir.Read("sim/cohort.P");
  const std::vector<std::vector<double>> p = Rows(p_text);
  // The .P's columns 2, 3, 1 as its 1, 2, 3: the .Q's first population is
  // then its third column, the second its first, the third its second.
  std::vector<std::vector<double>> rotated, flipped;
  for (const std::vector<double>& row : p) {
    rotated.push_back({row[1], row[2], row[0]});
    flipped.push_back({1.0 - row[0], 1.0 - row[1], 1.0 - row[2]});
  }
  const std::string three = "--ancestries";
  const std::vector<Spoiled> cases = {
      {"columns in another order", [&](const ScratchDir& d) { d.Write("sim/cohort.P", Text(rotated)); }, {three, "3"},
       {"sim/cohort.P: the genotype counts predicted from the .Q and this .P do not fit the observed ones",
        "they fit better with its columns in the order 3,1,2: its populations are in another order than the .Q's"}},
      {"frequencies of the other allele", [&](const ScratchDir& d) { d.Write("sim/cohort.P", Text(flipped)); },
       {three, "3"},
       {"sim/cohort.P: the genotype counts predicted",
        "they fit when its frequencies are taken as those of the other allele: give --flip-p"}},
      {"three columns read as two", [](const ScratchDir&) {}, {},
       {"sim/cohort.Q line 1: expected 2 columns (one proportion per ancestral population), found 3; a clustering "
        "run with 3 populations needs --ancestries 3"}},
      {"two columns where three are asked", [](const ScratchDir& d) { d.Write("sim/cohort.Q", "0.5 0.5\n"); },
       {three, "3"}, {"sim/cohort.Q line 1: expected 3 columns (one proportion per ancestral population), found 2"}},
      {"proportions that do not sum to 1",
       [&](const ScratchDir& d) { d.Write("sim/cohort.Q", "0.50 0.30 0.10\n" + q_text.substr(q_text.find('\n') + 1)); },
       {three, "3"}, {"sim/cohort.Q line 1: proportions 0.50, 0.30 and 0.10 do not sum to 1: their sum is 0.90"}},
      {"a frequency beyond 1",
       [&](const ScratchDir& d) {
         const size_t second = p_text.find('\n') + 1;
         d.Write("sim/cohort.P", p_text.substr(0, second) + "0.2 1.5 0.3\n" + p_text.substr(p_text.find('\n', second) + 1));
       },
       {three, "3"}, {"sim/cohort.P line 2: frequency \"1.5\" is not a number in [0, 1]"}},
  };
  for (const Spoiled& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("sim/cohort.Q", q_text);
    dir.Write("sim/cohort.P", p_text);
    c.spoil(dir);
    fs::remove_all(dir.path() / "out");
    const ProgramResult result = Prepare(dir, c.options);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("veltro prepare: " + c.messages[0]), std::string::npos) << result.output;
    for (const std::string& message : c.messages) EXPECT_NE(result.output.find(message), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
  }
}

}  // namespace
}  // namespace veltro
