// The run log's text form and the checksum it records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "config/params.h"
#include "report/file_digest.h"
#include "report/run_log.h"
#include "scratch.h"

namespace veltro {
namespace {

// Writes run logs and settings as text and reads them back, then checks the CRC-32 code that
// supplies the checksums. SampleLog fills a log with awkward values, which the first test compares
// after FormatRunLog and ParseRunLog and the second damages. Both readers return an empty string
// on success; on failure ParseRunLog describes the problem and ApplySettingRecords names the
// offending key. The checksum tests build on each other: Crc32 and Crc32Combine are held to a
// plain bitwise version, then DigestFile on several threads to its own result on one.
RunLog SampleLog() {
  RunLog log;
  log.version = "1.0 (September 2004)";
  log.command = {"/usr/bin/veltro", "-o", "a b\tc", "back\\slash"};
  log.folder = "/data/run 1";
  log.started = "2026-01-31T12:00:00Z";
  log.ended = "2026-01-31T12:00:09Z";
  log.settings = {{"OUTFILE", "out put"}, {"NUMLOCI", "3"}};
  log.inputs = {{"mainparams", 383, 0xCBF43926U}};
  log.seed = 4294967295U;
  log.seedSource = "option";
  log.stream = "counter";
  log.rate = 0.1 + 0.2;  // needs all 17 digits
  log.rateSource = "estimated";
  log.threads = 4;
  log.cases = 2;
  log.controls = 0;
  log.phases = {{"genome scan", 1.25}};
  log.inflation = {{"casecontrol", 1.0 / 3.0}, {"casecontrol_spread", 0.98}};
  log.peakMemoryKib = 4164;
  log.outputs = {{"out_acas", 25, 0x6d2c364eU}};
  log.status = 143;
  log.ending = "interrupted";
  log.message = "interrupted by SIGTERM\nduring \"bootstrap\"";
  return log;
}

TEST(RunLog, TextReadsBackToTheSameRecords) {
  const RunLog log = SampleLog();
  RunLog read;
  ASSERT_EQ(ParseRunLog(FormatRunLog(log), read), "");
  EXPECT_EQ(read.version, log.version);
  EXPECT_EQ(read.command, log.command);  // tab and backslash inside a word survive
  EXPECT_EQ(read.folder, log.folder);
  EXPECT_EQ(read.settings, log.settings);
  ASSERT_EQ(read.inputs.size(), 1u);
  EXPECT_EQ(read.inputs[0].bytes, 383u);
  EXPECT_EQ(read.inputs[0].crc32, 0xCBF43926U);
  EXPECT_EQ(read.seed, 4294967295U);
  EXPECT_EQ(read.seedSource, "option");
  EXPECT_EQ(read.stream, "counter");
  // Compared exactly: 0.1 + 0.2 is 0.30000000000000004, which would come back as 0.3 if written
  // with 16 digits.
  EXPECT_EQ(read.rate, log.rate);
  EXPECT_EQ(read.rateSource, "estimated");
  EXPECT_EQ(read.peakMemoryKib, 4164);
  EXPECT_EQ(read.cases, 2);
  EXPECT_EQ(read.controls, 0);
  ASSERT_EQ(read.phases.size(), 1u);
  EXPECT_DOUBLE_EQ(read.phases[0].seconds, 1.25);
  EXPECT_EQ(read.inflation, log.inflation);  // every bit of the value
  ASSERT_EQ(read.outputs.size(), 1u);
  EXPECT_EQ(read.outputs[0].crc32, 0x6d2c364eU);
  EXPECT_EQ(read.status, 143);
  EXPECT_EQ(read.ending, "interrupted");
  // The message holds a line break, which must be escaped in a format of one record per line or
  // the rest would be read as a new record.
  EXPECT_EQ(read.message, log.message);
}

TEST(RunLog, RefusesWhatIsNotAWholeLog) {
  const std::string text = FormatRunLog(SampleLog());
  RunLog read;
  EXPECT_NE(ParseRunLog("", read).find("line 1"), std::string::npos);
  EXPECT_NE(ParseRunLog(text.substr(0, text.find("status")), read).find("truncated"), std::string::npos);
  // The word "many" stands where the byte count belongs, and the error must name the line it is
  // on.
  const std::string badOutput = "veltro-run-log\t1\noutput\tout_acas\tmany\t6d2c364e\nending\tcomplete\n";
  EXPECT_NE(ParseRunLog(badOutput, read).find("line 2"), std::string::npos);
  // A record of a later version is skipped.
  EXPECT_EQ(ParseRunLog("veltro-run-log\t1\nnew-record\tx\nending\tcomplete\n", read), "");
  // The memory in KiB, with its unit or, as earlier logs wrote it, without;
  // no other unit.
  const struct {
    const char* record;
    bool read;
  } memory[] = {{"peak-memory\t4164\tKiB", true}, {"peak-memory\t4164", true}, {"peak-memory\t4164\tMB", false}};
  for (const auto& m : memory) {
    // A fresh log for each record; a shared one would still hold 4164 from the record before and
    // hide a value that was not read.
    RunLog one;
    const std::string problem = ParseRunLog(std::string("veltro-run-log\t1\n") + m.record + "\nending\tcomplete\n", one);
    EXPECT_EQ(problem.empty(), m.read) << m.record << ": " << problem;
    if (m.read) {
      EXPECT_EQ(one.peakMemoryKib, 4164) << m.record;
    }
  }
}

TEST(RunLog, SettingsReadBackAsTheyWere) {
  Settings settings;
  // Presets fill every setting first, so that the records are made from defined values.
  PresetValues(settings);
  settings.OUTFILE = "results with blanks";
  settings.MIGRPRIOR = 0.1 + 0.2;  // needs all 17 digits
  settings.WHICHTEST = -56;
  // The largest 32-bit signed integer, which must pass without overflow.
  settings.NUMLOCI = 2147483647;
  Settings read;
  ASSERT_EQ(ApplySettingRecords(SettingRecords(settings), read), "");
  EXPECT_EQ(read.OUTFILE, settings.OUTFILE);
  EXPECT_EQ(read.MIGRPRIOR, settings.MIGRPRIOR);
  EXPECT_EQ(read.WHICHTEST, settings.WHICHTEST);
  EXPECT_EQ(read.NUMLOCI, settings.NUMLOCI);
  // A number followed by other characters is refused as a whole, not read as 3.
  EXPECT_EQ(ApplySettingRecords({{"NUMLOCI", "3x"}}, read), "NUMLOCI");
  // Cut down to eight bits, 300 would silently become 44, so the range has to be checked before
  // the value is stored.
  EXPECT_EQ(ApplySettingRecords({{"WHICHTEST", "300"}}, read), "WHICHTEST");  // beyond a signed byte
  EXPECT_EQ(ApplySettingRecords({{"NOSUCHKEY", "1"}}, read), "NOSUCHKEY");
}

TEST(FileDigest, Crc32OfTheStandardCheckText) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(0, reinterpret_cast<const unsigned char*>(check.data()), check.size()), 0xCBF43926U);
  // No bytes leave the CRC as it was, and the pointer may then be null.
  EXPECT_EQ(Crc32(0, nullptr, 0), 0U);
  EXPECT_FALSE(DigestFile("/nonexistent/file").readable);
}

// The CRC one bit at a time, straight from the polynomial.
std::uint32_t BitwiseCrc32(const std::vector<unsigned char>& bytes, std::size_t from, std::size_t size) {
  // The register starts with all bits set and is inverted at the end, so an empty range gives 0,
  // just as Crc32 does.
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::size_t i = from; i < from + size; ++i) {
    crc ^= bytes[i];
    // Bits are taken lowest first, which is why the polynomial is in its reflected form and the
    // register shifts right.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) != 0 ? 0xEDB88320U ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

TEST(FileDigest, Crc32OfEveryLengthAndAlignmentIsTheBitwiseCrc) {
  std::vector<unsigned char> bytes(300);
  std::uint32_t x = 12345;
  // A fixed generator, so failures repeat; unsigned arithmetic wraps modulo 2^32, and the top byte
  // is kept because the low bits of such a generator have short periods.
  for (unsigned char& b : bytes) b = static_cast<unsigned char>((x = x * 1103515245U + 12345U) >> 24);
  for (std::size_t from : {0, 1, 3, 7}) {
    for (std::size_t size = 0; size <= 40; ++size) {
      ASSERT_EQ(Crc32(0, bytes.data() + from, size), BitwiseCrc32(bytes, from, size)) << from << " " << size;
    }
    // In pieces of uneven sizes, continued from the crc so far.
    std::uint32_t crc = 0;
    // Pieces run 1, 3, 7, 15 and so on, so they begin at changing alignments. From 0 the last one
    // starts at 247 and is cut from 255 bytes to the 53 that remain.
    for (std::size_t at = from, piece = 1; at < bytes.size(); at += piece, piece = piece * 2 + 1) {
      const std::size_t size = std::min(piece, bytes.size() - at);
      crc = Crc32(crc, bytes.data() + at, size);
    }
    EXPECT_EQ(crc, BitwiseCrc32(bytes, from, bytes.size() - from)) << from;
  }
  // Two CRCs combined: the CRC of the bytes one after the other.
  for (std::size_t cut : {0, 1, 7, 150, 299, 300}) {
    const std::uint32_t first = BitwiseCrc32(bytes, 0, cut);
    const std::uint32_t second = BitwiseCrc32(bytes, cut, bytes.size() - cut);
    // Combining needs the length of the second part, since the first CRC must be advanced over
    // that many bytes. Cuts at 0 and 300 leave one part empty.
    EXPECT_EQ(Crc32Combine(first, second, bytes.size() - cut), BitwiseCrc32(bytes, 0, bytes.size())) << cut;
  }
}

TEST(FileDigest, ALargeFileDigestsAlikeOnOneThreadAndInPieces) {
  // 20 MB and 3 bytes: pieces of 8 MB at least, the last one longer.
  // A folder of its own: builds tested side by side share the temporary folder.
  const testing_support::ScratchDir scratch;
  const std::string path = (scratch.path() / "digest-pieces").string();
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::uint32_t x = 7;
    for (int i = 0; i < 20 * (1 << 20) + 3; ++i) std::fputc(static_cast<int>((x = x * 1103515245U + 12345U) >> 24), file);
    // Closing flushes the buffered bytes; a digest taken earlier could see a shorter file.
    std::fclose(file);
  }
  const FileDigest whole = DigestFile(path, 1);
  ASSERT_TRUE(whole.readable);
  EXPECT_EQ(whole.bytes, 20u * (1u << 20) + 3u);
  // Only two pieces of at least 8 MB fit into 20 MB, so 3 and 8 threads ask for more pieces than
  // the file can give.
  for (int threads : {2, 3, 8}) {
    const FileDigest pieces = DigestFile(path, threads);
    EXPECT_TRUE(pieces.readable);
    EXPECT_EQ(pieces.bytes, whole.bytes);
    EXPECT_EQ(pieces.crc32, whole.crc32) << threads << " threads";
  }
}

}  // namespace
}  // namespace veltro
