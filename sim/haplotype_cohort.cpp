/*
 * Builds an admixed cohort by copying alleles from real panel haplotypes. ApplyPanelLayout must
 * run first, as it writes the panel's dimensions into the options; SimulateHaplotypeCohort then
 * lays out the map, tabulates frequencies, sorts haplotypes into donor pools and adds individuals
 * one at a time. For each one, AddIndividual settles the ancestry of both copies and CopyDonors
 * fills in alleles from the matching pool. Map, frequencies and alleles share one locus order, the
 * panel's markers repeated for each region copy, so a locus modulo the marker count gives its
 * panel marker.
 */
#include "haplotype_cohort.h"

#include <algorithm>
#include <cmath>

#include "panel_groups.h"

namespace veltro::sim {
namespace {

constexpr double kMicroPerCentiMorgan = 10000.0;

std::string MarkerName(const HaplotypePanel& panel, int marker, int use, int chromosome, int index) {
  const std::string& id = panel.id[static_cast<std::size_t>(marker)];
  // The use number counts region copies from 0 over all chromosomes, so the third copy gets "_3".
  // The length is tested with the suffix included: a 13-character ID stays whole on the first copy
  // but is replaced on later ones, as "_2" makes it 15.
  std::string name = use == 0 ? id : id + "_" + std::to_string(use + 1);
  if (id == "." || name.size() > 14) name = "c" + std::to_string(chromosome + 1) + "_m" + std::to_string(index + 1);
  return name;
}

// The haplotypes of each group, as panel haplotype indices.
std::vector<std::vector<int>> GroupHaplotypes(const std::vector<int>& group) {
  std::vector<std::vector<int>> members(2);
  for (std::size_t s = 0; s < group.size(); ++s) {
    members[static_cast<std::size_t>(group[s])].push_back(static_cast<int>(2 * s));
    members[static_cast<std::size_t>(group[s])].push_back(static_cast<int>(2 * s + 1));
  }
  return members;
}

AlleleFrequencies PanelFrequencies(const HaplotypePanel& panel, const std::vector<int>& group, int copies) {
  const std::vector<double> alt[2] = {GroupFrequencies(panel, group, 0), GroupFrequencies(panel, group, 1)};
  AlleleFrequencies f;
  for (int u = 0; u < copies; ++u) {
    for (int l = 0; l < panel.Markers(); ++l) {
      f.offset.push_back(static_cast<int>(f.freq.size() / 2));
      f.count.push_back(2);
      double p[2];
      for (int pop = 0; pop < 2; ++pop) {
        p[pop] = std::clamp(alt[pop][static_cast<std::size_t>(l)], kLeastFrequency, 1.0 - kLeastFrequency);
      }
      // The order is by allele, then by population. ALT frequencies of 0.3 and 0.001 are clamped
      // to 0.3 and 0.01 and stored as 0.7, 0.99, 0.3, 0.01.
      f.freq.insert(f.freq.end(), {1.0 - p[0], 1.0 - p[1], p[0], p[1]});
    }
  }
  return f;
}

// Holds references only, so the panel and the donor pools must outlive it.
struct Copying {
  const HaplotypePanel& panel;
  const std::vector<std::vector<int>>& donors;  // per group
};

// The alleles of one copy: a fresh donor of the locus's group at every switch
// of ancestry and at the start of every copy of the region.
void CopyDonors(const Copying& c, const std::vector<int>& states, SimRandom& random, int* alleles) {
  const int markers = c.panel.Markers();
  const int loci = static_cast<int>(states.size());
  int donor = -1;
  for (int locus = 0; locus < loci; ++locus) {
    const int marker = locus % markers;
    const int state = states[static_cast<std::size_t>(locus)];
    // The marker test must come first, because locus 0 has no predecessor to compare with. It also
    // covers chromosome starts, as each chromosome begins with a new region copy.
    if (marker == 0 || state != states[static_cast<std::size_t>(locus - 1)]) {
      const std::vector<int>& pool = c.donors[static_cast<std::size_t>(state)];
      donor = pool[static_cast<std::size_t>(UniformIndex(random, static_cast<int>(pool.size())))];
    }
    alleles[locus] = 1 + c.panel.Allele(donor, marker);
  }
}

void AddIndividual(const SimOptions& o, const Copying& copying, const Layout& layout, Individual person,
                   SimRandom& random, Cohort& cohort) {
  const std::size_t loci = cohort.map.chromosome.size();
  // Parental individuals keep this uniform ancestry, 1 throughout for population 2 and 0 for
  // population 1; for admixed ones DrawAdmixedStates replaces it.
  std::vector<int> states(2 * loci, person.pop == 2 ? 1 : 0);
  if (person.pop == 3) person.q = DrawAdmixedStates(o, cohort.map, layout, person.phenotype == 1, random, states);
  const std::size_t n = cohort.individuals.size();
  // Grows before the pointers are taken, since a resize may move the storage and leave them
  // dangling.
  cohort.alleles.resize((n + 1) * 2 * loci);
  int* copy0 = &cohort.alleles[n * 2 * loci];
  int* copy1 = copy0 + loci;
  for (std::size_t copy = 0; copy < 2; ++copy) {
    const std::vector<int> copyStates(states.begin() + static_cast<std::ptrdiff_t>(copy * loci),
                                       states.begin() + static_cast<std::ptrdiff_t>((copy + 1) * loci));
    CopyDonors(copying, copyStates, random, copy == 0 ? copy0 : copy1);
  }
  if (!o.phased) {
    for (std::size_t l = 0; l < loci; ++l) {
      const bool swap = Uniform(random) < 0.5;  // drawn either way, so the stream is the same
      // With sortedAlleles the lower code goes first; otherwise the coin decides, so the order no
      // longer shows which copy an allele came from.
      if (o.sortedAlleles ? copy0[l] > copy1[l] : swap) std::swap(copy0[l], copy1[l]);
    }
  }
  cohort.individuals.push_back(person);
}

}  // namespace

MarkerMap PanelMap(const HaplotypePanel& panel, const SimOptions& o) {
  const int markers = panel.Markers();
  const double cm0 = panel.cm.front();
  const long long bp0 = panel.bp.front();
  const long long regionMicro = std::llround((panel.cm.back() - cm0) * kMicroPerCentiMorgan);
  // Three markers at 10, 11 and 12 cM give a region of 20000, a mean gap of 10000 and a span of
  // 30000, so the next copy starts at 30000, past the last marker at 20000. The minimum of 1 keeps
  // copies apart when the markers share one cM value. At least two markers are needed, or the
  // division is by zero.
  const long long spanMicro = regionMicro + std::max(1LL, regionMicro / (markers - 1));
  const long long regionBp = panel.bp.back() - bp0;
  const long long spanBp = regionBp + std::max(1LL, regionBp / (markers - 1));
  MarkerMap map;
  for (int c = 0; c < o.chromosomes; ++c) {
    for (int k = 0; k < o.regionCopies; ++k) {
      for (int l = 0; l < markers; ++l) {
        const std::size_t i = static_cast<std::size_t>(l);
        map.chromosome.push_back(c + 1);
        map.position.push_back(std::llround((panel.cm[i] - cm0) * kMicroPerCentiMorgan) + k * spanMicro);
        map.basePairs.push_back(panel.bp[i] + k * spanBp);
        map.name.push_back(MarkerName(panel, l, c * o.regionCopies + k, c, k * markers + l));
      }
    }
  }
  return map;
}

bool ApplyPanelLayout(const HaplotypePanel& panel, SimOptions& o, std::string& error) {
  if (o.mapGiven || o.deltaGiven || o.multiallelicShare > 0.0 || o.missingRate > 0.0) {
    error = "--haplotypes sets the map and the frequencies itself and writes no missing genotypes: "
            "--chromosome-length, --markers, --delta, --multiallelic-share and --missing-rate do not apply";
    return false;
  }
  if (o.regionCopies < 1 || o.regionCopies > 1000) {
    error = "--region-copies must lie in 1..1000 (got " + std::to_string(o.regionCopies) + ")";
    return false;
  }
  if (o.chromosomes < 1 || o.chromosomes > 1000) return true;  // CheckOptions names the value
  SimOptions one = o;
  // All chromosomes reuse the same region, so mapping one gives the length and marker count for
  // each.
  one.chromosomes = 1;
  const MarkerMap map = PanelMap(panel, one);
  o.chromosomeLength.assign(static_cast<std::size_t>(o.chromosomes), static_cast<double>(map.position.back()) / kMicro);
  o.markers.assign(static_cast<std::size_t>(o.chromosomes), static_cast<int>(map.position.size()));
  return true;
}

Cohort SimulateHaplotypeCohort(const SimOptions& o, const HaplotypePanel& panel, const std::vector<int>& group,
                               SimRandom& random) {
  Cohort cohort;
  cohort.map = PanelMap(panel, o);
  // The repeat count must equal the number of region copies in the map, or locus indices would run
  // past the frequency tables.
  cohort.freqs = PanelFrequencies(panel, group, o.chromosomes * o.regionCopies);
  for (std::size_t s = 0; s < group.size(); ++s) cohort.panelGroups.emplace_back(panel.samples[s], group[s]);
  const Layout layout = MakeLayout(o, cohort.map);
  const std::vector<std::vector<int>> donors = GroupHaplotypes(group);
  const Copying copying{panel, donors};
  // Admixed individuals start with q 0.0, which AddIndividual overwrites; parental ones keep the
  // 1.0 or 0.0 given here.
  for (int i = 1; i <= o.cases; ++i) AddIndividual(o, copying, layout, {"case" + std::to_string(i), 3, 1, 0.0}, random, cohort);
  for (int i = 1; i <= o.controls; ++i) AddIndividual(o, copying, layout, {"ctrl" + std::to_string(i), 3, 0, 0.0}, random, cohort);
  for (int i = 1; i <= o.parental; ++i) AddIndividual(o, copying, layout, {"p1_" + std::to_string(i), 1, kMissingCode, 1.0}, random, cohort);
  for (int i = 1; i <= o.parental; ++i) AddIndividual(o, copying, layout, {"p2_" + std::to_string(i), 2, kMissingCode, 0.0}, random, cohort);
  if (layout.hasDisease) cohort.diseaseLocus = NearestMarker(cohort.map, layout);
  return cohort;
}

}  // namespace veltro::sim
