#include "multiway_cmd/multiway.h"

#include <cstdio>
#include <new>
#include <vector>

#include "base/kill.h"
#include "multiway/multiway_hmm.h"
#include "multiway_cmd/multiway_folder.h"
#include "multiway_cmd/multiway_tables.h"
#include "multiway_cmd/population_scan.h"

namespace veltro::multiway {
namespace {

constexpr int kCases = 1;
constexpr int kControls = 0;

// Mean global proportion of each population over the members of a group.
std::vector<double> GroupProportions(const MultiwayFolder& f, int phenotype) {
  const int K = f.settings.MAXPOPS;
  std::vector<double> sums(static_cast<std::size_t>(K), 0.0);
  long long members = 0;
  for (std::size_t n = 0; n < f.arrays.data.Individuals.size(); ++n) {
    if (f.arrays.data.Individuals[n].phenotype != phenotype) continue;
    ++members;
    for (int k = 0; k < K; ++k) sums[static_cast<std::size_t>(k)] += f.arrays.estimates.Q[n * static_cast<std::size_t>(K) + static_cast<std::size_t>(k)];
  }
  for (double& sum : sums) sum = members == 0 ? 0.0 : sum / static_cast<double>(members);
  return sums;
}

int GroupSize(const MultiwayFolder& f, int phenotype) {
  int size = 0;
  for (const IndividualInfo& individual : f.arrays.data.Individuals) size += individual.phenotype == phenotype;
  return size;
}

void Analyse(const MultiwayOptions& options, RandomSource& random, OutputRegistry& outputs) {
  MultiwayFolder folder;
  ReadMultiwayFolder(options, random, outputs, folder);
  const Settings& s = folder.settings;
  const MultiwayModel model = MultiwayModelOf(s, folder.arrays.data, folder.arrays.estimates);
  const PopulationModel pm{s, model, folder.arrays.data, folder.arrays.Genotypes, folder.arrays.coding.NumAlleles};
  std::vector<PopulationWork> workers(static_cast<std::size_t>(folder.threads));

  MultiwayResults r;
  r.populations = s.MAXPOPS;
  r.loci = s.NUMLOCI;
  r.both = s.WHICHTEST == 2;
  r.cases = GroupSize(folder, kCases);
  r.controls = GroupSize(folder, kControls);
  for (const auto& name : folder.arrays.data.MarkerNames) r.markers.emplace_back(name.data());
  r.caseProportion = GroupProportions(folder, kCases);
  r.controlProportion = GroupProportions(folder, kControls);
  std::printf("Estimating ancestry from %d populations in cases ... \n", r.populations);
  ScanGroup(pm, kCases, workers, r.caseAncestry);
  if (r.both) {
    std::printf("Estimating ancestry from %d populations in controls ... \n", r.populations);
    ScanGroup(pm, kControls, workers, r.controlAncestry);
  }
  PopulationSeries caseVariance, controlVariance;
  std::printf("Running parametric bootstrap in cases (%d reps) ... \n", s.MCREPS);
  BootstrapGroup(pm, random, kCases, workers, caseVariance);
  if (r.both) {
    std::printf("Running parametric bootstrap in controls (%d reps) ... \n", s.MCREPS);
    BootstrapGroup(pm, random, kControls, workers, controlVariance);
  }
  TestPopulations(s, r.populations, r.caseAncestry, r.controlAncestry, caseVariance, controlVariance, r.both, r.tests);
  r.extremeSets = std::max(s.EXTREMES, 0);
  if (r.extremeSets > 0) {
    std::printf("Generating distribution of extreme values (%d null data sets) ... \n", r.extremeSets);
    NullExtremes(pm, random, caseVariance, controlVariance, workers, r.extremes);
  }
  SaveWholeFile(options.out + "_results.tsv", ResultsTableText(r), outputs);
  SaveWholeFile(options.out + "_extremes.tsv", ExtremesTableText(r), outputs);
  SaveWholeFile(options.out + "_summary.txt", SummaryText(r), outputs);
  std::printf("\n All done. \n");
}

}  // namespace

int RunMultiway(const MultiwayOptions& options, OutputRegistry& outputs) {
  try {
    try {
      RandomSource random;
      Analyse(options, random, outputs);
      std::fflush(stdout);
      return 0;
    } catch (const DeferredFailure& failure) {
      Kill(failure);
    } catch (const std::bad_alloc&) {
      OutOfMemory();
    }
  } catch (const RunExit& exit) {
    std::fflush(stdout);
    return exit.status;
  }
}

}  // namespace veltro::multiway
