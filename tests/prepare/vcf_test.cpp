// VCF input: a small hand-written file read as plain text, bgzipped and as
// BCF (both written here with htslib) gives the same samples, markers and
// allele copies, worked out by hand from its GT fields.
#include <gtest/gtest.h>
#include <htslib/hts.h>
#include <htslib/vcf.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "prepare/input_data.h"
#include "prepare/prepare_error.h"
#include "prepare/vcf_file.h"

namespace veltro::prepare {
namespace {

namespace fs = std::filesystem;

// Two chr1 records are kept and the chrX record is skipped. Each call is phased with a bar, s3 is
// missing at the first record, and the second record has both 1|0 and 0|1, so the order of alleles
// within a call shows in the result.
const char* const kVcf =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=chr1,length=1000>\n"
    "##contig=<ID=chrX,length=1000>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts1\ts2\ts3\n"
    "chr1\t100\trs1\tA\tG\t.\tPASS\t.\tGT\t0|1\t1|1\t.|.\n"
    "chr1\t200\t.\tC\tT\t.\tPASS\t.\tGT\t1|0\t0|0\t0|1\n"
    "chrX\t50\trsX\tA\tC\t.\tPASS\t.\tGT\t0|1\t1|1\t0|0\n";

class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp replaces the six X characters in place, so the pattern lives in a writable string,
    // which afterwards holds the name of the folder made.
    std::string pattern = (fs::temp_directory_path() / "veltro-vcf-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  std::string File(const std::string& name, const std::string& text) const {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path goes to a reader.
    std::ofstream(path_ / name, std::ios::binary) << text;
    return (path_ / name).string();
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Rewrites a VCF with htslib in the given mode ("wz" bgzipped VCF, "wb" BCF).
void Rewrite(const std::string& from, const std::string& to, const char* mode) {
  htsFile* in = hts_open(from.c_str(), "r");
  bcf_hdr_t* header = bcf_hdr_read(in);
  htsFile* out = hts_open(to.c_str(), mode);
  // The header goes out before any record: BCF records refer to contigs and tags by their number
  // in it.
  ASSERT_EQ(bcf_hdr_write(out, header), 0);
  bcf1_t* record = bcf_init();
  while (bcf_read(in, header, record) == 0) ASSERT_EQ(bcf_write(out, header, record), 0);
  bcf_destroy(record);
  bcf_hdr_destroy(header);
  // Closing writes out the blocks still buffered, so the copy can be read only after this.
  hts_close(out);
  hts_close(in);
}

TEST(PrepareVcf, PlainBgzippedAndBcfReadAlike) {
  ScratchFolder dir;
  const std::string plain = dir.File("x.vcf", kVcf);
  Rewrite(plain, dir.Path("x.vcf.gz"), "wz");
  Rewrite(plain, dir.Path("x.bcf"), "wb");
  for (const std::string& path : {plain, dir.Path("x.vcf.gz"), dir.Path("x.bcf")}) {
    SCOPED_TRACE(path);
    const InputData data = ReadVcf(path);
    ASSERT_EQ(data.samples.size(), 3u);
    EXPECT_EQ(data.samples[1].family_id, "s2");
    EXPECT_EQ(data.samples[1].sample_id, "s2");
    // Counts the skipped record too: 2 kept on chr1 and 1 on chrX.
    EXPECT_EQ(data.input_markers, 3);
    ASSERT_EQ(data.markers.size(), 2u);
    EXPECT_EQ(data.skipped.at("chrX"), 1);
    EXPECT_EQ(data.markers[1].chromosome, "chr1");
    EXPECT_EQ(data.markers[1].autosome, 1);
    EXPECT_EQ(data.markers[1].bp, 200);
    EXPECT_EQ(data.markers[1].id, ".");
    EXPECT_EQ(data.markers[1].allele1, "C");
    EXPECT_EQ(data.markers[1].allele2, "T");
    // Input rows count from 0, so the second record is row 1.
    EXPECT_EQ(data.markers[1].input_row, 1);
    EXPECT_TRUE(data.phased);
    // Marker by marker, three samples each. GT 0 is REF, allele 1, and GT 1 is ALT, allele 2. The
    // fourth entry is s1's 1|0, which keeps allele 2 first because the data are phased.
    const std::vector<std::uint8_t> expected = {
        GenotypeByte(kAllele1, kAllele2), GenotypeByte(kAllele2, kAllele2), GenotypeByte(kNoAllele, kNoAllele),
        GenotypeByte(kAllele2, kAllele1), GenotypeByte(kAllele1, kAllele1), GenotypeByte(kAllele1, kAllele2)};
    EXPECT_EQ(data.genotypes, expected);
  }
}

TEST(PrepareVcf, UnphasedCallsListAllele1FirstAndUnphaseTheData) {
  ScratchFolder dir;
  std::string text = kVcf;
  // Each pass turns the first remaining bar into a slash, so the search ends when none is left.
  // Bars occur in the GT fields alone, so the header lines stay as they were.
  for (size_t at; (at = text.find('|')) != std::string::npos;) text[at] = '/';
  const InputData data = ReadVcf(dir.File("x.vcf", text));
  EXPECT_FALSE(data.phased);
  // Index 3 is marker 1 times 3 samples plus sample 0, the call that phased data keep with allele
  // 2 first.
  EXPECT_EQ(data.genotypes[3], GenotypeByte(kAllele1, kAllele2));  // "1/0" means the same as "0/1"
}

TEST(PrepareVcf, RefusalsNameTheRecordAndSample) {
  ScratchFolder dir;
  std::string haploid = kVcf;
  // These seven characters are the calls of s2 and s3 in the first record, the one place where 1|1
  // comes before a missing call. s2 is left with a single allele.
  haploid.replace(haploid.find("1|1\t.|."), 7, "1\t.|.");
  try {
    ReadVcf(dir.File("h.vcf", haploid));
    ADD_FAILURE() << "a haploid call was taken";
  } catch (const PrepareError& error) {
    // The record number in the message counts from 1, unlike input_row.
    EXPECT_NE(std::string(error.what()).find("record 1 (chr1:100): sample s2 has a haploid call"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace veltro::prepare
