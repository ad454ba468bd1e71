/*
 * Checks samples and markers and thins out markers by their genotypes. The Refuse functions throw
 * at the first fault, while unusual genetic spans only give warnings. The Drop functions first
 * decide on every marker, then let KeepMarkers compact the markers, their population values and
 * their genotype rows together, so that index l means the same marker in all three. The order and
 * position checks compare neighbours only, so the genetic checks count on markers already grouped
 * by chromosome.
 */
#include "prepare/marker_checks.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "prepare/ancestry_files.h"
#include "prepare/prepare_error.h"

namespace veltro::prepare {
namespace {

constexpr double kShortestChromosomeCm = 10.0;
constexpr double kLongestChromosomeCm = 500.0;

std::string Describe(const Marker& m) { return m.id + " (chromosome " + m.chromosome + ", bp " + std::to_string(m.bp) + ")"; }

// One known copy in one sample is enough; a half-missing call counts as observed.
bool Observed(const std::uint8_t* genotypes, size_t samples) {
  for (size_t n = 0; n < samples; ++n) {
    if (CopyOf(genotypes[n], 0) != kNoAllele || CopyOf(genotypes[n], 1) != kNoAllele) return true;
  }
  return false;
}

// Removes the markers whose genotypes drop holds, with their frequencies;
// returns how many.
template <typename Drop>
long long DropMarkersWhere(InputData& data, std::vector<PopulationValues>& p, Drop drop) {
  const size_t samples = data.samples.size();
  std::vector<char> keep(data.markers.size());
  // Every decision is made before KeepMarkers moves a row, so drop sees each marker's own
  // genotypes.
  for (size_t l = 0; l < keep.size(); ++l) keep[l] = !drop(&data.genotypes[l * samples]);
  KeepMarkers(keep, data, p);
  return static_cast<long long>(std::count(keep.begin(), keep.end(), 0));
}

}  // namespace

void RefuseDuplicateSamples(const std::vector<Sample>& samples, const std::string& file) {
  std::set<std::pair<std::string, std::string>> seen;
  for (size_t n = 0; n < samples.size(); ++n) {
    // The key is the pair of IDs, so the same sample ID may occur in two families. insert reports
    // false when the pair is already there.
    if (!seen.insert({samples[n].familyId, samples[n].sampleId}).second) {
      throw PrepareError(file + ": sample " + std::to_string(n + 1) + " (" + samples[n].familyId + " " +
                         samples[n].sampleId + ") has the ID of an earlier sample");
    }
  }
}

void RefuseUnsortedMarkers(const std::vector<Marker>& markers, const std::string& file) {
  for (size_t l = 1; l < markers.size(); ++l) {
    const Marker& m = markers[l];
    const Marker& before = markers[l - 1];
    if (m.autosome < before.autosome || (m.autosome == before.autosome && m.bp < before.bp)) {
      throw PrepareError(file + ": marker " + Describe(m) + " comes after " + Describe(before) +
                         "; markers must be sorted by chromosome and position");
    }
    // Markers sharing a position pass when their alleles differ, as when a site with several
    // alternative alleles is split into several markers.
    if (m.autosome == before.autosome && m.bp == before.bp && m.allele1 == before.allele1 && m.allele2 == before.allele2) {
      throw PrepareError(file + ": marker " + Describe(m) + " repeats the position and alleles of " + Describe(before));
    }
  }
}

void RefuseDecreasingPositions(const std::vector<Marker>& markers, const std::string& source) {
  for (size_t l = 1; l < markers.size(); ++l) {
    // Equal positions pass, since neighbouring markers may share a cM value. A new autosome starts
    // afresh.
    if (markers[l].autosome == markers[l - 1].autosome && markers[l].cm < markers[l - 1].cm) {
      char text[128];
      std::snprintf(text, sizeof text, " at %g cM comes after %g cM", markers[l].cm, markers[l - 1].cm);
      throw PrepareError(source + ": marker " + Describe(markers[l]) + text + " of " + Describe(markers[l - 1]) +
                         "; genetic positions must not decrease along a chromosome");
    }
  }
}

std::vector<std::string> UnusualChromosomeSpans(const std::vector<Marker>& markers, const std::string& source) {
  std::vector<std::string> warnings;
  for (size_t first = 0, end = 0; first < markers.size(); first = end) {
    while (end < markers.size() && markers[end].autosome == markers[first].autosome) ++end;
    // The loop above left end one past the chromosome's last marker. It advances at least once, so
    // end - 1 is valid. With cM not decreasing, last minus first is the whole span.
    const double span = markers[end - 1].cm - markers[first].cm;
    // Both limits themselves pass. A chromosome of 150 cM given in Morgans spans 1.5 and is
    // reported as too short; a chromosome with a single marker spans 0 and is reported too.
    if (span >= kShortestChromosomeCm && span <= kLongestChromosomeCm) continue;
    char range[96];
    std::snprintf(range, sizeof range, "spans %g cM from its first to its last marker, outside %g to %g cM", span,
                  kShortestChromosomeCm, kLongestChromosomeCm);
    warnings.push_back(source + ": chromosome " + markers[first].chromosome + " " + range +
                       (span < kShortestChromosomeCm ? " (positions in Morgans, or a map of zeros?)"
                                                     : " (positions in another unit?)"));
  }
  return warnings;
}

// Compacts in place and keeps the order. keep and p need one entry per marker. With keep 1, 0, 1
// and 4 samples, marker 2 moves to slot 1, its genotype bytes 8 to 11 go to 4 to 7, and the arrays
// end at 2 markers and 8 bytes.
void KeepMarkers(const std::vector<char>& keep, InputData& data, std::vector<PopulationValues>& p) {
  const size_t samples = data.samples.size();
  size_t kept = 0;
  for (size_t l = 0; l < data.markers.size(); ++l) {
    if (!keep[l]) continue;
    // Until the first marker is dropped, each is already in its place. After that kept is below l,
    // so a copy never overlaps its source or overwrites a marker still to be read.
    if (kept != l) {
      data.markers[kept] = data.markers[l];
      p[kept] = p[l];
      std::copy_n(&data.genotypes[l * samples], samples, &data.genotypes[kept * samples]);
    }
    ++kept;
  }
  data.markers.resize(kept);
  p.resize(kept);
  data.genotypes.resize(kept * samples);
}

long long DropUnobservedMarkers(InputData& data, std::vector<PopulationValues>& p) {
  const size_t samples = data.samples.size();
  return DropMarkersWhere(data, p, [samples](const std::uint8_t* genotypes) { return !Observed(genotypes, samples); });
}

long long DropMissingMarkers(InputData& data, std::vector<PopulationValues>& p, double maxMissing) {
  const size_t samples = data.samples.size();
  return DropMarkersWhere(data, p, [samples, maxMissing](const std::uint8_t* genotypes) {
    // Counts only calls with both copies missing; a half-missing one does not count.
    const auto missing = std::count(genotypes, genotypes + samples, GenotypeByte(kNoAllele, kNoAllele));
    // maxMissing is a fraction of the samples, and reaching it exactly is allowed: at 0.25 with 8
    // samples, 2 missing calls keep the marker and 3 drop it.
    return static_cast<double>(missing) > maxMissing * static_cast<double>(samples);
  });
}

}  // namespace veltro::prepare
