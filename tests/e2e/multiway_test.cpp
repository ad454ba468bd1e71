// `veltro multiway` end to end: on a two-population folder its first
// population is the analysis itself (every series at its printed digits) and
// its second the mirror image; on a three-population cohort with a locus
// planted for the minor ancestry it finds that locus; the files are the same
// on any number of threads; the report page of a small three-population run
// is well-formed, with a dot per locus and the summary's threshold in every
// plot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browser.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::Numbers;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;
using testing_support::ShellQuote;

// The columns of a tab-separated table with a header, by name; "NA" reads as NaN.
std::map<std::string, std::vector<std::string>> Columns(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> names;
  std::istringstream header(line);
  for (std::string name; std::getline(header, name, '\t');) names.push_back(name);
  std::map<std::string, std::vector<std::string>> columns;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string field;
    for (size_t c = 0; c < names.size() && std::getline(fields, field, '\t'); ++c) columns[names[c]].push_back(field);
  }
  return columns;
}

// The values of one population's rows of a results column.
std::vector<double> PopulationColumn(const std::map<std::string, std::vector<std::string>>& table,
                                     const std::string& column, const std::string& population) {
  std::vector<double> values;
  const std::vector<std::string>& populations = table.at("population");
  for (size_t row = 0; row < populations.size(); ++row) {
    if (populations[row] == population) values.push_back(std::strtod(table.at(column)[row].c_str(), nullptr));
  }
  return values;
}

// A value as the analysis's series files print it.
std::string SeriesText(const std::vector<double>& values) {
  std::string text;
  for (double value : values) {
    char field[64];
    std::snprintf(field, sizeof field, "%5.5f ", value);
    text += field;
  }
  return text + "\n";
}

ProgramResult Multiway(const ScratchDir& dir, const std::string& folder, const std::string& threads,
                       std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"multiway", "--threads", threads};
  args.insert(args.end(), more.begin(), more.end());
  return RunProgram(dir.path() / folder, VELTRO_BINARY, args);
}

// veltro prepare of the three-population cohort veltro-sim wrote into sim/.
ProgramResult PrepareThreeWay(const ScratchDir& dir, const std::string& mcreps, const std::string& extremes,
                              const std::string& out) {
  return RunProgram(dir.path(), VELTRO_BINARY,
                    {"prepare", "--vcf", "sim/cohort.vcf", "--pheno", "sim/cohort.pheno", "--map", "sim/cohort.map",
                     "--q", "sim/cohort.Q", "--p", "sim/cohort.P", "--ancestries", "3", "--generations", "8",
                     "--mcreps", mcreps, "--extremes", extremes, "--all-markers", "--out", out});
}

TEST(Multiway, TwoPopulationsGiveTheAnalysisAndItsMirrorImage) {
  ScratchDir dir;
  const ProgramResult sim = RunProgram(dir.path(), VELTRO_SIM_BINARY,
                                       {"--cases", "40", "--controls", "30", "--markers", "40", "--mcreps", "6",
                                        "--extremes", "4", "--missing-rate", "0.02", "--out", "two"});
  ASSERT_EQ(sim.status, 0) << sim.output;
  ASSERT_EQ(RunProgram(dir.path() / "two", VELTRO_BINARY, {"--threads", "2"}).status, 0);
  const ProgramResult run = Multiway(dir, "two", "3");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto table = Columns(dir.Read("two/multiway_results.tsv"));
  const std::pair<const char*, const char*> series[] = {{"output_acas", "case_ancestry"},
                                                        {"output_actr", "control_ancestry"},
                                                        {"output_test1", "cases_z"},
                                                        {"output_test_ctr", "controls_z"},
                                                        {"output_test2", "casecontrol_z"}};
  for (const auto& [file, column] : series) {
    EXPECT_EQ(SeriesText(PopulationColumn(table, column, "1")), dir.Read(std::string("two/") + file)) << file;
  }
  const auto extremes = Columns(dir.Read("two/multiway_extremes.tsv"));
  for (const auto& [file, column] : {std::pair{"output_extrs1", "cases_1"}, {"output_extrs2", "casecontrol_1"}}) {
    std::vector<double> values;
    for (const std::string& text : extremes.at(column)) values.push_back(std::strtod(text.c_str(), nullptr));
    EXPECT_EQ(SeriesText(values), dir.Read(std::string("two/") + file)) << file;
  }
  // Ancestry from the second population is the rest of each copy's, so its
  // group means add to 1 with the first's and its statistics are theirs
  // with the sign turned (up to the rounding of single-precision sums).
  for (const char* column : {"case_ancestry", "control_ancestry"}) {
    const std::vector<double> first = PopulationColumn(table, column, "1");
    const std::vector<double> second = PopulationColumn(table, column, "2");
    for (size_t l = 0; l < first.size(); ++l) EXPECT_NEAR(first[l] + second[l], 1.0, 1e-5) << column << l;
  }
  for (const char* column : {"cases_z", "controls_z", "casecontrol_z"}) {
    const std::vector<double> first = PopulationColumn(table, column, "1");
    const std::vector<double> second = PopulationColumn(table, column, "2");
    for (size_t l = 0; l < first.size(); ++l) EXPECT_NEAR(first[l], -second[l], 1e-3) << column << l;
  }
  // Without the permutation test no statistic holds its level on estimated
  // inputs: the summary headlines none and says what would bring one in.
  const std::string summary = dir.Read("two/multiway_summary.txt");
  EXPECT_NE(summary.find(":\n  none\nNot headlined:\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("  permutation   not in this run: it needs controls (WHICHTEST 2) and\n"
                         "                --permutations N"),
            std::string::npos)
      << summary;
}

TEST(Multiway, FindsALocusPlantedForTheMinorAncestryOfThree) {
  ScratchDir dir;
  const ProgramResult sim = RunProgram(
      dir.path(), VELTRO_SIM_BINARY,
      {"--ancestries", "3", "--ancestry-means", "0.6,0.3,0.1", "--risk-population", "3", "--risk-ratio", "3",
       "--generations", "8", "--cases", "300", "--controls", "300", "--markers", "60", "--vcf", "--ancestry-files",
       "--genetic-map", "--out", "sim"});
  ASSERT_EQ(sim.status, 0) << sim.output;
  const ProgramResult prepared = PrepareThreeWay(dir, "20", "60", "run");
  ASSERT_EQ(prepared.status, 0) << prepared.output;
  const std::vector<std::string> permute = {"--permutations", "199", "--permutation-seed", "7"};
  const ProgramResult run = Multiway(dir, "run", "4", permute);
  ASSERT_EQ(run.status, 0) << run.output;
  // The planted locus: its marker's index, from the truth file.
  std::istringstream truth(dir.Read("sim/truth"));
  int planted = 0;
  for (std::string key; truth >> key;) {
    if (key == "nearest_marker_index") truth >> planted;
  }
  ASSERT_GT(planted, 0);
  const auto table = Columns(dir.Read("run/multiway_results.tsv"));
  for (const char* column : {"cases_z", "casecontrol_z", "permutation_z"}) {
    const std::vector<double> z = PopulationColumn(table, column, "3");
    size_t strongest = 0;
    for (size_t l = 0; l < z.size(); ++l) strongest = std::fabs(z[l]) > std::fabs(z[strongest]) ? l : strongest;
    EXPECT_LE(std::abs(static_cast<int>(strongest) + 1 - planted), 3) << column;
    EXPECT_GT(z[strongest], 0.0) << column;  // cases carry more of the risk population's ancestry
  }
  const std::string summary = dir.Read("run/multiway_summary.txt");
  const std::string third = summary.substr(summary.find("Population 3:"));
  const size_t begin = third.find("cases-only");
  const std::string cases_line = third.substr(begin, third.find('\n', begin) - begin);
  EXPECT_NE(cases_line.find(": significant"), std::string::npos) << summary;
  // The headline is the permutation statistic alone, at the minor
  // population and the planted locus (whether it passes the genome-wide
  // threshold at this size is the power the statistics page measures); the
  // bootstrap ones are listed with the reason.
  const std::string headline = summary.substr(summary.find("Headline:"), summary.find("Not headlined:") -
                                                                              summary.find("Headline:"));
  const std::string lead = "permutation   strongest population 3, locus ";
  ASSERT_NE(headline.find(lead), std::string::npos) << summary;
  const int headlined = std::atoi(headline.c_str() + headline.find(lead) + lead.size());
  EXPECT_LE(std::abs(headlined - planted), 3) << summary;
  EXPECT_EQ(headline.find("cases-only"), std::string::npos) << summary;
  const std::string others = summary.substr(summary.find("Not headlined:"));
  for (const char* statistic : {"\n  cases-only    family-wise error", "\n  case-control  family-wise error"}) {
    EXPECT_NE(others.find(statistic), std::string::npos) << statistic;
  }
  // Any number of threads writes the same files.
  const std::string results = dir.Read("run/multiway_results.tsv");
  const std::string extremes = dir.Read("run/multiway_extremes.tsv");
  ASSERT_EQ(Multiway(dir, "run", "1", permute).status, 0);
  EXPECT_EQ(dir.Read("run/multiway_results.tsv"), results);
  EXPECT_EQ(dir.Read("run/multiway_extremes.tsv"), extremes);
  EXPECT_EQ(dir.Read("run/multiway_summary.txt"), summary);
}

TEST(Multiway, PermutationsWithoutControlsAreRefused) {
  // The permutation test shuffles case and control labels: a folder of
  // cases alone (WHICHTEST 1) has none to shuffle, and nothing is written.
  ScratchDir dir;
  const ProgramResult sim = RunProgram(dir.path(), VELTRO_SIM_BINARY,
                                       {"--ancestries", "3", "--cases", "30", "--controls", "0", "--markers", "10",
                                        "--vcf", "--ancestry-files", "--genetic-map", "--out", "sim"});
  ASSERT_EQ(sim.status, 0) << sim.output;
  const ProgramResult prepared = PrepareThreeWay(dir, "2", "0", "cases");
  ASSERT_EQ(prepared.status, 0) << prepared.output;
  const ProgramResult run = Multiway(dir, "cases", "1", {"--permutations", "10"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("Option --permutations needs cases and controls (WHICHTEST 2), but WHICHTEST is 1: the "
                            "permutation test compares the two groups.\n"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "cases" / "multiway_results.tsv"));
}


// The value after "threshold " on the line of statistic in the summary's
// section of population (from 1); "none" when the line has no threshold.
std::string SummaryThreshold(const std::string& summary, int population, const std::string& statistic) {
  const std::string section = summary.substr(summary.find("\nPopulation " + std::to_string(population) + ":"));
  const size_t begin = section.find("  " + statistic + " ");
  const std::string line = section.substr(begin, section.find('\n', begin) - begin);
  const size_t at = line.find("threshold ");
  return at == std::string::npos ? "none" : line.substr(at + 10, line.find(':', at) - at - 10);
}

// A small three-population run with controls, null extremes and
// permutations in dir/run.
void RunSmallThreeWay(const ScratchDir& dir) {
  const ProgramResult sim = RunProgram(
      dir.path(), VELTRO_SIM_BINARY,
      {"--ancestries", "3", "--ancestry-means", "0.6,0.3,0.1", "--generations", "8", "--cases", "40", "--controls",
       "40", "--markers", "20", "--vcf", "--ancestry-files", "--genetic-map", "--out", "sim"});
  ASSERT_EQ(sim.status, 0) << sim.output;
  ASSERT_EQ(PrepareThreeWay(dir, "10", "39", "run").status, 0);
  const ProgramResult run = Multiway(dir, "run", "2", {"--permutations", "39"});
  ASSERT_EQ(run.status, 0) << run.output;
}

TEST(MultiwayPage, PlotsHoldADotPerLocusAndTheSummarysThresholdPerPopulation) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(RunSmallThreeWay(dir));
  const std::string summary = dir.Read("run/multiway_summary.txt");
  EXPECT_NE(summary.find("The page multiway_report.html shows"), std::string::npos) << summary;
  const size_t loci = PopulationColumn(Columns(dir.Read("run/multiway_results.tsv")), "cases_z", "1").size();
  ASSERT_GT(loci, 0u);

  // Per plot: its dots, and whether its 5 % line (dashed "6 3") lies where
  // the y axis's ticks put -log10 of the two-sided normal p of the
  // summary's threshold, within a third of a pixel ("none": no line). A
  // permutation plot's threshold is given as a range LOW:HIGH that its line
  // must lie in.
  const std::string script =
      "import math, sys, xml.etree.ElementTree as tree\n"
      "ns = '{http://www.w3.org/2000/svg}'\n"
      "for arg in sys.argv[1:]:\n"
      "    name, threshold = arg.split('=')\n"
      "    root = tree.parse(name).getroot()\n"
      "    assert root.tag == ns + 'svg', name\n"
      "    dots = sum(p.get('d').count('h0') for p in root.iter(ns + 'path') if p.get('class') == 'dots')\n"
      "    ticks = [(float(t.text), float(t.get('y')) - 4) for t in root.iter(ns + 'text')\n"
      "             if t.get('text-anchor') == 'end']\n"
      "    (v0, y0), (v1, y1) = ticks[0], ticks[-1]\n"
      "    lines = [float(l.get('y1')) for l in root.iter(ns + 'line') if l.get('stroke-dasharray') == '6 3']\n"
      "    place = 'none'\n"
      "    def y(z):\n"
      "        return y0 + (-math.log10(math.erfc(z / math.sqrt(2))) - v0) / (v1 - v0) * (y1 - y0)\n"
      "    if lines and ':' in threshold:\n"
      "        low, high = (float(v) for v in threshold.split(':'))\n"
      "        below = lines[0] < y(low) + 0.34\n"
      "        place = 'at' if below and (math.isinf(high) or lines[0] > y(high) - 0.34) else 'off'\n"
      "    elif lines:\n"
      "        place = 'at' if abs(y(float(threshold)) - lines[0]) < 0.34 else 'off'\n"
      "    print(name, dots, place)\n";
  dir.Write("run/plots.py", script);
  // The permutation's 5 % threshold T is the second largest of its 39
  // labellings' maxima over every locus of every population; a locus's
  // genome-wide p is (1 + the maxima at or above |z|) / 40, so T is at least
  // the |z| of every locus with p above 5 % and below that of every locus
  // at or under it.
  double low = 0.0, high = INFINITY;
  const auto table = Columns(dir.Read("run/multiway_results.tsv"));
  for (const char* population : {"1", "2", "3"}) {
    const std::vector<double> z = PopulationColumn(table, "permutation_z", population);
    const std::vector<double> gw = PopulationColumn(table, "permutation_gw", population);
    for (size_t l = 0; l < z.size(); ++l) {
      if (!std::isfinite(z[l])) continue;
      if (gw[l] * 20 > 1.0) low = std::max(low, std::fabs(z[l]));
      else high = std::min(high, std::fabs(z[l]));
    }
  }
  ASSERT_GT(low, 0.0);
  char range[64];
  std::snprintf(range, sizeof range, "%.17g:%.17g", low, high);
  const std::string permutationRange = range;
  std::string command = "cd " + ShellQuote((dir.path() / "run").string()) + " && python3 plots.py";
  std::string expected;
  std::vector<std::string> plots;
  for (int k = 1; k <= 3; ++k) {
    for (const auto& [key, statistic] : std::vector<std::pair<std::string, std::string>>{
             {"permutation", "permutation"}, {"cases", "cases-only"}, {"controls", "control-only"},
             {"casecontrol", "case-control"}}) {
      const std::string name = "multiway_manhattan_" + std::to_string(k) + "_" + key + ".svg";
      const std::string threshold = key == "permutation" ? permutationRange : SummaryThreshold(summary, k, statistic);
      command += " " + name + "=" + threshold;
      plots.push_back(name);
      expected += name + " " + std::to_string(loci) + (threshold == "none" ? " none\n" : " at\n");
    }
  }
  ASSERT_EQ(std::system((command + " >plots.txt 2>&1").c_str()), 0) << dir.Read("run/plots.txt");
  EXPECT_EQ(dir.Read("run/plots.txt"), expected);
  // Bootstrap statistics with null extremes have a line: the table is not all "none".
  EXPECT_NE(expected.find(" at\n"), std::string::npos);

  // The page: every element closed in order (void elements aside), a
  // section and a table of the strongest loci per population, the plots
  // inline, the summary with its headline.
  const std::string check =
      "import html.parser, sys\n"
      "class Check(html.parser.HTMLParser):\n"
      "    void = {'meta', 'br', 'img', 'input', 'link', 'hr'}\n"
      "    def __init__(self):\n"
      "        super().__init__(); self.open = []; self.count = {}\n"
      "    def handle_starttag(self, tag, attrs):\n"
      "        self.count[tag] = self.count.get(tag, 0) + 1\n"
      "        if tag not in self.void: self.open.append(tag)\n"
      "    def handle_startendtag(self, tag, attrs):\n"
      "        self.count[tag] = self.count.get(tag, 0) + 1\n"
      "    def handle_endtag(self, tag):\n"
      "        assert self.open and self.open.pop() == tag, tag\n"
      "c = Check(); c.feed(open('multiway_report.html').read()); c.close()\n"
      "assert not c.open, c.open\n"
      "print(c.count.get('h2'), c.count.get('svg'), c.count.get('table'), c.count.get('script', 0))\n";
  dir.Write("run/page.py", check);
  ASSERT_EQ(std::system(("cd " + ShellQuote((dir.path() / "run").string()) + " && python3 page.py >page.txt 2>&1")
                            .c_str()),
            0)
      << dir.Read("run/page.txt");
  // Summary and three populations; four plots and one table each; no script.
  EXPECT_EQ(dir.Read("run/page.txt"), "4 12 3 0\n");
  const std::string page = dir.Read("run/multiway_report.html");
  EXPECT_NE(page.find("Headline: the statistics whose family-wise error"), std::string::npos);
  EXPECT_NE(page.find("Strongest loci by the permutation statistic (headlined)"), std::string::npos);
  for (const std::string& name : plots) EXPECT_NE(page.find(dir.Read("run/" + name)), std::string::npos) << name;
}

// In a real browser the page loads without a console message and holds its
// twelve plots under the three populations' headings. Skips where chromium
// is not installed (scripts/install-build-deps.sh --browser installs it).
TEST(MultiwayPage, LoadsInAHeadlessBrowserWithItsPlots) {
  if (!testing_support::HaveChromium()) {
    GTEST_SKIP() << "chromium is not installed; scripts/install-build-deps.sh --browser installs it";
  }
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(RunSmallThreeWay(dir));
  const std::filesystem::path run = dir.path() / "run";
  ASSERT_EQ(testing_support::RunChromium(run, "multiway_report.html", "--dump-dom", "dom.html"), 0)
      << dir.Read("run/browser.txt");
  const std::string dom = dir.Read("run/dom.html");
  size_t plots = 0;
  for (size_t at = dom.find("<svg"); at != std::string::npos; at = dom.find("<svg", at + 1)) ++plots;
  EXPECT_EQ(plots, 12u);
  for (const char* heading : {">Population 1</h2>", ">Population 2</h2>", ">Population 3</h2>"}) {
    EXPECT_NE(dom.find(heading), std::string::npos) << heading;
  }
  const std::string browser = dir.Read("run/browser.txt");
  EXPECT_EQ(browser.find(":CONSOLE"), std::string::npos) << browser;
}

}  // namespace
}  // namespace veltro
