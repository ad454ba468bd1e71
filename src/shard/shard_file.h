// The partial file of one shard: what a run cut by chromosome hands on from
// each shard to "veltro merge", which forms the genome's statistics from it.
// Every statistic is centred on its group's mean over the whole genome, so a
// shard keeps its loci's group series and leaves the means, the tests and
// the extremes to the merge.
//
// Format: a text head of tab-separated lines, then a binary body.
//   veltro-shard<TAB>1
//   genome-loci<TAB>L                  loci of the whole map
//   chromosomes<TAB>LIST               as --chromosomes reads it
//   groups<TAB>G                       1: cases only; 2: cases and controls (WHICHTEST 2)
//   members<TAB>CASES<TAB>CONTROLS     group sizes of the scan and the null data sets
//   data-sets<TAB>K                    null data sets (EXTREMES, 0 or more)
//   identity<TAB>BYTES                 then BYTES bytes: a run log (report/run_log.h)
//                                      of what every shard of the run shares: version,
//                                      final settings, inputs, seed, stream, rate,
//                                      group counts; its ending "shard"
//   chromosome<TAB>NAME<TAB>FIRST<TAB>LOCI   one line each, in map order: its
//                                      first locus in the genome (from 0), its loci
//   pad<TAB>SPACES                     0 to 7 spaces, so that the body starts at a
//                                      multiple of 8 bytes into the file
//   body<TAB>BYTES                     then BYTES bytes, the last of the file
// The body, every series over the shard's loci (S of them, its chromosomes'
// loci in map order), little-endian IEEE values:
//   case ancestry, case null variance          S doubles each
//   with controls (G 2): control ancestry, control null variance
//   with controls: every case's ancestry, then every control's, member by
//     member in file order, S floats each (the spread statistic's input)
//   per null data set in order: its case sums, then (with controls) its
//     control sums, S floats each (the single-precision sums of the rescan)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/run_log.h"
#include "shard/chromosomes.h"

namespace veltro {

inline constexpr const char* kShardFileMagic = "veltro-shard";
inline constexpr const char* kShardFileName = "shard.part";  // in the shard's folder
inline constexpr const char* kShardIdentityEnding = "shard";

// Values held elsewhere: a shard's own arrays while it writes them, the
// mapped file while the merge reads them.
template <class T>
struct ValuesView {
  const T* values = nullptr;
  std::size_t count = 0;

  ValuesView() = default;
  ValuesView(const T* at, std::size_t size) : values(at), count(size) {}
  explicit ValuesView(const std::vector<T>& array) : values(array.data()), count(array.size()) {}
  const T* begin() const { return values; }
  const T* end() const { return values + count; }
};

struct ShardPart {
  RunLog identity;  // version, settings, inputs, seed, stream, rate, cases, controls; the rest empty
  int genomeLoci = 0;
  std::string chromosomeList;
  std::vector<Chromosome> chromosomes;  // the shard's, in map order
  std::int64_t caseMembers = 0, controlMembers = 0;
  int dataSets = 0;
  bool controls = false;  // groups 2: the control series are present
  ValuesView<double> caseAncestry, caseNullVariance, controlAncestry, controlNullVariance;
  ValuesView<float> memberAncestry;  // cases then controls, S per member
  ValuesView<float> dataSetSums;     // per data set: cases, then controls, S each
};

// The shard's loci, S.
std::int64_t ShardLoci(const ShardPart& part);

// The identity as its text in the file, for comparing two shards' runs.
std::string IdentityText(const RunLog& identity);

// The file's head, and its body as views of part's series (written after
// the head in turn, none copied). Requires every series sized as the head
// says.
std::string ShardFileHead(const ShardPart& part);
std::vector<std::string_view> ShardFileBody(const ShardPart& part);

// Reads bytes back into part, its series viewing bytes (which must outlive
// them and start at a multiple of 8 bytes, as a mapped file or a string's
// storage does); "" or what is wrong, naming the line or the part of the
// body (name, the file's, begins each message).
std::string ParseShardFile(std::string_view bytes, const std::string& name, ShardPart& part);

}  // namespace veltro
