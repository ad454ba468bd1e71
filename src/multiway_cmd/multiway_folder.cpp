/*
 * Loads one run folder into settings and arrays, in an order where earlier steps feed later ones.
 * The parameter files come first, then the results file, whose layout is held until the data's
 * marker names and allele coding exist to match it against. Array sizes follow from the settings,
 * the model arrays from the data read, and the estimates are filled in last. An estimates file
 * that cannot be opened, or a lack of memory, ends the run through Kill.
 */
#include "multiway_cmd/multiway_folder.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/cores.h"
#include "base/file_handle.h"
#include "base/kill.h"
#include "config/analysis_options.h"
#include "estimates/allele_match.h"
#include "estimates/parser.h"
#include "input/datain.h"
#include "model/retention.h"
#include "multiway_cmd/population_scan.h"
#include "resampling/init.h"

namespace veltro::multiway {
namespace {

void ReadSettings(Settings& settings) {
  AnalysisOptions files;
  files.mainParams = "mainparams";
  files.extraParams = "extraparams";
  GetParams(files, settings);
  CheckParamCombinations(settings, PopulationRange::kMultiway);
}

void ReadEstimatesFile(const Settings& s, const std::string& path, const std::vector<int>& rowOfAllele,
                       RunArrays& a) {
  std::printf("Reading parameters from \"%s\" ... \n", path.c_str());
  const FileHandle file(std::fopen(path.c_str(), "r"));
  if (!file) {
    std::printf("\n\n Unable to open the file %s.\n", path.c_str());
    Kill();
  }
  ReadEstimates(file.get(), path, s, a.coding, a.data.Individuals, a.estimates, rowOfAllele);
}

}  // namespace

void ReadMultiwayFolder(const MultiwayOptions& options, RandomSource& random, OutputRegistry& outputs,
                        MultiwayFolder& folder) {
  Settings& s = folder.settings;
  RunArrays& a = folder.arrays;
  ReadSettings(s);
  const ResultsLayout results = parseKinfoldOut(s, s.DATAFILE, outputs);
  KeptAncestry scans;
  // The scans' own memory, in total and per thread, is counted before the arrays are sized. A
  // permutation test or a regression is enough, on its own, to raise the flag.
  const ScanBytes held = PopulationScanBytes(s, options.permutations > 0 || !options.regressionFile.empty());
  scans.commandBytes = held.run;
  scans.commandBytesPerThread = held.perThread;
  AllocateInputArrays(s, options.threads > 0 ? options.threads : UsableCores(), scans, a);
  // The size of hmm, not the number asked for, is the thread count from here on, so that the block
  // plan matches what was allocated.
  folder.threads = static_cast<int>(a.hmm.size());
  std::printf("\nReading data file \"%s\" ...\n\n", s.DATAFILE.c_str());
  BlockPlan plan;
  plan.threads = folder.threads;
  ReadInputFile(s, s.DATAFILE, a.data, a.Genotypes, a.numbering, plan);
  s.MAXALLELES = FindMaxAlleles(s, a.numbering);
  bool attempted = false;
  if (!TryModelArrays(s, a, attempted)) {
    std::printf("Error in assigning memory (not enough space?)\n");
    Kill();
  }
  if (options.hasSeed) {
    random.Seed(options.seed);
  } else if (s.RANDOMIZE != 0) {
    std::printf("Seed of the generator: %u (from the clock)\n", Randomize(random));
  }
  Initialization(s, random, a.Genotypes, a.numbering, a.data, a.coding);
  a.numbering = AlleleNumbering();
  const std::vector<int> rowOfAllele =
      MatchResultsToData(s, results, a.coding, a.data.MarkerNames, s.DATAFILE, s.DATAFILE + "_f");
  ReadEstimatesFile(s, s.DATAFILE + "_ests", rowOfAllele, a);
  // Built from the estimates' R[0], so it has to follow the reading of the estimates.
  a.estimates.Retention = RetentionTable(a.estimates.R[0], a.data.MapDistances);
}

}  // namespace veltro::multiway
