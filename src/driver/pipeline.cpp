#include "driver/pipeline.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/progress.h"
#include "config/command_line.h"
#include "config/params.h"
#include "config/run_options.h"
#include "base/arrays.h"
#include "driver/run_arrays.h"
#include "driver/run_recorder.h"
#include "driver/veltro.h"
#include "estimates/parser.h"
#include "input/datain.h"
#include "model/hmm.h"
#include "model/init.h"
#include "resampling/bootstrap.h"
#include "resampling/ran.h"
#include "resampling/simulate.h"
#include "resampling/statistics.h"

namespace veltro {

namespace {

constexpr int kCases = 1;
constexpr int kControls = 0;

struct OutputNames {
  std::string estimates;
  std::string caseAncestry;
  std::string controlAncestry;
  std::string caseTest;
  std::string controlTest;
  std::string caseControlTest;
  std::string caseExtremes;
  std::string caseControlExtremes;
};

OutputNames BuildOutputNames(const Settings& s) {
  return OutputNames{s.DATAFILE + "_ests", s.OUTFILE + "_acas",    s.OUTFILE + "_actr",
                     s.OUTFILE + "_test1", s.OUTFILE + "_test_ctr", s.OUTFILE + "_test2",
                     s.OUTFILE + "_extrs1", s.OUTFILE + "_extrs2"};
}

bool BothGroups(const Settings& s) { return s.WHICHTEST == 2; }

int GroupSize(const InputData& data, int phenotype) {
  int size = 0;
  for (const IndividualInfo& individual : data.Individuals) size += individual.phenotype == phenotype ? 1 : 0;
  return size;
}

void Save(RunRecorder& recorder, const std::string& name, const std::vector<double>& series, int count) {
  SaveSeries(name, series, count);
  recorder.Wrote(name);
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
void ScanGroup(const Settings& s, int phenotype, std::vector<double>& ancestry, RunArrays& a) {
  GetGenomeValues(s, phenotype, ancestry, a.data, a.estimates, a.Genotypes, a.hmm, a.LocusPosteriors);
}

void Bootstrap(const Settings& s, RandomSource& random, int phenotype, std::vector<double>& nullVariance,
               RunArrays& a) {
  Progress meter(ProgressTerminal(), phenotype == kCases ? "Bootstrap of the cases" : "Bootstrap of the controls",
                 GroupSize(a.data, phenotype));
  GetGenomeMoments(s, random, phenotype, nullVariance, a.data, a.estimates, a.SavedGenotypes, a.Genotypes,
                   a.AlleleAncestry, a.hmm, a.LocusPosteriors, a.bootstrap, &meter);
}

// One simulated data set under the null model, rescanned and retested with
// the null variances of the observed data; keeps its genome-wide extremes.
void ExtremeReplicate(const Settings& s, RandomSource& random, int k, RunArrays& a) {
  for (int n = 0; n < s.NUMINDS; ++n) {
    const int phenotype = a.data.Individuals[static_cast<size_t>(n)].phenotype;
    if (phenotype == kCases || (phenotype == kControls && BothGroups(s))) {
      SimulateData(s, random, n, a.estimates, a.data, a.SavedGenotypes, a.Genotypes, a.AlleleAncestry);
    }
  }
  ScanGroup(s, kCases, a.CaseAncestry, a);
  if (BothGroups(s)) ScanGroup(s, kControls, a.ControlAncestry, a);
  const double caseMean = GenomeMean(a.CaseAncestry);
  const double controlMean = GenomeMean(a.ControlAncestry);
  GetTest1(a.CaseTest, caseMean, a.CaseAncestry, a.CaseNullVariance);
  a.CaseExtremes[static_cast<size_t>(k)] = FindAbsMax(a.CaseTest, s.NUMLOCI);
  if (BothGroups(s)) {
    GetTest2(a.CaseControlTest, caseMean, controlMean, a.CaseAncestry, a.ControlAncestry, a.CaseNullVariance,
             a.ControlNullVariance);
    a.CaseControlExtremes[static_cast<size_t>(k)] = FindAbsMax(a.CaseControlTest, s.NUMLOCI);
  }
}

void ReadAndPrepare(Settings& s, const RunOptions& options, RandomSource& random, const OutputNames& names,
                    RunArrays& a, RunRecorder& recorder) {
  recorder.Phase("data file");
  AllocateInputArrays(s, a);
  std::printf("\nReading data file \"%s\" ...\n\n", s.DATAFILE.c_str());
  ReadInputFile(s, s.DATAFILE, a.data, a.Genotypes);
  recorder.Groups(GroupSize(a.data, kCases), GroupSize(a.data, kControls));
  s.MAXALLELES = FindMaxAlleles(s, a.Genotypes);
  recorder.Phase("set-up");
  AllocateModelArrays(s, a);
  SeedGenerator(s, options, random, recorder);
  Initialization(s, random, a.Genotypes, a.data, a.coding, a.AlleleAncestry);
  std::printf("\n\n--------------------------------------\n\n");
  std::printf("Finished initialization. \n");
  AllocateAnalysisArrays(s, a);
  a.SavedGenotypes = a.Genotypes;
  ReadParameters(s, names.estimates, a.coding, a.data.Individuals, a.estimates);
  recorder.Wrote("debugdatain");
  recorder.FinalSettings(s);
}

void Analyse(const Settings& s, RandomSource& random, const OutputNames& names, RunArrays& a,
             RunRecorder& recorder) {
  recorder.Phase("genome scan");
  std::printf("Estimating ancestry proportions in cases ... \n");
  ScanGroup(s, kCases, a.CaseAncestry, a);
  Save(recorder, names.caseAncestry, a.CaseAncestry, s.NUMLOCI);
  if (BothGroups(s)) {
    std::printf("Estimating ancestry proportions in controls ... \n");
    ScanGroup(s, kControls, a.ControlAncestry, a);
    Save(recorder, names.controlAncestry, a.ControlAncestry, s.NUMLOCI);
  }
  const double caseMean = GenomeMean(a.CaseAncestry);
  const double controlMean = GenomeMean(a.ControlAncestry);

  recorder.Phase("bootstrap and tests");
  std::printf("Running parametric bootstrap in cases (%d reps) ... \n", s.MCREPS);
  Bootstrap(s, random, kCases, a.CaseNullVariance, a);
  std::printf("Computing cases-only tests ... \n");
  GetTest1(a.CaseTest, caseMean, a.CaseAncestry, a.CaseNullVariance);
  Save(recorder, names.caseTest, a.CaseTest, s.NUMLOCI);

  if (BothGroups(s)) {
    std::printf("Running parametric bootstrap in controls (%d reps) ... \n", s.MCREPS);
    Bootstrap(s, random, kControls, a.ControlNullVariance, a);
    std::printf("Computing control-only tests ... \n");
    GetTest1(a.ControlTest, controlMean, a.ControlAncestry, a.ControlNullVariance);
    Save(recorder, names.controlTest, a.ControlTest, s.NUMLOCI);
    std::printf("Computing case-control tests ... \n");
    GetTest2(a.CaseControlTest, caseMean, controlMean, a.CaseAncestry, a.ControlAncestry, a.CaseNullVariance,
             a.ControlNullVariance);
    Save(recorder, names.caseControlTest, a.CaseControlTest, s.NUMLOCI);
  }
}

void ExtremeValues(const Settings& s, RandomSource& random, const OutputNames& names, RunArrays& a,
                   RunRecorder& recorder) {
  if (s.EXTREMES <= 0) return;
  recorder.Phase("null data sets");
  std::printf("Generating distribution of extreme values ... \n");
  {
    Progress meter(ProgressTerminal(), "Null data sets", s.EXTREMES);
    for (int k = 0; k < s.EXTREMES; ++k) {
      ExtremeReplicate(s, random, k, a);
      meter.Step();
    }
  }
  Save(recorder, names.caseExtremes, a.CaseExtremes, s.EXTREMES);
  if (BothGroups(s)) Save(recorder, names.caseControlExtremes, a.CaseControlExtremes, s.EXTREMES);
}

int RunPhases(int argc, char** argv, RunRecorder& recorder) {
  Welcome(stdout);
  const RunOptions options = TakeRunOptions(argc, argv);
  Settings settings;
  GetParams(argc, argv, settings);
  recorder.Configured(settings, options.threads);
  recorder.ReadFiles(InputFileNames(argc, argv, "-m"), InputFileNames(argc, argv, "-e"), settings);
  CheckParamCombinations(settings);
  recorder.Phase("results file");
  parseKinfoldOut(settings, settings.DATAFILE);
  const OutputNames names = BuildOutputNames(settings);
  recorder.Wrote(names.estimates);

  RandomSource random;
  RunArrays arrays;
  ReadAndPrepare(settings, options, random, names, arrays, recorder);
  Analyse(settings, random, names, arrays, recorder);
  ExtremeValues(settings, random, names, arrays, recorder);
  std::printf("\n All done. \n");
  std::fflush(stdout);
  recorder.Complete();
  return 0;
}

}  // namespace

int RunAnalysis(int argc, char** argv) {
  RunRecorder recorder(argc, argv);
  try {
    return RunPhases(argc, argv, recorder);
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
