// The partial files of one run's shards (shard/shard_file.h), read and
// checked as a set before anything is merged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/mapped_file.h"
#include "shard/shard_file.h"

namespace veltro {

struct ShardSet {
  std::vector<std::string> folders;               // as given
  std::vector<std::unique_ptr<MappedFile>> files;  // the partial files, which parts view
  std::vector<ShardPart> parts;                   // the same order
};

// Maps the partial file of each folder and checks that they make one run's
// genome: each shard's own log says it completed; every identity (version,
// settings, inputs, seed, rate, groups) is the first shard's; the inputs are
// those of the working folder still; the shards' chromosomes do not overlap
// and cover every locus of the map. Returns "" or what is wrong, naming the
// shard folder and the reason (the setting or file that differs, the
// chromosome two shards hold, the loci no shard holds).
std::string ReadShardSet(const std::vector<std::string>& folders, ShardSet& set);

}  // namespace veltro
