/*
 * Carries one analysis from its parameters to its output files and turns an early end into an exit
 * status. RunAnalysis calls RunLogged, which holds the output lock around RunPhases, where the
 * order of work is fixed. Settings, inputs and names are settled first, then the data and
 * estimates fill one RunArrays that the later phases read and add to. The scan gives the ancestry
 * series, the bootstrap their null variances, and the tests, null data sets and permutations build
 * on these. A shard leaves this path after the set-up and hands the same arrays to AnalyseShard.
 */
#include "driver/pipeline.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/progress.h"
#include "config/analysis_options.h"
#include "config/option_outputs.h"
#include "config/output_names.h"
#include "config/params.h"
#include "config/run_options.h"
#include "base/arrays.h"
#include "base/output_file.h"
#include "base/output_lock.h"
#include "base/kill.h"
#include "driver/local_ancestry_export.h"
#include "driver/regression_dosages.h"
#include "driver/run_chromosomes.h"
#include "driver/run_recorder.h"
#include "driver/shard_run.h"
#include "driver/veltro.h"
#include "estimates/allele_match.h"
#include "estimates/parser.h"
#include "input/datain.h"
#include "model/group_scan.h"
#include "model/rate.h"
#include "model/retention.h"
#include "regression/genome_regression.h"
#include "regression/regression_file.h"
#include "regression/regression_members.h"
#include "regression/traits_table.h"
#include "report/report.h"
#include "report/significance.h"
#include "report/text_file.h"
#include "resampling/bootstrap.h"
#include "resampling/counter_stream.h"
#include "resampling/extremes.h"
#include "resampling/freedman_lane.h"
#include "resampling/init.h"
#include "resampling/permutation.h"
#include "resampling/ran.h"
#include "resampling/statistics.h"
#include "run/run_arrays.h"
#include "shard/chromosomes.h"

namespace veltro {

namespace {

// These are compared with the phenotype of each individual; one with some other value counts in
// neither group.
constexpr int kCases = 1;
constexpr int kControls = 0;

// Guards every use of the control arrays in this code: with another WHICHTEST only the cases are
// scanned, bootstrapped and tested.
bool BothGroups(const Settings& s) { return s.WHICHTEST == 2; }

// Counts afresh on each call, so it is right only once ReadInputFile has filled the individuals;
// before that it gives 0.
int GroupSize(const InputData& data, int phenotype) {
  int size = 0;
  for (const IndividualInfo& individual : data.Individuals) size += individual.phenotype == phenotype ? 1 : 0;
  return size;
}

// The run's draws: its generator, and with --stream counter the counter
// stream that the bootstrap and the null data sets draw from instead.
struct RunDraws {
  // One generator serves the set-up, the bootstrap and the null data sets in turn, so moving a
  // phase that draws from it changes the draws of those after it.
  RandomSource random;
  std::optional<CounterStream> counter;
  // Null tells the callee to draw from the generator. Otherwise the pointer leads into this
  // object, so it must not outlive it.
  const CounterStream* Counter() const { return counter ? &*counter : nullptr; }
};

// --seed wins over RANDOMIZE; with neither the generator keeps its default.
void SeedGenerator(const Settings& s, const RunOptions& options, RandomSource& random, RunRecorder& recorder) {
  // The recorder is more than a log here: ChooseStream reads the seed back from it as the key of
  // the counter stream, and the export takes it too. A new way of seeding must therefore call
  // Seeded as well.
  if (options.hasSeed) {
    random.Seed(options.seed);
    recorder.Seeded(options.seed, "option");
  } else if (s.RANDOMIZE != 0) {
    recorder.Seeded(Randomize(random), "clock");
  }
}

// The last three pointers are optional results and may be null when nobody needs them. Both groups
// go through the same a.hmm work space, so their scans run one after the other.
void ScanGroup(const Settings& s, int phenotype, std::vector<double>& ancestry, RunArrays& a,
               std::vector<float>* memberAncestry, GroupSpread* spread, std::vector<float>* copyAncestry) {
  GetGenomeValues(s, phenotype, ancestry, a.data, a.estimates, a.Genotypes, a.hmm, memberAncestry, spread,
                  copyAncestry);
}

// The meter lives only as long as this call, and its total is the size of the group. The work
// space a.bootstrap is shared by both groups, and without a counter stream the controls draw from
// where the cases left the generator.
void Bootstrap(const Settings& s, RunDraws& draws, int phenotype, std::vector<double>& nullVariance, RunArrays& a) {
  Progress meter(ProgressTerminal(), phenotype == kCases ? "Bootstrap of the cases" : "Bootstrap of the controls",
                 GroupSize(a.data, phenotype));
  GetGenomeMoments(s, draws.random, phenotype, nullVariance,
                   BootstrapModel{a.data, a.estimates, a.coding.NumAlleles, a.Genotypes, draws.Counter()},
                   BootstrapRun{a.bootstrap, &meter});
}

// Settings are not const here because MAXALLELES comes from the data. The arrays are allocated in
// three steps, since the later ones depend on what the reading and the set-up find.
void ReadAndPrepare(Settings& s, const RunOptions& options, RandomSource& random, const OutputNames& names,
                    const ResultsLayout& results, OutputRegistry& outputs, RunArrays& a, RunRecorder& recorder) {
  recorder.Phase("data file");
  // From here on the size of a.hmm is the thread count that the log, the block plan and the label
  // permutations use, rather than the number asked for.
  AllocateInputArrays(s, WorkerThreads(options), WhatTheScanKeeps(options), a);
  recorder.UsesThreads(static_cast<int>(a.hmm.size()));
  std::printf("\nReading data file \"%s\" ...\n\n", s.DATAFILE.c_str());
  BlockPlan plan;
  plan.threads = static_cast<int>(a.hmm.size());
  GenotypeSource source;
  // Fills a.data and a.numbering; the group sizes and the allele count below are taken from them
  // and cannot be moved above this call.
  ReadInputFile(s, s.DATAFILE, a.data, a.Genotypes, a.numbering, plan, &source);
  recorder.GenotypesFrom(GenotypeFilePath(s.DATAFILE), source);
  recorder.Groups(GroupSize(a.data, kCases), GroupSize(a.data, kControls));
  // Must be set before AllocateModelArrays, which is given these settings, and before
  // FinalSettings logs them.
  s.MAXALLELES = FindMaxAlleles(s, a.numbering);
  recorder.Phase("set-up");
  AllocateModelArrays(s, a);
  // Seeded before Initialization, the first step here that is handed the generator; later, its
  // draws would not follow from the recorded seed.
  SeedGenerator(s, options, random, recorder);
  Initialization(s, random, a.Genotypes, a.numbering, a.data, a.coding);
  // Assigning an empty object lets the old tables go before the analysis arrays are allocated.
  // Nothing below may use the numbering again.
  a.numbering = AlleleNumbering();  // its codes are in a.coding from here on
  std::printf("\n\n--------------------------------------\n\n");
  std::printf("Finished initialization. \n");
  AllocateAnalysisArrays(s, WhatTheScanKeeps(options), a);
  // Matched before the estimates are read, because ReadParameters needs this table to bring the
  // rows of the results file and the alleles of the data together.
  const std::vector<int> rowOfAllele =
      MatchResultsToData(s, results, a.coding, a.data.MarkerNames, s.DATAFILE, s.DATAFILE + "_f");
  ReadParameters(s, names.estimates, a.coding, rowOfAllele, a.data.Individuals, a.estimates, outputs,
                 names.debugDump);
  // The table is derived from the rate and the map distances, so it goes stale when R changes;
  // EstimateTheRate rebuilds it for that reason.
  a.estimates.Retention = RetentionTable(a.estimates.R[0], a.data.MapDistances);  // one rate for all
  recorder.RateUsed(a.estimates.R[0], "results-file");
  // Logged last, once MAXALLELES holds the value found in the data.
  recorder.FinalSettings(s);
}

// With --stream counter, the counter stream keyed by the seed the generator
// took, over the loci of the map in order.
void ChooseStream(const Settings& s, const RunOptions& options, RunRecorder& recorder, RunDraws& draws) {
  // In the other modes the optional stays empty, Counter() gives null and the draws come from the
  // generator.
  if (options.stream != StreamMode::kCounter) return;
  CounterStream& counter = draws.counter.emplace();
  // Needs SeedGenerator to have run, which happens in ReadAndPrepare.
  counter.seed = recorder.Seed().first;
  // The lower bound of 0 keeps a negative NUMLOCI from turning into a huge unsigned size. With
  // NUMLOCI 4 the list becomes 0, 1, 2, 3.
  counter.mapLoci.resize(static_cast<std::size_t>(std::max(s.NUMLOCI, 0)));
  std::iota(counter.mapLoci.begin(), counter.mapLoci.end(), 0u);
}

// The rate that fits the data best replaces the results file's for the
// whole run.
void EstimateTheRate(const Settings& s, const OptionOutputNames& names, OutputRegistry& outputs,
                     RunArrays& a, RunRecorder& recorder) {
  std::printf("Estimating the rate from the data ... \n");
  // The search is given the estimates as read, with the rate of the results file still in place.
  const RateEstimate estimate =
      EstimateRate(s, RateMembers(s, a.data), a.data, a.estimates, a.Genotypes, a.hmm);
  SaveRateProfile(names.rateProfile, estimate, outputs);
  // Printed before R is overwritten, since the second number is the old rate; an empty R prints
  // 0.0000.
  std::printf("Rate used for this run: %.4f (the results file gave %.4f).\n", estimate.rate,
              a.estimates.R.empty() ? 0.0 : a.estimates.R[0]);
  // R and the retention table change together, or later phases would work with two different
  // rates.
  std::fill(a.estimates.R.begin(), a.estimates.R.end(), estimate.rate);
  a.estimates.Retention = RetentionTable(estimate.rate, a.data.MapDistances);
  // Replaces the "results-file" rate that ReadAndPrepare reported.
  recorder.RateUsed(estimate.rate, "estimated");
}

// observed (for the permutation test) and copies (for the export and the
// regression), when not null, receive what the scan keeps of each member.
void Analyse(const Settings& s, RunDraws& draws, const OutputNames& names, const OptionOutputNames& optionNames,
             OutputRegistry& outputs, RunArrays& a, MemberAncestry* observed, std::vector<float>* copies,
             RunRecorder& recorder) {
  recorder.Phase("genome scan");
  // Filled only when observed is given; they are joined into one MemberAncestry after both scans,
  // so they must last until then.
  std::vector<float> caseKept, controlKept;
  const bool keep = observed != nullptr;
  // Room for the whole export is set aside at once, because the same vector is passed to the scan
  // of the cases and then to that of the controls.
  if (copies != nullptr) copies->reserve(static_cast<std::size_t>(ExportedPosteriorCount(s)));
  std::printf("Estimating ancestry proportions in cases ... \n");
  // With both groups, the spread of their members' ancestry gives a second
  // case-control statistic.
  GroupSpread caseSpread, controlSpread;
  // The spread is asked for only with both groups, as the spread test compares the two.
  ScanGroup(s, kCases, a.CaseAncestry, a, keep ? &caseKept : nullptr, BothGroups(s) ? &caseSpread : nullptr, copies);
  SaveSeries(names.caseAncestry, a.CaseAncestry, s.NUMLOCI, outputs);
  if (BothGroups(s)) {
    std::printf("Estimating ancestry proportions in controls ... \n");
    ScanGroup(s, kControls, a.ControlAncestry, a, keep ? &controlKept : nullptr, &controlSpread, copies);
    SaveSeries(names.controlAncestry, a.ControlAncestry, s.NUMLOCI, outputs);
  }
  // Waits for both scans, because it takes the kept values of cases and controls together; with
  // cases only, controlKept is empty.
  if (keep) *observed = KeepMemberAncestry(s, a.data, caseKept, controlKept);
  const double caseMean = GenomeMean(a.CaseAncestry);
  // Read only in the branch for both groups, so its value does not matter in a run with cases
  // only.
  const double controlMean = GenomeMean(a.ControlAncestry);

  recorder.Phase("bootstrap and tests");
  std::printf("Running parametric bootstrap in cases (%d reps) ... \n", s.MCREPS);
  // Fills the null variance that GetTest1 takes next, and that ExtremeValues uses again for the
  // null data sets.
  Bootstrap(s, draws, kCases, a.CaseNullVariance, a);
  std::printf("Computing cases-only tests ... \n");
  GetTest1(a.CaseTest, caseMean, a.CaseAncestry, a.CaseNullVariance);
  SaveSeries(names.caseTest, a.CaseTest, s.NUMLOCI, outputs);
  recorder.Inflation("cases", GenomicInflation(a.CaseTest));

  if (BothGroups(s)) {
    std::printf("Running parametric bootstrap in controls (%d reps) ... \n", s.MCREPS);
    Bootstrap(s, draws, kControls, a.ControlNullVariance, a);
    std::printf("Computing control-only tests ... \n");
    GetTest1(a.ControlTest, controlMean, a.ControlAncestry, a.ControlNullVariance);
    SaveSeries(names.controlTest, a.ControlTest, s.NUMLOCI, outputs);
    recorder.Inflation("controls", GenomicInflation(a.ControlTest));
    std::printf("Computing case-control tests ... \n");
    // Takes the means, series and null variances of both groups, so it has to follow both
    // bootstraps.
    GetTest2(a.CaseControlTest, caseMean, controlMean, a.CaseAncestry, a.ControlAncestry, a.CaseNullVariance,
             a.ControlNullVariance);
    SaveSeries(names.caseControlTest, a.CaseControlTest, s.NUMLOCI, outputs);
    recorder.Inflation("casecontrol", GenomicInflation(a.CaseControlTest));
    // Written without a console line, and a failure to write it leaves the
    // run as it is: the console and the exit status are the plain run's.
    std::vector<double> spreadTest;
    // Uses the spreads gathered during the scans and neither of the bootstrap variances.
    SpreadTest(caseSpread, controlSpread, s.NUMLOCI, spreadTest);
    ReplaceFile(optionNames.spreadTest, SeriesText(spreadTest, s.NUMLOCI), outputs);
    recorder.Inflation("casecontrol_spread", GenomicInflation(spreadTest));
  }
}

// regression, when not null, is also run on every null data set.
void ExtremeValues(const Settings& s, RunDraws& draws, const OutputNames& names,
                   const OptionOutputNames& optionNames, const GenomeRegression* regression, OutputRegistry& outputs,
                   RunArrays& a, RunRecorder& recorder) {
  // With EXTREMES at 0 or below no data set is drawn and none of the extremes files is written.
  if (s.EXTREMES <= 0) return;
  recorder.Phase("null data sets");
  std::printf("Generating distribution of extreme values ... \n");
  // Takes the null variances that Analyse filled, so this phase cannot run before it.
  const NullModel model{a.data, a.estimates, a.coding.NumAlleles, a.CaseNullVariance, a.ControlNullVariance, regression,
                        draws.Counter()};
  // One slot for each null data set. The vector is passed on even without a regression, but is
  // saved only when there is one.
  std::vector<double> regressionExtremes(static_cast<std::size_t>(s.EXTREMES), 0.0);
  {
    // The meter counts individuals over the data sets: 200 data sets of 1500 simulated individuals
    // make 300000 steps. The inner scope ends the meter before any series is saved.
    const long members = static_cast<long>(SimulatedIndividuals(s, a.data).size());
    Progress meter(ProgressTerminal(), "Null data sets", s.EXTREMES * members);
    GetExtremes(s, draws.random, model, a.Genotypes, a.hmm, a.CaseExtremes, a.CaseControlExtremes, &meter,
                &regressionExtremes);
  }
  SaveSeries(names.caseExtremes, a.CaseExtremes, s.EXTREMES, outputs);
  if (BothGroups(s)) SaveSeries(names.caseControlExtremes, a.CaseControlExtremes, s.EXTREMES, outputs);
  if (regression != nullptr) SaveSeries(optionNames.regressionExtremes, regressionExtremes, s.EXTREMES, outputs);
}

// The covariate model of --regression FILE over the scanned members, fitted
// once the estimates are read; a file or model that cannot be used ends the
// run with the reason.
GenomeRegression LoadRegression(const Settings& s, const RunOptions& options, const RunArrays& a) {
  TraitsTable table;
  GenomeRegression regression;
  // Both steps report trouble as text and success as an empty string; the model is built only if
  // the table was read, so the first problem is the one printed.
  std::string problem = ReadTraitsFile(options.regressionFile, table);
  if (problem.empty()) problem = BuildGenomeRegression(s, a.data, a.estimates, table, options.regressionFile, regression);
  if (!problem.empty()) {
    std::printf("%s\n", problem.c_str());
    Kill();
  }
  // Global ancestry is named as a covariate whatever the file holds, and the file's own follow it:
  // with age and sex the line ends in "global ancestry, age, sex."
  std::printf("Regression of %s (%s trait) on local ancestry: %zu members, covariates global ancestry", table.traitName.c_str(),
              TraitKindName(table.kind), regression.rows.size());
  for (const std::string& name : table.covariateNames) std::printf(", %s", name.c_str());
  std::printf(".\n");
  return regression;
}

// Takes the dosages as given, whether they came from --local-ancestry or from this run's scan, so
// they must be in place before the call.
void RegressionTest(const Settings& s, const RunOptions& options, const OptionOutputNames& names,
                    const GenomeRegression& regression, const std::vector<float>& dosage, OutputRegistry& outputs) {
  std::printf("Regressing the trait on local ancestry at every locus ... \n");
  SaveWholeFile(names.regression,
                FormatRegressionFile(ScanGenome(regression, dosage, s.NUMLOCI, WorkerThreads(options))), outputs);
}

// Called for any regression and returns at once when no permutations were asked for. It has a seed
// of its own and leaves the run's generator alone.
void ResidualPermutations(const Settings& s, const RunOptions& options, const OptionOutputNames& names,
                          const GenomeRegression& regression, const std::vector<float>& dosage,
                          OutputRegistry& outputs) {
  if (options.regressionPermutations <= 0) return;
  std::printf("Permuting the trait's covariate residuals (%d permutations) ... \n", options.regressionPermutations);
  const std::vector<double> maxima = FreedmanLaneMaxima(regression, dosage, s.NUMLOCI, options.regressionPermutations,
                                                        options.permutationSeed, WorkerThreads(options));
  SaveSeries(names.regressionPermutationMaxima, maxima, options.regressionPermutations, outputs);
}

// Works on the member values kept by the scan, without scanning again, so Analyse must have been
// given somewhere to put them. Its labels are shuffled from permutationSeed, not from the run's
// generator.
void PermutationTest(const Settings& s, const RunOptions& options, const OptionOutputNames& names,
                     const MemberAncestry& observed, int threads, OutputRegistry& outputs, RunRecorder& recorder) {
  std::printf("Permuting case and control labels (%d permutations) ... \n", options.permutations);
  const PermutationResult result =
      PermuteCaseControl(observed, options.permutations, options.permutationSeed, threads);
  SaveSeries(names.permutationZ, result.z, s.NUMLOCI, outputs);
  recorder.Inflation("casecontrol_perm", GenomicInflation(result.z));
  SaveSeries(names.permutationP, result.locusP, s.NUMLOCI, outputs);
  SaveSeries(names.permutationGenomeP, result.genomeP, s.NUMLOCI, outputs);
}

// The run log and the lock are the first files a run writes, whatever stops
// it later: neither may fall on an input (the output check refuses the run
// then, and it keeps no log), and from the lock on the outputs are this
// run's alone. A run refused for another run's lock writes nothing.
// A shard's log and lock are in its folder.
void ClaimTheOutputs(const Settings& s, const RunOptions& options, const std::vector<InputFile>& inputs,
                     OutputLock& lock, RunRecorder& recorder) {
  const bool shard = RunsShard(options);
  const ShardFileNames shardNames = BuildShardFileNames(s, options.shardOut);
  const std::string log = shard ? shardNames.log : RunLogName(s);
  const std::string lockName = shard ? shardNames.lock : OutputLockName(s);
  // Returns with neither lock nor log, so that the input stays untouched; RefuseOutputCollisions
  // in RunPhases then has the list that includes these names.
  if (!OutputCollisions({log, lockName}, inputs).empty()) return;
  // An empty answer means that the lock is now held; any other text is the reason to show the
  // user.
  const std::string held = lock.Take(lockName);
  if (!held.empty()) {
    std::printf("%s\n", held.c_str());
    Kill();
  }
  // Comes after the lock, so a run that is turned away does not touch the log of the run holding
  // it.
  recorder.Configured(s, WorkerThreads(options), shard ? options.shardOut : "");
}

// Every file the run writes: a shard's are in its folder.
std::vector<std::string> FilesWritten(const Settings& s, const RunOptions& options) {
  // The list feeds the check against the inputs, so a new file written by a shard must be added
  // below to be covered.
  if (!RunsShard(options)) return EveryFileTheRunWrites(s, options);
  const ShardFileNames names = BuildShardFileNames(s, options.shardOut);
  return {names.estimates, names.debugDump, names.part, names.log, names.lock};
}

// The lock belongs to the caller and is only taken here, so it outlasts this function when a phase
// throws.
int RunPhases(const AnalysisOptions& command, OutputRegistry& outputs, OutputLock& lock, RunRecorder& recorder) {
  Welcome(stdout);
  const RunOptions& options = command.run;
  Settings settings;
  GetParams(command, settings);
  const std::vector<InputFile> inputs = InputsOfTheRun(settings, command.mainParams, command.extraParams);
  // A shard knows its chromosomes before it makes its folder: a list that
  // does not read leaves nothing behind.
  const std::vector<Chromosome> chains = RunChromosomes(settings, options);
  // The folder must exist before the outputs are claimed, because a shard's lock and log lie in
  // it.
  if (RunsShard(options)) PrepareShardFolder(settings, options, chains);
  ClaimTheOutputs(settings, options, inputs, lock, recorder);
  recorder.DrawsFrom(StreamModeName(options.stream));
  recorder.ReadFiles(command.mainParams, command.extraParams, settings);
  // Checked after the claim, so a run that these checks stop already has a log to say so.
  CheckParamCombinations(settings);
  CheckRunOptions(options, settings);
  // Read long before the export uses them, so that a table that cannot be read shows up before the
  // scan rather than after it.
  const PreparedTables exportTables = ReadExportTables(settings, options);
  OutputNames names = BuildOutputNames(settings);
  if (RunsShard(options)) {
    const ShardFileNames shardNames = BuildShardFileNames(settings, options.shardOut);
    // Only these two names are redirected to the shard's folder.
    names.estimates = shardNames.estimates;
    names.debugDump = shardNames.debugDump;
  }
  const OptionOutputNames optionNames = BuildOptionOutputNames(settings);
  // Has to come before parseKinfoldOut, which is handed the outputs and the name of the estimates
  // file.
  RefuseOutputCollisions(FilesWritten(settings, options), inputs);
  recorder.Phase("results file");
  const ResultsLayout results = parseKinfoldOut(settings, settings.DATAFILE, outputs, names.estimates);

  RunDraws draws;
  RunArrays arrays;
  // Set before the data file is read, so that the genotype store knows which loci to keep when the
  // reading fills it.
  if (RunsShard(options)) arrays.Genotypes.KeepLoci(settings.NUMLOCI, ChainsOf(chains));
  ReadAndPrepare(settings, options, draws.random, names, results, outputs, arrays, recorder);
  // Set once the estimates have been read and before anything scans the genome with them.
  arrays.estimates.Chains = ChainsOf(chains);
  ChooseStream(settings, options, recorder, draws);
  if (RunsShard(options)) {
    // A shard ends here: the rate estimate, regression, export and permutations below belong to a
    // run that is not cut.
    AnalyseShard(settings, options, ShardDraws{draws.random, draws.Counter()}, chains, arrays, outputs, recorder);
    return FinishRun(recorder);
  }
  if (options.estimateRate) {
    recorder.Phase("rate estimate");
    // Must precede the regression model and the scan, since both use the estimates whose rate it
    // replaces.
    EstimateTheRate(settings, optionNames, outputs, arrays, recorder);
  }
  const bool regress = !options.regressionFile.empty();
  // Built before the scan, so an unusable traits file ends the run before the long work starts.
  const GenomeRegression regression = regress ? LoadRegression(settings, options, arrays) : GenomeRegression{};
  // The regression's dosages: from --local-ancestry, or from the scan below.
  std::vector<float> dosage = options.localAncestry.empty() ? std::vector<float>{}
                                                            : ExternalDosages(settings, options, arrays.data);
  MemberAncestry observed;
  std::vector<float> copies;
  // One set of copies serves both the export and the regression, and is kept if either needs it.
  const bool keepCopies = options.writeLocalAncestry || OwnRegressionDosages(options);
  Analyse(settings, draws, names, optionNames, outputs, arrays, options.permutations > 0 ? &observed : nullptr,
          keepCopies ? &copies : nullptr, recorder);
  // Must stay above the export, which moves the copies away and leaves nothing to take dosages
  // from.
  if (OwnRegressionDosages(options)) dosage = ScannedDosages(settings, arrays.data, copies);
  if (options.writeLocalAncestry) {
    recorder.Phase("local ancestry export");
    const auto [seed, source] = recorder.Seed();
    ExportLocalAncestry(settings, optionNames, arrays.data, exportTables, std::move(copies),
                        ExportedRun{seed, source, WorkerThreads(options)}, outputs);
  }
  if (regress) {
    recorder.Phase("regression");
    RegressionTest(settings, options, optionNames, regression, dosage, outputs);
  }
  // With dosages from --local-ancestry the null data sets run without the regression, and its
  // extremes file is not written.
  const bool nullRegression = regress && OwnRegressionDosages(options);
  ExtremeValues(settings, draws, names, optionNames, nullRegression ? &regression : nullptr, outputs, arrays,
                recorder);
  if (options.permutations > 0) {
    recorder.Phase("permutations");
    PermutationTest(settings, options, optionNames, observed, static_cast<int>(arrays.hmm.size()), outputs,
                    recorder);
  }
  if (regress) {
    recorder.Phase("residual permutations");
    ResidualPermutations(settings, options, optionNames, regression, dosage, outputs);
  }
  return FinishRun(recorder);
}

// The phases with the log told how they ended; the end itself is left to
// the caller.
int RunLogged(const AnalysisOptions& options, OutputRegistry& outputs, RunRecorder& recorder) {
  // Declared outside the try block, so it is still held while the handlers below write the end of
  // the log.
  OutputLock lock;  // held until the log of a run that stops is written
  try {
    return RunPhases(options, outputs, lock, recorder);
  } catch (const RunExit& exit) {
    recorder.Ended(exit.status, exit.status == 0 ? "ended early with status 0 (the reason is on the console)"
                                                 : "ended by an error (the reason is on the console)");
    // The same exception goes on to RunAnalysis, which turns it into the exit status.
    throw;
  } catch (const DeferredFailure&) {
    recorder.Ended(1, "ended by an error (the reason is on the console)");
    throw;
  } catch (const std::bad_alloc&) {
    recorder.Ended(1, "out of memory");
    throw;
  }
}

}  // namespace

// Two try blocks are needed because an exception thrown inside a handler is not caught by the
// handlers beside it. Kill and OutOfMemory are called in the inner handlers, and the RunExit they
// end with reaches the outer one.
int RunAnalysis(const AnalysisOptions& options, OutputRegistry& outputs, RunRecorder& recorder) {
  try {
    try {
      return RunLogged(options, outputs, recorder);
    } catch (const DeferredFailure& failure) {
      Kill(failure);
    } catch (const std::bad_alloc&) {
      // An allocation inside a phase rather than in the pipeline's own groups.
      OutOfMemory();
    }
  } catch (const RunExit& exit) {
    // Pushes out the buffered reason for the end before the status goes back to the caller.
    std::fflush(stdout);
    return exit.status;
  }
}

}  // namespace veltro
