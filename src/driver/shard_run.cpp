/*
 * Runs one shard of an analysis and leaves its results in a partial file in the shard's own
 * folder. ShardChromosomes settles which chromosomes belong to it, and PrepareShardFolder refuses
 * a folder that holds anything else. AnalyseShard then scans and bootstraps the cases, and the
 * controls when they are tested, before it simulates the null data sets. The series are as long as
 * the genome, so they are cut down to the shard's loci before they are saved. Refusals print their
 * reason and end the run through Kill.
 */
#include "driver/shard_run.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/kill.h"
#include "base/mapped_file.h"
#include "base/progress.h"
#include "config/output_names.h"
#include "model/group_scan.h"
#include "report/text_file.h"
#include "resampling/bootstrap.h"
#include "resampling/extremes.h"
#include "shard/shard_file.h"

namespace veltro {
namespace {

// The phenotype values by which the group functions select their members.
constexpr int kCases = 1;
constexpr int kControls = 0;

[[noreturn]] void Refuse(const std::string& message) {
  std::printf("%s\n", message.c_str());
  Kill();
}

// "" or why the partial file already in the folder is not that of a shard of
// these chromosomes.
std::string OtherShard(const std::string& part, const std::vector<Chromosome>& chosen) {
  const MappedFile file(part);
  ShardPart earlier;
  // A file that does not open or does not parse counts as foreign, so it is refused rather than
  // overwritten.
  if (!file.opened() || !ParseShardFile(file.bytes(), part, earlier).empty()) {
    return "it holds \"" + part + "\", which is not a shard's partial file";
  }
  bool same = earlier.chromosomes.size() == chosen.size();
  for (std::size_t i = 0; same && i < chosen.size(); ++i) {
    // Shards are compared by the position and length of their spans, in order, and not by
    // chromosome name. Spans starting at 0 and 100 do not match a shard that has only the first.
    same = earlier.chromosomes[i].loci.first == chosen[i].loci.first && earlier.chromosomes[i].loci.loci == chosen[i].loci.loci;
  }
  return same ? "" : "it holds the partial file of chromosomes " + earlier.chromosomeList + ", another shard's";
}

// The scan and the bootstrap of one group; kept, when not null, receives
// its members' ancestry at the shard's loci.
void AnalyseGroup(const Settings& s, const ShardDraws& draws, int phenotype, std::vector<double>& ancestry,
                  std::vector<double>& nullVariance, std::vector<float>* kept, RunArrays& a) {
  std::printf(phenotype == kCases ? "Estimating ancestry proportions in cases ... \n"
                                  : "Estimating ancestry proportions in controls ... \n");
  // The scan comes first and passes its kept ancestry to the caller's vector. Cases and controls
  // share that vector, so the order of the two AnalyseGroup calls fixes the order of members in
  // the partial file.
  GetGenomeValues(s, phenotype, ancestry, a.data, a.estimates, a.Genotypes, a.hmm, kept);
  std::printf("Running parametric bootstrap in %s (%d reps) ... \n", phenotype == kCases ? "cases" : "controls",
              s.MCREPS);
  const std::int64_t members = static_cast<std::int64_t>(GroupMembers(a.data, phenotype).size());
  Progress meter(ProgressTerminal(), phenotype == kCases ? "Bootstrap of the cases" : "Bootstrap of the controls",
                 static_cast<long>(members));
  GetGenomeMoments(s, draws.random, phenotype, nullVariance,
                   BootstrapModel{a.data, a.estimates, a.coding.NumAlleles, a.Genotypes, draws.counter},
                   BootstrapRun{a.bootstrap, &meter});
}

// Picks the shard's loci out of a series of NUMLOCI values, chain after chain. Two chains of 50
// and 20 loci give 70 values.
std::vector<double> AtShardLoci(const std::vector<double>& series, const std::vector<LocusSpan>& chains) {
  std::vector<double> values;
  AppendChainLoci(series.data(), series.size(), chains, values);
  return values;
}

}  // namespace

ShardFileNames BuildShardFileNames(const Settings& s, const std::string& folder) {
  // Only the last part of the data file's path is kept, so that the results land in the shard
  // folder: "in/geno" becomes "geno_ests" there.
  const std::string data = std::filesystem::path(s.DATAFILE).filename().string();
  const OutputNames run = BuildOutputNames(s);
  return ShardFileNames{InFolder(folder, data + "_ests"), InFolder(folder, run.debugDump),
                        InFolder(folder, kShardFileName), InFolder(folder, RunLogName(s)),
                        InFolder(folder, OutputLockName(s))};
}

void PrepareShardFolder(const Settings& s, const RunOptions& options, const std::vector<Chromosome>& chosen) {
  const std::string& folder = options.shardOut;
  const std::string refused = "The shard folder \"" + folder + "\" cannot be used: ";
  std::error_code error;
  // The error is not examined here, because the next test decides: a folder that already exists is
  // as good as a new one.
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) Refuse(refused + "it is not a folder and cannot be made one.");
  const ShardFileNames names = BuildShardFileNames(s, folder);
  const std::string own[] = {names.estimates, names.debugDump, names.part, names.log, names.lock};
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    bool known = false;
    for (const std::string& name : own) known = known || SameFile(entry.path().string(), name);
    // One unknown entry is enough to refuse, hidden files and subfolders included.
    if (!known) Refuse(refused + "it holds \"" + entry.path().filename().string() + "\", which no shard writes.");
  }
  // Running the same shard again is allowed, and its earlier partial file is then replaced. One of
  // other chromosomes stops the run before any analysis.
  if (std::filesystem::exists(names.part, error)) {
    const std::string other = OtherShard(names.part, chosen);
    if (!other.empty()) Refuse(refused + other + ".");
  }
}

std::vector<Chromosome> ShardChromosomes(const RunOptions& options, const std::vector<Chromosome>& map) {
  std::vector<Chromosome> chosen;
  const std::string problem = ChooseChromosomes(options.chromosomes, map, chosen);
  if (!problem.empty()) {
    // The message lists the map's own chromosomes, so the user can see which names the option
    // accepts.
    Refuse("Option --chromosomes \"" + options.chromosomes + "\": " + problem + " (the map has chromosomes " +
           ChromosomeListText(map, map) + ").");
  }
  return chosen;
}

void AnalyseShard(const Settings& s, const RunOptions& options, const ShardDraws& draws,
                  const std::vector<Chromosome>& chosen, RunArrays& a, OutputRegistry& outputs,
                  RunRecorder& recorder) {
  const bool controls = s.WHICHTEST == 2;
  const std::vector<LocusSpan>& chains = a.estimates.Chains;
  // The members' ancestry at the shard's loci, cases then controls, for the
  // spread, and the null data sets' sums there.
  std::vector<float> memberAncestry, dataSetSums;
  ShardPart part;
  std::int64_t loci = 0;
  for (const LocusSpan& chain : chains) loci += chain.loci;
  part.caseMembers = static_cast<std::int64_t>(GroupMembers(a.data, kCases).size());
  part.controlMembers = controls ? static_cast<std::int64_t>(GroupMembers(a.data, kControls).size()) : 0;
  // Room for all members at once, so the vector need not grow between the groups: 30 cases and 20
  // controls at 1000 loci make 50,000 floats. The counts are 64-bit, which keeps the product from
  // overflowing an int.
  if (controls) memberAncestry.reserve(static_cast<std::size_t>((part.caseMembers + part.controlMembers) * loci));
  recorder.Phase("genome scan and bootstrap");
  // Without controls no member ancestry is kept, and that section of the partial file is empty.
  AnalyseGroup(s, draws, kCases, a.CaseAncestry, a.CaseNullVariance, controls ? &memberAncestry : nullptr, a);
  if (controls) AnalyseGroup(s, draws, kControls, a.ControlAncestry, a.ControlNullVariance, &memberAncestry, a);

  if (s.EXTREMES > 0) {
    recorder.Phase("null data sets");
    std::printf("Generating the null data sets' sums ... \n");
    // The model reads both null variances, so this step has to follow the bootstraps above.
    const NullModel model{a.data, a.estimates, a.coding.NumAlleles, a.CaseNullVariance, a.ControlNullVariance,
                          nullptr, draws.counter};
    const long members = static_cast<long>(SimulatedIndividuals(s, a.data).size());
    // The meter counts one step per simulated member and data set: 200 data sets of 50 members
    // make 10,000.
    Progress meter(ProgressTerminal(), "Null data sets", s.EXTREMES * members);
    GetExtremes(s, draws.random, model, a.Genotypes, a.hmm, a.CaseExtremes, a.CaseControlExtremes, &meter, nullptr,
                &dataSetSums);
  }

  recorder.Phase("partial file");
  // Asked for only now, when the seed, rate and group counts have been logged. It may wait here
  // for the input digests.
  part.identity = recorder.ShardIdentity();
  part.genomeLoci = s.NUMLOCI;
  part.chromosomeList = options.chromosomes;
  part.chromosomes = chosen;
  part.controls = controls;
  // Zero data sets goes with an empty dataSetSums, since the step above was skipped.
  part.dataSets = s.EXTREMES > 0 ? s.EXTREMES : 0;
  // Kept in named vectors because the part only views them.
  const std::vector<double> caseAncestry = AtShardLoci(a.CaseAncestry, chains);
  const std::vector<double> caseNullVariance = AtShardLoci(a.CaseNullVariance, chains);
  const std::vector<double> controlAncestry = controls ? AtShardLoci(a.ControlAncestry, chains) : std::vector<double>{};
  const std::vector<double> controlNullVariance =
      controls ? AtShardLoci(a.ControlNullVariance, chains) : std::vector<double>{};
  part.caseAncestry = ValuesView<double>(caseAncestry);
  part.caseNullVariance = ValuesView<double>(caseNullVariance);
  part.controlAncestry = ValuesView<double>(controlAncestry);
  part.controlNullVariance = ValuesView<double>(controlNullVariance);
  part.memberAncestry = ValuesView<float>(memberAncestry);
  part.dataSetSums = ValuesView<float>(dataSetSums);
  const std::string head = ShardFileHead(part);
  // The pieces are string views that own no bytes, so head, part and the vectors behind it must
  // stay alive and unchanged until SaveWholeFile returns.
  std::vector<std::string_view> pieces = ShardFileBody(part);
  pieces.insert(pieces.begin(), head);
  SaveWholeFile(BuildShardFileNames(s, options.shardOut).part, pieces, outputs);
}

}  // namespace veltro
