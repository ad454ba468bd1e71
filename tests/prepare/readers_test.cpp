// The readers and small rules of `veltro prepare`, fed text held in memory:
// expected values are worked out by hand from the formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/ancestry_files.h"
#include "prepare/genetic_map.h"
#include "prepare/marker_ids.h"
#include "prepare/orientation.h"
#include "prepare/phenotype_file.h"
#include "prepare/plink_fileset.h"
#include "prepare/prepare_error.h"
#include "prepare/prepared_run.h"
#include "prepare/results_file_writer.h"
#include "prepare/sample_id_table.h"
#include "prepare/sample_lists.h"

namespace veltro::prepare {
namespace {

// The message of the PrepareError that call throws, or "" when it throws none.
template <typename Call>
std::string Refusal(Call call) {
  try {
    call();
  } catch (const PrepareError& error) {
    return error.what();
  }
  return "";
}

TEST(PrepareReaders, AutosomesAreOneToTwentyTwoWithOrWithoutChr) {
  const std::pair<const char*, int> cases[] = {{"1", 1}, {"22", 22}, {"chr7", 7}, {"23", 0}, {"X", 0},
                                               {"chrX", 0}, {"MT", 0}, {"0", 0}, {"01", 0}, {"chr", 0}};
  for (const auto& [name, number] : cases) EXPECT_EQ(AutosomeNumber(name), number) << name;
}

TEST(PrepareReaders, BedBitsBecomeAlleleCopies) {
  // Samples 1-4 in one byte from the low bits: 00, 01, 10, 11 -> 0b11100100;
  // sample 5 alone in the next byte: 10.
  const unsigned char packed[] = {0xE4, 0x02};
  std::uint8_t genotypes[5];
  UnpackBedMarker(packed, 5, genotypes);
  EXPECT_EQ(genotypes[0], GenotypeByte(kAllele2, kAllele2));   // two copies of the fifth-column allele
  EXPECT_EQ(genotypes[1], GenotypeByte(kNoAllele, kNoAllele)); // missing
  EXPECT_EQ(genotypes[2], GenotypeByte(kAllele1, kAllele2));   // heterozygous, allele 1 listed first
  EXPECT_EQ(genotypes[3], GenotypeByte(kAllele1, kAllele1));
  EXPECT_EQ(genotypes[4], GenotypeByte(kAllele1, kAllele2));
}

TEST(PrepareReaders, BimAllelesAndFamPhenotypes) {
  std::istringstream bim("1 rs1 0.5 1000 G A\n");
  const std::vector<Marker> markers = ReadBim(bim, "x.bim");
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].allele1, "A");  // sixth column: code 1
  EXPECT_EQ(markers[0].allele2, "G");  // fifth column: code 2, the .P allele
  std::istringstream fam("f a 0 0 1 2\nf b 0 0 2 1\nf c 0 0 0 0\nf d 0 0 0 -9\n");
  const std::vector<Sample> samples = ReadFam(fam, "x.fam");
  ASSERT_EQ(samples.size(), 4u);
  const int expected[] = {kCase, kControl, kNeither, kNeither};
  for (std::size_t n = 0; n < 4; ++n) EXPECT_EQ(samples[n].phenotype, expected[n]) << n;
  std::istringstream bad("f a 0 0 1\n");
  EXPECT_EQ(Refusal([&] { ReadFam(bad, "x.fam"); }),
            "x.fam line 1: expected 6 columns (FID IID father mother sex phenotype), found 5");
}

TEST(PrepareReaders, ProportionsSumToOneWithinTheirPrintedPrecision) {
  // The sum must lie within less than half a unit of each value's last
  // printed place, added over the two, of 1: 0.1 at one decimal, 0.000001 at
  // six, 0.55e-6 at six and seven.
  const std::pair<const char*, bool> cases[] = {
      {"0.25 0.75", true},           {"0.3 0.5", false},
      {"0.5 0.4", false},            {"0.9 0.2", false},              // one unit of 0.1 off: the limit
      {"0.33 0.66", false},          {"0.333 0.666", false},          // one unit off at 2 and 3 decimals
      {"0 0", false},                {"1 1", false},                  {"0. 0.", false},
      {"1e-5 1e-5", false},          {"1e-5 0.99999", true},          // "1e-5" has 5 places
      {"0.70785 0e-99999999999999999999", false},                    // 0 to more places than 12
      {"2.5e-1 7.5e-1", true},       {"1 0", true},                   {"1 0.000000", true},
      {"1.000000 0.000000", true},   {"0.000000 1.000000", true},
      {"0.500001 0.499999", true},   {"0.500003 0.499995", false},   {"0.600000 0.399999", false},
      {"0.3333333 0.666667", true},  {"0.3333330 0.666666", false},  // 3e-7 and 1e-6 off, limit 5.5e-7
      {"0.5 0.5000000000000001", true},                              // beyond 12 places: a double's rounding
      {"-0.1 1.1", false},           {"1.2 -0.2", false},
  };
  for (const auto& [line, accepted] : cases) {
    std::istringstream in(std::string(line) + "\n");
    EXPECT_EQ(Refusal([&] { ReadQ(in, "x.Q"); }).empty(), accepted) << line;
  }
  const std::pair<const char*, const char*> messages[] = {
      {"0.5 0.4", "proportions 0.5 and 0.4 do not sum to 1: their sum is 0.9, but proportions printed to these "
                  "decimals sum to 1 within less than 0.1"},
      {"0.600000 0.399998", "proportions 0.600000 and 0.399998 do not sum to 1: their sum is 0.999998, but "
                            "proportions printed to these decimals sum to 1 within less than 0.000001"},
      {"1e-5 1e-5", "proportions 1e-5 and 1e-5 do not sum to 1: their sum is 0.00002, but proportions printed to "
                    "these decimals sum to 1 within less than 0.00001"},
      {"1 1", "proportions 1 and 1 do not sum to 1: their sum is 2, but proportions printed to these decimals sum "
              "to 1 within less than 1"},
  };
  for (const auto& [line, message] : messages) {
    std::istringstream in("0.5 0.5\n\n" + std::string(line) + "\n");  // the line as numbered in the file
    EXPECT_EQ(Refusal([&] { ReadQ(in, "x.Q"); }), "x.Q line 3: " + std::string(message));
  }
}

TEST(PrepareReaders, BlankLinesArePassedOverAndCounted) {
  // Five lines as an editor numbers them (the last has no newline); lines 2
  // and 4 (blanks and a carriage return) hold no values.
  std::istringstream in("0.5 0.5\n\n0.25 0.75\n \t\r\n1 0");
  const PopulationTable q = ReadQ(in, "x.Q");
  ASSERT_EQ(q.rows.size(), 3u);
  EXPECT_EQ(q.rows[2][0], 1.0);
  EXPECT_EQ(q.lines.lines, 5);
  EXPECT_EQ(q.lines.blank, 2);
  EXPECT_EQ(q.lines.firstBlank, 2);
  const std::pair<LineTally, const char*> counts[] = {
      {{40, 0, 0}, "40 lines"},
      {{1, 0, 0}, "1 line"},
      {{40, 1, 17}, "40 lines, 1 of them blank (line 17): 39 rows"},
      {{3, 2, 1}, "3 lines, 2 of them blank (the first line 1): 1 row"},
  };
  for (const auto& [tally, text] : counts) EXPECT_EQ(RowCount(tally), text);
}

TEST(PrepareReaders, AByteOrderMarkIsNotPartOfAnyTable) {
  const std::string mark = "\xEF\xBB\xBF";
  std::istringstream bim(mark + "1 rs1 0.5 1000 G A\n");
  const std::vector<Marker> markers = ReadBim(bim, "x.bim");
  EXPECT_EQ(markers[0].chromosome, "1");
  EXPECT_EQ(markers[0].autosome, 1);
  std::istringstream fam(mark + "f a 0 0 1 2\n");
  EXPECT_EQ(ReadFam(fam, "x.fam")[0].familyId, "f");
  std::istringstream q(mark + "0.5 0.5\r\n");
  EXPECT_EQ(ReadQ(q, "x.Q").rows[0][0], 0.5);
  std::istringstream p(mark + "0.25 0.5\n");
  EXPECT_EQ(ReadP(p, "x.P").rows[0][0], 0.25);
  std::vector<Sample> samples = {{"f", "a", kNeither}};
  std::istringstream pheno(mark + "FID IID status\nf a 2\n");
  EXPECT_EQ(ApplyPhenotypes(pheno, "x.pheno", "", true, samples).unlisted, 0);
  EXPECT_EQ(samples[0].phenotype, kCase);
  std::istringstream map(mark + "1 1000 1.0\n1 3000 2.0\n");
  EXPECT_EQ(ReadGeneticMap(map, "x.map").points.at(1).size(), 2u);
  // Only at the start of the file: elsewhere it is text like any other.
  std::istringstream second(std::string("1 rs1 0.5 1000 G A\n") + mark + "1 rs2 0.6 2000 G A\n");
  EXPECT_EQ(ReadBim(second, "x.bim")[1].autosome, 0);
}

TEST(PrepareReaders, ANumberIsTheWholeField) {
  // strtod and strtoll stop at a zero byte and pass over leading white space;
  // the message shows such bytes.
  const std::pair<std::string, const char*> frequencies[] = {
      {std::string("0.25\0e9 0.5\n", 12), "\"0.25\\x00e9\""}, {"\v0.25 0.5\n", "\"\\x0B0.25\""}};
  for (const auto& [text, quoted] : frequencies) {
    std::istringstream in(text);
    EXPECT_EQ(Refusal([&] { ReadP(in, "x.P"); }), "x.P line 1: frequency " + std::string(quoted) + " is not a number in [0, 1]");
  }
  std::istringstream bim(std::string("1 rs1 0.5 1000\0 G A\n", 21));
  EXPECT_EQ(Refusal([&] { ReadBim(bim, "x.bim"); }), "x.bim line 1: bp \"1000\\x00\" is not a position");
}

TEST(PrepareReaders, MapLayoutsAndInterpolation) {
  // Points at 1000 bp (1 cM) and 3000 bp (2 cM) on chromosome 1 in each layout.
  const char* layouts[] = {
      "1 1000 1.0\n1 3000 2.0\n",
      "chr bp cM\nchr1 1000 1.0\nchr1 3000 2.0\n",
      "Chromosome Position(bp) Rate(cM/Mb) Map(cM)\nchr1 1000 500 1.0\nchr1 3000 0 2.0\n",
      "1 rs1 1.0 1000\n1 rs2 2.0 3000\nX rs3 0.5 10\n",
  };
  for (const char* text : layouts) {
    std::istringstream in(text);
    const GeneticMap map = ReadGeneticMap(in, "x.map");
    std::vector<Marker> markers(4);
    const long long bp[] = {500, 1000, 2500, 4000};
    for (std::size_t i = 0; i < 4; ++i) {
      markers[i].chromosome = "1";
      markers[i].autosome = 1;
      markers[i].bp = bp[i];
    }
    EXPECT_EQ(PlaceMarkers(map, markers), 2) << text;  // 500 and 4000 lie beyond the ends
    EXPECT_EQ(markers[0].cm, 1.0) << text;
    EXPECT_EQ(markers[1].cm, 1.0) << text;
    EXPECT_DOUBLE_EQ(markers[2].cm, 1.75) << text;       // 1 + 1500 / 2000
    EXPECT_EQ(markers[3].cm, 2.0) << text;
    markers[0].chromosome = "2";
    markers[0].autosome = 2;
    EXPECT_EQ(Refusal([&] { PlaceMarkers(map, markers); }).rfind("x.map: no map positions on chromosome 2", 0), 0u);
  }
  std::istringstream decreasing("1 1000 2.0\n1 3000 1.0\n");
  EXPECT_NE(Refusal([&] { ReadGeneticMap(decreasing, "x.map"); }).find("x.map line 2: chromosome 1 at bp 3000"),
            std::string::npos);
}

TEST(PrepareReaders, PhenotypeFileMatchesFamilyAndSampleIds) {
  std::vector<Sample> samples = {{"f1", "a", kNeither}, {"f2", "a", kNeither}, {"f3", "c", kCase}};
  std::istringstream in("FID IID age status\nf2 a 40 2\nf1 a 50 1\nf9 c 30 2\n");
  EXPECT_EQ(ApplyPhenotypes(in, "x.pheno", "status", true, samples).unlisted, 1);
  EXPECT_EQ(samples[0].phenotype, kControl);
  EXPECT_EQ(samples[1].phenotype, kCase);
  EXPECT_EQ(samples[2].phenotype, kNeither);  // f3 c is not listed
  std::istringstream byIid("FID IID status\n0 c 2\n");
  EXPECT_EQ(ApplyPhenotypes(byIid, "x.pheno", "", false, samples).unlisted, 2);
  EXPECT_EQ(samples[2].phenotype, kCase);
  std::istringstream bad("FID IID status\nf1 a 3\n");
  EXPECT_EQ(Refusal([&] { ApplyPhenotypes(bad, "x.pheno", "", true, samples); }),
            "x.pheno line 2: phenotype \"3\" is not 2 (case), 1 (control), 0, -9 or NA");
}

TEST(PrepareReaders, LongOrRepeatedNamesGiveNumberedLabels) {
  EXPECT_EQ(SampleLabels({{"f", "a", 0}, {"f", "elevenchars", 0}}), (std::vector<std::string>{"a", "elevenchars"}));
  EXPECT_EQ(SampleLabels({{"f", "a", 0}, {"f", "twelve_chars", 0}}), (std::vector<std::string>{"i1", "i2"}));
  EXPECT_EQ(SampleLabels({{"f1", "a", 0}, {"f2", "a", 0}}), (std::vector<std::string>{"i1", "i2"}));
  std::vector<Marker> markers(2);
  markers[0].uniqueId = "rs1";
  markers[1].uniqueId = ".";
  EXPECT_EQ(MarkerNames(markers), (std::vector<std::string>{"m1", "m2"}));
  markers[1].uniqueId = "fourteen_chars";
  EXPECT_EQ(MarkerNames(markers), (std::vector<std::string>{"rs1", "fourteen_chars"}));
}

TEST(PrepareReaders, PrintedFrequenciesSumToOneInSinglePrecision) {
  // The analysis reads each "%f" text as a float and sums them in float; the
  // pair must come to exactly 1 in the order of the table's rows.
  for (int i = 0; i <= 2000; ++i) {
    const double f = i / 2000.0 + 1e-7 * (i % 7);
    for (bool allele2First : {false, true}) {
      const auto m = PrintableMillionths(f, allele2First);
      EXPECT_EQ(m[0] + m[1], 1000000);
      EXPECT_LE(std::llabs(m[1] - std::llround(f * 1e6)), 5) << f;
      const float a = std::strtof(MillionthsText(m[allele2First ? 1 : 0]).c_str(), nullptr);
      const float b = std::strtof(MillionthsText(m[allele2First ? 0 : 1]).c_str(), nullptr);
      EXPECT_EQ(static_cast<float>(static_cast<double>(a) + static_cast<double>(b)), 1.0f) << f;
    }
  }
}

TEST(PrepareReaders, OrientationPrefersTheReadingThatFitsTheGenotypes) {
  // One marker, allele-2 frequencies 0.9 and 0.1; samples of pure first and
  // pure second ancestry, each homozygous as its population mostly is.
  InputData data;
  data.samples.resize(4);
  data.markers.resize(1);
  data.genotypes = {GenotypeByte(kAllele2, kAllele2), GenotypeByte(kAllele2, kAllele2),
                    GenotypeByte(kAllele1, kAllele1), GenotypeByte(kAllele1, kAllele1)};
  const std::vector<PopulationValues> q = {{1, 0}, {1, 0}, {0, 1}, {0, 1}};
  const std::vector<PopulationValues> p = {{0.9, 0.1}};
  const OrientationCheck check = CheckOrientation(data, q, p);
  // As given every genotype has probability 0.81; any other reading 0.01.
  EXPECT_NEAR(check.logLikelihood[kAsGiven], 4 * std::log(0.81), 1e-12);
  EXPECT_NEAR(check.logLikelihood[kAllelesFlipped], 4 * std::log(0.01), 1e-12);
  EXPECT_NEAR(check.logLikelihood[kColumnsSwapped], 4 * std::log(0.01), 1e-12);
  EXPECT_NEAR(check.logLikelihood[kBothSwapped], 4 * std::log(0.81), 1e-12);
  EXPECT_EQ(check.observed, (std::array<double, 3>{2, 0, 2}));
  EXPECT_NEAR(check.predicted[2], 2 * 0.81 + 2 * 0.01, 1e-12);
  EXPECT_EQ(Refusal([&] { RefuseMisfit(check, "x.P", false); }), "");
}

// Which sample a line of a phenotype file or sample list names, in the
// layouts PLINK 1 and plink2 write.
TEST(SampleMatching, FidsOfZeroOrNoneFallBackToTheIid) {
  struct Case {
    const char* what;
    std::vector<Sample> samples;
    bool familyIds;
    std::vector<std::string> line;  // the ID fields
    std::optional<std::size_t> expected;
  };
  const std::vector<Sample> two = {{"f1", "a", kNeither}, {"f2", "b", kNeither}};
  const std::vector<Sample> unfamilied = {{"0", "a", kNeither}, {"0", "b", kNeither}};
  const Case cases[] = {
      {"FID and IID", two, true, {"f2", "b"}, 1},
      {"another family", two, true, {"f9", "b"}, std::nullopt},
      {"FID 0 in the file", two, true, {"0", "b"}, 1},
      {"FID 0 in the .fam, the file's FID the IID", unfamilied, true, {"b", "b"}, 1},
      {"no FID column", two, true, {"b"}, 1},
      {"a VCF's samples", {{"a", "a", kNeither}}, false, {"x", "a"}, 0},
      {"an IID of no sample", two, true, {"c"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in("x\n");
    TextTable table(in, "x.txt");
    std::vector<std::string> fields;
    table.Next(fields);
    SampleMatcher matcher(c.samples, c.familyIds);
    EXPECT_EQ(matcher.Find(table, c.line, c.line.size()), c.expected);
  }
  // An IID alone that two families share names no one sample.
  std::vector<Sample> shared = {{"f1", "a", kNeither}, {"f2", "a", kNeither}};
  std::istringstream in("#IID status\na 2\n");
  EXPECT_EQ(Refusal([&] { ApplyPhenotypes(in, "x.pheno", "", true, shared); }),
            "x.pheno line 2: IID \"a\" names several samples of the genotype file (in different families); give FID and IID");
}

TEST(SampleMatching, PhenotypeHeadersOfPlinkAndPlink2) {
  const std::pair<const char*, const char*> files[] = {
      {"FID IID status\nf1 a 2\nf2 b 1\n", ""},
      {"#FID IID status\nf1 a 2\nf2 b 1\n", ""},
      {"#IID status\na 2\nb 1\n", ""},
      {"IID status\na 2\nb 1\n", "x.pheno line 1: expected a header line \"FID IID NAME ...\""},
      {"#IID\na\n", "x.pheno line 1: no column after the sample IDs"},
  };
  for (const auto& [text, refusal] : files) {
    SCOPED_TRACE(text);
    std::vector<Sample> samples = {{"f1", "a", kNeither}, {"f2", "b", kNeither}};
    std::istringstream in(text);
    if (*refusal != 0) {
      EXPECT_NE(Refusal([&] { ApplyPhenotypes(in, "x.pheno", "", true, samples); }).find(refusal),
                std::string::npos);
      continue;
    }
    EXPECT_EQ(ApplyPhenotypes(in, "x.pheno", "", true, samples).unlisted, 0);
    EXPECT_EQ(samples[0].phenotype, kCase);
    EXPECT_EQ(samples[1].phenotype, kControl);
  }
}

TEST(SampleMatching, KeptSamplesTakeTheirGenotypesAndProportions) {
  InputData data;
  data.samples = {{"f", "a", kNeither}, {"f", "b", kNeither}, {"f", "c", kNeither}};
  data.markers.resize(2);
  data.genotypes = {10, 11, 12, 20, 21, 22};  // marker-major
  std::vector<PopulationValues> q = {{0.1, 0.9}, {0.2, 0.8}, {0.3, 0.7}};
  std::istringstream list("# samples to keep\nc\nf a\nzz\n");
  const SampleList kept = ReadSampleList(list, "keep.txt", data.samples, true);
  EXPECT_EQ(kept.unmatchedLines, 1);
  EXPECT_EQ(KeepSamples(kept.listed, data, q), 1);
  EXPECT_EQ(data.samples[0].sampleId, "a");
  EXPECT_EQ(data.samples[1].sampleId, "c");
  EXPECT_EQ(data.genotypes, (std::vector<std::uint8_t>{10, 12, 20, 22}));
  EXPECT_EQ(q[1][0], 0.3);
}

TEST(MarkerIds, MissingAndSharedIdsBecomeTheSiteAndAlleles) {
  std::vector<Marker> markers(4);
  const char* ids[] = {"rs1", ".", "rs7", "rs7"};
  const char* alts[] = {"G", "T", "TA", "TAA"};
  for (std::size_t l = 0; l < markers.size(); ++l) {
    markers[l] = Marker{"20", 20, ids[l], "", 100 + static_cast<long long>(l / 2), 0.0, "T", alts[l], static_cast<long long>(l), 0};
  }
  EXPECT_EQ(AssignUniqueIds(markers, "x.vcf"), 3);
  const char* expected[] = {"rs1", "20:100:T:T", "20:101:T:TA", "20:101:T:TAA"};
  for (std::size_t l = 0; l < markers.size(); ++l) EXPECT_EQ(markers[l].uniqueId, expected[l]);
  // An input ID in the made-up form of another marker.
  markers[0].id = "20:100:T:T";
  EXPECT_EQ(Refusal([&] { AssignUniqueIds(markers, "x.vcf"); }),
            "x.vcf: marker 2 (ID .) and marker 1 (ID 20:100:T:T) would both be named 20:100:T:T; a site with the "
            "same alleles twice is a duplicate");
}

}  // namespace
}  // namespace veltro::prepare
