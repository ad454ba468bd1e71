/*
 * Runs a whole K-population analysis, from reading the input to writing the tables, the summary
 * and the page. Analyse builds one model from the folder, and the group scans, bootstraps and null
 * extremes all work on it with the same set of per-thread workers. Their results gather in one
 * MultiwayResults, from which the output texts are made, while the regression keeps its own
 * object. The order is binding: the scans supply the ancestry that the regression and the
 * permutation test reuse, and the bootstrap variances must exist before the tests and the
 * extremes. RunMultiway wraps this and turns failures into an exit status.
 */
#include "multiway_cmd/multiway.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/kill.h"
#include "multiway/multiway_hmm.h"
#include "multiway_cmd/multiway_folder.h"
#include "multiway_cmd/multiway_page.h"
#include "multiway_cmd/multiway_tables.h"
#include "multiway_cmd/population_regression.h"
#include "multiway_cmd/population_scan.h"
#include "resampling/permutation.h"

namespace veltro::multiway {
namespace {

// Matched against each individual's phenotype; a member with any other value counts in neither
// group.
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
    // Q holds K values per member, member by member: with K = 3, member 2's population 1 is at 2 *
    // 3 + 1 = 7.
    for (int k = 0; k < K; ++k) sums[static_cast<std::size_t>(k)] += f.arrays.estimates.Q[n * static_cast<std::size_t>(K) + static_cast<std::size_t>(k)];
  }
  // An empty group gives proportions of 0 instead of a division by zero.
  for (double& sum : sums) sum = members == 0 ? 0.0 : sum / static_cast<double>(members);
  return sums;
}

int GroupSize(const MultiwayFolder& f, int phenotype) {
  int size = 0;
  for (const IndividualInfo& individual : f.arrays.data.Individuals) size += individual.phenotype == phenotype;
  return size;
}

// A permutation test compares the two groups: it needs WHICHTEST 2.
void CheckPermutations(const MultiwayOptions& options, const Settings& s) {
  // A count of zero or below means no test was asked for, so it passes under any WHICHTEST.
  if (options.permutations <= 0 || s.WHICHTEST == 2) return;
  std::printf("Option --permutations needs cases and controls (WHICHTEST 2), but WHICHTEST is %d: the permutation "
              "test compares the two groups.\n",
              s.WHICHTEST);
  Kill();
}

// The permutation test of every population on the same labellings, from the
// members' ancestry the observed scans kept.
void PermutePopulations(const MultiwayOptions& options, const Settings& s, const InputData& data,
                        const std::vector<std::vector<float>>& caseKept,
                        const std::vector<std::vector<float>>& controlKept, int threads,
                        std::vector<PermutationResult>& results) {
  std::printf("Permuting case and control labels (%d permutations) ... \n", options.permutations);
  std::vector<MemberAncestry> members;
  for (std::size_t k = 0; k < caseKept.size(); ++k) {
    members.push_back(KeepMemberAncestry(s, data, caseKept[k], controlKept[k]));
  }
  // Pointers are taken only once members is full, since a push_back that reallocates would leave
  // earlier ones dangling.
  std::vector<const MemberAncestry*> populations;
  for (const MemberAncestry& population : members) populations.push_back(&population);
  results = PermuteCaseControlJointly(populations, options.permutations, options.permutationSeed, threads);
}

// The covariate models of --regression FILE, fitted before any scan; a file
// or model that cannot be used ends the run with the reason.
void LoadRegression(const MultiwayOptions& options, const MultiwayFolder& f, PopulationRegression& regression) {
  // The returned text is the reason for failure; empty means the models were fitted into
  // regression.
  const std::string problem =
      LoadPopulationRegression(f.settings, f.arrays.data, f.arrays.estimates, options.regressionFile, regression);
  if (problem.empty()) return;
  std::printf("%s\n", problem.c_str());
  Kill();
}

void Analyse(const MultiwayOptions& options, RandomSource& random, OutputRegistry& outputs) {
  MultiwayFolder folder;
  ReadMultiwayFolder(options, random, outputs, folder);
  const Settings& s = folder.settings;
  // Checked ahead of the scans, so an unusable request ends the run before the long work.
  CheckPermutations(options, s);
  const bool regress = !options.regressionFile.empty();
  PopulationRegression regression;
  if (regress) LoadRegression(options, folder, regression);
  const MultiwayModel model = MultiwayModelOf(s, folder.arrays.data, folder.arrays.estimates);
  const PopulationModel pm{s, model, folder.arrays.data, folder.arrays.Genotypes, folder.arrays.coding.NumAlleles};
  std::vector<PopulationWork> workers(static_cast<std::size_t>(folder.threads));

  MultiwayResults r;
  r.populations = s.MAXPOPS;
  r.loci = s.NUMLOCI;
  // Without both, the control scan and bootstrap are skipped, and the control series reach
  // TestPopulations as they were constructed.
  r.both = s.WHICHTEST == 2;
  r.cases = GroupSize(folder, kCases);
  r.controls = GroupSize(folder, kControls);
  for (const auto& name : folder.arrays.data.MarkerNames) r.markers.emplace_back(name.data());
  r.caseProportion = GroupProportions(folder, kCases);
  r.controlProportion = GroupProportions(folder, kControls);
  const bool permute = options.permutations > 0;
  // The members' ancestry is kept only if the permutation test or the regression will read it;
  // otherwise the scans get a null pointer.
  const bool keep = permute || regress;
  // One vector per population in each group; controlKept takes its size from caseKept, which must
  // therefore be declared first.
  std::vector<std::vector<float>> caseKept(static_cast<std::size_t>(s.MAXPOPS)), controlKept(caseKept.size());
  std::printf("Estimating ancestry from %d populations in cases ... \n", r.populations);
  ScanGroup(pm, kCases, workers, r.caseAncestry, keep ? &caseKept : nullptr);
  if (r.both) {
    std::printf("Estimating ancestry from %d populations in controls ... \n", r.populations);
    ScanGroup(pm, kControls, workers, r.controlAncestry, keep ? &controlKept : nullptr);
  }
  if (regress) {
    std::printf("Regressing %s on each population's local dosage ... \n", regression.traitName.c_str());
    ScanPopulationRegression(s, folder.arrays.data, caseKept, controlKept, folder.threads, regression);
  }
  PopulationSeries caseVariance, controlVariance;
  std::printf("Running parametric bootstrap in cases (%d reps) ... \n", s.MCREPS);
  // Cases, controls and then the null extremes draw in turn from the one random source, so
  // reordering them changes the numbers of a seeded run.
  BootstrapGroup(pm, random, kCases, workers, caseVariance);
  if (r.both) {
    std::printf("Running parametric bootstrap in controls (%d reps) ... \n", s.MCREPS);
    BootstrapGroup(pm, random, kControls, workers, controlVariance);
  }
  TestPopulations(s, r.populations, r.caseAncestry, r.controlAncestry, caseVariance, controlVariance, r.both, r.tests);
  // A negative EXTREMES counts as 0, which skips the null data sets.
  r.extremeSets = std::max(s.EXTREMES, 0);
  if (r.extremeSets > 0) {
    std::printf("Generating distribution of extreme values (%d null data sets) ... \n", r.extremeSets);
    NullExtremes(pm, random, caseVariance, controlVariance, workers, r.extremes);
  }
  if (permute) {
    // The labellings come from permutationSeed rather than the shared random source.
    PermutePopulations(options, s, folder.arrays.data, caseKept, controlKept, folder.threads, r.permutation);
    r.permutations = options.permutations;
  }
  // Saving starts only after every computation, so a run that ends earlier writes none of these
  // tables.
  SaveWholeFile(options.out + "_results.tsv", ResultsTableText(r), outputs);
  SaveWholeFile(options.out + "_extremes.tsv", ExtremesTableText(r), outputs);
  std::string summary = SummaryText(r);
  summary += PageFilesText(options.out, r);
  if (regress) {
    SaveWholeFile(options.out + "_regression.tsv", RegressionTableText(regression, r.markers), outputs);
    summary += RegressionSummaryText(regression, r.markers);
  }
  // Saved once the regression's part is appended, so that the file and the page carry the same
  // text.
  SaveWholeFile(options.out + "_summary.txt", summary, outputs);
  // With MAPDISTANCES 0 the page receives an empty list of distances.
  WriteMultiwayPage(options.out, r, s.MAPDISTANCES != 0 ? folder.arrays.data.MapDistances : std::vector<double>{},
                    summary, outputs);
  std::printf("\n All done. \n");
}

}  // namespace

int RunMultiway(const MultiwayOptions& options, OutputRegistry& outputs) {
  // Two levels are needed because an exception leaving a handler passes over the other handlers of
  // the same try: a RunExit raised while a failure is being reported can only be caught by the
  // outer one.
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
    // Flushed here as on success, since control returns to the caller with messages possibly still
    // buffered.
    std::fflush(stdout);
    return exit.status;
  }
}

}  // namespace veltro::multiway
