#include "prepare/vcf_file.h"

#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/kseq.h>
#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "prepare/hts_log.h"
#include "prepare/prepare_error.h"
#include "prepare/variant_file_open.h"
#include "prepare/vcf_line.h"

namespace veltro::prepare {
namespace {

struct HtsCloser {
  void operator()(bcf_hdr_t* header) const { bcf_hdr_destroy(header); }
  void operator()(bcf1_t* record) const { bcf_destroy(record); }
};

using HeaderHandle = std::unique_ptr<bcf_hdr_t, HtsCloser>;

// A line read with htslib's line reader, freed when it goes out of scope.
struct Line {
  kstring_t text = KS_INITIALIZE;
  ~Line() { ks_free(&text); }
  std::string_view View() const { return {text.s == nullptr ? "" : text.s, text.l}; }
};

// A field as far as a message shows it.
std::string Clipped(const std::string& text) { return text.size() <= 40 ? text : text.substr(0, 40) + "..."; }

// Where a record is, for messages: its line (in a text VCF), its number
// among the records, and its CHROM:POS once known.
struct Place {
  const std::string& path;
  long long line = 0;  // 0 in a BCF
  long long record = 0;
  std::string chrom, pos;

  std::string Text() const {
    std::string text = path + (line > 0 ? " line " + std::to_string(line) + "," : "") + " record " +
                       std::to_string(record);
    if (!chrom.empty() || !pos.empty()) text += " (" + Clipped(chrom) + ":" + Clipped(pos) + ")";
    return text + ": ";
  }
};

// ": " and the system's reason for the last failure, when it gave one.
std::string ErrnoText() { return errno != 0 ? std::string(": ") + std::strerror(errno) : ""; }

// The meaning of htslib's record error bits, as a phrase.
std::string ErrorCodeText(int errcode) {
  static const std::pair<int, const char*> kMeanings[] = {
      {BCF_ERR_CTG_UNDEF, "a CHROM the header does not declare"},
      {BCF_ERR_TAG_UNDEF, "an INFO or FORMAT key the header does not declare"},
      {BCF_ERR_NCOLS, "a wrong number of columns"},
      {BCF_ERR_LIMITS, "a value beyond htslib's limits"},
      {BCF_ERR_CHAR, "an invalid character"},
      {BCF_ERR_CTG_INVALID, "an invalid CHROM"},
      {BCF_ERR_TAG_INVALID, "an invalid INFO or FORMAT key"}};
  std::string text;
  for (const auto& [bit, meaning] : kMeanings) {
    if ((errcode & bit) != 0) text += (text.empty() ? "" : ", ") + std::string(meaning);
  }
  return text.empty() ? "" : " (" + text + ")";
}

// The most bytes a BCF of size compressed bytes can hold once uncompressed:
// a BGZF block takes at least 28 bytes and holds at most 64 KiB. No bound
// for a file whose size is unknown (a pipe).
std::uint64_t MostBytes(std::uint64_t size) {
  if (size == UINT64_MAX) return UINT64_MAX;
  return (size / 28 + 1) * 65536;
}

// The little-endian 32-bit word at offset bytes ahead in the stream, read
// without moving on; 0 at the end of the file or when it does not lie in
// the current block (so a check that uses it passes).
std::uint64_t PeekWord(BGZF* stream, int offset) {
  if (bgzf_peek(stream) < 0 || stream->block_offset + offset + 4 > stream->block_length) return 0;
  const auto* at = static_cast<const std::uint8_t*>(stream->uncompressed_block) + stream->block_offset + offset;
  return static_cast<std::uint64_t>(at[0]) | static_cast<std::uint64_t>(at[1]) << 8 |
         static_cast<std::uint64_t>(at[2]) << 16 | static_cast<std::uint64_t>(at[3]) << 24;
}

// Refuses a BCF part that declares more bytes than the file can hold: htslib
// would allocate them before finding the file short.
void RefuseOversized(const std::string& where, std::uint64_t declared, std::uint64_t most) {
  if (declared > most) {
    throw PrepareError(where + "declares " + std::to_string(declared) +
                       " bytes, more than the whole file can hold; the file is damaged");
  }
}

// The header lines of a text VCF, up to and with the #CHROM line; lines
// becomes the number of lines read. Empty lines are passed over, as htslib
// does.
std::string ReadHeaderText(htsFile* file, const std::string& path, long long& lines) {
  std::string text;
  Line line;
  int got = 0;
  for (errno = 0; (got = hts_getline(file, KS_SEP_LINE, &line.text)) >= 0; errno = 0) {
    ++lines;
    const std::string_view view = line.View();
    if (view.empty()) continue;
    if (view[0] != '#') {
      throw PrepareError(path + " line " + std::to_string(lines) +
                         ": a record before the #CHROM line (the header must end with the column names)");
    }
    text.append(view).append("\n");
    if (view.size() < 2 || view[1] != '#') return text;
  }
  if (got < -1) throw PrepareError(path + ": cannot read line " + std::to_string(lines + 1) + ErrnoText());
  throw PrepareError(path + ": the header ends without a #CHROM line (the column names)");
}

// The header of a text VCF from its lines, or null when htslib refuses them.
HeaderHandle ParseHeaderText(std::string text) {
  HeaderHandle header(bcf_hdr_init("r"));
  if (header && bcf_hdr_parse(header.get(), text.data()) < 0) header.reset();
  return header;
}

// htslib's messages on a header it refused, from reading it again.
std::string HeaderMessages(const std::string& path, const std::string& text) {
  HtsLogCapture capture;
  if (!text.empty()) {
    ParseHeaderText(text);
  } else {
    const VariantFile opened = OpenVariantFile(path);
    if (opened.file) HeaderHandle(bcf_hdr_read(opened.file.get()));
  }
  return capture.Messages();
}

// The largest IDX a header line may give. htslib sizes its dictionaries by
// the largest it meets, so a damaged IDX would have it allocate gigabytes;
// no real header declares anywhere near a million keys or contigs.
constexpr unsigned long long kLargestHeaderIndex = 1000000;

// Refuses a header line whose IDX (the BCF dictionary index htslib keeps)
// lies beyond kLargestHeaderIndex, naming the line. htslib matches the key
// in any case and reads its number as strtol does (blanks and a plus sign
// first), so every "idx", blanks, "=" is taken for one, even inside a
// quoted text: a real header never carries such a number there.
void RefuseOutlandishIndices(const std::string& text, const std::string& path) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; };
  long long number = 0;
  for (std::size_t start = 0; start < text.size(); ++number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line(text.data() + start, end - start);
    for (std::size_t at = 0; at + 3 <= line.size(); ++at) {
      if ((line[at] | 0x20) != 'i' || (line[at + 1] | 0x20) != 'd' || (line[at + 2] | 0x20) != 'x') continue;
      std::size_t digit = at + 3;
      while (digit < line.size() && blank(line[digit])) ++digit;
      if (digit >= line.size() || line[digit] != '=') continue;
      ++digit;
      while (digit < line.size() && blank(line[digit])) ++digit;
      if (digit < line.size() && line[digit] == '+') ++digit;
      unsigned long long index = 0;
      while (digit < line.size() && line[digit] >= '0' && line[digit] <= '9' && index <= kLargestHeaderIndex) {
        index = index * 10 + static_cast<unsigned long long>(line[digit++] - '0');
      }
      if (index > kLargestHeaderIndex) {
        throw PrepareError(path + " header line " + std::to_string(number + 1) + ": IDX beyond " +
                           std::to_string(kLargestHeaderIndex) + ", more keys than any header declares; the file is "
                           "damaged");
      }
    }
    start = end + 1;
  }
}

// The header text of a BCF, read through a second opening of the file so
// that htslib then reads the header itself; "" when it cannot be read whole
// (htslib then says why).
std::string BcfHeaderText(const std::string& path) {
  const VariantFile opened = OpenVariantFile(path);
  if (!opened.file) return "";
  BGZF* stream = opened.file->fp.bgzf;
  std::uint8_t start[9];
  if (bgzf_read(stream, start, sizeof start) != static_cast<ssize_t>(sizeof start)) return "";
  const std::uint64_t length = static_cast<std::uint64_t>(start[5]) | static_cast<std::uint64_t>(start[6]) << 8 |
                               static_cast<std::uint64_t>(start[7]) << 16 | static_cast<std::uint64_t>(start[8]) << 24;
  if (length > MostBytes(opened.size)) return "";
  std::string text(static_cast<std::size_t>(length), '\0');
  if (bgzf_read(stream, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "";
  return text;
}

HeaderHandle ReadHeader(const VariantFile& opened, const std::string& path, long long& lines) {
  htsFile* file = opened.file.get();
  const bool binary = hts_get_format(file)->format == bcf;
  // A BCF opens with "BCF", its version (2 bytes) and the header's length.
  if (binary) RefuseOversized(path + " header: ", PeekWord(file->fp.bgzf, 5), MostBytes(opened.size));
  const std::string text = binary ? "" : ReadHeaderText(file, path, lines);
  RefuseOutlandishIndices(binary ? BcfHeaderText(path) : text, path);
  HeaderHandle header(binary ? bcf_hdr_read(file) : ParseHeaderText(text).release());
  if (!header) throw PrepareError(path + ": no VCF or BCF header could be read" + HtsSays(HeaderMessages(path, text)));
  return header;
}

// Refuses a header without samples or without a GT field of type String.
void CheckHeader(const bcf_hdr_t* header, const std::string& path) {
  if (bcf_hdr_nsamples(header) == 0) throw PrepareError(path + ": no samples");
  const int gt = bcf_hdr_id2int(header, BCF_DT_ID, "GT");
  if (!bcf_hdr_idinfo_exists(header, BCF_HL_FMT, gt)) {
    throw PrepareError(path + ": the header declares no FORMAT field GT; genotypes are read from GT");
  }
  if (bcf_hdr_id2type(header, BCF_HL_FMT, gt) != BCF_HT_STR) {
    throw PrepareError(path + ": the header declares GT with a Type other than String");
  }
}

// Phase seen so far at each sample, to refuse a sample that mixes both.
enum class Phase : std::uint8_t { kUnknown, kPhased, kUnphased };

// Takes the records of a file with a checked header, one at a time.
class RecordReader {
 public:
  RecordReader(const std::string& path, bcf_hdr_t* header, const VcfReading& reading, InputData& data)
      : path_(path),
        header_(header),
        reading_(reading),
        data_(data),
        samples_(static_cast<std::size_t>(bcf_hdr_nsamples(header))),
        phase_(samples_, Phase::kUnknown),
        firstPhaseRecord_(samples_, 0) {}
  ~RecordReader() { std::free(gt_); }
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Every record of a text VCF whose header ends at line headerLines;
  // returns the number of records.
  long long ReadText(htsFile* file, long long headerLines) {
    Line line;
    std::string copy;
    long long number = 0;
    int got = 0;
    for (errno = 0; (got = hts_getline(file, KS_SEP_LINE, &line.text)) >= 0; errno = 0) {
      const VcfLineFields fields = SplitVcfLine(line.View());
      const Place place{path_, headerLines + number + 1, number + 1, std::string(fields.chrom), std::string(fields.pos)};
      ++number;
      const std::string problem = VcfLineProblem(fields, samples_);
      if (!problem.empty()) throw PrepareError(place.Text() + problem);
      copy.assign(line.View());
      if (vcf_parse(&line.text, header_, record_.get()) < 0) {
        throw PrepareError(place.Text() + "htslib cannot read the line" + ErrorCodeText(record_->errcode) +
                           HtsSays(ParseMessages(copy)));
      }
      Take(place);
    }
    if (got < -1) {
      throw PrepareError(path_ + ": cannot read line " + std::to_string(headerLines + number + 1) + ErrnoText());
    }
    return number;
  }

  // Every record of a BCF of size compressed bytes; returns the number of records.
  long long ReadBinary(htsFile* file, std::uint64_t size) {
    long long number = 0;
    int got = 0;
    const std::uint64_t most = MostBytes(size);
    for (;;) {
      // A record opens with the lengths of its shared and per-sample parts.
      BGZF* stream = file->fp.bgzf;
      RefuseOversized(path_ + " record " + std::to_string(number + 1) + ": ", PeekWord(stream, 0) + PeekWord(stream, 4),
                      most);
      errno = 0;
      if ((got = bcf_read(file, header_, record_.get())) != 0) break;
      ++number;
      Take(Place{path_, 0, number, bcf_seqname_safe(header_, record_.get()), std::to_string(record_->pos + 1)});
    }
    if (got < -1) {
      const std::string reason = ErrorCodeText(record_->errcode) + ErrnoText();
      const std::string messages = BinaryReadMessages(number + 1);
      throw PrepareError(path_ + " record " + std::to_string(number + 1) + ": cannot be read" + reason +
                         (reason.empty() && messages.empty() ? ": the file ends within it or is damaged"
                                                             : HtsSays(messages)));
    }
    return number;
  }

  // Whether every call was phased.
  bool Phased() const {
    for (Phase p : phase_) {
      if (p == Phase::kUnphased) return false;
    }
    return true;
  }

 private:
  // htslib's messages on a line it refused, from parsing it again.
  std::string ParseMessages(const std::string& text) {
    HtsLogCapture capture;
    Line line;
    kputsn(text.data(), text.size(), &line.text);
    std::unique_ptr<bcf1_t, HtsCloser> scratch(bcf_init());
    vcf_parse(&line.text, header_, scratch.get());
    return capture.Messages();
  }

  // htslib's messages on the BCF record it could not read, from reading
  // the file again up to that record.
  std::string BinaryReadMessages(long long record) const {
    HtsLogCapture capture;
    const VariantFile opened = OpenVariantFile(path_);
    htsFile* file = opened.file.get();
    HeaderHandle header(file != nullptr ? bcf_hdr_read(file) : nullptr);
    std::unique_ptr<bcf1_t, HtsCloser> scratch(bcf_init());
    for (long long n = 0; header && n < record && bcf_read(file, header.get(), scratch.get()) == 0; ++n) {
    }
    return capture.Messages();
  }

  // Keeps the record just read when it lies on an autosome.
  void Take(const Place& place) {
    bcf1_t* record = record_.get();
    CheckRecord(place);
    Marker marker;
    marker.chromosome = place.chrom;
    marker.autosome = AutosomeNumber(marker.chromosome);
    marker.bp = record->pos + 1;
    marker.inputRow = place.record - 1;
    if (marker.autosome == 0) {
      ++data_.skipped[marker.chromosome];
      return;
    }
    marker.autosomeRow = data_.autosomeMarkers++;
    if (!reading_.region.Contains(marker.autosome, marker.bp)) {
      ++data_.outsideRegion;
      return;
    }
    if (record->n_allele > 2) {
      throw PrepareError(place.Text() + std::to_string(record->n_allele) +
                         " alleles, but a .P gives one frequency per marker; split multi-allelic records into "
                         "biallelic ones (bcftools norm -m-) or drop them");
    }
    marker.id = record->d.id;
    marker.allele1 = record->d.allele[0];
    marker.allele2 = record->n_allele > 1 ? record->d.allele[1] : ".";
    data_.genotypes.resize(data_.genotypes.size() + samples_);
    Genotypes(place, &data_.genotypes[data_.genotypes.size() - samples_]);
    data_.markers.push_back(marker);
  }

  // Refuses what htslib may leave in a record it did not refuse.
  void CheckRecord(const Place& place) {
    bcf1_t* record = record_.get();
    if (bcf_unpack(record, BCF_UN_STR) < 0) throw PrepareError(place.Text() + "htslib cannot unpack the record");
    // An undeclared CHROM or key is declared by htslib on the spot; anything else is damage.
    const int damage = record->errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF);
    if (damage != 0) throw PrepareError(place.Text() + "htslib found a damaged record" + ErrorCodeText(damage));
    if (record->pos < 0) throw PrepareError(place.Text() + "POS is below 1");
    if (record->n_allele < 1 || record->d.allele == nullptr || record->d.allele[0] == nullptr) {
      throw PrepareError(place.Text() + "no REF allele");
    }
    if (record->d.id == nullptr) throw PrepareError(place.Text() + "no ID");
    if (record->n_sample != samples_) {
      throw PrepareError(place.Text() + std::to_string(record->n_sample) + " samples, but the header names " +
                         std::to_string(samples_));
    }
  }

  void NotePhase(std::size_t sample, bool phased, const Place& place) {
    const Phase now = phased ? Phase::kPhased : Phase::kUnphased;
    if (phase_[sample] == Phase::kUnknown) {
      phase_[sample] = now;
      firstPhaseRecord_[sample] = place.record;
    } else if (phase_[sample] != now) {
      throw PrepareError(place.Text() + "sample " + header_->samples[sample] + " has " +
                         (phased ? "a phased" : "an unphased") + " call, but its call at record " +
                         std::to_string(firstPhaseRecord_[sample]) + " was " + (phased ? "unphased" : "phased") +
                         "; a sample's calls must be all phased or all unphased (--unphased reads every call as "
                         "unphased)");
    }
  }

  // The allele copy value of one GT entry; refuses an allele the record lacks.
  std::uint8_t Copy(int32_t entry, std::size_t sample, const Place& place) const {
    if (entry == bcf_int32_missing || bcf_gt_is_missing(entry)) return kNoAllele;
    const int allele = bcf_gt_allele(entry);
    if (allele < 0 || allele >= record_->n_allele) {
      throw PrepareError(place.Text() + "sample " + header_->samples[sample] + " calls allele " +
                         std::to_string(allele) + ", but the record has " + std::to_string(record_->n_allele) +
                         (record_->n_allele == 1 ? " allele" : " alleles"));
    }
    return allele == 0 ? kAllele1 : kAllele2;
  }

  // Fills the genotype bytes of one biallelic record. A call is two allele
  // copies; "." alone (one missing copy) is a missing call too.
  void Genotypes(const Place& place, std::uint8_t* out) {
    // htslib ends the process on a GT of another type (a damaged BCF).
    const bcf_fmt_t* field = bcf_get_fmt(header_, record_.get(), "GT");
    if (field == nullptr) throw PrepareError(place.Text() + "no GT field");
    if (field->type != BCF_BT_INT8 && field->type != BCF_BT_INT16 && field->type != BCF_BT_INT32) {
      throw PrepareError(place.Text() + "GT is stored as type " + std::to_string(field->type) +
                         ", not as integers; the file is damaged");
    }
    const int values = bcf_get_genotypes(header_, record_.get(), &gt_, &gtCapacity_);
    if (values <= 0) throw PrepareError(place.Text() + "no GT field");
    const std::size_t width = static_cast<std::size_t>(values) / samples_;  // the largest call's copies
    for (std::size_t n = 0; n < samples_; ++n) {
      const int32_t* call = gt_ + n * width;
      std::size_t copies = 0;
      while (copies < width && call[copies] != bcf_int32_vector_end) ++copies;
      if (copies <= 1 && (copies == 0 || Copy(call[0], n, place) == kNoAllele)) {
        out[n] = GenotypeByte(kNoAllele, kNoAllele);
        continue;
      }
      if (copies != 2) {
        throw PrepareError(place.Text() + "sample " + header_->samples[n] + " has " +
                           (copies == 1 ? std::string("a haploid call") : "a call of " + std::to_string(copies) + " allele copies") +
                           "; expected two allele copies");
      }
      std::uint8_t first = Copy(call[0], n, place), second = Copy(call[1], n, place);
      if (first == kNoAllele || second == kNoAllele) {
        out[n] = GenotypeByte(kNoAllele, kNoAllele);
        continue;
      }
      const bool phased = !reading_.unphased && bcf_gt_is_phased(call[1]);
      NotePhase(n, phased, place);
      // An unphased call's listed order means nothing: allele 1 first, as from a .bed.
      if (!phased && first > second) std::swap(first, second);
      out[n] = GenotypeByte(first, second);
    }
  }

  const std::string& path_;
  bcf_hdr_t* header_;
  const VcfReading& reading_;
  InputData& data_;
  std::size_t samples_;
  std::unique_ptr<bcf1_t, HtsCloser> record_{bcf_init()};
  std::vector<Phase> phase_;
  std::vector<long long> firstPhaseRecord_;  // where each sample's phase was first seen
  int32_t* gt_ = nullptr;
  int gtCapacity_ = 0;
};

}  // namespace

InputData ReadVcf(const std::string& path, const VcfReading& reading) {
  // Every problem is reported in our own words, on standard output.
  hts_set_log_level(HTS_LOG_OFF);
  if (std::filesystem::is_directory(path)) throw PrepareError("cannot open " + path + ": it is a folder");
  errno = 0;
  const VariantFile opened = OpenVariantFile(path);
  htsFile* file = opened.file.get();
  // htslib sets ENOEXEC for content of no format it knows.
  if (!file && errno == ENOEXEC) throw PrepareError(path + ": not a VCF or BCF file (htslib knows no format for it)");
  if (!file) throw PrepareError("cannot open " + path + ErrnoText());
  const htsExactFormat format = hts_get_format(file)->format;
  if (format != vcf && format != bcf) {
    throw PrepareError(path + ": not a VCF or BCF file (a VCF begins with a line ##fileformat=VCFv4.x)");
  }
  long long headerLines = 0;
  HeaderHandle header = ReadHeader(opened, path, headerLines);
  CheckHeader(header.get(), path);
  InputData data;
  data.genotypeFile = path;
  for (int n = 0; n < bcf_hdr_nsamples(header.get()); ++n) {
    data.samples.push_back({header->samples[n], header->samples[n], kNeither});
  }
  data.unwrapped = opened.unwrapped;
  RecordReader reader(path, header.get(), reading, data);
  data.inputMarkers = format == bcf ? reader.ReadBinary(file, opened.size) : reader.ReadText(file, headerLines);
  data.phased = reader.Phased();
  return data;
}

}  // namespace veltro::prepare
