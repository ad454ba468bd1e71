/*
 * Formats a run's local ancestry as VCF text, packs it into BGZF blocks and has htslib index the
 * finished file. WriteLocalAncestryVcf drives the steps: HeaderText makes the header from the
 * markers, samples and run records, AppendRecord turns a locus into a line, Compress makes blocks
 * of both, and WriteIndex follows once the VCF is committed, because htslib opens it by its final
 * name. Markers, samples and ancestry are matched by index alone, so their orders must agree.
 */
#include "ancestry_io/local_ancestry_vcf_writer.h"

#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/kstring.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <memory>

#include "base/kill.h"
#include "base/ordered_run.h"

namespace veltro {
namespace {

constexpr int kZlibDefaultLevel = -1;

// The empty block that ends every BGZF file, as readers expect it byte for byte.
constexpr unsigned char kBgzfEndOfFile[28] = {0x1f, 0x8b, 0x08, 0x04, 0, 0, 0, 0, 0, 0xff, 0x06, 0, 0x42, 0x43,
                                              0x02, 0,    0x1b, 0,    0x03, 0, 0, 0, 0, 0,    0,    0, 0,    0};

// Lets unique_ptr free the header through htslib when HeaderText throws halfway.
struct HeaderCloser {
  void operator()(bcf_hdr_t* header) const { bcf_hdr_destroy(header); }
};

[[noreturn]] void Unable(const char* what, const std::string& name) {
  std::printf("Unable to %s the output file \"%s\".\n", what, name.c_str());
  Kill();
}

// A header line of the run: VCF header values hold no line ends.
std::string OneLine(std::string text) {
  // A line end left in a value would split its header line in two; "a\r\nb" becomes a, two spaces,
  // b.
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

// Builds the header through htslib, so that a line or sample it rejects stops the writing before
// any record is formatted. The text ends with the #CHROM line, whose sample columns AppendRecord
// must fill in the same order.
std::string HeaderText(const std::vector<MarkerRow>& markers, const std::vector<std::string>& samples, int copies,
                       const LocalAncestryRun& run) {
  // Mode "w" supplies the ##fileformat line, so none is added below.
  std::unique_ptr<bcf_hdr_t, HeaderCloser> header(bcf_hdr_init("w"));
  std::vector<std::string> lines = {"##source=" + OneLine(run.source)};
  for (const auto& [key, value] : run.records) lines.push_back("##veltro_" + key + "=" + OneLine(value));
  std::vector<std::string> contigs;
  for (const MarkerRow& marker : markers) {
    // The search keeps chromosomes in the order first met and lists each once, even if its markers
    // are not all together.
    if (std::find(contigs.begin(), contigs.end(), marker.chromosome) == contigs.end()) {
      contigs.push_back(marker.chromosome);
    }
  }
  for (const std::string& contig : contigs) lines.push_back("##contig=<ID=" + contig + ">");
  lines.push_back("##FORMAT=<ID=DS,Number=1,Type=Float,Description=\"Posterior expected number of allele copies "
                  "of first-population ancestry (0 to " +
                  std::to_string(copies) + ")\">");
  if (run.phased) {
    lines.push_back("##FORMAT=<ID=AP,Number=" + std::to_string(copies) +
                    ",Type=Float,Description=\"Posterior probability of first-population ancestry of each allele "
                    "copy, in haplotype order\">");
  }
  for (const std::string& line : lines) {
    if (bcf_hdr_append(header.get(), line.c_str()) != 0) throw LocalAncestryError("header line \"" + line + "\"");
  }
  for (const std::string& sample : samples) {
    if (bcf_hdr_add_sample(header.get(), sample.c_str()) != 0) {
      throw LocalAncestryError("sample \"" + sample + "\" (a duplicate?)");
    }
  }
  // htslib needs a sync after lines and samples are added, before the header is formatted.
  if (bcf_hdr_sync(header.get()) != 0) throw LocalAncestryError("the header");
  kstring_t text = KS_INITIALIZE;
  if (bcf_hdr_format(header.get(), 0, &text) != 0) throw LocalAncestryError("the header");
  std::string formatted(text.s, text.l);
  ks_free(&text);
  return formatted;
}

// Without a precision, to_chars gives the shortest digits that read back as the same float, and it
// ignores the locale, so the decimal mark stays a point.
void AppendFloat(std::string& text, float value) {
  char digits[32];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, end.ptr);
}

void AppendRecord(const MarkerRow& marker, const CopyAncestry& ancestry, bool phased, int locus, std::string& text) {
  // A missing second allele, empty or "0", becomes the VCF's "." for no ALT.
  const std::string alt = marker.allele2.empty() || marker.allele2 == "0" ? "." : marker.allele2;
  text += marker.chromosome + "\t" + std::to_string(marker.position) + "\t" + marker.id + "\t" + marker.allele1 +
          "\t" + alt + "\t.\t.\t.\t" + (phased ? "DS:AP" : "DS");
  const std::size_t copies = static_cast<std::size_t>(ancestry.copies);
  for (int member = 0; member < ancestry.members; ++member) {
    text += '\t';
    AppendFloat(text, DosageOf(ancestry, member, locus));
    if (!phased) continue;
    // Values run by member, then locus, then copy. With 10 loci and 2 copies, member 3 at locus 4
    // starts at (3 * 10 + 4) * 2 = 68, so its copies are 68 and 69. The product is taken in size_t
    // because it can exceed an int.
    const std::size_t at = (static_cast<std::size_t>(member) * static_cast<std::size_t>(ancestry.loci) +
                            static_cast<std::size_t>(locus)) *
                           copies;
    for (std::size_t copy = 0; copy < copies; ++copy) {
      text += copy == 0 ? ':' : ',';
      AppendFloat(text, ancestry.values[at + copy]);
    }
  }
  text += '\n';
}

// text as BGZF blocks appended to out.
void Compress(const std::string& text, std::string& out) {
  char block[BGZF_MAX_BLOCK_SIZE];
  // Slices are smaller than the block buffer, so data that does not shrink still fits with its
  // block header. 100000 bytes become slices of 65280 and 34720; empty text adds no block.
  for (std::size_t start = 0; start < text.size(); start += BGZF_BLOCK_SIZE) {
    const std::size_t size = std::min<std::size_t>(BGZF_BLOCK_SIZE, text.size() - start);
    // bgzf_compress takes the buffer's capacity in length and returns the block's size there, so
    // it is reset for each slice.
    std::size_t length = sizeof block;
    if (bgzf_compress(block, &length, text.data() + start, size, kZlibDefaultLevel) != 0) {
      throw LocalAncestryError("compression failed");
    }
    out.append(block, length);
  }
}

// The working space of one chunk. Slots are reused, and clearing the strings rather than replacing
// them generally keeps their memory.
struct RecordChunk {
  std::string text;
  std::string compressed;
};

// Writes the compressed VCF through stream: the header, then the records in
// chunks of about one BGZF block, formatted and compressed on run.threads
// threads and written in order.
void WriteCompressed(std::FILE* stream, const std::vector<MarkerRow>& markers, const std::vector<std::string>& samples,
                     const CopyAncestry& ancestry, const LocalAncestryRun& run) {
  std::string header;
  Compress(HeaderText(markers, samples, ancestry.copies, run), header);
  std::fwrite(header.data(), 1, header.size(), stream);
  // A rough text size per locus: 64 bytes for the fixed columns and 12 per number, with DS and one
  // AP per copy when phased. It only sets the chunk size, as Compress splits text of any length.
  const std::int64_t bytesPerLocus = 64 + std::int64_t{ancestry.members} * (run.phased ? 12 * (ancestry.copies + 1) : 12);
  // 100 unphased members give 64 + 1200 = 1264 bytes, so 65280 / 1264 = 51 loci per chunk; 1000
  // loci then make 20 chunks, the last holding 31. The thread count plays no part, so block
  // boundaries do not depend on it.
  const int lociPerChunk = static_cast<int>(std::max<std::int64_t>(1, BGZF_BLOCK_SIZE / bytesPerLocus));
  const std::int64_t chunks = (ancestry.loci + lociPerChunk - 1) / lociPerChunk;
  std::vector<RecordChunk> slots(static_cast<std::size_t>(4 * std::max(run.threads, 1)));
  RunInOrder(
      run.threads, chunks, slots, [](std::int64_t, RecordChunk&) {},
      [&](std::int64_t chunk, RecordChunk& slot, int) {
        slot.text.clear();
        slot.compressed.clear();
        const int first = static_cast<int>(chunk) * lociPerChunk;
        const int last = std::min(ancestry.loci, first + lociPerChunk);
        for (int locus = first; locus < last; ++locus) {
          AppendRecord(markers[static_cast<std::size_t>(locus)], ancestry, run.phased, locus, slot.text);
        }
        Compress(slot.text, slot.compressed);
      },
      [&](std::int64_t, RecordChunk& slot, const std::exception_ptr& failure) {
        // A chunk's failure is rethrown before its slot is written, so half-made text does not
        // reach the stream.
        if (failure) std::rethrow_exception(failure);
        std::fwrite(slot.compressed.data(), 1, slot.compressed.size(), stream);
      });
  // The blocks are written without htslib's file layer, which would add this end mark on closing;
  // readers take a file lacking it as truncated.
  std::fwrite(kBgzfEndOfFile, 1, sizeof kBgzfEndOfFile, stream);
}

// The tabix index of the committed file name, built by htslib into a
// scratch file beside it (known to registry, so that an interruption removes
// it) and written from there through an OutputFile.
void WriteIndex(const std::string& name, const std::string& index, OutputRegistry& registry) {
  // The process ID keeps runs that write the same index from sharing a scratch file.
  const std::string scratch = index + ".build." + std::to_string(::getpid());
  const int descriptor = registry.Create(scratch);
  if (descriptor < 0) Unable("create", index);
  ::close(descriptor);
  // The 0 selects the .tbi format. Indexing needs each chromosome's records together and in
  // increasing position; otherwise the build fails and the run ends below.
  const bool built = tbx_index_build2(name.c_str(), scratch.c_str(), 0, &tbx_conf_vcf) == 0;
  std::string bytes;
  if (built) {
    std::FILE* file = std::fopen(scratch.c_str(), "rb");
    char buffer[1 << 16];
    for (std::size_t got; file != nullptr && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, got);
    }
    if (file != nullptr) std::fclose(file);
  }
  ::unlink(scratch.c_str());
  registry.Abandon(scratch);
  // Checked after the scratch file is removed, because Unable does not return. Empty bytes also
  // cover a scratch file that could not be opened.
  if (!built || bytes.empty()) Unable("write", index);
  SaveWholeFile(index, bytes, registry);
}

}  // namespace

void WriteLocalAncestryVcf(const std::string& name, const std::string& indexName, const std::vector<MarkerRow>& markers,
                           const std::vector<std::string>& samples, const CopyAncestry& ancestry,
                           const LocalAncestryRun& run, OutputRegistry& registry) {
  hts_set_log_level(HTS_LOG_OFF);  // standard error carries progress only; failures are told below
  {
    // This scope ends the OutputFile before WriteIndex opens the same name.
    OutputFile file(name, registry);
    if (file.stream() == nullptr) Unable("create", name);
    try {
      WriteCompressed(file.stream(), markers, samples, ancestry, run);
    } catch (const LocalAncestryError& error) {
      std::printf("Unable to write the output file \"%s\": %s.\n", name.c_str(), error.what());
      Kill();
    }
    if (!file.Commit()) Unable("write", name);
  }
  std::printf("Output \"%s\" created.\n", name.c_str());
  WriteIndex(name, indexName, registry);
}

}  // namespace veltro
