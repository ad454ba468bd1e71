#include "driver/pipeline.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/progress.h"
#include "config/command_line.h"
#include "config/option_outputs.h"
#include "config/output_names.h"
#include "config/params.h"
#include "config/run_options.h"
#include "base/arrays.h"
#include "base/output_file.h"
#include "driver/run_arrays.h"
#include "driver/run_recorder.h"
#include "driver/veltro.h"
#include "estimates/allele_match.h"
#include "estimates/parser.h"
#include "input/datain.h"
#include "model/hmm.h"
#include "model/init.h"
#include "model/rate.h"
#include "model/retention.h"
#include "report/report.h"
#include "resampling/bootstrap.h"
#include "resampling/extremes.h"
#include "resampling/permutation.h"
#include "resampling/ran.h"
#include "resampling/statistics.h"

namespace veltro {

namespace {

constexpr int kCases = 1;
constexpr int kControls = 0;

bool BothGroups(const Settings& s) { return s.WHICHTEST == 2; }

int GroupSize(const InputData& data, int phenotype) {
  int size = 0;
  for (const IndividualInfo& individual : data.Individuals) size += individual.phenotype == phenotype ? 1 : 0;
  return size;
}

// --seed wins over RANDOMIZE; with neither the generator keeps its default.
void SeedGenerator(const Settings& s, const RunOptions& options, RandomSource& random, RunRecorder& recorder) {
  if (options.hasSeed) {
    random.Seed(options.seed);
    recorder.Seeded(options.seed, "option");
  } else if (s.RANDOMIZE != 0) {
    recorder.Seeded(Randomize(random), "clock");
  }
}

void ScanGroup(const Settings& s, int phenotype, std::vector<double>& ancestry, RunArrays& a,
               std::vector<float>* memberAncestry = nullptr) {
  GetGenomeValues(s, phenotype, ancestry, a.data, a.estimates, a.Genotypes, a.hmm, memberAncestry);
}

void Bootstrap(const Settings& s, RandomSource& random, int phenotype, std::vector<double>& nullVariance,
               RunArrays& a) {
  Progress meter(ProgressTerminal(), phenotype == kCases ? "Bootstrap of the cases" : "Bootstrap of the controls",
                 GroupSize(a.data, phenotype));
  GetGenomeMoments(s, random, phenotype, nullVariance, a.data, a.coding.NumAlleles, a.estimates, a.Genotypes,
                   a.bootstrap, &meter);
}

void ReadAndPrepare(Settings& s, const RunOptions& options, RandomSource& random, const OutputNames& names,
                    const ResultsLayout& results, OutputRegistry& outputs, RunArrays& a, RunRecorder& recorder) {
  recorder.Phase("data file");
  AllocateInputArrays(s, WorkerThreads(options), a);
  recorder.UsesThreads(static_cast<int>(a.hmm.size()));
  std::printf("\nReading data file \"%s\" ...\n\n", s.DATAFILE.c_str());
  BlockPlan plan;
  plan.threads = static_cast<int>(a.hmm.size());
  ReadInputFile(s, s.DATAFILE, a.data, a.Genotypes, a.numbering, plan);
  recorder.Groups(GroupSize(a.data, kCases), GroupSize(a.data, kControls));
  s.MAXALLELES = FindMaxAlleles(s, a.numbering);
  recorder.Phase("set-up");
  AllocateModelArrays(s, a);
  SeedGenerator(s, options, random, recorder);
  Initialization(s, random, a.Genotypes, a.numbering, a.data, a.coding);
  a.numbering = AlleleNumbering();  // its codes are in a.coding from here on
  std::printf("\n\n--------------------------------------\n\n");
  std::printf("Finished initialization. \n");
  AllocateAnalysisArrays(s, a);
  const std::vector<int> rowOfAllele =
      MatchResultsToData(s, results, a.coding, a.data.MarkerNames, s.DATAFILE, s.DATAFILE + "_f");
  ReadParameters(s, names.estimates, a.coding, rowOfAllele, a.data.Individuals, a.estimates, outputs);
  a.estimates.Retention = RetentionTable(a.estimates.R[0], a.data.MapDistances);  // one rate for all
  recorder.FinalSettings(s);
}

// The rate that fits the data best replaces the results file's for the
// whole run.
void EstimateTheRate(const Settings& s, const OptionOutputNames& names, OutputRegistry& outputs,
                     RunArrays& a) {
  std::printf("Estimating the rate from the data ... \n");
  const RateEstimate estimate =
      EstimateRate(s, RateMembers(s, a.data), a.data, a.estimates, a.Genotypes, a.hmm);
  SaveRateProfile(names.rateProfile, estimate, outputs);
  std::printf("Rate used for this run: %.4f (the results file gave %.4f).\n", estimate.rate,
              a.estimates.R.empty() ? 0.0 : a.estimates.R[0]);
  std::fill(a.estimates.R.begin(), a.estimates.R.end(), estimate.rate);
  a.estimates.Retention = RetentionTable(estimate.rate, a.data.MapDistances);
}

void Analyse(const Settings& s, RandomSource& random, const OutputNames& names, OutputRegistry& outputs,
             RunArrays& a, MemberAncestry* observed, RunRecorder& recorder) {
  recorder.Phase("genome scan");
  // Each member's observed ancestry is kept only for the permutation test.
  std::vector<float> caseKept, controlKept;
  const bool keep = observed != nullptr;
  std::printf("Estimating ancestry proportions in cases ... \n");
  ScanGroup(s, kCases, a.CaseAncestry, a, keep ? &caseKept : nullptr);
  SaveSeries(names.caseAncestry, a.CaseAncestry, s.NUMLOCI, outputs);
  if (BothGroups(s)) {
    std::printf("Estimating ancestry proportions in controls ... \n");
    ScanGroup(s, kControls, a.ControlAncestry, a, keep ? &controlKept : nullptr);
    SaveSeries(names.controlAncestry, a.ControlAncestry, s.NUMLOCI, outputs);
  }
  if (keep) *observed = KeepMemberAncestry(s, a.data, caseKept, controlKept);
  const double caseMean = GenomeMean(a.CaseAncestry);
  const double controlMean = GenomeMean(a.ControlAncestry);

  recorder.Phase("bootstrap and tests");
  std::printf("Running parametric bootstrap in cases (%d reps) ... \n", s.MCREPS);
  Bootstrap(s, random, kCases, a.CaseNullVariance, a);
  std::printf("Computing cases-only tests ... \n");
  GetTest1(a.CaseTest, caseMean, a.CaseAncestry, a.CaseNullVariance);
  SaveSeries(names.caseTest, a.CaseTest, s.NUMLOCI, outputs);

  if (BothGroups(s)) {
    std::printf("Running parametric bootstrap in controls (%d reps) ... \n", s.MCREPS);
    Bootstrap(s, random, kControls, a.ControlNullVariance, a);
    std::printf("Computing control-only tests ... \n");
    GetTest1(a.ControlTest, controlMean, a.ControlAncestry, a.ControlNullVariance);
    SaveSeries(names.controlTest, a.ControlTest, s.NUMLOCI, outputs);
    std::printf("Computing case-control tests ... \n");
    GetTest2(a.CaseControlTest, caseMean, controlMean, a.CaseAncestry, a.ControlAncestry, a.CaseNullVariance,
             a.ControlNullVariance);
    SaveSeries(names.caseControlTest, a.CaseControlTest, s.NUMLOCI, outputs);
  }
}

void ExtremeValues(const Settings& s, RandomSource& random, const OutputNames& names, OutputRegistry& outputs,
                   RunArrays& a, RunRecorder& recorder) {
  if (s.EXTREMES <= 0) return;
  recorder.Phase("null data sets");
  std::printf("Generating distribution of extreme values ... \n");
  const NullModel model{a.data, a.estimates, a.coding.NumAlleles, a.CaseNullVariance, a.ControlNullVariance};
  {
    Progress meter(ProgressTerminal(), "Null data sets", s.EXTREMES);
    GetExtremes(s, random, model, a.Genotypes, a.hmm, a.CaseExtremes, a.CaseControlExtremes, &meter);
  }
  SaveSeries(names.caseExtremes, a.CaseExtremes, s.EXTREMES, outputs);
  if (BothGroups(s)) SaveSeries(names.caseControlExtremes, a.CaseControlExtremes, s.EXTREMES, outputs);
}

void PermutationTest(const Settings& s, const RunOptions& options, const OptionOutputNames& names,
                     const MemberAncestry& observed, int threads, OutputRegistry& outputs) {
  std::printf("Permuting case and control labels (%d permutations) ... \n", options.permutations);
  const PermutationResult result =
      PermuteCaseControl(observed, options.permutations, options.permutationSeed, threads);
  SaveSeries(names.permutationZ, result.z, s.NUMLOCI, outputs);
  SaveSeries(names.permutationP, result.locusP, s.NUMLOCI, outputs);
  SaveSeries(names.permutationGenomeP, result.genomeP, s.NUMLOCI, outputs);
}

int RunPhases(int argc, char** argv, OutputRegistry& outputs, RunRecorder& recorder) {
  Welcome(stdout);
  const RunOptions options = TakeRunOptions(argc, argv);
  Settings settings;
  GetParams(argc, argv, settings);
  recorder.Configured(settings, WorkerThreads(options));
  recorder.ReadFiles(InputFileNames(argc, argv, "-m"), InputFileNames(argc, argv, "-e"), settings);
  CheckParamCombinations(settings);
  CheckRunOptions(options, settings);
  const OutputNames names = BuildOutputNames(settings);
  const OptionOutputNames optionNames = BuildOptionOutputNames(settings);
  std::vector<std::string> written = FilesTheRunWrites(settings, names);
  for (const std::string& file : FilesTheOptionsWrite(options, optionNames)) written.push_back(file);
  for (const std::string& file : ReportFileNames(settings)) written.push_back(file);
  RefuseOutputCollisions(
      written, InputsOfTheRun(settings, InputFileNames(argc, argv, "-m"), InputFileNames(argc, argv, "-e")));
  recorder.Phase("results file");
  const ResultsLayout results = parseKinfoldOut(settings, settings.DATAFILE, outputs);

  RandomSource random;
  RunArrays arrays;
  ReadAndPrepare(settings, options, random, names, results, outputs, arrays, recorder);
  if (options.estimateRate) {
    recorder.Phase("rate estimate");
    EstimateTheRate(settings, optionNames, outputs, arrays);
  }
  MemberAncestry observed;
  Analyse(settings, random, names, outputs, arrays, options.permutations > 0 ? &observed : nullptr, recorder);
  ExtremeValues(settings, random, names, outputs, arrays, recorder);
  if (options.permutations > 0) {
    recorder.Phase("permutations");
    PermutationTest(settings, options, optionNames, observed, static_cast<int>(arrays.hmm.size()), outputs);
  }
  std::printf("\n All done. \n");
  std::fflush(stdout);
  recorder.Complete();
  return 0;
}

}  // namespace

int RunAnalysis(int argc, char** argv, OutputRegistry& outputs, RunRecorder& recorder) {
  try {
    return RunPhases(argc, argv, outputs, recorder);
  } catch (const RunExit& exit) {
    recorder.Ended(exit.status, exit.status == 0 ? "ended early with status 0 (the reason is on the console)"
                                                 : "ended by an error (the reason is on the console)");
    throw;
  } catch (const std::bad_alloc&) {
    recorder.Ended(1, "out of memory");
    throw;
  }
}

}  // namespace veltro
