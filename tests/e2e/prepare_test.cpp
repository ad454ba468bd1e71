// `veltro prepare` on cohorts written by veltro-sim in the formats of real
// studies: the folder it writes from a PLINK fileset and from a VCF is the
// simulator's own (same data file, same series from the analysis), bad inputs
// are refused with a message and nothing written, and a .P read the wrong way
// round is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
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

// ExpectSameSeries puts "output" in front of these suffixes, so the simulated and the prepared
// folder must both write their series under that name for the comparison to find them.
const std::vector<std::string> kSeriesSuffixes = {"_acas", "_actr", "_test1", "_test_ctr", "_test2", "_extrs1", "_extrs2"};

// A small unphased cohort with missing genotypes and noisy estimates, written
// in every format; alleles sorted so that a PLINK fileset can hold them.
const std::vector<std::string> kCohort = {"--cases", "40", "--controls", "30", "--chromosome-length", "1.0,0.6",
                                          "--markers", "25", "--missing-rate", "0.03", "--estimation-noise", "0.02",
                                          "--mcreps", "4", "--extremes", "3", "--plink", "--vcf",
                                          "--ancestry-files", "--genetic-map"};

// The final line feed yields no extra empty line: "a\nb\n" gives two lines, and empty text gives
// none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Undoes Lines for text that ends in a line feed. Text without one gains it, so a file passed
// through both functions always ends its last line.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Takes args by value because --out is appended here. The files land in sim/, where PlinkArgs and
// VcfArgs look for them. A failed ASSERT returns from this helper alone; the calling test goes on.
void Simulate(const ScratchDir& dir, std::vector<std::string> args) {
  args.insert(args.end(), {"--out", "sim"});
  const ProgramResult result = RunProgram(dir.path(), VELTRO_SIM_BINARY, args);
  ASSERT_EQ(result.status, 0) << result.output;
}

// The rate a results file gives, as written.
std::string ResultsFileRate(const ScratchDir& dir, const std::string& file) {
  // Searches for the line by its prefix and returns the rest of it as text. Nothing is parsed as a
  // number, so the digits can be handed back to --generations or compared without rounding.
  std::istringstream lines(dir.Read(file));
  for (std::string line; std::getline(lines, line);) {
    // The prefix is 18 characters long, counting the space after the equals sign, so substr(18)
    // starts at the first digit of the rate.
    if (line.rfind("Mean value of r = ", 0) == 0) return line.substr(18);
  }
  // A file without that line gives an empty rate, which PlinkArgs and VcfArgs would pass on as the
  // value of --generations.
  return "";
}

// The rate the simulator wrote into its results file: the value --generations must carry.
std::string SimulatedRate(const ScratchDir& dir) { return ResultsFileRate(dir, "sim/cohort_f"); }

// Tests change these arguments by position: element 2 is the input fileset and the last element is
// the output folder. Keep both places when adding options. The values 4 and 3 repeat those of
// kCohort, because the series can match the simulator's only under the same settings.
std::vector<std::string> PlinkArgs(const ScratchDir& dir, const std::string& out) {
  return {"prepare", "--bfile", "sim/cohort", "--q", "sim/cohort.Q", "--p", "sim/cohort.P", "--generations",
          SimulatedRate(dir), "--mcreps", "4", "--extremes", "3", "--out", out};
}

// A VCF comes with its phenotypes and genetic map in separate files, where the PLINK call takes
// them from the fileset. Element 2 is the input and the last one the output folder, as in
// PlinkArgs.
std::vector<std::string> VcfArgs(const ScratchDir& dir, const std::string& out) {
  return {"prepare", "--vcf", "sim/cohort.vcf", "--pheno", "sim/cohort.pheno", "--map", "sim/cohort.map", "--q",
          "sim/cohort.Q", "--p", "sim/cohort.P", "--generations", SimulatedRate(dir), "--mcreps", "4", "--extremes",
          "3", "--out", out};
}

// Runs inside the scratch folder, so the relative paths of the arguments resolve there and appear
// unchanged in the messages that the tests look for.
ProgramResult Prepare(const ScratchDir& dir, const std::vector<std::string>& args) {
  return RunProgram(dir.path(), VELTRO_BINARY, args);
}

// Runs the analysis in both folders without any option, so each run takes its settings from the
// parameter files beside its data. Agreement therefore covers those files as well as the
// genotypes. It returns void because ASSERT needs that.
void ExpectSameSeries(const ScratchDir& dir, const std::string& simulated, const std::string& prepared) {
  for (const std::string& folder : {simulated, prepared}) {
    const ProgramResult run = RunProgram(dir.path() / folder, VELTRO_BINARY);
    ASSERT_EQ(run.status, 0) << folder << "\n" << run.output;
  }
  for (const std::string& suffix : kSeriesSuffixes) {
    const std::string name = "output" + suffix;
    // Establishes that the simulator's side really has the file before the contents are compared,
    // so that the equality below is not one between two absent files.
    ASSERT_TRUE(dir.Exists(simulated + "/" + name)) << name;
    EXPECT_EQ(dir.Read(prepared + "/" + name), dir.Read(simulated + "/" + name)) << name;
  }
}

TEST(Prepare, PlinkAndVcfGiveTheSimulatorsDataAndSeries) {
  ScratchDir dir;
  std::vector<std::string> args = kCohort;
  args.push_back("--sorted-alleles");
  Simulate(dir, args);
  const ProgramResult plink = Prepare(dir, PlinkArgs(dir, "from_plink"));
  ASSERT_EQ(plink.status, 0) << plink.output;
  EXPECT_NE(plink.output.find("40 cases, 30 controls, 0 neither"), std::string::npos) << plink.output;
  const ProgramResult vcf = Prepare(dir, VcfArgs(dir, "from_vcf"));
  ASSERT_EQ(vcf.status, 0) << vcf.output;
  // The logs name the inputs.
  EXPECT_EQ(FolderContents(dir.path() / "from_vcf", "prepare.log"),
            FolderContents(dir.path() / "from_plink", "prepare.log"));
  EXPECT_EQ(dir.Read("from_plink/genotypes"), dir.Read("sim/cohort"));
  const std::string mainparams = dir.Read("from_plink/mainparams");
  EXPECT_NE(mainparams.find("#define PHASED 0\n#define MARKOVPHASE 0\n"), std::string::npos) << mainparams;
  EXPECT_NE(dir.Read("from_plink/extraparams").find("#define WHICHTEST 2\n"), std::string::npos);
  ExpectSameSeries(dir, "sim", "from_plink");
}

// Samples of neither group (phenotype 0 or -9 in the .fam) are written as -9;
// check knows the folder for a prepared one and finds nothing to mend.
TEST(Prepare, CheckFindsNothingToMendInAPreparedFolder) {
  ScratchDir dir;
  std::vector<std::string> args = kCohort;
  args.push_back("--sorted-alleles");
  Simulate(dir, args);
  std::vector<std::string> fam = Lines(dir.Read("sim/cohort.fam"));
  for (std::size_t i = 0; i < 3; ++i) fam[i] = fam[i].substr(0, fam[i].rfind(' ')) + (i == 0 ? " 0" : " -9");
  dir.Write("sim/cohort.fam", Joined(fam));
  const ProgramResult prepared = Prepare(dir, PlinkArgs(dir, "run"));
  ASSERT_EQ(prepared.status, 0) << prepared.output;
  EXPECT_NE(prepared.output.find(" 3 neither"), std::string::npos) << prepared.output;
  const ProgramResult check = RunProgram(dir.path() / "run", VELTRO_BINARY, {"check"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.output, "veltro check: 0 errors, 0 warnings; the run would start cleanly.\n");
}

// The results file's converter looks for words such as "Here", "allele" and
// "individual" in every line: marker names that hold them must not be taken
// for those lines.
TEST(Prepare, MarkerNamesThatLookLikeKeywordsChangeNoResult) {
  ScratchDir dir;
  std::vector<std::string> args = kCohort;
  args.push_back("--sorted-alleles");
  Simulate(dir, args);
  std::vector<std::string> bim = Lines(dir.Read("sim/cohort.bim"));
  const char* names[] = {"Here", "3alleles", "individual", "loci", "Miss_Pop"};
  // Five characters are replaced, which covers a one-digit name such as c1_m3 whole. Line l holds
  // marker l + 1, so the five names go to c1_m1 to c1_m5; from the tenth marker on, a digit would
  // be left behind.
  for (size_t l = 0; l < std::size(names); ++l) bim[l].replace(bim[l].find("c1_m"), 5, names[l]);
  dir.Write("sim/cohort.bim", Joined(bim));
  const ProgramResult result = Prepare(dir, PlinkArgs(dir, "out"));
  ASSERT_EQ(result.status, 0) << result.output;
  // The first row of the data file lists the marker names. The sixth is still c1_m6, which shows
  // that just the renamed ones changed.
  EXPECT_EQ(Lines(dir.Read("out/genotypes"))[0].rfind("Here 3alleles individual loci Miss_Pop c1_m6 ", 0), 0u);
  // The simulator's own data file keeps its old names, since the test edited the .bim and nothing
  // else. Equal series therefore mean that the names had no influence on the results.
  ExpectSameSeries(dir, "sim", "out");
}

// A marker at which every sample carries allele 1 has one allele in the
// data, so its frequencies must be that one allele's, 1 in each population.
TEST(Prepare, AMonomorphicMarkerIsWrittenWithItsOneAllele) {
  ScratchDir dir;
  Simulate(dir, kCohort);
  std::string bed = dir.Read("sim/cohort.bed");
  const size_t bytesPerMarker = (70 + 3) / 4;
  for (size_t i = 0; i < bytesPerMarker; ++i) bed[3 + 2 * bytesPerMarker + i] = '\xff';  // marker 3: all 11
  dir.Write("sim/cohort.bed", bed);
  const ProgramResult result = Prepare(dir, PlinkArgs(dir, "out"));
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string results = dir.Read("out/genotypes_f");
  EXPECT_NE(results.find("Locus 3\n1 alleles\n0.0% missing data, marker c1_m3\n1 1.000000 1.000000\n\n"),
            std::string::npos);
  EXPECT_NE(dir.Read("out/prepare.log").find("Monomorphic: 1 marker with one observed allele"), std::string::npos);
  const ProgramResult run = RunProgram(dir.path() / "out", VELTRO_BINARY);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("Error importing"), std::string::npos) << run.output;
}

TEST(Prepare, UnphasedVcfInAnyListedOrderGivesThePlinkFolder) {
  ScratchDir dir;
  Simulate(dir, kCohort);  // alleles of each genotype listed in random order
  ASSERT_EQ(Prepare(dir, PlinkArgs(dir, "from_plink")).status, 0);
  ASSERT_EQ(Prepare(dir, VcfArgs(dir, "from_vcf")).status, 0);
  // The logs name the inputs.
  EXPECT_EQ(FolderContents(dir.path() / "from_vcf", "prepare.log"),
            FolderContents(dir.path() / "from_plink", "prepare.log"));
}

// In phased data the order of the two alleles says which haplotype each belongs to. The data file
// must therefore equal the simulator's without any sorting, and no PLINK folder is compared, since
// a fileset cannot hold that order.
TEST(Prepare, PhasedVcfKeepsTheHaplotypes) {
  ScratchDir dir;
  std::vector<std::string> args = kCohort;
  args.push_back("--phased");
  Simulate(dir, args);
  const ProgramResult vcf = Prepare(dir, VcfArgs(dir, "from_vcf"));
  ASSERT_EQ(vcf.status, 0) << vcf.output;
  EXPECT_EQ(dir.Read("from_vcf/genotypes"), dir.Read("sim/cohort"));
  const std::string mainparams = dir.Read("from_vcf/mainparams");
  EXPECT_NE(mainparams.find("#define PHASED 1\n"), std::string::npos) << mainparams;
  // MARKOVPHASE is written beside PHASED 0 for unphased data, as the first test checks, and must
  // be absent here.
  EXPECT_EQ(mainparams.find("MARKOVPHASE"), std::string::npos) << mainparams;
  ExpectSameSeries(dir, "sim", "from_vcf");
}

TEST(Prepare, TablesMapTheDataFileBackToTheInput) {
  ScratchDir dir;
  Simulate(dir, kCohort);
  ASSERT_EQ(Prepare(dir, PlinkArgs(dir, "out")).status, 0);
  std::istringstream samples(dir.Read("out/samples.tsv"));
  std::string line;
  std::getline(samples, line);
  EXPECT_EQ(line, "label\tfamily_id\tsample_id\tphenotype");
  std::getline(samples, line);
  EXPECT_EQ(line, "case1\tcase1\tcase1\t1");
  std::istringstream markers(dir.Read("out/markers.tsv"));
  std::getline(markers, line);
  EXPECT_EQ(line, "name\tchromosome\tbp\tcM\tid\tallele1\tallele2\tunique_id");
  // The first marker's row as the .bim gives it: cM to six decimals, the
  // sixth-column allele as allele 1.
  std::istringstream bim(dir.Read("sim/cohort.bim"));
  std::string chromosome, id, cm, bp, a1, a2;
  bim >> chromosome >> id >> cm >> bp >> a1 >> a2;
  std::getline(markers, line);
  EXPECT_EQ(line, id + "\t" + chromosome + "\t" + bp + "\t" + cm + "00\t" + id + "\t" + a2 + "\t" + a1 + "\t" + id);
}

TEST(Prepare, Plink2ConversionToVcfAndBackGivesTheSameFolder) {
  if (std::system("command -v plink2 >/dev/null 2>&1") != 0) GTEST_SKIP() << "plink2 is not installed";
  ScratchDir dir;
  Simulate(dir, kCohort);
  ASSERT_EQ(Prepare(dir, PlinkArgs(dir, "direct")).status, 0);
  const std::string convert = "cd " + testing_support::ShellQuote(dir.path().string()) +
                              " && plink2 --bfile sim/cohort --export vcf id-paste=iid --out converted >/dev/null 2>&1"
                              " && plink2 --vcf converted.vcf --double-id --make-bed --out back >/dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  std::vector<std::string> args = PlinkArgs(dir, "round_trip");
  args[2] = "back";
  // The conversion drops the cM column and the phenotypes.
  args.insert(args.end(), {"--map", "sim/cohort.map", "--pheno", "sim/cohort.pheno"});
  const ProgramResult result = Prepare(dir, args);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(FolderContents(dir.path() / "round_trip", "prepare.log"), FolderContents(dir.path() / "direct", "prepare.log"));
  // plink2's VCF decodes the simulator's .bed independently of our reader.
  std::vector<std::string> fromVcf = VcfArgs(dir, "from_plink2_vcf");
  fromVcf[2] = "converted.vcf";
  ASSERT_EQ(Prepare(dir, fromVcf).status, 0);
  EXPECT_EQ(FolderContents(dir.path() / "from_plink2_vcf", "prepare.log"), FolderContents(dir.path() / "direct", "prepare.log"));
}

// ---- Bad inputs ----

// The example's fileset is what its recorded options write, and preparing it
// gives the example's data: the same marker rows and, per individual and
// marker, the same pair of alleles (PLINK keeps no order within a pair).
TEST(Prepare, ShippedExampleFilesetMatchesTheExampleFolder) {
  const fs::path examples = VELTRO_EXAMPLES;
  ScratchDir dir;
  // The recorded options are split at white space, without quoting, so no single option in that
  // file may contain a space.
  std::istringstream recorded(ScratchDir::ReadFile(examples / "admixed-cohort.args"));
  std::vector<std::string> args;
  for (std::string word; recorded >> word;) args.push_back(word);
  // These options come on top of the recorded ones: they ask for the PLINK and ancestry files that
  // the example folder itself does not need, and send the result to the scratch folder.
  args.insert(args.end(), {"--plink", "--ancestry-files", "--out", "written"});
  ASSERT_EQ(RunProgram(dir.path(), VELTRO_SIM_BINARY, args).status, 0);
  const fs::path shipped = examples / "admixed-cohort-plink";
  for (const char* ext : {".bed", ".bim", ".fam", ".Q", ".P"}) {
    EXPECT_EQ(dir.Read(std::string("written/cohort") + ext), ScratchDir::ReadFile(shipped / ("cohort" + std::string(ext))))
        << ext;
  }
  const std::string prefix = (shipped / "cohort").string();
  const ProgramResult result = Prepare(dir, {"prepare", "--bfile", prefix, "--q", prefix + ".Q", "--p", prefix + ".P",
                                             "--generations", "10", "--out", "prepared"});
  ASSERT_EQ(result.status, 0) << result.output;
  const std::vector<std::string> prepared = Lines(dir.Read("prepared/genotypes"));
  const std::vector<std::string> example = Lines(ScratchDir::ReadFile(examples / "admixed-cohort" / "cohort"));
  // Must hold before the rows are compared, since the loop below is bounded by the example's size
  // and indexes both vectors with it.
  ASSERT_EQ(prepared.size(), example.size());
  EXPECT_EQ(prepared[0], example[0]);
  EXPECT_EQ(prepared[1], example[1]);
  // After the two marker rows each individual takes two consecutive rows, so the loop moves in
  // steps of two. The bound row + 1 keeps the second row of the last pair inside the vector.
  for (size_t row = 2; row + 1 < example.size(); row += 2) {
    std::istringstream p0(prepared[row]), p1(prepared[row + 1]), e0(example[row]), e1(example[row + 1]);
    // Reads the four rows word by word in step and ends when one of them runs out.
    for (std::string a, b, c, d; p0 >> a && p1 >> b && e0 >> c && e1 >> d;) {
      // Sorting both pairs removes the order within them: 2 and 1 in the prepared file match 1 and
      // 2 in the example. minmax returns references, which stay valid because the four strings
      // live through the comparison.
      ASSERT_EQ(std::minmax(a, b), std::minmax(c, d)) << "rows " << row + 1 << " and " << row + 2;
    }
  }
}

// Rewrites the lines of a file of the simulated folder.
void EditLines(const ScratchDir& dir, const std::string& name, const std::function<void(std::vector<std::string>&)>& edit) {
  // The callback gets the whole file as lines and may change, add or remove some. Every line is
  // written back with a line feed.
  std::vector<std::string> lines = Lines(dir.Read("sim/" + name));
  edit(lines);
  dir.Write("sim/" + name, Joined(lines));
}

// The index of the n-th record line (from 1) of the VCF.
size_t VcfRecord(const std::vector<std::string>& lines, size_t n) {
  // Header lines start with '#', so the first line without it is record 1. With five header lines,
  // record 2 has index 5 + 2 - 1 = 6. Index VcfRecord(lines, 1) - 1 is the last header line, which
  // names the samples. The file must hold at least one record.
  size_t index = 0;
  while (lines[index][0] == '#') ++index;
  return index + n - 1;
}

// The text must contain from. If it does not, find gives npos and replace throws, so a test whose
// edit no longer fits the simulator's format stops instead of running on an unchanged file.
void ReplaceFirst(std::string& text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
}

// One way to spoil an input and the message it must cause. The test starts each row from clean
// simulated files, so a row needs to describe just its own change.
struct BadInput {
  const char* what;
  bool vcf;                                          // prepared from the VCF, else the PLINK fileset
  std::function<void(const ScratchDir&)> spoil;      // changes the simulated files
  std::vector<std::string> extra;                    // added options; "-generations" drops that option
  const char* message;                               // expected within the output
};

const BadInput kBadInputs[] = {
    {"a .Q line with three columns", false,
     [](const ScratchDir& d) { EditLines(d, "cohort.Q", [](auto& l) { l[1] += " 0.0"; }); }, {},
     "sim/cohort.Q line 2: expected 2 columns (one proportion per ancestral population), found 3"},
    {"a .Q with a sample too few", false, [](const ScratchDir& d) { EditLines(d, "cohort.Q", [](auto& l) { l.pop_back(); }); },
     {}, "sim/cohort.Q: 69 lines, but sim/cohort.bed has 70 samples"},
    {"a .Q with a blank line for a sample", false,
     [](const ScratchDir& d) { EditLines(d, "cohort.Q", [](auto& l) { l[16] = ""; }); }, {},
     "sim/cohort.Q: 70 lines, 1 of them blank (line 17): 69 rows, but sim/cohort.bed has 70 samples"},
    {"a .P with a marker too many", false,
     [](const ScratchDir& d) { EditLines(d, "cohort.P", [](auto& l) { l.push_back("0.5 0.5"); }); }, {},
     "sim/cohort.P: 51 lines, but sim/cohort.bed has 50 markers"},
    {"proportions that do not sum to 1", false,
     [](const ScratchDir& d) { EditLines(d, "cohort.Q", [](auto& l) { l[2] = "0.600000 0.399998"; }); }, {},
     "sim/cohort.Q line 3: proportions 0.600000 and 0.399998 do not sum to 1"},
    {"a frequency above 1", false,
     [](const ScratchDir& d) { EditLines(d, "cohort.P", [](auto& l) { l[4] = "1.2 0.5"; }); }, {},
     "sim/cohort.P line 5: frequency \"1.2\" is not a number in [0, 1]"},
    {"a duplicate sample ID", false,
     [](const ScratchDir& d) { EditLines(d, "cohort.fam", [](auto& l) { l[1] = "case1 case1 0 0 0 2"; }); }, {},
     "sim/cohort.fam: sample 2 (case1 case1) has the ID of an earlier sample"},
    {"a phenotype PLINK does not use", false,
     [](const ScratchDir& d) { EditLines(d, "cohort.fam", [](auto& l) { l[0] = "case1 case1 0 0 0 3"; }); }, {},
     "sim/cohort.fam line 1: phenotype \"3\" is not 2 (case), 1 (control), 0, -9 or NA"},
    {"markers out of order", false,
     [](const ScratchDir& d) { EditLines(d, "cohort.bim", [](auto& l) { std::swap(l[5], l[6]); }); }, {},
     "sim/cohort.bim: marker c1_m6"},
    {"a .bed in sample-major mode", false,
     [](const ScratchDir& d) {
       std::string bed = d.Read("sim/cohort.bed");
       bed[2] = '\0';
       d.Write("sim/cohort.bed", bed);
     },
     {}, "sim/cohort.bed: not in SNP-major mode"},
    {"a .bed one byte short", false,
     [](const ScratchDir& d) {
       std::string bed = d.Read("sim/cohort.bed");
       bed.pop_back();
       d.Write("sim/cohort.bed", bed);
     },
     {}, "but 50 markers of the .bim and 70 samples of the .fam need"},
    {"no genetic positions", false,
     [](const ScratchDir& d) {
       EditLines(d, "cohort.bim", [](auto& l) {
         for (std::string& line : l) {
           std::istringstream w(line);
           std::string c, id, cm, bp, a1, a2;
           w >> c >> id >> cm >> bp >> a1 >> a2;
           line = c + "\t" + id + "\t0\t" + bp + "\t" + a1 + "\t" + a2;
         }
       });
     },
     {}, "the .bim's cM column is 0 throughout); give a genetic map with --map FILE"},
    {"a map without the second chromosome", true,
     [](const ScratchDir& d) {
       EditLines(d, "cohort.map", [](auto& l) { l.erase(std::remove_if(l.begin(), l.end(), [](const std::string& s) { return s[0] == '2'; }), l.end()); });
     },
     {}, "sim/cohort.map: no map positions on chromosome 2"},
    {"a VCF without GT", true,
     [](const ScratchDir& d) {
       EditLines(d, "cohort.vcf", [](auto& l) {
         for (std::string& line : l) {
           if (line.rfind("##FORMAT=<ID=GT", 0) == 0) line = "##FORMAT=<ID=DS,Number=1,Type=Float,Description=\"Dosage\">";
           else if (line[0] != '#') ReplaceFirst(line, "\tGT\t", "\tDS\t");
         }
       });
     },
     {}, "sim/cohort.vcf: the header declares no FORMAT field GT"},
    {"phased and unphased calls at one sample", true,
     [](const ScratchDir& d) {
       // The first unphased call of the second record becomes phased.
       EditLines(d, "cohort.vcf", [](auto& l) {
         std::string& record = l[VcfRecord(l, 2)];
         record[record.find_first_of("01", record.find("\tGT\t") + 4) + 1] = '|';
       });
     },
     {}, "a sample's calls must be all phased or all unphased"},
    {"a duplicate sample in a VCF", true,
     [](const ScratchDir& d) { EditLines(d, "cohort.vcf", [](auto& l) { ReplaceFirst(l[VcfRecord(l, 1) - 1], "\tcase2", "\tcase1"); }); },
     {}, "sim/cohort.vcf: no VCF or BCF header could be read: htslib says: Duplicated sample name 'case1'"},
    {"a multi-allelic marker", true,
     [](const ScratchDir& d) {
       EditLines(d, "cohort.vcf", [](auto& l) { ReplaceFirst(l[VcfRecord(l, 3)], "\tA\tG\t", "\tA\tG,T\t"); });
     },
     {}, "3 alleles, but a .P gives one frequency per marker"},
    {"a VCF record of three columns", true,
     [](const ScratchDir& d) { EditLines(d, "cohort.vcf", [](auto& l) { l[VcfRecord(l, 1)] = "1\t100\tc1_m1"; }); }, {},
     ", record 1 (1:100): 3 columns, expected 79"},
    {"an empty FORMAT key", true,
     [](const ScratchDir& d) { EditLines(d, "cohort.vcf", [](auto& l) { ReplaceFirst(l[VcfRecord(l, 2)], "\tGT\t", "\t:GT\t"); }); },
     {}, ", record 2 (1:5272802): FORMAT \":GT\" has an empty key"},
    {"no number of generations", false, [](const ScratchDir&) {}, {"-generations"},
     "--generations G is required: the number of generations since admixture"},
    {"an existing folder", false, [](const ScratchDir& d) { fs::create_directory(d.path() / "out"); }, {},
     "out exists; give --force to replace it"},
    {"an existing file, even with --force", false, [](const ScratchDir& d) { d.Write("out", ""); }, {"--force"},
     "out exists and is not a folder"},
};

// A sample ID or marker ID with a blank cannot stand in the data file, whose
// fields blanks separate: the folder numbers them, says why, and the
// analysis reads it.
TEST(Prepare, NamesWithBlanksAreNumberedAndTheAnalysisReadsTheFolder) {
  ScratchDir dir;
  Simulate(dir, kCohort);
  EditLines(dir, "cohort.vcf", [](auto& l) {
    ReplaceFirst(l[VcfRecord(l, 1) - 1], "\tcase3\t", "\tcase 3\t");
    ReplaceFirst(l[VcfRecord(l, 2)], "\tc1_m2\t", "\tc1 m2\t");
  });
  const ProgramResult result = Prepare(dir, VcfArgs(dir, "out"));
  ASSERT_EQ(result.status, 0) << result.output;
  const std::vector<std::string> lines = Lines(dir.Read("out/genotypes"));
  EXPECT_EQ(lines[0].rfind("m1 m2 m3 ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[2].rfind("i1 3 ", 0), 0u) << lines[2];
  const std::string log = dir.Read("out/prepare.log");
  EXPECT_NE(log.find("Labels: i1, i2, ... (see samples.tsv; sample ID \"case 3\" holds a blank); marker names: m1, "
                     "m2, ... (see markers.tsv; marker ID \"c1 m2\" holds a blank)"),
            std::string::npos)
      << log;
  EXPECT_NE(dir.Read("out/samples.tsv").find("\ni3\tcase 3\tcase 3\t"), std::string::npos);
  const ProgramResult run = RunProgram(dir.path() / "out", VELTRO_BINARY);
  EXPECT_EQ(run.status, 0) << run.output;
}

// With --force an existing output folder may be replaced, and here that folder is sim, where the
// inputs are. Replacing it would delete the files being read, so the option must not override this
// check.
TEST(Prepare, AFolderHoldingTheInputsIsNeverReplaced) {
  ScratchDir dir;
  Simulate(dir, kCohort);
  std::vector<std::string> args = PlinkArgs(dir, "sim");
  args.push_back("--force");
  const ProgramResult result = Prepare(dir, args);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("veltro prepare: --out sim is or holds the input sim/cohort.bed"), std::string::npos)
      << result.output;
  EXPECT_TRUE(dir.Exists("sim/cohort.bed"));
}

// The temporaries a run of `prepare` leaves anywhere in the scratch folder.
std::vector<std::string> StagedLeftovers(const ScratchDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (entry.path().filename().string().find(".prepare-") != std::string::npos) found.push_back(entry.path().string());
  }
  return found;
}

// Names of the run folder as a shell or its completion gives them, from a
// sub-folder "work": each names a folder to write, or is refused with --force
// before anything is removed.
TEST(Prepare, OutNamesAreNormalisedAndNeverTakeTheWorkingFolderOrAnInput) {
  ScratchDir dir;
  Simulate(dir, kCohort);
  fs::create_directories(dir.path() / "work" / "sub");
  dir.Write("parent-file", "");
  dir.Write("work/working-file", "");
  struct Case {
    const char* out;
    const char* written;  // the folder written, within the scratch folder; nullptr: refused
    const char* refusal;
  };
  const Case cases[] = {
      {"out/", "work/out", nullptr},
      {"out/.", "work/out", nullptr},  // replacing the one before
      {"./out//", "work/out", nullptr},
      {"sub/../other/", "work/other", nullptr},
      {".", nullptr, "--out . is or holds the working folder "},
      {"..", nullptr, "--out .. is or holds the working folder "},
      {"sub/..", nullptr, "--out sub/.. is or holds the working folder "},
      {"../work/", nullptr, "--out ../work/ is or holds the working folder "},
      {"/", nullptr, "--out / is the root folder"},
      {"../sim/", nullptr, "--out ../sim/ is or holds the input ../sim/cohort.bed"},
      {"../sim/.", nullptr, "--out ../sim/. is or holds the input ../sim/cohort.bed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    std::vector<std::string> args = PlinkArgs(dir, c.out);
    for (std::string& arg : args) {
      if (arg.rfind("sim/", 0) == 0) arg = "../" + arg;
    }
    args.push_back("--force");
    const ProgramResult result = RunProgram(dir.path() / "work", VELTRO_BINARY, args);
    if (c.written != nullptr) {
      EXPECT_EQ(result.status, 0) << result.output;
      EXPECT_TRUE(dir.Exists(std::string(c.written) + "/genotypes"));
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.output.find(c.refusal), std::string::npos) << result.output;
    }
    EXPECT_TRUE(dir.Exists("parent-file"));
    EXPECT_TRUE(dir.Exists("work/working-file"));
    EXPECT_TRUE(dir.Exists("sim/cohort.bed"));
    EXPECT_EQ(StagedLeftovers(dir), std::vector<std::string>{});
  }
}

// Both runs start at once, so that both find no folder: the one to finish
// second must not remove the first one's.
TEST(Prepare, OfTwoRunsIntoOneFolderOneWritesItAndTheOtherFails) {
  ScratchDir dir;
  Simulate(dir, kCohort);
  ASSERT_EQ(Prepare(dir, PlinkArgs(dir, "reference")).status, 0);
  std::string command;
  for (const std::string& arg : PlinkArgs(dir, "both")) command += " " + testing_support::ShellQuote(arg);
  const std::string run = testing_support::ShellQuote(VELTRO_BINARY) + command;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(dir.path() / "both");
    const ProgramResult result =
        RunProgram(dir.path(), "/bin/sh", {"-c", run + " >first 2>&1 & " + run + " >second 2>&1 & wait"});
    ASSERT_EQ(result.status, 0);
    const std::string outputs[] = {dir.Read("first"), dir.Read("second")};
    const bool firstWrote = outputs[0].find("Wrote both") != std::string::npos;
    const bool secondWrote = outputs[1].find("Wrote both") != std::string::npos;
    EXPECT_NE(firstWrote, secondWrote) << outputs[0] << outputs[1];
    const std::string& refused = firstWrote ? outputs[1] : outputs[0];
    EXPECT_TRUE(refused.find("veltro prepare: both exists; give --force") != std::string::npos ||
                refused.find("appeared while prepare ran") != std::string::npos)
        << refused;
    EXPECT_EQ(FolderContents(dir.path() / "both", "prepare.log"), FolderContents(dir.path() / "reference", "prepare.log"));
    for (const std::string& kept : StagedLeftovers(dir)) {
      EXPECT_NE(refused.find("the new folder is kept as " + kept), std::string::npos) << kept;
      fs::remove_all(kept);
    }
  }
}

// SIGINT at moments spread over a run with --force whose old folder takes a
// while to remove: the name always holds the whole old folder or the whole
// new one.
TEST(Prepare, AnInterruptedReplacementLeavesTheOldFolderOrTheNew) {
  ScratchDir dir;
  Simulate(dir, kCohort);
  ASSERT_EQ(Prepare(dir, PlinkArgs(dir, "reference")).status, 0);
  const std::map<std::string, std::string> reference = FolderContents(dir.path() / "reference", "prepare.log");
  const fs::path out = dir.path() / "out";
  constexpr int kOldFiles = 3000;
  const auto makeOld = [&] {
    fs::remove_all(out);
    fs::create_directory(out);
    for (int i = 0; i < kOldFiles; ++i) std::ofstream(out / ("old" + std::to_string(i)));
  };
  std::vector<std::string> args = PlinkArgs(dir, "out");
  args.push_back("--force");
  std::string command = testing_support::ShellQuote(VELTRO_BINARY);
  for (const std::string& arg : args) command += " " + testing_support::ShellQuote(arg);
  makeOld();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Prepare(dir, args).status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (int i = 0; i <= 12; ++i) {
    makeOld();
    const std::string delay = std::to_string(seconds * i / 10);
    SCOPED_TRACE("SIGINT after " + delay + " s");
    RunProgram(dir.path(), "/bin/sh",
               {"-c", command + " >/dev/null & sleep " + delay + "; kill -INT $! 2>/dev/null; wait"});
    ASSERT_TRUE(fs::is_directory(out));
    const bool old = std::distance(fs::directory_iterator(out), fs::directory_iterator()) == kOldFiles &&
                     fs::exists(out / "old0");
    EXPECT_TRUE(old || FolderContents(out, "prepare.log") == reference);
  }
}

TEST(Prepare, BadInputsAreRefusedWithNothingWritten) {
  ScratchDir dir;
  Simulate(dir, kCohort);
  const std::map<std::string, std::string> pristine = FolderContents(dir.path() / "sim", "prepare.log");
  for (const BadInput& bad : kBadInputs) {
    SCOPED_TRACE(bad.what);
    for (const auto& [name, text] : pristine) dir.Write("sim/" + name, text);
    fs::remove_all(dir.path() / "out");
    bad.spoil(dir);
    std::vector<std::string> args = bad.vcf ? VcfArgs(dir, "out") : PlinkArgs(dir, "out");
    for (const std::string& option : bad.extra) {
      if (option == "-generations") {
        const auto at = std::find(args.begin(), args.end(), "--generations");
        args.erase(at, at + 2);
      } else {
        args.push_back(option);
      }
    }
    const ProgramResult result = Prepare(dir, args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output.rfind("veltro prepare: ", 0), 0u) << result.output;
    EXPECT_NE(result.output.find(bad.message), std::string::npos) << result.output;
    EXPECT_EQ(fs::is_directory(dir.path() / "out") && !fs::is_empty(dir.path() / "out"), false);
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".prepare-"), std::string::npos) << entry.path();
    }
  }
}

// A write that fails (here beyond a file-size limit) names the file and the
// system's reason, and leaves nothing behind.
TEST(Prepare, AFailingWriteSaysWhy) {
  ScratchDir dir;
  Simulate(dir, kCohort);
  std::vector<std::string> args = {"-c", "ulimit -f 2; trap '' XFSZ; exec \"$0\" \"$@\"", VELTRO_BINARY};
  for (const std::string& arg : PlinkArgs(dir, "out")) args.push_back(arg);
  const ProgramResult result = RunProgram(dir.path(), "/bin/sh", args);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("/genotypes: File too large"), std::string::npos) << result.output;
  EXPECT_FALSE(dir.Exists("out"));
  EXPECT_EQ(StagedLeftovers(dir), std::vector<std::string>{});
}

// ---- Orientation of the .P ----

std::string ReadColumns(const std::string& text, const std::function<std::string(double, double)>& row) {
  // Reads the numbers in pairs, whatever the line breaks, and so fits files with two columns. It
  // stops at the first word that is not a number.
  std::istringstream in(text);
  std::string out;
  for (double a, b; in >> a >> b;) out += row(a, b) + "\n";
  return out;
}

// Fixed six decimals keep the rewritten files in one format. The numbers passed here are
// proportions and frequencies from 0 to 1, so the text is 8 characters long and fits the buffer
// easily.
std::string Six(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

TEST(Prepare, AMisreadFrequencyFileIsCaught) {
  ScratchDir dir;
  Simulate(dir, kCohort);
  ASSERT_EQ(Prepare(dir, PlinkArgs(dir, "reference")).status, 0);
  const std::string p = dir.Read("sim/cohort.P");
  const std::string q = dir.Read("sim/cohort.Q");
  const std::string flipped = ReadColumns(p, [](double a, double b) { return Six(1.0 - a) + " " + Six(1.0 - b); });
  const std::string swapped = ReadColumns(p, [](double a, double b) { return Six(b) + " " + Six(a); });
  const std::string swappedQ = ReadColumns(q, [](double a, double b) { return Six(b) + " " + Six(a); });
  struct Case {
    const char* what;
    std::string p, q;
    std::vector<std::string> extra;
    const char* refusal;  // nullptr: accepted, giving the reference folder
  };
  const Case cases[] = {
      {"alleles flipped", flipped, q, {}, "they fit when its frequencies are taken as those of the other allele: give --flip-p"},
      {"alleles flipped, with --flip-p", flipped, q, {"--flip-p"}, nullptr},
      {"--flip-p on a right .P", p, q, {"--flip-p"}, "leave out --flip-p"},
      {"columns swapped", swapped, q, {}, "they fit when its two columns are swapped"},
      {"both files' columns swapped, with --first-population 2", swapped, swappedQ, {"--first-population", "2"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("sim/cohort.P", c.p);
    dir.Write("sim/cohort.Q", c.q);
    fs::remove_all(dir.path() / "out");
    std::vector<std::string> args = PlinkArgs(dir, "out");
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramResult result = Prepare(dir, args);
    if (c.refusal != nullptr) {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.output.find(c.refusal), std::string::npos) << result.output;
      EXPECT_FALSE(dir.Exists("out"));
    } else {
      ASSERT_EQ(result.status, 0) << result.output;
      EXPECT_EQ(FolderContents(dir.path() / "out", "prepare.log"), FolderContents(dir.path() / "reference", "prepare.log"));
    }
  }
}

// Either side of the analysis's largest rate, as the analysis itself judges
// the results file: prepare writes a folder exactly when the analysis takes
// its rate (floats near 1e6 lie 1/16 apart: 1000000.01 reads as 1e6,
// 1000000.04 as 1000000.0625).
TEST(Prepare, GenerationsAreTakenExactlyWhenTheAnalysisTakesTheRate) {
  ScratchDir dir;
  Simulate(dir, kCohort);
  std::vector<std::string> args = PlinkArgs(dir, "edge");
  const auto at = std::find(args.begin(), args.end(), "--generations");
  at[1] = "1000000.01";
  ASSERT_EQ(Prepare(dir, args).status, 0);
  EXPECT_EQ(RunProgram(dir.path() / "edge", VELTRO_BINARY).status, 0);
  std::string results = dir.Read("edge/genotypes_f");
  ReplaceFirst(results, "= 1000000.010000", "= 1000000.040000");
  dir.Write("edge/genotypes_f", results);
  const ProgramResult analysis = RunProgram(dir.path() / "edge", VELTRO_BINARY);
  EXPECT_EQ(analysis.status, 1);
  EXPECT_NE(analysis.output.find("as the rate, which must lie between 0 and 1000000"), std::string::npos)
      << analysis.output;
  at[1] = "1000000.04";
  args.back() = "beyond";
  const ProgramResult refused = Prepare(dir, args);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("option --generations needs a number above 0"), std::string::npos) << refused.output;
  EXPECT_FALSE(dir.Exists("beyond"));
}

// A map in Morgans is written (the analysis would run), with a warning per
// chromosome on the console and in prepare.log.
TEST(Prepare, AMapInMorgansIsWarnedAboutOnTheConsoleAndInTheLog) {
  ScratchDir dir;
  Simulate(dir, kCohort);
  EditLines(dir, "cohort.map", [](std::vector<std::string>& lines) {
    for (size_t i = 1; i < lines.size(); ++i) {
      std::istringstream fields(lines[i]);
      std::string chromosome, bp;
      double cm = 0;
      fields >> chromosome >> bp >> cm;
      lines[i] = chromosome + " " + bp + " " + Six(cm / 100);
    }
  });
  const ProgramResult result = Prepare(dir, VcfArgs(dir, "out"));
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string log = dir.Read("out/prepare.log");
  for (const char* chromosome : {"1", "2"}) {
    const std::string warning = std::string("Warning: sim/cohort.map: chromosome ") + chromosome + " spans ";
    EXPECT_NE(result.output.find(warning), std::string::npos) << result.output;
    EXPECT_NE(log.find(warning), std::string::npos) << log;
  }
  EXPECT_NE(result.output.find("outside 10 to 500 cM (positions in Morgans, or a map of zeros?)"), std::string::npos);
}

// The rate of the largest log-likelihood in a profile table of the analysis.
std::string BestRateOfProfile(const std::string& table) {
  std::istringstream lines(table);
  std::string line, best;
  // A starting value below any log-likelihood a table would hold, so the first row always replaces
  // it.
  double most = -1e300;
  std::getline(lines, line);  // header
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    // stod stops at the end of the number, so this is the second column even if more follow.
    const double value = std::stod(line.substr(tab + 1));
    // Strictly greater, so of several equal values the first in the table wins. The rate is kept
    // as text, which lets the test compare it exactly with the one prepare wrote.
    if (value > most) {
      most = value;
      best = line.substr(0, tab);
    }
  }
  return best;
}

// Cohorts large enough that the likelihood pins r down: 300 members over
// 450 markers give a profile whose peak lies within a few percent of the
// simulated rate, so 20 % leaves room for the noise of one draw.
TEST(Prepare, GenerationsAutoWritesTheRateTheAnalysisWouldEstimate) {
  struct Case {
    const char* generations;
    bool phased;
  };
  for (const Case c : {Case{"6", false}, Case{"20", true}}) {
    SCOPED_TRACE(std::string(c.generations) + (c.phased ? " generations, phased" : " generations, unphased"));
    ScratchDir dir;
    std::vector<std::string> cohort = {"--cases", "150", "--controls", "150", "--markers", "150", "--chromosomes", "3",
                                       "--missing-rate", "0.02", "--generations", c.generations, "--plink",
                                       "--ancestry-files"};
    if (c.phased) cohort.push_back("--phased");
    Simulate(dir, cohort);
    std::vector<std::string> args = PlinkArgs(dir, "auto");
    const auto at = std::find(args.begin(), args.end(), "--generations");
    at[1] = "auto";
    const ProgramResult prepared = Prepare(dir, args);
    ASSERT_EQ(prepared.status, 0) << prepared.output;
    const std::string rate = ResultsFileRate(dir, "auto/genotypes_f");
    EXPECT_NE(prepared.output.find("Estimated rate r: " + rate + " generations"), std::string::npos)
        << prepared.output;
    EXPECT_NE(dir.Read("auto/prepare.log").find("Rate profile"), std::string::npos);
    const double simulated = std::stod(c.generations);
    EXPECT_NEAR(std::stod(rate), simulated, 0.2 * simulated);

    // With a provisional rate the analysis's own search lands on the same
    // point, and stating that rate gives the same folder.
    at[1] = "3";
    args.back() = "provisional";
    ASSERT_EQ(Prepare(dir, args).status, 0);
    const ProgramResult analysis = RunProgram(dir.path() / "provisional", VELTRO_BINARY, {"--estimate-rate"});
    ASSERT_EQ(analysis.status, 0) << analysis.output;
    EXPECT_EQ(BestRateOfProfile(dir.Read("provisional/output_rate.tsv")), rate);
    at[1] = rate;
    args.back() = "stated";
    ASSERT_EQ(Prepare(dir, args).status, 0);
    EXPECT_EQ(FolderContents(dir.path() / "auto", "prepare.log"), FolderContents(dir.path() / "stated", "prepare.log"));
  }
}

// 60 generations simulated: the estimate lands near them, above the 30 that
// admixed populations usually show, and prepare says so on the console and
// in prepare.log, once; the profile is steep and its peak inside the range.
TEST(Prepare, GenerationsAutoWarnsOfARateAbove30) {
  ScratchDir dir;
  Simulate(dir, {"--cases", "40", "--controls", "40", "--markers", "150", "--chromosomes", "3", "--generations", "60",
                 "--plink", "--ancestry-files"});
  std::vector<std::string> args = PlinkArgs(dir, "auto");
  *(std::find(args.begin(), args.end(), "--generations") + 1) = "auto";
  const ProgramResult prepared = Prepare(dir, args);
  ASSERT_EQ(prepared.status, 0) << prepared.output;
  ASSERT_GT(std::stod(ResultsFileRate(dir, "auto/genotypes_f")), 30.0);
  const std::string warning = " is above 30 generations, more than admixed populations usually show";
  const std::string log = dir.Read("auto/prepare.log");
  for (const std::string* text : {&prepared.output, &log}) {
    EXPECT_NE(text->find(warning), std::string::npos) << *text;
    EXPECT_EQ(text->find("Warning:"), text->rfind("Warning:")) << *text;
  }
}

// A .bim and .fam of many lines beside a .bed far too short for them: the
// size is refused before genotypes for every sample and marker (2.4 GB here)
// are asked for, so even under a 1 GB address-space limit. (The sanitizers
// reserve more address space than the limit.)
TEST(Prepare, ABedTooShortForItsFilesetIsRefusedBeforeItsGenotypesAreSized) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds need more address space than the limit";
#endif
  ScratchDir dir;
  std::string fam, bim;
  for (int n = 1; n <= 20000; ++n) fam += "f" + std::to_string(n) + " i" + std::to_string(n) + " 0 0 0 2\n";
  for (int m = 1; m <= 120000; ++m) bim += "1 rs" + std::to_string(m) + " 0 " + std::to_string(m) + " A G\n";
  dir.Write("big.fam", fam);
  dir.Write("big.bim", bim);
  dir.Write("big.bed", "\x6c\x1b\x01" + std::string(100, '\0'));
  const ProgramResult run =
      RunProgram(dir.path(), "prlimit",
                 {"--as=1000000000", VELTRO_BINARY, "prepare", "--bfile", "big", "--q", "big.Q", "--p", "big.P",
                  "--generations", "6", "--out", "out"});
  EXPECT_EQ(run.status, 1) << run.output;
  // ceil(20,000 / 4) bytes for each of 120,000 markers, after the 3-byte header.
  EXPECT_NE(run.output.find("big.bed: 103 bytes, but 120000 markers of the .bim and 20000 samples of the .fam need "
                            "600000003"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace veltro
