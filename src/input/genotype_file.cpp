/*
 * Keeps a compact binary copy of a prepared text data file, two bits per genotype, and loads it in
 * place of the text rows. For writing, DescribeTextFile gathers the facts that tie the copy to its
 * text file, WriteGenotypeFileHead stores them with the code and individual lists, and rows packed
 * by PackGenotypeRow belong right behind. ReadGenotypeFile runs its checks from cheap to costly
 * and gathers the lists in locals, so that a refusal leaves the caller's data as they were. Once
 * the rows are being read there is no way back to the text, and a failure ends the run.
 */
#include "input/genotype_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/crc32.h"
#include "base/file_handle.h"
#include "base/kill.h"

namespace veltro {
namespace {

constexpr char kMagic[8] = {'V', 'E', 'L', 'T', 'R', 'O', 'G', 'T'};
constexpr std::size_t kHeaderBytes = 64;
// Doubles as the index that marks a missing copy: codes take 0 to 2, so a fourth code would be
// taken for missing.
constexpr int kMostCodes = 3;  // beside the missing entry of two bits

// Appends value low byte first, whatever the machine's own byte order. A negative value is
// sign-extended and then cut to its own width: -9 as an int32_t becomes f7 ff ff ff.
template <class T>
void Put(std::string& bytes, T value) {
  for (std::size_t k = 0; k < sizeof(T); ++k) {
    bytes += static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * k) & 0xff);
  }
}

// Reads little-endian values from a buffer; ok turns false past its end.
struct Cursor {
  const std::string& bytes;
  std::size_t at = 0;
  bool ok = true;
  template <class T>
  T Take() {
    // A failed take leaves the position alone and returns zero. Nothing sets ok back to true, so a
    // caller may take several values and test ok once at the end.
    if (at + sizeof(T) > bytes.size()) {
      ok = false;
      return T{};
    }
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < sizeof(T); ++k) {
      value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
    }
    at += sizeof(T);
    return static_cast<T>(value);
  }
};

std::int64_t ModifiedNs(const struct stat& file) {
  return std::int64_t{file.st_mtim.tv_sec} * 1000000000 + file.st_mtim.tv_nsec;
}

bool ReadAt(std::FILE* in, std::uint64_t offset, void* to, std::size_t bytes) {
  return fseeko(in, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(to, 1, bytes, in) == bytes;
}

// The layout of a prepared folder's data file, which the binary file copies.
std::string LayoutMismatch(const Settings& s, const GenotypeFileHeader& h) {
  // The format has no place for a population flag, extra columns or phase rows, so settings that
  // ask for them cannot be served from it.
  if (s.LABEL != 1 || s.POPDATA != 1 || s.POPFLAG != 0 || s.PHENOTYPE != 1 || s.EXTRACOLS != 0 ||
      s.ONEROWPERIND != 0 || s.PHASEINFO != 0 || s.NONPOLYMORPHICMARKERS != 0) {
    return "the settings' row layout is not a prepared folder's";
  }
  // Once these match, the later code may use the settings' counts and the header's
  // interchangeably. A negative setting turns into a huge unsigned value here and so fails to
  // match a sensible header.
  if (h.copies != static_cast<std::uint32_t>(s.LINES) || h.individuals != static_cast<std::uint64_t>(s.NUMINDS) ||
      h.loci != static_cast<std::uint64_t>(s.NUMLOCI)) {
    return "it holds " + std::to_string(h.individuals) + " individuals x " + std::to_string(h.loci) + " loci x " +
           std::to_string(h.copies) + " copies, the settings " + std::to_string(s.NUMINDS) + " x " +
           std::to_string(s.NUMLOCI) + " x " + std::to_string(s.LINES);
  }
  if (h.missing != s.MISSING) {
    return "its missing code is " + std::to_string(h.missing) + ", MISSING " + std::to_string(s.MISSING);
  }
  return "";
}

// Whether the text file is the one the header describes; why not in note.
bool MirrorsText(const std::string& textPath, const GenotypeFileHeader& h, std::string& note) {
  struct stat file {};
  if (stat(textPath.c_str(), &file) != 0) {
    note = "the text file cannot be read";
    return false;
  }
  if (static_cast<std::uint64_t>(file.st_size) != h.textBytes) {
    note = "the text file has " + std::to_string(file.st_size) + " bytes, the binary file was written for " +
           std::to_string(h.textBytes);
    return false;
  }
  // Equal size and time are accepted without opening the text. A differing time, as after a plain
  // copy of the file, costs one full read for the CRC-32.
  if (ModifiedNs(file) == h.textModified) return true;
  GenotypeFileHeader now;
  if (!DescribeTextFile(textPath, now) || now.textCrc32 != h.textCrc32) {
    note = "the text file's CRC-32 differs from the one the binary file was written for";
    return false;
  }
  return true;
}

// On success head holds everything before the rows, header included, so that offsets in it are
// offsets in the file.
bool ReadHead(std::FILE* in, std::string& head, GenotypeFileHeader& h, std::uint64_t& rowsAt) {
  head.resize(kHeaderBytes);
  if (std::fread(head.data(), 1, kHeaderBytes, in) != kHeaderBytes) return false;
  if (std::memcmp(head.data(), kMagic, sizeof kMagic) != 0) return false;
  // The takes must keep the order and widths of the puts in WriteGenotypeFileHead; together with
  // the magic they fill exactly kHeaderBytes.
  Cursor c{head, sizeof kMagic};
  if (c.Take<std::uint32_t>() != kGenotypeFileVersion) return false;
  h.copies = c.Take<std::uint32_t>();
  h.individuals = c.Take<std::uint64_t>();
  h.loci = c.Take<std::uint64_t>();
  h.missing = c.Take<std::int32_t>();
  h.textCrc32 = c.Take<std::uint32_t>();
  h.textBytes = c.Take<std::uint64_t>();
  h.textModified = c.Take<std::int64_t>();
  rowsAt = c.Take<std::uint64_t>();
  // The lower bound also keeps the subtraction below from wrapping around.
  if (rowsAt < kHeaderBytes || rowsAt > (std::uint64_t{1} << 40)) return false;
  head.resize(rowsAt);
  return std::fread(head.data() + kHeaderBytes, 1, rowsAt - kHeaderBytes, in) == rowsAt - kHeaderBytes;
}

// The codes and individuals after the header, into numbering and individuals.
bool ReadLists(const Settings& s, const std::string& head, std::vector<IndividualInfo>& individuals,
               AlleleNumbering& numbering) {
  Cursor c{head, kHeaderBytes};
  numbering.Reset(s.NUMLOCI);
  for (int l = 0; l < s.NUMLOCI && c.ok; ++l) {
    const int count = c.Take<std::uint8_t>();
    if (count > kMostCodes) return false;
    // Codes are numbered in list order, since the rows refer to them by their position in the
    // list.
    for (int k = 0; k < count; ++k) numbering.IndexOf(l, c.Take<std::int32_t>());
  }
  for (int n = 0; n < s.NUMINDS && c.ok; ++n) {
    const std::size_t length = c.Take<std::uint8_t>();
    if (c.at + length > head.size()) return false;
    IndividualInfo& record = individuals[static_cast<std::size_t>(n)];
    std::memset(record.label, 0, sizeof record.label);
    // A label too long for the record is cut; the zeroed last byte ends the string. The cursor
    // still moves by the full stored length, to stay in step with the next field.
    std::memcpy(record.label, head.data() + c.at, std::min(length, sizeof record.label - 1));
    c.at += length;
    record.pop = c.Take<std::int32_t>();
    record.phenotype = c.Take<std::int32_t>();
  }
  // Bytes left over mean that the lists and the row offset disagree, which is refused like a list
  // that ends early.
  return c.ok && c.at == head.size();
}

// Copies the held loci of every row into the table, reading only their bytes;
// an index the locus's codes lack is a fault of the file.
void ReadRows(const Settings& s, std::FILE* in, const std::string& path, std::uint64_t rowsAt,
              const AlleleNumbering& numbering, GenotypeTable& table) {
  const std::uint64_t rowBytes = GenotypeRowBytes(static_cast<std::uint64_t>(s.NUMLOCI));
  std::vector<LocusSpan> spans = table.HeldSpans();
  if (spans.empty()) spans.push_back(LocusSpan{0, s.NUMLOCI});
  std::vector<std::uint8_t> bytes(rowBytes);
  const std::int64_t rows = CountOf({s.NUMINDS, s.LINES});
  for (std::int64_t row = 0; row < rows; ++row) {
    for (const LocusSpan& span : spans) {
      // An empty span at locus 0 would make the last locus below -1, a huge number once unsigned.
      if (span.loci <= 0) continue;
      const std::uint64_t from = static_cast<std::uint64_t>(span.first) / 4;
      // One past the last byte needed. Loci 5 to 10 lie in bytes 1 and 2: from is 1, to is 10 / 4
      // + 1 = 3, and two bytes are read.
      const std::uint64_t to = static_cast<std::uint64_t>(span.first + span.loci - 1) / 4 + 1;
      bool read = ReadAt(in, rowsAt + static_cast<std::uint64_t>(row) * rowBytes + from, bytes.data(), to - from);
      for (int l = span.first; read && l < span.first + span.loci; ++l) {
        const std::uint64_t at = static_cast<std::uint64_t>(l);
        // Locus 6 of that span is in file byte 1, so buffer byte 0, at bits 4 and 5.
        const int index = bytes[at / 4 - from] >> (at % 4 * 2) & 3;
        // Nothing is stored for a missing copy: its table entry keeps the value it came in with.
        if (index == kMostCodes) continue;
        // An index beyond the locus's list ends the loop and is reported just as a failed read is.
        read = index < numbering.Count(l);
        table.SetAllele(table.Entry(s, row, table.LocusOffset(l)), index);
      }
      if (!read) {
        std::printf("Unable to read the file %s.\n", path.c_str());
        Kill();
      }
    }
  }
}

}  // namespace

std::string GenotypeFilePath(const std::string& textPath) { return textPath + ".bin"; }

bool DescribeTextFile(const std::string& textPath, GenotypeFileHeader& header) {
  FileHandle in(std::fopen(textPath.c_str(), "rb"));
  struct stat file {};
  // Size and time come from the open handle, so they belong to the same file whose bytes are
  // summed, even if the path is replaced meanwhile.
  if (!in || fstat(fileno(in.get()), &file) != 0) return false;
  std::vector<unsigned char> buffer(std::size_t{1} << 20);
  std::uint32_t crc = 0;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0;) {
    crc = Crc32(crc, buffer.data(), got);
  }
  // fread returns 0 at the end and on an error alike; header is filled in only after telling them
  // apart.
  if (std::ferror(in.get()) != 0) return false;
  header.textCrc32 = crc;
  header.textBytes = static_cast<std::uint64_t>(file.st_size);
  header.textModified = ModifiedNs(file);
  return true;
}

std::uint64_t GenotypeRowBytes(std::uint64_t loci) { return (loci + 3) / 4; }

// codes and individuals must have as many elements as header.loci and header.individuals say; this
// is not compared here. The lists are built first because the row offset depends on their length,
// and nothing is written if one does not fit.
bool WriteGenotypeFileHead(std::FILE* out, const GenotypeFileHeader& header,
                           const std::vector<std::vector<int>>& codes,
                           const std::vector<GenotypeFileIndividual>& individuals) {
  std::string lists;
  for (const std::vector<int>& locus : codes) {
    if (locus.size() > kMostCodes) return false;
    Put(lists, static_cast<std::uint8_t>(locus.size()));
    for (int code : locus) Put(lists, static_cast<std::int32_t>(code));
  }
  for (const GenotypeFileIndividual& individual : individuals) {
    if (individual.label.size() > 255) return false;
    Put(lists, static_cast<std::uint8_t>(individual.label.size()));
    lists += individual.label;
    Put(lists, static_cast<std::int32_t>(individual.pop));
    Put(lists, static_cast<std::int32_t>(individual.phenotype));
  }
  std::string head(kMagic, sizeof kMagic);
  Put(head, kGenotypeFileVersion);
  Put(head, header.copies);
  Put(head, header.individuals);
  Put(head, header.loci);
  Put(head, header.missing);
  Put(head, header.textCrc32);
  Put(head, header.textBytes);
  Put(head, header.textModified);
  Put(head, static_cast<std::uint64_t>(kHeaderBytes + lists.size()));
  head += lists;
  return std::fwrite(head.data(), 1, head.size(), out) == head.size();
}

void PackGenotypeRow(const std::uint8_t* indices, std::uint64_t loci, std::vector<std::uint8_t>& row) {
  // Starting from all ones makes the unused positions of the last byte read as missing.
  row.assign(GenotypeRowBytes(loci), 0xff);
  for (std::uint64_t l = 0; l < loci; ++l) {
    const int shift = static_cast<int>(l % 4) * 2;
    // Clears the two bits, then sets them. Indices 0, 1, 3, 2 give 0 + 4 + 48 + 128 = 180, the
    // first locus in the lowest bits.
    row[l / 4] = static_cast<std::uint8_t>((row[l / 4] & ~(3 << shift)) | (indices[l] & 3) << shift);
  }
}

bool ReadGenotypeFile(const Settings& s, const std::string& textPath, InputData& data, GenotypeTable& Genotypes,
                      AlleleNumbering& numbering, std::string& note) {
  note.clear();
  const std::string path = GenotypeFilePath(textPath);
  FileHandle in(std::fopen(path.c_str(), "rb"));
  if (!in) return false;
  std::string head;
  GenotypeFileHeader header;
  std::uint64_t rowsAt = 0;
  if (!ReadHead(in.get(), head, header, rowsAt)) {
    note = "not a binary genotype file of version " + std::to_string(kGenotypeFileVersion);
    return false;
  }
  note = LayoutMismatch(s, header);
  if (!note.empty() || !MirrorsText(textPath, header, note)) return false;
  struct stat file {};
  const std::uint64_t rows = header.individuals * header.copies;
  // Finds a truncated file while falling back to the text is still possible.
  if (fstat(fileno(in.get()), &file) != 0 ||
      static_cast<std::uint64_t>(file.st_size) != rowsAt + rows * GenotypeRowBytes(header.loci)) {
    note = "its size is not the one its header gives";
    return false;
  }
  AlleleNumbering read;
  std::vector<IndividualInfo> individuals(static_cast<std::size_t>(s.NUMINDS));
  if (!ReadLists(s, head, individuals, read)) {
    note = "its lists of codes and individuals do not read";
    return false;
  }
  // The caller's data change from here on; data.Individuals must already have room for NUMINDS
  // records.
  numbering = std::move(read);
  std::copy(individuals.begin(), individuals.end(), data.Individuals.begin());
  ReadRows(s, in.get(), path, rowsAt, numbering, Genotypes);
  return true;
}

}  // namespace veltro
