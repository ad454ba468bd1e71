#include "driver/merge.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>

#include "base/kill.h"
#include "base/memory_limit.h"
#include "base/output_lock.h"
#include "config/option_outputs.h"
#include "config/output_names.h"
#include "config/params.h"
#include "driver/veltro.h"
#include "driver/shard_set.h"
#include "model/group_spread.h"
#include "report/report.h"
#include "report/significance.h"
#include "report/text_file.h"
#include "resampling/extremes.h"
#include "resampling/statistics.h"
#include "run/run_arrays.h"

namespace veltro {
namespace {

// One chromosome of one shard: where its values are in the shard's series.
struct Piece {
  const ShardPart* part;
  const MappedFile* file;  // the shard's partial file, which part views
  LocusSpan loci;
  std::int64_t offset;  // of its first locus among the shard's loci
};

// Every shard's chromosomes in map order.
std::vector<Piece> PiecesInMapOrder(const ShardSet& set) {
  std::vector<Piece> pieces;
  for (std::size_t s = 0; s < set.parts.size(); ++s) {
    std::int64_t offset = 0;
    for (const Chromosome& chromosome : set.parts[s].chromosomes) {
      pieces.push_back(Piece{&set.parts[s], set.files[s].get(), chromosome.loci, offset});
      offset += chromosome.loci.loci;
    }
  }
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.loci.first < b.loci.first; });
  return pieces;
}

// The genome's series from one series of every shard: series(part) holds
// the shard's loci, from `at` on (a null data set's block). The pages read
// are released as each piece is copied, so that the merge holds no more of
// the partial files than the piece at hand.
template <class T, class Series>
std::vector<T> Genome(const std::vector<Piece>& pieces, int loci, Series series) {
  std::vector<T> genome(static_cast<std::size_t>(loci));
  for (const Piece& piece : pieces) {
    const T* from = series(*piece.part) + piece.offset;
    std::copy(from, from + piece.loci.loci, genome.begin() + piece.loci.first);
    piece.file->Release(from, static_cast<std::size_t>(piece.loci.loci) * sizeof(T));
  }
  return genome;
}

// The spread of one group's members (file order, first `first` of every
// shard's member rows): each member's centre summed over the genome in map
// order, then its b added at every locus. The members' rows are walked in
// blocks of at most kMergeWindowBytes over all shards (one member at least),
// each block's pages released before the next, so that the merge holds one
// block of the partial files however large they are.
GroupSpread MergedSpread(const ShardSet& set, const std::vector<Piece>& pieces, int loci, std::int64_t first,
                         std::int64_t members) {
  GroupSpread spread;
  spread.members = members;
  spread.sum.assign(static_cast<std::size_t>(loci), 0.0);
  spread.squares.assign(static_cast<std::size_t>(loci), 0.0);
  const auto row = [](const ShardPart& part, std::int64_t member) {
    return part.memberAncestry.values + member * ShardLoci(part);
  };
  const std::int64_t rowBytes = static_cast<std::int64_t>(loci) * static_cast<std::int64_t>(sizeof(float));
  const std::int64_t block = std::max<std::int64_t>(1, kMergeWindowBytes / rowBytes);
  for (std::int64_t start = first; start < first + members; start += block) {
    const std::int64_t end = std::min(first + members, start + block);
    for (std::int64_t m = start; m < end; ++m) {
      double sum = 0.0;
      for (const Piece& piece : pieces) sum = SumOfAncestry(row(*piece.part, m) + piece.offset, piece.loci.loci, sum);
      const double centre = sum / loci;
      for (const Piece& piece : pieces) {
        AddMemberLoci(row(*piece.part, m) + piece.offset, centre, static_cast<std::size_t>(piece.loci.first),
                      static_cast<std::size_t>(piece.loci.loci), spread);
      }
    }
    for (std::size_t s = 0; s < set.parts.size(); ++s) {
      const ShardPart& part = set.parts[s];
      set.files[s]->Release(row(part, start), static_cast<std::size_t>((end - start) * ShardLoci(part)) * sizeof(float));
    }
  }
  return spread;
}

// The copy of a file every shard wrote alike (the converted estimates and
// their dump), from the first shard's folder to the run's name.
void CopyFromShard(const std::string& from, const std::string& to, OutputRegistry& outputs) {
  std::string text;
  if (!ReadWholeFile(from, text)) {
    std::printf("Unable to read \"%s\", which the shard wrote.\n", from.c_str());
    Kill();
  }
  SaveWholeFile(to, text, outputs);
}

// The series, the statistics and the extremes, written as the whole run
// writes them, in its order.
void WriteGenome(const Settings& s, const ShardSet& set, const std::string& firstFolder, OutputRegistry& outputs,
                 RunRecorder& recorder) {
  const OutputNames names = BuildOutputNames(s);
  const OptionOutputNames optionNames = BuildOptionOutputNames(s);
  const ShardPart& first = set.parts.front();
  const std::string shardEstimates =
      InFolder(firstFolder, std::filesystem::path(s.DATAFILE).filename().string() + "_ests");
  CopyFromShard(shardEstimates, names.estimates, outputs);
  CopyFromShard(InFolder(firstFolder, names.debugDump), names.debugDump, outputs);

  const int L = s.NUMLOCI;
  const bool controls = s.WHICHTEST == 2;
  const std::vector<Piece> pieces = PiecesInMapOrder(set);
  const auto caseAncestry = Genome<double>(pieces, L, [](const ShardPart& p) { return p.caseAncestry.values; });
  const auto caseVariance = Genome<double>(pieces, L, [](const ShardPart& p) { return p.caseNullVariance.values; });
  std::vector<double> controlAncestry, controlVariance;
  SaveSeries(names.caseAncestry, caseAncestry, L, outputs);
  if (controls) {
    controlAncestry = Genome<double>(pieces, L, [](const ShardPart& p) { return p.controlAncestry.values; });
    controlVariance = Genome<double>(pieces, L, [](const ShardPart& p) { return p.controlNullVariance.values; });
    SaveSeries(names.controlAncestry, controlAncestry, L, outputs);
  }
  const double caseMean = GenomeMean(caseAncestry);
  const double controlMean = GenomeMean(controlAncestry);
  std::vector<double> caseTest(static_cast<std::size_t>(L));
  GetTest1(caseTest, caseMean, caseAncestry, caseVariance);
  SaveSeries(names.caseTest, caseTest, L, outputs);
  recorder.Inflation("cases", GenomicInflation(caseTest));
  if (controls) {
    std::vector<double> controlTest(static_cast<std::size_t>(L)), caseControlTest(static_cast<std::size_t>(L));
    GetTest1(controlTest, controlMean, controlAncestry, controlVariance);
    SaveSeries(names.controlTest, controlTest, L, outputs);
    recorder.Inflation("controls", GenomicInflation(controlTest));
    GetTest2(caseControlTest, caseMean, controlMean, caseAncestry, controlAncestry, caseVariance, controlVariance);
    SaveSeries(names.caseControlTest, caseControlTest, L, outputs);
    recorder.Inflation("casecontrol", GenomicInflation(caseControlTest));
    std::vector<double> spreadTest;
    SpreadTest(MergedSpread(set, pieces, L, 0, first.caseMembers),
               MergedSpread(set, pieces, L, first.caseMembers, first.controlMembers), L, spreadTest);
    ReplaceFile(optionNames.spreadTest, SeriesText(spreadTest, L), outputs);
    recorder.Inflation("casecontrol_spread", GenomicInflation(spreadTest));
  }
  if (s.EXTREMES <= 0) return;
  std::vector<double> caseExtremes(static_cast<std::size_t>(s.EXTREMES)), caseControlExtremes(caseExtremes);
  const std::int64_t groups = controls ? 2 : 1;
  for (int k = 0; k < s.EXTREMES; ++k) {
    const auto block = [&](const ShardPart& p, std::int64_t group) {
      return p.dataSetSums.values + (k * groups + group) * ShardLoci(p);
    };
    const auto caseSums = Genome<float>(pieces, L, [&](const ShardPart& p) { return block(p, 0); });
    const auto controlSums =
        controls ? Genome<float>(pieces, L, [&](const ShardPart& p) { return block(p, 1); }) : std::vector<float>{};
    TestNullDataSet(s, caseVariance, controlVariance, caseSums, first.caseMembers, controlSums, first.controlMembers,
                    k, caseExtremes, caseControlExtremes);
  }
  SaveSeries(names.caseExtremes, caseExtremes, s.EXTREMES, outputs);
  if (controls) SaveSeries(names.caseControlExtremes, caseControlExtremes, s.EXTREMES, outputs);
}

// The name of the run's input `i` as the shards logged it: 0 the main, 1 the
// extra parameter file.
std::string InputName(const RunLog& identity, std::size_t i) {
  return i < identity.inputs.size() ? identity.inputs[i].name : "";
}

// What the log of the whole run would say of the settings, inputs, seed,
// rate and groups, from the shards' shared identity.
void RecordTheRun(const Settings& s, const ShardSet& set, RunRecorder& recorder) {
  const RunLog& identity = set.parts.front().identity;
  recorder.Configured(s, 1);
  recorder.ReadFiles(InputName(identity, 0), InputName(identity, 1), s);
  recorder.Seeded(identity.seed, identity.seedSource.c_str());
  recorder.DrawsFrom(identity.stream.c_str());
  if (!identity.rateSource.empty()) recorder.RateUsed(identity.rate, identity.rateSource.c_str());
  recorder.Groups(identity.cases, identity.controls);
  for (std::size_t i = 0; i < set.parts.size(); ++i) recorder.Shard(set.folders[i], set.parts[i].chromosomeList);
}

int Merge(const MergeOptions& options, OutputRegistry& outputs, RunRecorder& recorder, OutputLock& lock) {
  ShardSet set;
  const std::string problem = ReadShardSet(options.folders, set);
  if (!problem.empty()) {
    std::printf("veltro merge: %s.\n", problem.c_str());
    return 1;
  }
  Settings settings;
  PresetValues(settings);
  ApplySettingRecords(set.parts.front().identity.settings, settings);
  // The whole run's guard: no output may replace an input.
  const RunLog& identity = set.parts.front().identity;
  RefuseOutputCollisions(EveryFileTheRunWrites(settings, RunOptions{}),
                         InputsOfTheRun(settings, InputName(identity, 0), InputName(identity, 1)));
  // The partial files are mapped: what the merge still needs is measured
  // beside them, before anything of the genome is formed.
  const std::int64_t needed = MergeBytes(settings);
  if (!FitsInMemory(0, needed)) {
    std::printf("veltro merge: not enough memory to merge the shards (%lld MB needed beside the mapped partial "
                "files, %lld MB left to this process).\n",
                static_cast<long long>((needed + 999999) / 1000000), static_cast<long long>(MemoryLeft(0) / 1000000));
    return 1;
  }
  const std::string held = lock.Take(OutputLockName(settings));
  if (!held.empty()) {
    std::printf("%s\n", held.c_str());
    return 1;
  }
  RecordTheRun(settings, set, recorder);
  recorder.Phase("merge");
  std::printf("Merging %zu shards of %d loci ... \n", set.parts.size(), settings.NUMLOCI);
  WriteGenome(settings, set, options.folders.front(), outputs, recorder);
  return FinishRun(recorder);
}

}  // namespace

MergeOptions ParseMergeOptions(const CommandWords& words) {
  MergeOptions options;
  for (const std::string& word : words) {
    if (word.compare(0, 2, "--") == 0) RefuseUnknownOption(word, {"help", "version"});
    options.folders.push_back(word);
  }
  if (options.folders.empty()) throw UsageError("needs the folders of the shards to merge (DIR...)");
  return options;
}

int RunMerge(const MergeOptions& options, OutputRegistry& outputs, RunRecorder& recorder) {
  OutputLock lock;
  try {
    return Merge(options, outputs, recorder, lock);
  } catch (const RunExit& exit) {
    recorder.Ended(exit.status, "ended by an error (the reason is on the console)");
    std::fflush(stdout);
    return exit.status;
  } catch (const std::bad_alloc&) {
    recorder.Ended(1, "out of memory");
    std::printf("Not enough memory to merge the shards.\n");
    return 1;
  }
}

const char* MergeUsage() {
  return "Usage: veltro merge DIR...\n"
         "\n"
         "Run in the run folder of a run cut by chromosome, once every shard has\n"
         "completed (veltro --stream counter --chromosomes LIST --shard-out DIR ...):\n"
         "reads the partial file of each shard folder DIR and writes the series files,\n"
         "OUTFILE.log (naming every shard), OUTFILE_results.tsv, OUTFILE_summary.txt,\n"
         "the plots and OUTFILE_report.html, each as the whole run with --stream\n"
         "counter writes it. Refused, with exit status 1 and the shard folder named:\n"
         "shards of another run (settings, seed or inputs), overlapping chromosomes,\n"
         "and a shard set that leaves a chromosome of the map out; also with status 1,\n"
         "too little memory for the merge (veltro check --plan --shards N gives it).\n"
         "\n"
         "  --help, -h this text    --version  the version\n";
}

}  // namespace veltro
