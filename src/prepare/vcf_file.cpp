/*
 * Turns a VCF or BCF file into InputData, one genotype byte per sample for each kept marker.
 * ReadVcf checks the header, then takes the records in file order and has RecordReader decode each
 * GT field. Genotype bytes are appended marker by marker, in the order of data.markers, so the two
 * must grow together. RecordReader also carries each sample's phase from record to record, and the
 * last step derives the phase of the whole data set from it.
 */
#include "prepare/vcf_file.h"

#include <htslib/hts.h>
#include <htslib/vcf.h>

#include <cstdlib>
#include <utility>
#include <filesystem>
#include <memory>

#include "prepare/prepare_error.h"

namespace veltro::prepare {
namespace {

// One deleter for the three htslib types; the pointer's type picks the matching release function.
struct HtsCloser {
  void operator()(htsFile* file) const { hts_close(file); }
  void operator()(bcf_hdr_t* header) const { bcf_hdr_destroy(header); }
  void operator()(bcf1_t* record) const { bcf_destroy(record); }
};

// Phase seen so far at each sample, to refuse a sample that mixes both.
enum class Phase : std::uint8_t { kUnknown, kPhased, kUnphased };

// Borrows path and header, which must outlive it. It owns gt, so a copy would free that buffer
// twice.
struct RecordReader {
  const std::string& path;
  bcf_hdr_t* header;
  std::vector<Phase> phase;
  std::vector<long long> first_phase_record;  // where each sample's phase was first seen
  // bcf_get_genotypes allocates this buffer and enlarges it as needed, then later records reuse
  // it. It comes from C allocation, hence free in the destructor.
  int32_t* gt = nullptr;
  int gt_capacity = 0;

  ~RecordReader() { std::free(gt); }

  std::string Where(long long number, const bcf1_t* record) const {
    // htslib counts positions from 0 and VCF from 1, so pos 99 is shown as 100.
    return path + " record " + std::to_string(number) + " (" + bcf_seqname(header, record) + ":" +
           std::to_string(record->pos + 1) + "): ";
  }

  // The first call noted fixes the sample's phase, and a later call that differs throws.
  void NotePhase(size_t sample, bool phased, long long number, const bcf1_t* record) {
    const Phase now = phased ? Phase::kPhased : Phase::kUnphased;
    if (phase[sample] == Phase::kUnknown) {
      phase[sample] = now;
      first_phase_record[sample] = number;
    } else if (phase[sample] != now) {
      throw PrepareError(Where(number, record) + "sample " + header->samples[sample] + " has " +
                         (phased ? "a phased" : "an unphased") + " call, but its call at record " +
                         std::to_string(first_phase_record[sample]) + " was " + (phased ? "unphased" : "phased") +
                         "; a sample's calls must be all phased or all unphased");
    }
  }

  // Fills the genotype bytes of one biallelic record.
  void Genotypes(bcf1_t* record, long long number, std::uint8_t* out) {
    // Returns the number of values over all samples, or a negative code when GT is absent or
    // unreadable: three diploid samples give 6.
    const int values = bcf_get_genotypes(header, record, &gt, &gt_capacity);
    const size_t samples = phase.size();
    if (values <= 0) throw PrepareError(Where(number, record) + "no GT field");
    if (static_cast<size_t>(values) != 2 * samples) {
      throw PrepareError(Where(number, record) + "expected two allele copies per sample in GT, found " +
                         std::to_string(static_cast<double>(values) / static_cast<double>(samples)));
    }
    for (size_t n = 0; n < samples; ++n) {
      const int32_t a = gt[2 * n];
      const int32_t b = gt[2 * n + 1];
      // htslib pads a call shorter than the record's longest with this mark. A record in which
      // every call is haploid has one value per sample and already fails the count above.
      if (b == bcf_int32_vector_end) {
        throw PrepareError(Where(number, record) + "sample " + header->samples[n] + " has a haploid call; expected two allele copies");
      }
      // One missing copy makes the whole call missing: "0|." is stored like ".|.".
      const bool missing = bcf_gt_is_missing(a) || bcf_gt_is_missing(b);
      // The phase is read from the second copy, where htslib keeps the separator's flag. Missing
      // calls are not noted, so "./." does not clash with a sample's phased calls.
      if (!missing) NotePhase(n, bcf_gt_is_phased(b), number, record);
      // Any allele but 0 becomes kAllele2, which relies on ReadVcf having refused records with
      // more than two alleles.
      const auto copy = [](int32_t allele) {
        return bcf_gt_is_missing(allele) ? kNoAllele : (bcf_gt_allele(allele) == 0 ? kAllele1 : kAllele2);
      };
      std::uint8_t first = copy(a), second = copy(b);
      // An unphased call's listed order means nothing: allele 1 first, as from a .bed.
      if (!bcf_gt_is_phased(b) && first > second) std::swap(first, second);
      out[n] = missing ? GenotypeByte(kNoAllele, kNoAllele) : GenotypeByte(first, second);
    }
  }
};

}  // namespace

InputData ReadVcf(const std::string& path) {
  // Every problem is reported in our own words, on standard output.
  hts_set_log_level(HTS_LOG_OFF);
  if (std::filesystem::is_directory(path)) throw PrepareError("cannot open " + path + ": it is a folder");
  std::unique_ptr<htsFile, HtsCloser> file(hts_open(path.c_str(), "r"));
  if (!file) throw PrepareError("cannot open " + path);
  std::unique_ptr<bcf_hdr_t, HtsCloser> header(bcf_hdr_read(file.get()));
  if (!header) {
    throw PrepareError(path + ": no VCF or BCF header could be read (a malformed header line, or a sample name "
                       "repeated on the #CHROM line)");
  }
  if (bcf_hdr_id2int(header.get(), BCF_DT_ID, "GT") < 0) {
    throw PrepareError(path + ": the header declares no GT field; genotypes are read from GT");
  }
  InputData data;
  data.genotype_file = path;
  const size_t samples = static_cast<size_t>(bcf_hdr_nsamples(header.get()));
  if (samples == 0) throw PrepareError(path + ": no samples");
  for (size_t n = 0; n < samples; ++n) data.samples.push_back({header->samples[n], header->samples[n], kNeither});
  // Genotypes takes its sample count from the length of phase, so the vector needs one entry per
  // sample from the start.
  RecordReader reader{path, header.get(), std::vector<Phase>(samples, Phase::kUnknown),
                      std::vector<long long>(samples, 0)};
  std::unique_ptr<bcf1_t, HtsCloser> record(bcf_init());
  long long number = 0;
  int status = 0;
  while ((status = bcf_read(file.get(), header.get(), record.get())) == 0) {
    ++number;
    // Decodes the ID and the alleles, which record->d holds only after this call.
    bcf_unpack(record.get(), BCF_UN_STR);
    Marker marker;
    marker.chromosome = bcf_seqname(header.get(), record.get());
    marker.autosome = AutosomeNumber(marker.chromosome);
    marker.bp = record->pos + 1;
    // Counts from 0 over all records, skipped ones included: the third record gets 2 even if the
    // first two were skipped.
    marker.input_row = number - 1;
    // Tested before the allele count, so a multi-allelic record outside the autosomes is counted
    // as skipped and does not stop the read.
    if (marker.autosome == 0) {
      ++data.skipped[marker.chromosome];
      continue;
    }
    if (record->n_allele > 2) {
      throw PrepareError(reader.Where(number, record.get()) + std::to_string(record->n_allele) +
                         " alleles, but a .P gives one frequency per marker; split or drop multi-allelic records");
    }
    marker.id = record->d.id;
    marker.allele1 = record->d.allele[0];
    // A record without an alternate allele has only the reference, so "." stands for the second.
    marker.allele2 = record->n_allele > 1 ? record->d.allele[1] : ".";
    // The address of the new row is taken after the resize, which may move the earlier rows.
    data.genotypes.resize(data.genotypes.size() + samples);
    reader.Genotypes(record.get(), number, &data.genotypes[data.genotypes.size() - samples]);
    data.markers.push_back(marker);
  }
  // bcf_read gives -1 at the end of the file and lower values on errors; number counts the records
  // already read, so the failing one is number + 1.
  if (status < -1) throw PrepareError(path + ": cannot read record " + std::to_string(number + 1));
  data.input_markers = number;
  data.phased = true;
  // A sample without a complete call stays kUnknown and does not make the data unphased.
  for (Phase p : reader.phase) data.phased = data.phased && p != Phase::kUnphased;
  return data;
}

}  // namespace veltro::prepare
