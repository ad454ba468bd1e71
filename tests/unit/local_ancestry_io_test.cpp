// The local-ancestry files: the export read back bit for bit, a small file of
// each input layout against dosages worked out by hand, and malformed input
// refused with the file and line.
#include <gtest/gtest.h>
#include <htslib/bgzf.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ancestry_io/local_ancestry.h"
#include "ancestry_io/local_ancestry_reader.h"
#include "ancestry_io/local_ancestry_vcf_writer.h"
#include "ancestry_io/prepared_tables.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ScratchDir;

// Runs local-ancestry files through the readers and compares the dosages, or the refusal message,
// with known answers. A dosage adds up one population's share over a person's two haplotypes, so
// it lies between 0 and 2. Results come back as one flat array, a block per requested sample in
// the order asked for, with the markers in this map's order inside each block. The tests share
// these four markers on two chromosomes, and the malformed inputs are made by editing one part of
// a valid text. The last test covers the marker and sample tables themselves.
const std::vector<MarkerRow> kMarkers = {
    {"1", 100, "rs1", "A", "G"}, {"1", 200, "rs2", "C", "T"}, {"1", 400, "rs3", "G", "A"}, {"2", 50, "rs4", "T", "C"}};

// Compares representations instead of values, so even a last-bit difference or a changed sign of
// zero is caught. Copying the bytes avoids reading a float through an integer pointer.
std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Posteriors that a short decimal form would round: every fraction of 2^-24
// digits, values just below 1, the smallest normal float, exact 0 and 1.
CopyAncestry AwkwardPosteriors(int members, int loci, int copies) {
  CopyAncestry ancestry{members, loci, copies, {}};
  // A fixed start and unsigned arithmetic, which wraps at 2^32, give the same values on every run.
  std::uint32_t state = 12345;
  const float fixed[] = {0.0f, 1.0f, std::nextafter(1.0f, 0.0f), std::numeric_limits<float>::min(), 0.1f, 1e-30f};
  for (int i = 0; i < members * loci * copies; ++i) {
    state = state * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly, and dividing by 2^24 keeps them exact
    // in [0, 1). For example, 8388608 becomes 0.5. The first six values are the fixed edge cases.
    const float value = i < 6 ? fixed[i] : static_cast<float>(state >> 8) / 16777216.0f;
    ancestry.values.push_back(value);
  }
  return ancestry;
}

// Goes through a real file, so the layout is detected and the path appears in messages as it would
// in a run. The markers are always kMarkers.
AncestryDosages ReadText(const ScratchDir& dir, const std::string& name, const std::string& text,
                         const std::vector<std::string>& samples, const std::string& population = "") {
  dir.Write(name, text);
  return ReadLocalAncestry((dir.path() / name).string(), kMarkers, samples, population);
}

TEST(LocalAncestryExport, ReadsBackTheSameDosagesBitForBit) {
  for (const bool phased : {true, false}) {
    SCOPED_TRACE(phased ? "phased" : "unphased");
    // A new directory and registry for each pass keep the phased files from being found or counted
    // in the unphased pass.
    ScratchDir dir;
    OutputRegistry registry;
    const CopyAncestry ancestry = AwkwardPosteriors(3, static_cast<int>(kMarkers.size()), 2);
    const std::vector<std::string> samples = {"s1", "s2", "s3"};
    const std::string name = (dir.path() / "run_local_ancestry.vcf.gz").string();
    LocalAncestryRun run{"Veltro test", {{"NUMLOCI", "4"}, {"seed", "5489 (default)"}}, phased, 2};
    WriteLocalAncestryVcf(name, name + ".tbi", kMarkers, samples, ancestry, run, registry);
    // The VCF and its index must both be registered, in that order; stopping on a wrong count
    // protects the access to entry 1.
    ASSERT_EQ(registry.Written().size(), 2u);
    EXPECT_EQ(registry.Written()[1].name, name + ".tbi");

    // Asked in another order than written: matched by sample ID.
    const AncestryDosages read = ReadLocalAncestry(name, kMarkers, {"s3", "s1"});
    ASSERT_EQ(read.values.size(), 2 * kMarkers.size());
    for (int l = 0; l < 4; ++l) {
      // s3 was written as member 2 but is asked for first, so its four dosages fill places 0 to 3,
      // and those of s1, member 0, fill 4 to 7. Matching by column position would swap in the
      // wrong people.
      EXPECT_EQ(Bits(read.values[static_cast<std::size_t>(l)]), Bits(DosageOf(ancestry, 2, l))) << l;
      EXPECT_EQ(Bits(read.values[static_cast<std::size_t>(4 + l)]), Bits(DosageOf(ancestry, 0, l))) << l;
    }
  }
}

TEST(LocalAncestryInput, AncestryCallsWithAndWithoutPosteriors) {
  ScratchDir dir;
  // The ancestry line gives the codes used in AN1 and AN2: 0 is AFR and 1 is EUR.
  const std::string head =
      "##fileformat=VCFv4.2\n##ancestry=<AFR=0,EUR=1>\n##contig=<ID=1>\n##contig=<ID=2>\n"
      "##FORMAT=<ID=AN1,Number=1,Type=Integer,Description=\"ancestry of haplotype 1\">\n"
      "##FORMAT=<ID=AN2,Number=1,Type=Integer,Description=\"ancestry of haplotype 2\">\n";
  // Added to the header only together with the records that carry ANP1 and ANP2, so that header
  // and records agree.
  const std::string posteriors =
      "##FORMAT=<ID=ANP1,Number=.,Type=Float,Description=\"posteriors of haplotype 1\">\n"
      "##FORMAT=<ID=ANP2,Number=.,Type=Float,Description=\"posteriors of haplotype 2\">\n";
  const std::string columns = "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tx\ty\n";
  // An extra site at 1:300, which is no marker's, is skipped.
  const std::string calls =
      "1\t100\trs1\tA\tG\t.\t.\t.\tAN1:AN2\t0:1\t1:1\n"
      "1\t200\trs2\tC\tT\t.\t.\t.\tAN1:AN2\t0:0\t1:0\n"
      "1\t300\trs9\tC\tT\t.\t.\t.\tAN1:AN2\t0:0\t0:0\n"
      "1\t400\trs3\tG\tA\t.\t.\t.\tAN1:AN2\t1:1\t0:1\n"
      "2\t50\trs4\tT\tC\t.\t.\t.\tAN1:AN2\t0:0\t1:1\n";
  // Each posterior list follows the order of the ancestry codes, AFR before EUR. The calls in AN1
  // and AN2 are the same as above, so any change in dosage comes from the posteriors.
  const std::string withPosteriors =
      "1\t100\trs1\tA\tG\t.\t.\t.\tAN1:AN2:ANP1:ANP2\t0:1:0.9,0.1:0.25,0.75\t1:1:0.2,0.8:0,1\n"
      "1\t200\trs2\tC\tT\t.\t.\t.\tAN1:AN2:ANP1:ANP2\t0:0:0.5,0.5:0.6,0.4\t1:0:0,1:1,0\n"
      "1\t300\trs9\tC\tT\t.\t.\t.\tAN1:AN2:ANP1:ANP2\t0:0:1,0:1,0\t0:0:1,0:1,0\n"
      "1\t400\trs3\tG\tA\t.\t.\t.\tAN1:AN2:ANP1:ANP2\t1:1:0,1:0.125,0.875\t0:1:1,0:0.5,0.5\n"
      "2\t50\trs4\tT\tC\t.\t.\t.\tAN1:AN2:ANP1:ANP2\t0:0:1,0:1,0\t1:1:0,1:0,1\n";
  struct Case {
    const char* name;
    bool withPosteriors;
    std::string population;
    std::vector<float> expected;  // y then x, loci in map order
  };
  // The file has x before y but y is asked for first. At rs1, y is called 1:1, which gives 0 for
  // AFR and 2 for EUR. Posteriors take precedence over calls: at rs1, x is called 0:1, which would
  // give 1, but 0.9 + 0.25 = 1.15 is expected.
  const Case cases[] = {
      {"calls.vcf", false, "", {0, 1, 1, 0, 1, 2, 0, 2}},
      {"calls_eur.vcf", false, "EUR", {2, 1, 1, 2, 1, 0, 2, 0}},
      {"posteriors.vcf", true, "", {0.2f, 1, 1.5f, 0, 1.15f, 1.1f, 0.125f, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AncestryDosages read =
        ReadText(dir, c.name, c.withPosteriors ? head + posteriors + columns + withPosteriors : head + columns + calls,
                 {"y", "x"}, c.population);
    // Stops on a wrong size, since the loop indexes both arrays by the expected length.
    ASSERT_EQ(read.values.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(read.values[i], c.expected[i]) << i;
  }
}

// Grid rows at 100 and 300 on chromosome 1 and at 10 on chromosome 2: rs1 is
// on a row, rs2 halfway between two, rs3 beyond the last row of chromosome 1,
// rs4 beyond the only row of chromosome 2.
const std::string kTable =
    "#reference_panel_population:\tAFR\tEUR\n"
    "chromosome\tphysical_position\tgenetic_position\tgenetic_marker_index\t"
    "x:::hap1:::AFR\tx:::hap1:::EUR\tx:::hap2:::AFR\tx:::hap2:::EUR\t"
    "y:::hap1:::AFR\ty:::hap1:::EUR\ty:::hap2:::AFR\ty:::hap2:::EUR\n"
    "1\t100\t0.5\t0\t1\t0\t0.5\t0.5\t0.2\t0.8\t0\t1\n"
    "1\t300\t1.5\t1\t0\t1\t0.25\t0.75\t0.6\t0.4\t1\t0\n"
    "2\t10\t0.1\t2\t0.3\t0.7\t0.9\t0.1\t0\t1\t0\t1\n";

// Between two rows a value is weighted by distance, and beyond the last row of a chromosome that
// row is used as it stands. So rs3 for x is 0 + 0.25 = 0.25, and rs4 is 0.3 + 0.9 = 1.2. Rows of
// another chromosome are never mixed in. The EUR dosages are 2 minus the AFR ones because each
// haplotype's two shares add up to 1.
TEST(LocalAncestryInput, ForwardBackwardTableInterpolatedInBasePairs) {
  struct Case {
    std::string population;
    std::vector<float> expected;  // x then y
  };
  // rs2 for x: hap1 (1 + 0) / 2 = 0.5, hap2 (0.5 + 0.25) / 2 = 0.375.
  const Case cases[] = {{"", {1.5f, 0.875f, 0.25f, 1.2f, 0.2f, 0.9f, 1.6f, 0.0f}},
                        {"EUR", {0.5f, 1.125f, 1.75f, 0.8f, 1.8f, 1.1f, 0.4f, 2.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.population);
    // Reading uses the stream up, so each population gets a new one. The name given to the reader
    // serves as a label here; no such file is opened.
    std::istringstream in(kTable);
    const AncestryDosages read = ReadAncestryTable(in, "fb.tsv", kMarkers, {"x", "y"}, c.population);
    ASSERT_EQ(read.values.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(read.values[i], c.expected[i]) << i;
  }
  // The same table gzipped, through the file reader.
  ScratchDir dir;
  const std::string path = (dir.path() / "fb.tsv.gz").string();
  // The g in the mode writes ordinary gzip instead of BGZF blocks, so the reader is tried on what
  // a plain gzip tool would produce.
  BGZF* out = bgzf_open(path.c_str(), "wg");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(bgzf_write(out, kTable.data(), kTable.size()), static_cast<ssize_t>(kTable.size()));
  // Closing flushes the remaining data and the gzip trailer, so it has to succeed before the file
  // is read.
  ASSERT_EQ(bgzf_close(out), 0);
  const AncestryDosages read = ReadLocalAncestry(path, kMarkers, {"x", "y"});
  // Place 1 is x at rs2, an interpolated value, so both neighbouring rows must have survived the
  // compression.
  EXPECT_FLOAT_EQ(read.values[1], 0.875f);
}

// Changes only the first occurrence; "\tEUR\n", for instance, is matched at the end of the table's
// comment line. If the pattern is absent the text comes back unchanged, so a mistyped edit shows
// up as an accepted input.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Catches LocalAncestryError alone, so an exception of another type still fails the test instead
// of passing as a refusal. The text for an accepted input cannot match an expected message, since
// those contain a quoted file name.
std::string Refusal(const std::function<void()>& read) {
  try {
    read();
  } catch (const LocalAncestryError& error) {
    return error.what();
  }
  return "(accepted)";
}

TEST(LocalAncestryInput, MalformedInputIsRefusedWithFileAndLine) {
  ScratchDir dir;
  const std::string dosageVcf =
      "##fileformat=VCFv4.2\n##contig=<ID=1>\n##contig=<ID=2>\n"
      "##FORMAT=<ID=DS,Number=1,Type=Float,Description=\"dosage\">\n"
      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tx\n"
      "1\t100\trs1\tA\tG\t.\t.\t.\tDS\t0.5\n1\t200\trs2\tC\tT\t.\t.\t.\tDS\t1\n"
      "1\t400\trs3\tG\tA\t.\t.\t.\tDS\t2\n2\t50\trs4\tT\tC\t.\t.\t.\tDS\t0\n";
  // The unedited text must be accepted first; otherwise the refusals below could come from
  // something other than the edit.
  ASSERT_EQ(ReadText(dir, "ok.vcf", dosageVcf, {"x"}).values, (std::vector<float>{0.5f, 1, 2, 0}));
  struct Case {
    const char* what;
    std::string name, text;
    std::vector<std::string> samples;
    std::string message;  // after the file's quoted path
  };
  const Case cases[] = {
      {"a sample the file lacks", "a.vcf", dosageVcf, {"x", "z"}, ": sample \"z\" is not in the file"},
      {"a missing dosage", "b.vcf", Replaced(dosageVcf, "DS\t1\n", "DS\t.\n"), {"x"},
       " line 7: sample \"x\" has no number in DS"},
      {"a marker without a record", "c.vcf", Replaced(dosageVcf, "2\t50\trs4\tT\tC\t.\t.\t.\tDS\t0\n", ""), {"x"},
       ": no record for marker rs4 at 2:50 (markers.tsv line 5)"},
      {"a second record for a marker", "d.vcf", dosageVcf + "2\t50\trs4\tT\tC\t.\t.\t.\tDS\t0\n", {"x"},
       " line 10: a second record for marker rs4 at 2:50"},
      {"a record that is not VCF", "e.vcf", Replaced(dosageVcf, "1\t400\trs3", "1\tfour\trs3"), {"x"},
       " line 8: not a VCF record that can be read"},
      {"neither layout", "f.vcf", Replaced(dosageVcf, "ID=DS,", "ID=GP,"), {"x"},
       ": the header defines neither FORMAT DS"},
      {"a table column not named SAMPLE:::hapH:::POP", "g.tsv", Replaced(kTable, "x:::hap2:::AFR", "x_hap2_AFR"),
       {"x"}, " line 2: column 7 is \"x_hap2_AFR\", expected SAMPLE:::hapH:::POPULATION"},
      {"a table value that is not a number", "h.tsv", Replaced(kTable, "0.6\t0.4", "n/a\t0.4"), {"y"},
       " line 4: column \"y:::hap1:::AFR\": \"n/a\" is not a number"},
      {"table rows out of order", "i.tsv", Replaced(kTable, "1\t300\t", "1\t90\t"), {"x"},
       " line 4: physical position 90 after 100"},
      {"a table population the comments do not list", "j.tsv", Replaced(kTable, "\tEUR\n", "\tEAS\n"), {"x"},
       " line 2: column \"x:::hap1:::EUR\" names population \"EUR\", which the comment lines do not list"},
      {"a table without the sample", "k.tsv", kTable, {"w"}, " line 2: no column \"w:::hapH:::AFR\""},
      {"a table without a chromosome's rows", "l.tsv", Replaced(kTable, "2\t10\t0.1\t2\t0.3\t0.7\t0.9\t0.1\t0\t1\t0\t1\n", ""),
       {"x"}, ": no rows for chromosome \"2\" of marker rs4 (markers.tsv line 5)"},
      {"a table row cut short", "m.tsv", Replaced(kTable, "\t1\t0\n2\t10", "\n2\t10"), {"x"},
       " line 4: expected 12 tab-separated fields, found 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = Refusal([&] { ReadText(dir, c.name, c.text, c.samples); });
    // Only the start of the message is compared, so an expected text may stop early, as the one
    // for neither layout does. The path is joined in here because the scratch directory is known
    // only at run time.
    EXPECT_EQ(message.rfind("\"" + (dir.path() / c.name).string() + "\"" + c.message, 0), 0u) << message;
  }
}

TEST(PreparedTables, RowsAreReadByColumnNameAndBadRowsNamed) {
  // The name and cM columns have no counterpart among the fields checked below, so a reader that
  // went by position would put values in the wrong fields.
  std::istringstream markers("name\tchromosome\tbp\tcM\tid\tallele1\tallele2\nm1\t3\t1500\t0.1\trs7\tA\tC\n");
  const std::vector<MarkerRow> read = ReadMarkerRows(markers, "markers.tsv");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].chromosome, "3");
  EXPECT_EQ(read[0].position, 1500);
  EXPECT_EQ(read[0].id, "rs7");
  EXPECT_EQ(read[0].allele1 + read[0].allele2, "AC");
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"name\tchromosome\tcM\tid\tallele1\tallele2\n", "\"markers.tsv\" line 1: no column \"bp\" in the header"},
      {"name\tchromosome\tbp\tcM\tid\tallele1\tallele2\nm1\t3\t15x\t0.1\trs7\tA\tC\n",
       "\"markers.tsv\" line 2: position \"15x\" is not a whole number of base pairs from 1"},
      {"name\tchromosome\tbp\tcM\tid\tallele1\tallele2\n\nm1\t3\t1500\n",
       "\"markers.tsv\" line 3: expected 7 tab-separated fields, found 3"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    const std::string message = Refusal([&] { ReadMarkerRows(in, "markers.tsv"); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  std::istringstream samples("label\tfamily_id\tsample_id\tphenotype\ni1\tf1\tNA1\t1\ni2\tf2\tNA2\t-9\ni3\tf3\tNA3\t0\n");
  const std::vector<SampleRow> rows = ReadSampleRows(samples, "samples.tsv");
  // The flags go with the rows one to one, and the chosen IDs keep the table's order: 1, 0, 1
  // keeps NA1 and NA3.
  EXPECT_EQ(MemberSampleIds(rows, {1, 0, 1}), (std::vector<std::string>{"NA1", "NA3"}));
  // Two flags for three samples must be refused, because a shorter list would leave unclear whom
  // the flags belong to.
  EXPECT_NE(Refusal([&] { MemberSampleIds(rows, {1, 0}); }).find("\"samples.tsv\" describes 3 samples, expected one per"),
            std::string::npos);
}

}  // namespace
}  // namespace veltro
