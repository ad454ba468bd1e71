/*
 * Gathers the partial files of a run's shards and accepts them only when together they make up one
 * run. ReadShardSet takes the folders in the order given: it maps and parses each file, passes the
 * part through the checks of a single shard, and adds it to the set. The first part accepted is
 * the reference for the later ones, and CheckCoverage judges the whole set at the end. Each check
 * returns "" or a finished message, and the first message ends the reading.
 */
#include "driver/shard_set.h"

#include <sstream>

#include "config/output_names.h"
#include "config/params.h"
#include "report/file_digest.h"
#include "report/text_file.h"

namespace veltro {
namespace {

std::string Named(const std::string& folder) { return "shard folder \"" + folder + "\": "; }

// The shard's own run log, beside its partial file, must say it completed:
// a partial file left by an earlier attempt is not what the folder's last
// run made.
std::string CheckShardLog(const std::string& folder, const ShardPart& part) {
  // The log's name depends on the settings the shard ran with, so they are rebuilt from the
  // partial file: the presets first, then the recorded values over them.
  Settings settings;
  PresetValues(settings);
  if (!ApplySettingRecords(part.identity.settings, settings).empty()) return Named(folder) + "its settings do not read";
  const std::string name = InFolder(folder, RunLogName(settings));
  std::string text;
  RunLog log;
  if (!ReadWholeFile(name, text) || !ParseRunLog(text, log).empty()) {
    return Named(folder) + "its run log \"" + name + "\" is missing or unreadable";
  }
  if (log.ending != "complete") return Named(folder) + "its last run did not complete (" + log.ending + ": " + log.message + ")";
  return "";
}

// The first line in which two identities differ, as "found / expected".
std::string FirstDifference(const std::string& found, const std::string& expected) {
  std::istringstream a(found), b(expected);
  std::string lineA, lineB;
  while (true) {
    // Both texts advance before either is tested, so the lines stay paired. When one text ends
    // early, its side reads "(nothing)": found "a", "b" against expected "a" reports "b" where the
    // first shard has "(nothing)".
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreB = static_cast<bool>(std::getline(b, lineB));
    if (!moreA && !moreB) return "";
    if (!moreA) lineA = "(nothing)";
    if (!moreB) lineB = "(nothing)";
    if (lineA != lineB) {
      // Tabs are replaced only after the comparison, for the message; a tab against a blank still
      // counts as a difference.
      for (char& c : lineA) c = c == '\t' ? ' ' : c;
      for (char& c : lineB) c = c == '\t' ? ' ' : c;
      return "\"" + lineA + "\" where the first shard has \"" + lineB + "\"";
    }
  }
}

std::string CheckSameRun(const std::string& folder, const ShardPart& part, const ShardPart& first) {
  const std::string other = "it is a shard of another run: ";
  const std::string difference = FirstDifference(IdentityText(part.identity), IdentityText(first.identity));
  if (!difference.empty()) return Named(folder) + other + difference;
  // These counts are compared besides the identity text. Equal genomeLoci is also what lets
  // CheckCoverage take the first part's count for the whole set.
  if (part.genomeLoci != first.genomeLoci || part.controls != first.controls ||
      part.caseMembers != first.caseMembers || part.controlMembers != first.controlMembers ||
      part.dataSets != first.dataSets) {
    return Named(folder) + other + "its genome, groups or null data sets differ from the first shard's";
  }
  return "";
}

// The inputs the shards read must be the working folder's as they are now.
std::string CheckInputs(const std::string& folder, const ShardPart& part) {
  for (const FileRecord& input : part.identity.inputs) {
    // The name is used as recorded, so a relative one is looked up from the process's working
    // folder.
    const FileDigest digest = DigestFile(input.name);
    if (!digest.readable || digest.bytes != input.bytes || digest.crc32 != input.crc32) {
      return Named(folder) + "it read \"" + input.name + "\" as another file than the one in this folder now " +
             "(run the merge in the run folder of the shards, with its inputs unchanged)";
    }
  }
  return "";
}

// Each locus of the map in one shard exactly.
std::string CheckCoverage(const ShardSet& set) {
  const int loci = set.parts.front().genomeLoci;
  // For each locus, the index in set.parts of the shard holding it, or -1 for none; names runs
  // parallel to it and serves the message about a gap.
  std::vector<int> holder(static_cast<std::size_t>(loci), -1);
  std::vector<std::string> names(static_cast<std::size_t>(loci));
  for (std::size_t s = 0; s < set.parts.size(); ++s) {
    for (const Chromosome& chromosome : set.parts[s].chromosomes) {
      for (int l = chromosome.loci.first; l < chromosome.loci.first + chromosome.loci.loci; ++l) {
        int& held = holder[static_cast<std::size_t>(l)];
        // A locus listed twice within one shard is caught here as well, not only one shared by
        // two.
        if (held >= 0) {
          return Named(set.folders[s]) + "chromosome " + chromosome.name + " is also in shard folder \"" +
                 set.folders[static_cast<std::size_t>(held)] + "\" (the shards overlap)";
        }
        held = static_cast<int>(s);
        names[static_cast<std::size_t>(l)] = chromosome.name;
      }
    }
  }
  for (int l = 0; l < loci; ++l) {
    if (holder[static_cast<std::size_t>(l)] >= 0) continue;
    // Loci l up to but not including end form the first gap, the only one reported. With 10 loci
    // and 4 to 6 unheld, counted from 0, end is 7 and the message says 5 to 7, counted from 1. The
    // neighbours l - 1 and end are held, so their names are set.
    int end = l;
    while (end < loci && holder[static_cast<std::size_t>(end)] < 0) ++end;
    const std::string after = l > 0 ? " after chromosome " + names[static_cast<std::size_t>(l - 1)] : "";
    const std::string before = end < loci ? " before chromosome " + names[static_cast<std::size_t>(end)] : "";
    return "the shards do not cover the map: no shard holds loci " + std::to_string(l + 1) + " to " + std::to_string(end) + " of " +
           std::to_string(loci) + " (" + (after.empty() ? "at the start of the map" : after.substr(1)) +
           (after.empty() || before.empty() ? "" : ",") + before + "): the shard of that chromosome is missing";
  }
  return "";
}

}  // namespace

// Needs at least one folder, since the coverage check reads the first part. On failure, set keeps
// the parts accepted before the problem.
std::string ReadShardSet(const std::vector<std::string>& folders, ShardSet& set) {
  set = ShardSet{};
  set.folders = folders;
  for (const std::string& folder : folders) {
    const std::string name = InFolder(folder, kShardFileName);
    auto file = std::make_unique<MappedFile>(name);
    if (!file->opened()) return Named(folder) + "it holds no readable partial file \"" + name + "\"";
    ShardPart part;
    std::string problem = ParseShardFile(file->bytes(), name, part);
    if (!problem.empty()) return Named(folder) + problem;
    if (problem.empty()) problem = CheckShardLog(folder, part);
    if (problem.empty() && !set.parts.empty()) problem = CheckSameRun(folder, part, set.parts.front());
    // Checking the inputs once is enough: CheckSameRun holds each later identity, inputs included,
    // to the first one.
    if (problem.empty() && set.parts.empty()) problem = CheckInputs(folder, part);
    if (!problem.empty()) return problem;
    // The part views the mapped bytes, so the mapping must live as long as it does. Moving the
    // pointer leaves the MappedFile itself in place, and the views stay valid.
    set.files.push_back(std::move(file));
    set.parts.push_back(std::move(part));
  }
  return CheckCoverage(set);
}

}  // namespace veltro
