// veltro-sim: writes a simulated admixed case-control cohort as a complete,
// runnable analysis folder with a known answer. Messages go to standard
// output; a bad option or an unwritable folder ends with status 1.
#include <cstdio>
#include <string>
#include <vector>

#include "cohort.h"
#include "estimates.h"
#include "haplotype_cohort.h"
#include "haplotype_panel.h"
#include "multiway_cohort.h"
#include "options.h"
#include "panel_groups.h"
#include "random.h"
#include "writer.h"

namespace {

// The message is an argument of %s, so a percent sign in a path or option value prints as it
// stands. The return value lets main end with return Fail(error).
int Fail(const std::string& message) {
  std::printf("veltro-sim: %s\nRun 'veltro-sim --help' for the options.\n", message.c_str());
  return 1;
}

void Summarise(const veltro::sim::SimOptions& o, const veltro::sim::Cohort& cohort) {
  std::printf("Wrote %s: %zu individuals (%d cases, %d controls, %d per parental population), %d markers.\n",
              o.out.c_str(), cohort.individuals.size(), o.cases, o.controls, o.parental,
              veltro::sim::LocusCount(cohort));
  // A negative index marks a cohort without a disease locus. Returning here keeps it from being
  // cast to a huge unsigned index into the marker names below.
  if (cohort.diseaseLocus < 0) {
    std::printf("No disease locus (risk ratio 1).\n");
    return;
  }
  const std::size_t l = static_cast<std::size_t>(cohort.diseaseLocus);
  // The locus index counts from 0 and the printed marker number from 1. The position printed is
  // the one asked for, which may fall between markers, so the nearest marker is named beside it.
  std::printf("Disease locus: chromosome %d at %s Morgans, risk ratio %g; nearest marker %zu (%s).\n",
              o.diseaseChromosome, veltro::sim::Millionths(std::llround(o.diseasePosition * veltro::sim::kMicro)).c_str(),
              o.riskRatio, l + 1, cohort.map.name[l].c_str());
}

// Reads the panel, splits it and sets the map options from it.
bool LoadPanel(veltro::sim::SimOptions& o, veltro::sim::HaplotypePanel& panel, std::vector<int>& group,
               std::string& error) {
  if (!veltro::sim::ReadHaplotypePanel(o.haplotypes, o.haplotypeMap, o.minMaf, panel, error)) return false;
  group = veltro::sim::SplitPanel(panel);
  // SplitPanel reports failure by an empty result and has no error text of its own, so the message
  // is made here.
  if (group.empty()) {
    error = o.haplotypes + ": the 2-means split left a group with fewer than two samples";
    return false;
  }
  std::printf("Panel %s: %d of %lld markers kept (%lld not two single-base alleles, %lld not phased, %lld below "
              "minor-allele frequency %g), %zu samples.\n",
              o.haplotypes.c_str(), panel.Markers(), panel.records, panel.notBiallelicSnp, panel.notPhased,
              panel.rare, o.minMaf, panel.samples.size());
  // This changes the options, so it has to run before CheckOptions, which then judges the map
  // taken from the panel.
  return veltro::sim::ApplyPanelLayout(panel, o, error);
}

}  // namespace

int main(int argc, char** argv) {
  veltro::sim::SimOptions options;
  std::string error;
  if (!veltro::sim::ParseOptions(argc, argv, options, error)) return Fail(error);
  // Help and version are answered before any check, so they work without --out.
  if (options.help) {
    std::fputs(veltro::sim::UsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("veltro-sim %s\n", VELTRO_SIM_VERSION);
    return 0;
  }
  veltro::sim::HaplotypePanel panel;
  std::vector<int> group;
  // With just one of the two paths the panel is not read, and CheckHaplotypes then refuses the
  // pair.
  const bool haplotypes = !options.haplotypes.empty() && !options.haplotypeMap.empty();
  if (haplotypes && !LoadPanel(options, panel, group, error)) return Fail(error);
  if (!veltro::sim::CheckOptions(options, error)) return Fail(error);
  // The folder is prepared before the first draw, so a failure here costs no simulation time.
  if (!veltro::sim::PrepareFolder(options, error)) return Fail(error);
  // One generator serves the cohort and the noise after it. Adding, removing or moving a draw
  // changes what later steps get from the same seed.
  veltro::sim::SimRandom random(options.seed);
  if (options.ancestries > 2) {
    const veltro::sim::MultiwayCohort multiway = veltro::sim::SimulateMultiwayCohort(options, random);
    if (!veltro::sim::WriteFolder(options.out, veltro::sim::MultiwayFiles(options, multiway, random), error)) {
      return Fail(error);
    }
    Summarise(options, multiway.cohort);
    return 0;
  }
  const veltro::sim::Cohort cohort = haplotypes ? veltro::sim::SimulateHaplotypeCohort(options, panel, group, random)
                                                : veltro::sim::SimulateCohort(options, random);
  // The estimates draw from the same generator, so they must be made after the cohort.
  const veltro::sim::Estimates estimates = veltro::sim::MakeEstimates(cohort, options, random);
  if (!veltro::sim::WriteFolder(options.out, veltro::sim::FolderFiles(options, cohort, estimates), error)) {
    return Fail(error);
  }
  Summarise(options, cohort);
  return 0;
}
