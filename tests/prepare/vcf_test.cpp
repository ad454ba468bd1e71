// VCF input: a small hand-written file read as plain text, bgzipped and as
// BCF (both written here with htslib) gives the same samples, markers and
// allele copies, worked out by hand from its GT fields.
#include <gtest/gtest.h>
#include <htslib/hts.h>
#include <htslib/vcf.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "prepare/input_data.h"
#include "prepare/prepare_error.h"
#include "prepare/vcf_file.h"

namespace veltro::prepare {
namespace {

namespace fs = std::filesystem;

// The records are chosen to differ in what they test: 1|0 shows whether the order of the copies is
// kept, .|. is a missing call, the ID "." is a marker without a name, and chrX is a chromosome the
// reader counts but leaves out.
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
    std::string pattern = (fs::temp_directory_path() / "veltro-vcf-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be a writable string and is copied to
    // path_ only after the call succeeds.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  std::string File(const std::string& name, const std::string& text) const {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to a reader. Binary mode matters for the damaged BCF bytes,
    // which must reach the disk unchanged.
    std::ofstream(path_ / name, std::ios::binary) << text;
    return (path_ / name).string();
  }
  // Only forms the name and creates nothing; it serves for files that Rewrite is to write.
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Rewrites a VCF with htslib in the given mode ("wz" bgzipped VCF, "wb" BCF).
void Rewrite(const std::string& from, const std::string& to, const char* mode) {
  htsFile* in = hts_open(from.c_str(), "r");
  // The header comes first in both directions: htslib needs it to parse each record, and it must
  // be written before the records that refer to its contigs and fields.
  bcf_hdr_t* header = bcf_hdr_read(in);
  htsFile* out = hts_open(to.c_str(), mode);
  ASSERT_EQ(bcf_hdr_write(out, header), 0);
  bcf1_t* record = bcf_init();
  while (bcf_read(in, header, record) == 0) ASSERT_EQ(bcf_write(out, header, record), 0);
  bcf_destroy(record);
  bcf_hdr_destroy(header);
  // Closing writes out what htslib still holds in its buffers, so the copy is complete only once
  // this function has returned.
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
    // A VCF has one name per sample, which serves as both family ID and sample ID.
    EXPECT_EQ(data.samples[1].familyId, "s2");
    EXPECT_EQ(data.samples[1].sampleId, "s2");
    // Counts every record read, the chrX one included; the next check counts the two that are
    // kept.
    EXPECT_EQ(data.inputMarkers, 3);
    ASSERT_EQ(data.markers.size(), 2u);
    EXPECT_EQ(data.skipped.at("chrX"), 1);
    EXPECT_EQ(data.markers[1].chromosome, "chr1");
    EXPECT_EQ(data.markers[1].autosome, 1);
    EXPECT_EQ(data.markers[1].bp, 200);
    EXPECT_EQ(data.markers[1].id, ".");
    EXPECT_EQ(data.markers[1].allele1, "C");
    EXPECT_EQ(data.markers[1].allele2, "T");
    // Rows count from 0 over the input's records, so the record at position 200 is row 1.
    EXPECT_EQ(data.markers[1].inputRow, 1);
    EXPECT_TRUE(data.phased);
    // Genotypes lie marker by marker, with the samples in file order within each: two markers of
    // three samples give 6 bytes, and sample s of marker m is at 3 * m + s. REF is allele 1 and
    // ALT allele 2, so the phased 1|0 of s1 at the second marker is allele 2 then allele 1.
    const std::vector<std::uint8_t> expected = {
        GenotypeByte(kAllele1, kAllele2), GenotypeByte(kAllele2, kAllele2), GenotypeByte(kNoAllele, kNoAllele),
        GenotypeByte(kAllele2, kAllele1), GenotypeByte(kAllele1, kAllele1), GenotypeByte(kAllele1, kAllele2)};
    EXPECT_EQ(data.genotypes, expected);
  }
}

TEST(PrepareVcf, UnphasedCallsListAllele1FirstAndUnphaseTheData) {
  ScratchFolder dir;
  std::string text = kVcf;
  // The bars in kVcf occur only in its GT fields, so replacing each one unphases the calls and
  // changes nothing else.
  for (std::size_t at; (at = text.find('|')) != std::string::npos;) text[at] = '/';
  const InputData data = ReadVcf(dir.File("x.vcf", text));
  EXPECT_FALSE(data.phased);
  // Index 3 is the second marker's first sample (3 * 1 + 0), the call that was 1|0 in the phased
  // file and kept that order there.
  EXPECT_EQ(data.genotypes[3], GenotypeByte(kAllele1, kAllele2));  // "1/0" means the same as "0/1"
}

const char* const kHeader =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=chr1,length=1000>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts1\ts2\ts3\n";
// A valid record, placed before a faulty one to show that the line and record numbers move on to 7
// and 2.
const char* const kRecord = "chr1\t100\trs1\tA\tG\t.\tPASS\t.\tGT\t0|1\t1|1\t0|0\n";

struct Refusal {
  const char* what;
  std::string text;     // the whole file
  const char* message;  // expected within the error
};

// Each file is refused with a message that names the file, its line or
// record, and the fault; none may crash or end the process.
TEST(PrepareVcf, MalformedFilesAreRefusedNamingTheLine) {
  // Held as a std::string because two character pointers cannot be joined with +.
  const std::string header = kHeader;
  const Refusal refusals[] = {
      {"a first record of three columns", header + "chr1\t100\trs1\n", "line 6, record 1 (chr1:100): 3 columns, expected 12"},
      {"a record of one column", header + kRecord + "chr1\n", "line 7, record 2 (chr1:): 1 column, expected 12"},
      {"an empty line", header + kRecord + "\n" + kRecord, "line 7, record 2: the line is empty"},
      {"a sample column too many", header + "chr1\t100\trs1\tA\tG\t.\tPASS\t.\tGT\t0|1\t1|1\t0|0\t0|0\n",
       "record 1 (chr1:100): 13 columns, expected 12"},
      {"an empty key before GT", header + "chr1\t100\trs1\tA\tG\t.\tPASS\t.\t:GT\t0|1\t1|1\t0|0\n",
       "line 6, record 1 (chr1:100): FORMAT \":GT\" has an empty key"},
      {"an empty key after GT", header + "chr1\t100\trs1\tA\tG\t.\tPASS\t.\tGT:\t0|1\t1|1\t0|0\n",
       "FORMAT \"GT:\" has an empty key"},
      {"an empty key between", header + "chr1\t100\trs1\tA\tG\t.\tPASS\t.\tGT::DP\t0|1\t1|1\t0|0\n",
       "FORMAT \"GT::DP\" has an empty key"},
      {"POS abc", header + "chr1\tabc\trs1\tA\tG\t.\tPASS\t.\tGT\t0|1\t1|1\t0|0\n",
       "line 6, record 1 (chr1:abc): POS \"abc\" is not a position"},
      {"POS -5", header + "chr1\t-5\trs1\tA\tG\t.\tPASS\t.\tGT\t0|1\t1|1\t0|0\n", "POS \"-5\" is not a position"},
      {"POS 0", header + "chr1\t0\trs1\tA\tG\t.\tPASS\t.\tGT\t0|1\t1|1\t0|0\n", "POS \"0\" is not a position"},
      {"POS 5a", header + "chr1\t5a\trs1\tA\tG\t.\tPASS\t.\tGT\t0|1\t1|1\t0|0\n", "POS \"5a\" is not a position"},
      {"an empty CHROM", header + "\t100\trs1\tA\tG\t.\tPASS\t.\tGT\t0|1\t1|1\t0|0\n", "record 1 (:100): CHROM is empty"},
      {"allele 2 of a biallelic record", header + "chr1\t100\trs1\tA\tG\t.\tPASS\t.\tGT\t0|1\t1|2\t0|0\n",
       "record 1 (chr1:100): sample s2 calls allele 2, but the record has 2 alleles"},
      {"allele 1 without ALT", header + "chr1\t100\trs1\tA\t.\t.\tPASS\t.\tGT\t0|0\t0|0\t0/1\n",
       "sample s3 calls allele 1, but the record has 1 allele"},
      {"a triploid call", header + "chr1\t100\trs1\tA\tG\t.\tPASS\t.\tGT\t0|1\t1|1|0\t0|0\n",
       "record 1 (chr1:100): sample s2 has a call of 3 allele copies; expected two allele copies"},
      {"a haploid call", header + "chr1\t100\trs1\tA\tG\t.\tPASS\t.\tGT\t0|1\t1\t0|0\n",
       "record 1 (chr1:100): sample s2 has a haploid call"},
      {"a GT htslib cannot read", header + "chr1\t100\trs1\tA\tG\t.\tPASS\t.\tGT\t0|1\tx|1\t0|0\n",
       "line 6, record 1 (chr1:100): htslib cannot read the line: htslib says: "},
      {"a contig of an outlandish IDX",
       "##fileformat=VCFv4.2\n##contig=<ID=1,length=1000,IDX=011111111111111111>\n"
       "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts1\n",
       "header line 2: IDX beyond 1000000"},
      {"an outlandish IDX in lower case after blanks and a sign, as htslib reads it",
       "##fileformat=VCFv4.2\n##contig=<ID=1,length=1000,IdX = \t+11111111111111111>\n"
       "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts1\n",
       "header line 2: IDX beyond 1000000"},
      {"a record before the column names", "##fileformat=VCFv4.2\nchr1\t100\n", "line 2: a record before the #CHROM line"},
      {"no column names", "##fileformat=VCFv4.2\n", "the header ends without a #CHROM line"},
      {"no VCF at all", "CHROM POS\n", "not a VCF or BCF file (a VCF begins with a line ##fileformat"},
      {"a byte of no known format", "\x02", "not a VCF or BCF file (htslib knows no format for it)"},
      {"FORMAT \".\"", header + "chr1\t100\trs1\tA\tG\t.\tPASS\t.\t.\t.\t.\t.\n",
       "record 1 (chr1:100): no GT field"},
      {"a repeated sample", "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts1\ts1\n",
       "no VCF or BCF header could be read: htslib says: Duplicated sample name 's1'"},
      {"GT of type Integer",
       "##fileformat=VCFv4.2\n##FORMAT=<ID=GT,Number=1,Type=Integer,Description=\"G\">\n"
       "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts1\n",
       "the header declares GT with a Type other than String"},
      {"GT declared for INFO only",
       "##fileformat=VCFv4.2\n##INFO=<ID=GT,Number=1,Type=String,Description=\"G\">\n"
       "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts1\n",
       "the header declares no FORMAT field GT"},
  };
  ScratchFolder dir;
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    const std::string path = dir.File("x.vcf", refusal.text);
    try {
      ReadVcf(path);
      // Records the failure without throwing or returning, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const PrepareError& error) {
      const std::string message = error.what();
      // Searching backwards from position 0 can match only at the start, so this requires the
      // message to begin with the path.
      EXPECT_EQ(message.rfind(path, 0), 0u) << message;
      // Only a fragment is compared, because some messages go on with htslib's own wording.
      EXPECT_NE(message.find(refusal.message), std::string::npos) << message;
    }
  }
}

// A damaged BCF: a record whose length word declares more than the file
// holds is refused before htslib allocates it, a GT not stored as integers
// before htslib ends the process on it, and a record cut short with the
// reason.
TEST(PrepareVcf, DamagedBcfRecordsAreRefusedWithTheReason) {
  ScratchFolder dir;
  Rewrite(dir.File("x.vcf", kVcf), dir.Path("x.bcf"), "wbu");  // uncompressed: the bytes lie as written
  std::string bytes;
  {
    std::ifstream in(dir.Path("x.bcf"), std::ios::binary);
    // Reads to the end of the file; the braces stand for the end iterator.
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Magic (5 bytes), header length (4), header text, then the first record's shared length.
  ASSERT_EQ(bytes.compare(0, 3, "BCF"), 0);
  // The header length is stored least significant byte first in bytes 5 to 8. Each byte goes
  // through unsigned char because a plain char may be signed, and a value above 127 would then
  // spread ones over the higher bits. The last byte is widened before its shift by 24, which could
  // otherwise overflow an int.
  const std::size_t text = static_cast<unsigned char>(bytes[5]) | static_cast<unsigned char>(bytes[6]) << 8 |
                      static_cast<unsigned char>(bytes[7]) << 16 | static_cast<std::size_t>(static_cast<unsigned char>(bytes[8])) << 24;
  // Reads only the lower two bytes of a four-byte length, which is enough for the short first
  // record: its shared part is far below 65536 bytes.
  const auto word = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) | static_cast<unsigned char>(bytes[at + 1])
                                                                                 << 8;
  };
  std::string oversized = bytes;
  // Sets the shared length to 0xfffffff0, or 4294967280, least significant byte first. The
  // expected text stops at 4294967, before the digits that would depend on what else is counted.
  oversized.replace(9 + text, 4, "\xf0\xff\xff\xff");
  // The per-sample part opens with GT's key (a typed int8 and its value),
  // then its type: two int8 values per sample (0x21), made two characters (0x27).
  std::string characters = bytes;
  // Skips the 9 bytes before the header text, the text, the record's two length words (8 bytes),
  // its shared part and the 2 bytes of GT's key. With a header text of 300 bytes and a shared part
  // of 40, the type byte would be at 9 + 300 + 8 + 40 + 2 = 359.
  const std::size_t type = 9 + text + 8 + word(9 + text) + 2;
  // Confirms the offset before the byte is overwritten; a wrong one would damage some other part
  // of the record and test a different refusal.
  ASSERT_EQ(characters[type], '\x21');
  // The upper half of the byte is the number of values and the lower half their type. Both types
  // take one byte per value, so the record keeps its size and its length words still hold: the
  // type is the only fault.
  characters[type] = '\x27';
  // The cut of 10 bytes falls in the third record, so the first two are read whole before the
  // refusal.
  const std::pair<std::string, const char*> damaged[] = {
      {oversized, "d.bcf record 1: declares 4294967"},
      {characters, "d.bcf record 1 (chr1:100): GT is stored as type 7, not as integers"},
      {bytes.substr(0, bytes.size() - 10), "d.bcf record 3: cannot be read: the file ends within it or is damaged"}};
  for (const auto& [file, message] : damaged) {
    try {
      ReadVcf(dir.File("d.bcf", file));
      ADD_FAILURE() << "accepted";
    } catch (const PrepareError& error) {
      // Each fragment starts with the file's name, which ends the path in the message, so it is
      // looked for anywhere rather than at the start.
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

// Missing calls in every form the format allows: ".", a sample column ".",
// "./." and ".|.", and a call with one copy missing.
TEST(PrepareVcf, MissingCallsInEveryFormAreMissing) {
  ScratchFolder dir;
  const std::string text = std::string(kHeader) +
                           "chr1\t100\trs1\tA\tG\t.\tPASS\t.\tGT:DP\t.:3\t.\t0|1:2\n"
                           "chr1\t200\trs2\tA\tG\t.\tPASS\t.\tGT\t./.\t.|.\t0/.\n"
                           "chr1\t300\trs3\tA\tG\t.\tPASS\t.\tGT\t.\t.\t.\n";
  const InputData data = ReadVcf(dir.File("m.vcf", text));
  const std::uint8_t none = GenotypeByte(kNoAllele, kNoAllele);
  // One row of three samples per marker, in file order. The only call left is s3's 0|1 at the
  // first marker; 0/. becomes wholly missing, and its known copy is not kept.
  const std::vector<std::uint8_t> expected = {none, none, GenotypeByte(kAllele1, kAllele2), none, none, none,
                                              none, none, none};
  EXPECT_EQ(data.genotypes, expected);
  // A marker without a single call, such as rs3, is still kept.
  ASSERT_EQ(data.markers.size(), 3u);
  EXPECT_EQ(data.markers[2].bp, 300);
}

}  // namespace
}  // namespace veltro::prepare
