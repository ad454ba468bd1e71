/*
 * Reads phased haplotypes from a VCF or BCF file and a genetic map, and fills a panel of
 * two-allele markers with bp and cM positions. ReadHaplotypePanel filters the records one by one,
 * counting those it drops by reason, and collects one allele column per kept marker. Only then
 * does ReadMap load the map points of the panel's chromosome, from which Interpolate gives each
 * marker its cM value. Finally the columns are turned round so that each haplotype's alleles lie
 * together. A failure returns false with a message, and the panel may then be partly filled.
 */
#include "haplotype_panel.h"

#include <htslib/hts.h>
#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace veltro::sim {
namespace {

struct MapPoint {
  long long bp;
  double cm;
};

// Compares chromosome names with or without a "chr" prefix.
std::string BareChromosome(const std::string& name) {
  return name.compare(0, 3, "chr") == 0 ? name.substr(3) : name;
}

bool ReadMap(const std::string& path, const std::string& chromosome, std::vector<MapPoint>& points,
             std::string& error) {
  std::unique_ptr<htsFile, int (*)(htsFile*)> file(hts_open(path.c_str(), "r"), hts_close);
  if (!file) {
    error = "cannot read the genetic map " + path;
    return false;
  }
  kstring_t line = {0, 0, nullptr};
  long long number = 0;
  bool ok = true;
  while (ok && hts_getline(file.get(), '\n', &line) >= 0) {
    ++number;
    std::istringstream fields(std::string(line.s, line.l));
    std::string pos, chr, cm;
    fields >> pos >> chr >> cm;
    const std::string where = path + " line " + std::to_string(number);
    if (number == 1) {
      if (pos != "pos" || chr != "chr" || cm != "cM") {
        error = where + ": expected the header \"pos chr cM\", found \"" + std::string(line.s, line.l) + "\"";
        ok = false;
      }
      continue;
    }
    // Other chromosomes are skipped before their numbers are parsed, so only lines for the panel's
    // own chromosome are checked. "chr6" and "6" count as the same name.
    if (BareChromosome(chr) != BareChromosome(chromosome)) continue;
    char* endBp = nullptr;
    char* endCm = nullptr;
    // Cleared because strtoll and strtod set errno on overflow but do not reset it; an old value
    // would reject a good line.
    errno = 0;
    const MapPoint point{std::strtoll(pos.c_str(), &endBp, 10), std::strtod(cm.c_str(), &endCm)};
    if (pos.empty() || cm.empty() || *endBp != '\0' || *endCm != '\0' || errno != 0) {
      error = where + ": expected \"pos chr cM\" (a bp position and a cM value), found \"" +
              std::string(line.s, line.l) + "\"";
      ok = false;
    } else if (!points.empty() && (point.bp <= points.back().bp || point.cm < points.back().cm)) {
      // A repeated bp would make Interpolate divide by zero, so equal values are rejected for bp
      // but allowed for cM.
      error = where + ": position " + pos + " at " + cm + " cM does not follow the line before (bp must increase, cM must not decrease)";
      ok = false;
    } else {
      points.push_back(point);
    }
  }
  std::free(line.s);
  if (ok && points.empty()) {
    error = path + ": no point on chromosome " + chromosome;
    ok = false;
  }
  return ok;
}

double Interpolate(const std::vector<MapPoint>& points, long long bp) {
  const auto after = std::upper_bound(points.begin(), points.end(), bp,
                                      [](long long value, const MapPoint& p) { return value < p.bp; });
  // Positions outside the map take the cM value of the nearest end; nothing is extrapolated.
  if (after == points.begin()) return points.front().cm;
  if (after == points.end()) return points.back().cm;
  const MapPoint& left = *(after - 1);
  // With points 1000 bp at 1.0 cM and 2000 bp at 3.0 cM, position 1500 has share 0.5 and gets 2.0
  // cM. A position equal to the left point has share 0.
  const double share = static_cast<double>(bp - left.bp) / static_cast<double>(after->bp - left.bp);
  return left.cm + share * (after->cm - left.cm);
}

struct VcfReader {
  std::unique_ptr<htsFile, int (*)(htsFile*)> file{nullptr, hts_close};
  std::unique_ptr<bcf_hdr_t, void (*)(bcf_hdr_t*)> header{nullptr, bcf_hdr_destroy};
  std::unique_ptr<bcf1_t, void (*)(bcf1_t*)> record{bcf_init(), bcf_destroy};
};

bool IsSingleBase(const char* allele) { return std::strlen(allele) == 1 && std::strchr("ACGTacgt", allele[0]); }

// Appends the record's alleles per haplotype to columns when every call is
// phased and observed; false otherwise.
bool PhasedAlleles(const bcf_hdr_t* header, bcf1_t* record, std::vector<std::uint8_t>& column) {
  int32_t* gt = nullptr;
  int capacity = 0;
  const int values = bcf_get_genotypes(header, record, &gt, &capacity);
  const int samples = bcf_hdr_nsamples(header);
  // A record without genotypes gives a negative count and fails here, as does one with more than
  // two alleles in a call.
  bool ok = values == 2 * samples;
  column.clear();
  for (int h = 0; ok && h < values; ++h) {
    const int32_t code = gt[h];
    // Shorter calls are padded with bcf_int32_vector_end, so this also drops haploid ones. The
    // phase bit is tested on the second allele only, because it describes the separator before an
    // allele.
    ok = !bcf_gt_is_missing(code) && code != bcf_int32_vector_end && (h % 2 == 0 || bcf_gt_is_phased(code));
    column.push_back(static_cast<std::uint8_t>(bcf_gt_allele(code) != 0));
  }
  std::free(gt);
  return ok;
}

}  // namespace

bool ReadHaplotypePanel(const std::string& vcfPath, const std::string& mapPath, double minMaf,
                        HaplotypePanel& panel, std::string& error) {
  VcfReader vcf;
  vcf.file.reset(hts_open(vcfPath.c_str(), "r"));
  if (vcf.file) vcf.header.reset(bcf_hdr_read(vcf.file.get()));
  if (!vcf.header) {
    error = "cannot read the haplotypes " + vcfPath + " as VCF or BCF";
    return false;
  }
  const int samples = bcf_hdr_nsamples(vcf.header.get());
  if (samples < 2) {
    error = vcfPath + ": " + std::to_string(samples) + " samples; the panel needs at least 2";
    return false;
  }
  // Samples and markers are appended, so the panel must start out empty.
  for (int s = 0; s < samples; ++s) panel.samples.emplace_back(vcf.header->samples[s]);
  std::vector<std::vector<std::uint8_t>> columns;  // per kept marker, per haplotype
  std::vector<std::uint8_t> column;
  int status = 0;
  while ((status = bcf_read(vcf.file.get(), vcf.header.get(), vcf.record.get())) == 0) {
    bcf1_t* record = vcf.record.get();
    const std::string chromosome = bcf_hdr_id2name(vcf.header.get(), record->rid);
    if (panel.records == 0) panel.chromosome = chromosome;
    if (chromosome != panel.chromosome) {
      error = vcfPath + ": record at " + chromosome + ":" + std::to_string(record->pos + 1) +
              " is on a second chromosome; the panel holds one region of one chromosome (" + panel.chromosome + ")";
      return false;
    }
    ++panel.records;
    bcf_unpack(record, BCF_UN_ALL);
    if (record->n_allele != 2 || !IsSingleBase(record->d.allele[0]) || !IsSingleBase(record->d.allele[1])) {
      ++panel.notBiallelicSnp;
      continue;
    }
    if (!PhasedAlleles(vcf.header.get(), record, column)) {
      ++panel.notPhased;
      continue;
    }
    const long long alt = std::count(column.begin(), column.end(), 1);
    const double frequency = static_cast<double>(alt) / static_cast<double>(column.size());
    // The counts are tested besides the floor so that a marker with only one allele present is
    // dropped even when minMaf is 0. One ALT copy among 4 samples gives 1/8, or 0.125.
    if (std::min(frequency, 1.0 - frequency) < minMaf || alt == 0 || alt == static_cast<long long>(column.size())) {
      ++panel.rare;
      continue;
    }
    // Compared with the last kept marker only: a dropped record at the same position does no harm,
    // but a second one that passes the filters is an error.
    if (!panel.bp.empty() && record->pos + 1 <= panel.bp.back()) {
      error = vcfPath + ": record at " + chromosome + ":" + std::to_string(record->pos + 1) +
              " does not follow the one before (positions must increase)";
      return false;
    }
    panel.bp.push_back(record->pos + 1);
    panel.id.emplace_back(record->d.id);
    columns.push_back(column);
  }
  // bcf_read returns -1 at the end of the file and lower values on errors.
  if (status < -1) {
    error = vcfPath + ": unreadable record after " + std::to_string(panel.records) + " records";
    return false;
  }
  if (columns.size() < 2) {
    error = vcfPath + ": " + std::to_string(columns.size()) + " markers kept of " + std::to_string(panel.records) +
            " records (two single-base alleles, phased, minor-allele frequency at least the floor); the panel needs 2";
    return false;
  }
  std::vector<MapPoint> points;
  if (!ReadMap(mapPath, panel.chromosome, points, error)) return false;
  const std::size_t markers = columns.size();
  panel.alleles.assign(markers * static_cast<std::size_t>(panel.Haplotypes()), 0);
  for (std::size_t m = 0; m < markers; ++m) {
    panel.cm.push_back(Interpolate(points, panel.bp[m]));
    // Goes from one row per marker to one row per haplotype: with 3 markers, haplotype 2 at marker
    // 1 lands at index 7.
    for (std::size_t h = 0; h < columns[m].size(); ++h) panel.alleles[h * markers + m] = columns[m][h];
  }
  return true;
}

}  // namespace veltro::sim
