#include "driver/pipeline.h"

#include <cstdio>
#include <string>
#include <vector>

#include "config/params.h"
#include "config/run_options.h"
#include "base/arrays.h"
#include "driver/run_arrays.h"
#include "driver/veltro.h"
#include "estimates/parser.h"
#include "input/datain.h"
#include "model/hmm.h"
#include "model/init.h"
#include "model/retention.h"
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
void ScanGroup(const Settings& s, int phenotype, std::vector<double>& ancestry, RunArrays& a) {
  GetGenomeValues(s, phenotype, ancestry, a.data, a.estimates, a.Genotypes, a.hmm, a.LocusPosteriors);
}

void Bootstrap(const Settings& s, RandomSource& random, int phenotype, std::vector<double>& nullVariance,
               RunArrays& a) {
  GetGenomeMoments(s, random, phenotype, nullVariance, a.data, a.estimates, a.SavedGenotypes, a.Genotypes,
                   a.AlleleAncestry, a.hmm, a.LocusPosteriors, a.bootstrap);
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

void ReadAndPrepare(Settings& s, RandomSource& random, const OutputNames& names, RunArrays& a) {
  AllocateInputArrays(s, a);
  std::printf("\nReading data file \"%s\" ...\n\n", s.DATAFILE.c_str());
  ReadInputFile(s, s.DATAFILE, a.data, a.Genotypes);
  s.MAXALLELES = FindMaxAlleles(s, a.Genotypes);
  AllocateModelArrays(s, a);
  if (s.RANDOMIZE != 0) Randomize(random);
  Initialization(s, random, a.Genotypes, a.data, a.coding, a.AlleleAncestry);
  std::printf("\n\n--------------------------------------\n\n");
  std::printf("Finished initialization. \n");
  AllocateAnalysisArrays(s, a);
  a.SavedGenotypes = a.Genotypes;
  ReadParameters(s, names.estimates, a.coding, a.data.Individuals, a.estimates);
  a.estimates.Retention = RetentionTable(a.estimates.R[0], a.data.MapDistances);  // one rate for all
}

void Analyse(const Settings& s, RandomSource& random, const OutputNames& names, RunArrays& a) {
  std::printf("Estimating ancestry proportions in cases ... \n");
  ScanGroup(s, kCases, a.CaseAncestry, a);
  SaveSeries(names.caseAncestry, a.CaseAncestry, s.NUMLOCI);
  if (BothGroups(s)) {
    std::printf("Estimating ancestry proportions in controls ... \n");
    ScanGroup(s, kControls, a.ControlAncestry, a);
    SaveSeries(names.controlAncestry, a.ControlAncestry, s.NUMLOCI);
  }
  const double caseMean = GenomeMean(a.CaseAncestry);
  const double controlMean = GenomeMean(a.ControlAncestry);

  std::printf("Running parametric bootstrap in cases (%d reps) ... \n", s.MCREPS);
  Bootstrap(s, random, kCases, a.CaseNullVariance, a);
  std::printf("Computing cases-only tests ... \n");
  GetTest1(a.CaseTest, caseMean, a.CaseAncestry, a.CaseNullVariance);
  SaveSeries(names.caseTest, a.CaseTest, s.NUMLOCI);

  if (BothGroups(s)) {
    std::printf("Running parametric bootstrap in controls (%d reps) ... \n", s.MCREPS);
    Bootstrap(s, random, kControls, a.ControlNullVariance, a);
    std::printf("Computing control-only tests ... \n");
    GetTest1(a.ControlTest, controlMean, a.ControlAncestry, a.ControlNullVariance);
    SaveSeries(names.controlTest, a.ControlTest, s.NUMLOCI);
    std::printf("Computing case-control tests ... \n");
    GetTest2(a.CaseControlTest, caseMean, controlMean, a.CaseAncestry, a.ControlAncestry, a.CaseNullVariance,
             a.ControlNullVariance);
    SaveSeries(names.caseControlTest, a.CaseControlTest, s.NUMLOCI);
  }
}

void ExtremeValues(const Settings& s, RandomSource& random, const OutputNames& names, RunArrays& a) {
  if (s.EXTREMES <= 0) return;
  std::printf("Generating distribution of extreme values ... \n");
  for (int k = 0; k < s.EXTREMES; ++k) ExtremeReplicate(s, random, k, a);
  SaveSeries(names.caseExtremes, a.CaseExtremes, s.EXTREMES);
  if (BothGroups(s)) SaveSeries(names.caseControlExtremes, a.CaseControlExtremes, s.EXTREMES);
}

}  // namespace

int RunAnalysis(int argc, char** argv) {
  Welcome(stdout);
  [[maybe_unused]] const RunOptions options = TakeRunOptions(argc, argv);
  Settings settings;
  GetParams(argc, argv, settings);
  CheckParamCombinations(settings);
  parseKinfoldOut(settings, settings.DATAFILE);
  const OutputNames names = BuildOutputNames(settings);

  RandomSource random;
  RunArrays arrays;
  ReadAndPrepare(settings, random, names, arrays);
  Analyse(settings, random, names, arrays);
  ExtremeValues(settings, random, names, arrays);
  std::printf("\n All done. \n");
  return 0;
}

}  // namespace veltro
