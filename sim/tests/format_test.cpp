// The folder's files read back the way the analysis reads them: parameter
// directives, the data file's token layout, and the results file through a
// stage-by-stage reading like the converter's, with the estimates reader's
// single-precision sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cohort.h"
#include "estimates.h"
#include "options.h"
#include "random.h"
#include "writer.h"

namespace veltro::sim {
namespace {

// A final newline adds no empty last line, but blank lines inside the text are kept, and
// ReadResults needs them to see where a table ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Maps each directive's key to its value and reports malformed lines as failures. A key that comes
// twice keeps its last value.
std::map<std::string, std::string> Defines(const std::string& text) {
  std::map<std::string, std::string> keys;
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> w = Words(line);
    if (line.find('#') == std::string::npos) continue;
    // rfind with position 0 can match only at the start of the line, so it tests a prefix without
    // searching the rest.
    EXPECT_EQ(line.rfind("#define ", 0), 0u) << "a '#' outside a directive: " << line;
    EXPECT_EQ(w.size(), 3u) << line;
    if (w.size() == 3) keys[w[1]] = w[2];
  }
  return keys;
}

// Runs the whole simulation in memory from command-line words and returns the file texts by name.
// The folder name only satisfies the required --out: nothing here writes to it.
std::map<std::string, std::string> Folder(std::vector<std::string> words) {
  words.insert(words.begin(), "veltro-sim");
  words.push_back("--out");
  words.push_back("unused");
  // The pointers refer into words, which must not change after this loop.
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  SimOptions options;
  std::string error;
  EXPECT_TRUE(ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error) &&
              CheckOptions(options, error))
      << error;
  SimRandom random(options.seed);
  const Cohort cohort = SimulateCohort(options, random);
  const Estimates estimates = MakeEstimates(cohort, options, random);
  std::map<std::string, std::string> files;
  for (const OutputFile& f : FolderFiles(options, cohort, estimates)) files[f.name] = f.text;
  return files;
}

// The layout announced by the parameter files, and the data as read by it.
struct Data {
  int individuals = 0, loci = 0;
  std::vector<int> pop;
  std::vector<std::vector<int>> copies;  // [individual * 2 + copy][locus]
};

// Merges both parameter files, checks the settings, then reads the data file by the announced
// counts. A function that returns a value cannot use ASSERT, so it goes on after a failed check,
// and its own guards must keep the indexing in range.
Data CheckDataLayout(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> keys = Defines(files.at("mainparams"));
  for (const auto& [key, value] : Defines(files.at("extraparams"))) keys[key] = value;
  EXPECT_EQ(keys["INFILE"], "cohort");
  // LABEL, POPDATA and PHENOTYPE stand for the three columns before the alleles, MARKERNAMES and
  // MAPDISTANCES for the two rows before the individuals. The token counts below rest on these.
  const std::map<std::string, std::string> layout = {
      {"PLOIDY", "2"},     {"MAXPOPS", "2"},    {"MISSING", "-9"},     {"LABEL", "1"},
      {"POPDATA", "1"},    {"POPFLAG", "0"},    {"PHENOTYPE", "1"},    {"EXTRACOLS", "0"},
      {"MARKERNAMES", "1"}, {"MAPDISTANCES", "1"}, {"ONEROWPERIND", "0"}, {"PHASEINFO", "0"},
      {"LINKAGE", "1"},    {"RANDOMIZE", "0"}};
  for (const auto& [key, value] : layout) EXPECT_EQ(keys[key], value) << key;
  // The checks a run makes on these settings.
  EXPECT_GT(std::stoi(keys["BURNIN"]), std::stoi(keys["ADMBURNIN"]));
  EXPECT_TRUE(keys["INFERLAMBDA"] == "0" || keys["FREQSCORR"] == "0");
  if (keys["PHASED"] == "0") {
    EXPECT_TRUE(keys["MARKOVPHASE"] == "0" || keys["MARKOVPHASE"] == "1");
  }

  Data data;
  data.individuals = std::stoi(keys["NUMINDS"]);
  data.loci = std::stoi(keys["NUMLOCI"]);
  const std::string& text = files.at("cohort");
  // Lines would hide a missing final newline and Words would swallow a carriage return as a blank,
  // so both are checked on the raw text.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  const std::vector<std::string> lines = Lines(text);
  // With 30 cases, 20 controls and 3 parental individuals in each of two populations there are 56
  // individuals, hence 2 + 112 = 114 lines.
  EXPECT_EQ(lines.size(), 2u + 2u * static_cast<std::size_t>(data.individuals));
  const std::vector<std::string> names = Words(lines.at(0));
  const std::vector<std::string> distances = Words(lines.at(1));
  EXPECT_EQ(names.size(), static_cast<std::size_t>(data.loci));
  EXPECT_EQ(distances.size(), static_cast<std::size_t>(data.loci));
  for (std::size_t l = 0; l < distances.size() && l < names.size(); ++l) {
    EXPECT_LE(names[l].size(), 14u);
    EXPECT_LE(distances[l].size(), 9u);
    // The name must end in _m1, not just contain it: c1_m1 has it at 2 = 5 - 3, while c1_m10 has
    // it at 2 but 6 - 3 = 3.
    const bool chromosome_start = names[l].find("_m1") == names[l].size() - 3;
    EXPECT_EQ(std::strtod(distances[l].c_str(), nullptr) < 0.0, chromosome_start) << names[l];
  }
  for (std::size_t row = 2; row < lines.size(); ++row) {
    const std::vector<std::string> w = Words(lines[row]);
    EXPECT_EQ(w.size(), 3u + static_cast<std::size_t>(data.loci)) << "row " << row + 1;
    // A row of the wrong length has already failed above; skipping it keeps the fixed indices
    // below in range.
    if (w.size() != 3u + static_cast<std::size_t>(data.loci)) continue;
    EXPECT_LE(w[0].size(), 11u);
    if (row % 2 == 1) {  // second copy: the same label, pop and phenotype
      const std::vector<std::string> first = Words(lines[row - 1]);
      EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 3),
                std::vector<std::string>(first.begin(), first.begin() + 3));
    } else {
      // Taken from the first copy only, which gives one entry per individual to match the ancestry
      // lines.
      data.pop.push_back(std::stoi(w[1]));
    }
    std::vector<int> codes;
    for (std::size_t l = 3; l < w.size(); ++l) {
      codes.push_back(std::stoi(w[l]));
      EXPECT_TRUE(codes.back() >= 1 || codes.back() == -9) << w[l];
    }
    data.copies.push_back(codes);
  }
  return data;
}

// One allele table as read: entry i of codes and of both freq vectors comes from the same line,
// and announced is the count the heading gave.
struct Locus {
  int announced = 0;
  std::vector<int> codes;
  std::vector<float> freq[2];
};

// The -1 defaults cannot equal a real count, so a heading that ReadResults does not meet shows up
// as a failure in CheckResults.
struct Results {
  int individuals = -1, loci = -1, populations = -1;
  double rate = -1.0;
  std::vector<std::vector<std::string>> ancestry;  // fields of each ancestry line
  std::vector<Locus> tables;
  bool here = false;
};

bool Has(const std::string& line, const char* word) { return line.find(word) != std::string::npos; }

// The converter's stages: counts, rate, ancestry heading, ancestry lines,
// then allele tables until "Here".
Results ReadResults(const std::string& text) {
  Results r;
  // Each heading is looked for only in its own stage, so the order of the lines matters. Stages 5
  // and 6 alternate, once per allele table.
  int stage = 0;
  for (const std::string& line : Lines(text)) {
    if (stage == 0 && Has(line, "individual")) {
      // For "56 individuals" the part before the word is "56 ", which atoi reads as 56.
      r.individuals = std::atoi(line.substr(0, line.find("individual")).c_str());
      stage = 1;
    } else if (stage == 1 && Has(line, "loci")) {
      r.loci = std::atoi(line.substr(0, line.find("loci")).c_str());
      stage = 2;
    } else if (stage == 2 && Has(line, "populations assumed")) {
      // Leaves the stage alone: the rate line, which follows, is what ends stage 2.
      r.populations = std::atoi(line.c_str());
    } else if (stage == 2 && Has(line, "Mean value of r")) {
      r.rate = std::strtod(line.substr(line.find('=') + 1).c_str(), nullptr);
      stage = 3;
    } else if (stage == 3 && Has(line, "Miss") && Has(line, "Pop")) {
      stage = 4;
    } else if (stage == 4) {
      // The blank line after the last individual ends the ancestry table.
      if (line.size() < 2 || Words(line).empty()) stage = 5;
      else r.ancestry.push_back(Words(line));
    } else if (stage == 5 && (Has(line, "Here") || Has(line, "allele"))) {
      if (Has(line, "Here")) {
        r.here = true;
        break;
      }
      r.tables.emplace_back();
      r.tables.back().announced = std::atoi(line.substr(0, line.find("allele")).c_str());
      stage = 6;
    } else if (stage == 6) {
      // A blank line closes the table and returns to stage 5 for the next heading; the line with
      // the missing share is not an allele and is passed over.
      if (line.size() < 2) {
        stage = 5;
      } else if (!Has(line, "missing")) {
        const std::vector<std::string> w = Words(line);
        EXPECT_EQ(w.size(), 3u) << line;
        r.tables.back().codes.push_back(std::atoi(w.at(0).c_str()));
        for (int pop = 0; pop < 2; ++pop) r.tables.back().freq[pop].push_back(std::strtof(w.at(1 + pop).c_str(), nullptr));
      }
    }
  }
  return r;
}

// The estimates reader's check: each value printed with "%f", read back as a
// float, summed in single precision.
float ReaderSum(const std::vector<float>& values) {
  float sum = 0.0f;
  for (float v : values) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
    // Rounding to float after each term makes the result depend on the order of the values, so the
    // sum is taken in file order.
    sum = static_cast<float>(static_cast<double>(sum) + static_cast<double>(std::strtof(text, nullptr)));
  }
  return sum;
}

// Compares the results file with what the data file really holds. ASSERT leaves only this
// function, and it guards the sizes that the loops then index by.
void CheckResults(const std::map<std::string, std::string>& files, const Data& data) {
  const Results r = ReadResults(files.at("cohort_f"));
  EXPECT_EQ(r.individuals, data.individuals);
  EXPECT_EQ(r.loci, data.loci);
  EXPECT_EQ(r.populations, 2);
  EXPECT_GT(r.rate, 0.0);
  EXPECT_TRUE(r.here);
  ASSERT_EQ(r.ancestry.size(), static_cast<std::size_t>(data.individuals));
  for (std::size_t n = 0; n < r.ancestry.size(); ++n) {
    const std::vector<std::string>& w = r.ancestry[n];
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(std::atoi(w[2].c_str()), data.pop.at(n)) << "line " << n + 1;
    EXPECT_EQ(w[3], ":");
    const double q = std::strtod(w[4].c_str(), nullptr);
    EXPECT_TRUE(q >= 0.001 && q <= 0.999) << w[4];
  }
  ASSERT_EQ(r.tables.size(), static_cast<std::size_t>(data.loci));
  for (int l = 0; l < data.loci; ++l) {
    // Codes 3, -9, 1, 3 down the rows give 3, 1; the missing code takes no place.
    std::vector<int> first_seen;  // in file order, copy 0 before copy 1
    for (const std::vector<int>& copy : data.copies) {
      const int code = copy[static_cast<std::size_t>(l)];
      if (code != -9 && std::find(first_seen.begin(), first_seen.end(), code) == first_seen.end())
        first_seen.push_back(code);
    }
    const Locus& t = r.tables[static_cast<std::size_t>(l)];
    EXPECT_EQ(t.codes, first_seen) << "locus " << l + 1;
    EXPECT_EQ(t.announced, static_cast<int>(first_seen.size()));
    for (int pop = 0; pop < 2; ++pop) {
      EXPECT_EQ(ReaderSum(t.freq[pop]), 1.0f) << "locus " << l + 1 << " pop " << pop;
      for (float f : t.freq[pop]) EXPECT_GE(f, 0.01f - 1e-6f);
    }
  }
}

// The second set mixes many alleles, missing calls and noise; the third has no controls, no
// disease effect, phased alleles and a chromosome of one marker, whose only distance is the
// negative start value.
TEST(SimFormats, FilesFollowTheAnnouncedLayout) {
  const std::vector<std::vector<std::string>> configurations = {
      {},  // the defaults
      {"--cases", "30", "--controls", "20", "--parental", "3", "--chromosomes", "2", "--markers", "25",
       "--multiallelic-share", "0.6", "--missing-rate", "0.1", "--estimation-noise", "0.05", "--delta", "0.9"},
      {"--cases", "25", "--controls", "0", "--phased", "--chromosome-length", "0.3,0.6,0.2", "--markers",
       "5,12,1", "--risk-ratio", "1", "--disease-chromosome", "3", "--seed", "99"},
  };
  for (const std::vector<std::string>& args : configurations) {
    SCOPED_TRACE(testing::PrintToString(args));
    const std::map<std::string, std::string> files = Folder(args);
    const Data data = CheckDataLayout(files);
    CheckResults(files, data);
  }
}

TEST(SimFormats, ControlsDecideTheTest) {
  EXPECT_EQ(Defines(Folder({"--cases", "5", "--markers", "3"}).at("extraparams"))["WHICHTEST"], "2");
  EXPECT_EQ(Defines(Folder({"--cases", "5", "--controls", "0", "--markers", "3"}).at("extraparams"))["WHICHTEST"],
            "1");
}

TEST(SimFormats, TruthNamesTheNearestMarker) {
  // Three markers on a 0.3 M chromosome sit near 0.05, 0.15 and 0.25 M.
  const std::string truth =
      Folder({"--chromosomes", "1", "--chromosome-length", "0.3", "--markers", "3", "--disease-position", "0.16"})
          .at("truth");
  EXPECT_NE(truth.find("nearest_marker_index 2\nnearest_marker_name c1_m2\n"), std::string::npos) << truth;
  EXPECT_NE(truth.find("disease_position 0.160000\n"), std::string::npos);
  EXPECT_NE(Folder({"--risk-ratio", "1", "--markers", "3"}).at("truth").find("disease_locus none\n"),
            std::string::npos);
}

TEST(PrintableFrequencies, FloatSumIsExactlyOne) {
  // Sets whose plain six-decimal values miss 1.0f in single precision, a
  // value below the floor of 0.01, and sets that are not normalised.
  struct Case {
    std::vector<double> input;
    std::vector<double> expected;  // within 1e-4
  };
  // The input {3, 1, 1} sums to 5 and comes out as 0.6, 0.2, 0.2; 0.004 is raised to the floor
  // 0.01 and its partner gives up the difference, 0.996 to 0.99.
  const std::vector<Case> cases = {
      {{0.01, 0.78, 0.21}, {0.01, 0.78, 0.21}},
      {std::vector<double>(10, 0.1), std::vector<double>(10, 0.1)},
      {{0.3, 0.7}, {0.3, 0.7}},
      {{1.0}, {1.0}},
      {{0.004, 0.996}, {0.01, 0.99}},
      {{3.0, 1.0, 1.0}, {0.6, 0.2, 0.2}},
      {{0.123457, 0.234567, 0.345678, 0.296298}, {0.123457, 0.234567, 0.345678, 0.296298}},
      // Every move between two alleles leaves this one a unit short of 1.0f.
      {{0.061421, 0.743732, 0.123261, 0.024650, 0.046936}, {0.061421, 0.743732, 0.123261, 0.024650, 0.046936}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    const std::vector<long long> micro = PrintableFrequencies(c.input);
    ASSERT_EQ(micro.size(), c.input.size());
    long long total = 0;
    std::vector<float> read;
    for (std::size_t a = 0; a < micro.size(); ++a) {
      total += micro[a];
      EXPECT_GE(micro[a], 10000);
      EXPECT_NEAR(static_cast<double>(micro[a]) / 1e6, c.expected[a], 1e-4);
      char text[32];
      // Integer arithmetic prints the exact digits: 10000 becomes 0.010000 and 1000000 becomes
      // 1.000000.
      std::snprintf(text, sizeof text, "%lld.%06lld", micro[a] / 1000000, micro[a] % 1000000);
      read.push_back(std::strtof(text, nullptr));
    }
    // The integer total and the float sum are separate demands: millionths that add up exactly can
    // still round away from 1.0f.
    EXPECT_EQ(total, 1000000);
    EXPECT_EQ(ReaderSum(read), 1.0f);
  }
}

}  // namespace
}  // namespace veltro::sim
