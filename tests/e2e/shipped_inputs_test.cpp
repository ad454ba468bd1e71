// `veltro prepare` on files as they ship: small files cut with bcftools and
// plink2 from Debian's shapeit4-example (1000 Genomes chromosome 20), each
// with one quirk of real data, and the options plink2 users reach for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

namespace fs = std::filesystem;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// ToolsPresent looks here for the reference panel. The shell text in kCommon spells out the same
// path as E, so the two must change together.
const fs::path kExamples = "/usr/share/doc/shapeit4/examples/test";

// Shell functions and the files every case shares: 30 samples of the
// reference panel over 33 records (20:3612000-3616000, no shared IDs),
// the same samples over 48 records with a multi-allelic site split in two
// (rs71331055 at 3616010), the chr20 map as "chr bp cM", phenotypes
// alternating case and control under "FID IID status", and equal .Q rows.
const char* kCommon = R"(E=/usr/share/doc/shapeit4/examples/test
freqs() { bcftools query -f '[%GT ]\n' "$1" | awk '{a = 0; n = 0; for (i = 1; i <= NF; i++) { k = split($i, g, /[|\/]/);
  for (j = 1; j <= k; j++) if (g[j] != ".") { n++; a += g[j] != "0" } } f = n ? a / n : 0.5;
  if (f < 0.001) f = 0.001; if (f > 0.999) f = 0.999; printf "%.6f %.6f\n", f, f }' > "$2"; }
S=$(bcftools query -l $E/reference.vcf.gz | head -30 | paste -sd, -)
bcftools view -s "$S" -r 20:3612000-3616000 $E/reference.vcf.gz -Ov -o base.vcf
bcftools view -s "$S" -r 20:3612000-3618000 $E/reference.vcf.gz -Ov -o split.vcf
freqs base.vcf base.P
zcat $E/chr20.b37.gmap.gz | awk 'NR > 1 { print $2, $1, $3 }' > chr20.map
bcftools query -l base.vcf | awk 'BEGIN { print "FID IID status" } { print $1, $1, (NR % 2 ? 2 : 1) }' > pheno.txt
awk 'BEGIN { for (i = 0; i < 30; i++) print "0.6 0.4" }' > base.Q
)";

// One row of the table below. The test builds the input with make, runs prepare with args after
// the options common to the rows, then checks the exit status and looks for the expected texts.
struct Quirk {
  const char* what;
  // Runs in the same shell as kCommon, so it can use $E, $S and the freqs function as well as the
  // files made there. It comes last, so its exit status becomes that of the whole script. A row
  // that needs no further file gives "true".
  const char* make;                   // shell commands after kCommon
  // File names are relative to the scratch folder, where both the shell commands and prepare run.
  std::vector<std::string> args;      // of prepare, besides the common ones
  int status;
  // Matched as plain substrings. Tabs and a newline inside a text pin it to whole fields of a
  // markers.tsv row: "\t.\tA\tC\t20:3612095:A:C\n" needs the old ID to be exactly a dot and the
  // new ID to end the line.
  std::vector<std::string> expected;  // each within the console text, prepare.log or markers.tsv
};

const Quirk kQuirks[] = {
    {"split multi-allelic records share their rsID", "freqs split.vcf split.P",
     {"--vcf", "split.vcf", "--p", "split.P", "--pheno", "pheno.txt"}, 0,
     {"Kept 48 markers of 48", "Marker IDs: 2 markers renamed",
      "\trs71331055\tT\tTAATA\t20:3616010:T:TAATA\n", "\trs71331055\tT\tTAATAAATAAATA\t20:3616010:T:TAATAAATAAATA\n"}},
    {"no IDs at all", "bcftools annotate -x ID base.vcf -Ov -o noid.vcf",
     {"--vcf", "noid.vcf", "--p", "base.P", "--pheno", "pheno.txt"}, 0,
     {"Marker IDs: 33 markers renamed", "\t.\tA\tC\t20:3612095:A:C\n"}},
    {"a BCF gzipped once more, as Debian ships it", "bcftools view -Ob -o base.bcf base.vcf && gzip -9 -c base.bcf > base.bcf.gz",
     {"--vcf", "base.bcf.gz", "--p", "base.P", "--pheno", "pheno.txt"}, 0,
     {"Kept 33 markers of 33", "read from inside its outer gzip layer"}},
    {"chrX records and a .P of the autosomes alone",
     "{ grep '^##' base.vcf; echo '##contig=<ID=X>'; grep -v '^##' base.vcf; grep -v '^#' base.vcf | head -3 | sed 's/^20\t/X\t/'; } > withx.vcf",
     {"--vcf", "withx.vcf", "--p", "base.P", "--pheno", "pheno.txt"}, 0,
     {"Kept 33 markers of 36", "Frequency rows: 33, matched in order to the markers on autosomes",
      "(3 markers on other chromosomes have no row)"}},
    {"plink2's FID 0 against a phenotype file with FIDs", "plink2 --vcf base.vcf --make-bed --out pl >/dev/null",
     {"--bfile", "pl", "--p", "base.P", "--pheno", "pheno.txt"}, 0, {"15 cases, 15 controls, 0 neither"}},
    {"a #FID IID header",
     "plink2 --vcf base.vcf --make-bed --out pl >/dev/null && "
     "awk 'NR == 1 { print \"#FID IID status\"; next } { print $1, $2, $3 }' pheno.txt > fid.txt",
     {"--bfile", "pl", "--p", "base.P", "--pheno", "fid.txt"}, 0, {"15 cases, 15 controls, 0 neither"}},
    {"a #IID header", "awk 'NR == 1 { print \"#IID status\"; next } { print $2, $3 }' pheno.txt > iid.txt",
     {"--vcf", "base.vcf", "--p", "base.P", "--pheno", "iid.txt"}, 0, {"15 cases, 15 controls, 0 neither"}},
    {"phenotype IDs of another cohort",
     "awk 'NR == 1 { print; next } { print \"S\" NR - 1, \"S\" NR - 1, $3 }' pheno.txt > other.txt",
     {"--vcf", "base.vcf", "--p", "base.P", "--pheno", "other.txt"}, 1,
     {"Warning: other.txt names 0 of the 30 samples of the genotype file, whose IDs (IID) begin HG00096, HG00097, "
      "HG00099; 30 of its lines name no sample, the first S1 S1, S2 S2, S3 S3"}},
    {"calls phased at some records and unphased at others, read with --unphased",
     "bcftools view -s \"$(bcftools query -l $E/unphased.vcf.gz | head -29 | paste -sd, -),NA12878\" "
     "-r 20:1000000-1013000 $E/unphased.vcf.gz -Ov -o mixed.vcf && freqs mixed.vcf mixed.P && "
     "bcftools query -l mixed.vcf | awk 'BEGIN { print \"#IID status\" } { print $1, (NR % 2 ? 2 : 1) }' > mixed.txt",
     {"--vcf", "mixed.vcf", "--p", "mixed.P", "--pheno", "mixed.txt", "--unphased"}, 0,
     {"Kept 105 markers of 105", "unphased (mixture phase model, MARKOVPHASE 0) (--unphased)"}},
    {"--keep with one IID per line", "bcftools query -l base.vcf | head -10 > keep.txt",
     {"--vcf", "base.vcf", "--p", "base.P", "--pheno", "pheno.txt", "--keep", "keep.txt"}, 0,
     {"Kept 33 markers of 33, 10 samples", "5 cases, 5 controls"}},
    {"--remove with FID IID lines of plink2's .fam",
     "plink2 --vcf base.vcf --make-bed --out pl >/dev/null && head -5 pl.fam | cut -f1,2 > remove.txt",
     {"--bfile", "pl", "--p", "base.P", "--pheno", "pheno.txt", "--remove", "remove.txt"}, 0,
     {"Kept 33 markers of 33, 25 samples", "12 cases, 13 controls"}},
    {"--chr and --region", "true",
     {"--vcf", "base.vcf", "--p", "base.P", "--pheno", "pheno.txt", "--chr", "20", "--region", "20:3613000-3614000"}, 0,
     {"Kept 6 markers of 33", "Skipped: 27 markers outside chromosomes 20; region 20:3613000-3614000"}},
    {"--max-missing",
     // Four of 30 calls missing at record 5 (above 0.1), three at record 6 (not above).
     "awk -v OFS='\\t' '/^#/ { print; next } { n++; m = n == 5 ? 4 : n == 6 ? 3 : 0; "
     "for (i = 10; i < 10 + m; i++) $i = \"./.\"; print }' base.vcf > missing.vcf",
     {"--vcf", "missing.vcf", "--p", "base.P", "--pheno", "pheno.txt", "--max-missing", "0.1"}, 0,
     {"Dropped: 1 marker with more than a share 0.1 of missing genotypes", "Kept 32 markers of 33"}},
};

// The shell's "command -v" exits with 0 only when it finds the tool, so a machine without the
// example data or the tools skips the tests instead of failing them.
bool ToolsPresent() {
  return fs::exists(kExamples / "reference.vcf.gz") && std::system("command -v bcftools >/dev/null 2>&1") == 0 &&
         std::system("command -v plink2 >/dev/null 2>&1") == 0;
}

// With -e the shell stops at a failing simple command, so a broken step shows in the returned
// status and not later as a puzzling prepare error. In a pipeline only the last command's status
// counts.
ProgramResult Shell(const ScratchDir& dir, const std::string& commands) {
  return RunProgram(dir.path(), "/bin/sh", {"-ec", commands});
}

TEST(ShippedInputs, EachQuirkOfRealFilesIsReadOrExplained) {
  if (!ToolsPresent()) GTEST_SKIP() << "shapeit4-example, bcftools or plink2 is not installed";
  // The rows share this folder. kCommon writes its files afresh for each row, but other files made
  // by earlier rows stay, so a row must make what it reads beyond kCommon's files.
  ScratchDir dir;
  for (const Quirk& quirk : kQuirks) {
    SCOPED_TRACE(quirk.what);
    // Without this, a prepare.log or markers.tsv left by the row before could supply an expected
    // text that this run never wrote.
    fs::remove_all(dir.path() / "out");
    // kCommon ends with a newline, so make starts as a command of its own.
    const ProgramResult made = Shell(dir, std::string(kCommon) + quirk.make);
    // A failure here ends the whole test, since prepare would have no proper input to read. The
    // checks after the run use EXPECT, so one failing row does not hide the rows after it.
    ASSERT_EQ(made.status, 0) << made.output;
    // The cut .P carries little ancestry information: every marker is kept
    // (the selection has tests of its own).
    std::vector<std::string> args = {"prepare", "--q", "base.Q", "--map", "chr20.map", "--generations", "6",
                                     "--mcreps", "4", "--extremes", "3", "--all-markers", "--out", "out"};
    args.insert(args.end(), quirk.args.begin(), quirk.args.end());
    const ProgramResult result = RunProgram(dir.path(), VELTRO_BINARY, args);
    EXPECT_EQ(result.status, quirk.status) << result.output;
    std::string seen = result.output;
    // A file that is absent is passed over, so a row where prepare stops early can still be judged
    // by its console text.
    for (const char* file : {"out/prepare.log", "out/markers.tsv"}) {
      if (dir.Exists(file)) seen += dir.Read(file);
    }
    for (const std::string& text : quirk.expected) EXPECT_NE(seen.find(text), std::string::npos) << text << "\n" << seen;
  }
}

// Markers without IDs reach the results table under their unique IDs.
TEST(ShippedInputs, MarkersWithoutIdsAreNamedInTheResults) {
  if (!ToolsPresent()) GTEST_SKIP() << "shapeit4-example, bcftools or plink2 is not installed";
  ScratchDir dir;
  // Dropping the IDs leaves the records and their order as they were, so base.P still matches
  // noid.vcf row for row.
  const ProgramResult made = Shell(dir, std::string(kCommon) + "bcftools annotate -x ID base.vcf -Ov -o noid.vcf");
  ASSERT_EQ(made.status, 0) << made.output;
  // This has to succeed first, because the analysis below runs inside the out folder that prepare
  // fills.
  ASSERT_EQ(RunProgram(dir.path(), VELTRO_BINARY,
                       {"prepare", "--vcf", "noid.vcf", "--q", "base.Q", "--p", "base.P", "--pheno", "pheno.txt", "--map",
                        "chr20.map", "--generations", "6", "--mcreps", "4", "--extremes", "3", "--all-markers", "--out",
                        "out"})
                .status,
            0);
  // No arguments are given: the program works from what it finds in its working folder.
  const ProgramResult run = RunProgram(dir.path() / "out", VELTRO_BINARY);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string table = dir.Read("out/output_results.tsv");
  // A dot is how VCF writes a missing ID. The tabs on both sides limit the search to a field that
  // is only a dot, so the decimal point of a number does not match.
  EXPECT_EQ(table.find("\t.\t"), std::string::npos);
  // The unique ID is built as chromosome:position:allele:allele, the same one the "no IDs at all"
  // row expects in markers.tsv. A failure prints only the first 600 characters of the table.
  EXPECT_NE(table.find("\t20:3612095:A:C\t"), std::string::npos) << table.substr(0, 600);
}

}  // namespace
}  // namespace veltro
