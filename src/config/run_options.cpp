/*
 * Splits the analysis's command line in two: long options become fields of RunOptions, and the
 * remaining words go back to the caller for the short-option reader. TakeRunOptions walks the
 * words once and passes each long one to TakeLongOption, which looks it up in kLongOptions and
 * runs that row's function to check the text and store it. The shard rules are checked after the
 * walk, so the order of options on the command line does not matter to them. A refused option
 * leaves as a UsageError.
 */
#include "config/run_options.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/cores.h"
#include "config/command_line.h"

namespace veltro {
namespace {

[[noreturn]] void RefuseValue(const char* name, const char* wanted, const char* value) {
  throw UsageError(std::string("option --") + name + " needs " + wanted + ", not \"" + (value == nullptr ? "" : value) +
                   "\"");
}

}  // namespace

long long WholeNumber(const char* name, const char* value, long long low, long long high) {
  // Without this test an empty text would parse as 0 with nothing left over and pass wherever low
  // is 0, as for --seed.
  if (value == nullptr || *value == '\0') RefuseValue(name, "a whole number", value);
  char* end = nullptr;
  // strtoll reports overflow through errno and does not clear it on success, so an old error would
  // refuse a good number.
  errno = 0;
  const long long number = std::strtoll(value, &end, 10);
  // Text left after the digits refuses the whole value: "12x" stops at x and "1e4" at e, rather
  // than counting as 12 or 1.
  if (*end != '\0' || errno != 0 || number < low || number > high) {
    const std::string wanted = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    RefuseValue(name, wanted.c_str(), value);
  }
  return number;
}

namespace {

struct LongOption {
  const char* name;
  void (*apply)(const char* name, const char* value, RunOptions& options);
  bool takesValue = true;
};

// --help and --version are answered before the options are read; --out is
// kept as the short option it stands for.
const LongOption kLongOptions[] = {
    {"threads", [](const char* name, const char* value, RunOptions& o) {
       o.threads = static_cast<int>(WholeNumber(name, value, 1, 4096));
     }},
    {"seed", [](const char* name, const char* value, RunOptions& o) {
       o.seed = static_cast<std::uint32_t>(WholeNumber(name, value, 0, 4294967295LL));
       // Tells --seed 0 from no --seed, since seed is 0 in both cases.
       o.hasSeed = true;
     }},
    {"stream",
     [](const char* name, const char* value, RunOptions& o) {
       for (const StreamMode mode : {StreamMode::kMersenneTwister, StreamMode::kCounter}) {
         if (value != nullptr && std::string(value) == StreamModeName(mode)) {
           o.stream = mode;
           return;
         }
       }
       RefuseValue(name, "mt or counter", value);
     }},
    {"permutations",
     [](const char* name, const char* value, RunOptions& o) {
       o.permutations = static_cast<int>(WholeNumber(name, value, 1, 100000000));
     }},
    {"permutation-seed",
     [](const char* name, const char* value, RunOptions& o) {
       o.permutationSeed = static_cast<std::uint32_t>(WholeNumber(name, value, 0, 4294967295LL));
     }},
    {"estimate-rate", [](const char*, const char*, RunOptions& o) { o.estimateRate = true; }, false},
    {"help", [](const char*, const char*, RunOptions&) {}, false},
    {"version", [](const char*, const char*, RunOptions&) {}, false},
    {"write-local-ancestry", [](const char*, const char*, RunOptions& o) { o.writeLocalAncestry = true; }, false},
    {"regression",
     [](const char* name, const char* value, RunOptions& o) {
       // An empty name has to be refused, because an empty regressionFile means that no regression
       // was asked for.
       if (value == nullptr || *value == '\0') RefuseValue(name, "a traits file", value);
       o.regressionFile = value;
     }},
    {"local-ancestry",
     [](const char* name, const char* value, RunOptions& o) {
       if (value == nullptr || *value == '\0') RefuseValue(name, "a local-ancestry file", value);
       o.localAncestry = value;
     }},
    {"chromosomes",
     [](const char* name, const char* value, RunOptions& o) {
       // RunsShard tests this text for emptiness, so an accepted empty list would run the whole
       // genome instead of a shard.
       if (value == nullptr || *value == '\0') RefuseValue(name, "a list of chromosomes", value);
       o.chromosomes = value;
     }},
    {"shard-out",
     [](const char* name, const char* value, RunOptions& o) {
       if (value == nullptr || *value == '\0') RefuseValue(name, "a folder", value);
       o.shardOut = value;
     }},
    {"regression-permutations",
     [](const char* name, const char* value, RunOptions& o) {
       o.regressionPermutations = static_cast<int>(WholeNumber(name, value, 0, 100000000));
     }},
};

constexpr const char* kOutOption = "out";  // "--out PREFIX" is "-o PREFIX"

// Matches whole names only, without abbreviations. Null covers unknown names and also "out", which
// has no row in the table, so the caller tests for it separately.
const LongOption* FindLongOption(const std::string& name) {
  for (const LongOption& option : kLongOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

std::vector<std::string> KnownNames() {
  std::vector<std::string> names;
  for (const LongOption& option : kLongOptions) names.push_back(option.name);
  names.push_back(kOutOption);
  return names;
}

// Takes the long option words[at], "--NAME" or "--NAME=VALUE": applies it to
// options, or keeps --out in kept as -o. Returns how many words after it
// were its value (0 or 1).
std::size_t TakeLongOption(const CommandWords& words, std::size_t at, RunOptions& options, CommandWords& kept) {
  const std::string& word = words[at];
  const std::size_t equals = word.find('=');
  const bool joined = equals != std::string::npos;
  // For "--seed=5" the equals sign is at 6, so the name is the 4 characters from 2 and the value
  // starts at 7.
  const std::string name = word.substr(2, joined ? equals - 2 : std::string::npos);
  const LongOption* option = FindLongOption(name);
  if (option == nullptr && name != kOutOption) RefuseUnknownOption(word, KnownNames());
  if (option != nullptr && !option->takesValue) {
    if (joined) throw UsageError("option --" + name + " takes no value");
    option->apply(option->name, nullptr, options);
    return 0;
  }
  // Points into words, which stays unchanged until the walk is over. It is null when the option is
  // the last word, and the option's own check refuses that.
  const char* value = joined ? word.c_str() + equals + 1 : at + 1 < words.size() ? words[at + 1].c_str() : nullptr;
  if (option != nullptr) {
    option->apply(option->name, value, options);
  } else if (value == nullptr || *value == '\0') {
    RefuseValue(kOutOption, "a prefix of the output file names", value);
  } else {
    kept.insert(kept.end(), {"-o", value});
  }
  return joined ? 0 : 1;
}

// The options a shard cannot honour on its own chromosomes: each needs the
// whole genome at once.
void RefuseShardConflicts(const RunOptions& o) {
  if (!RunsShard(o)) {
    if (!o.shardOut.empty()) throw UsageError("option --shard-out needs --chromosomes: it names the folder of one shard");
    return;
  }
  if (o.stream != StreamMode::kCounter) {
    throw UsageError("option --chromosomes needs --stream counter: the default stream is one sequence of draws "
                     "over the whole genome, which cannot be cut by chromosome");
  }
  if (o.shardOut.empty()) throw UsageError("option --chromosomes needs --shard-out DIR, the folder of the shard's files");
  // Checked in this order, and only the first conflict is reported. A permutations above 0 means
  // the option was given, as its smallest accepted value is 1.
  const std::pair<bool, const char*> conflicts[] = {
      {o.estimateRate, "--estimate-rate (the rate is fitted to the whole genome)"},
      {o.permutations > 0, "--permutations (each labelling is tested over the whole genome)"},
      {!o.regressionFile.empty(), "--regression (its fit and thresholds take the whole genome)"},
      {!o.localAncestry.empty(), "--local-ancestry (read only by --regression)"},
      {o.writeLocalAncestry, "--write-local-ancestry (one file of the whole genome)"}};
  for (const auto& [given, option] : conflicts) {
    if (given) throw UsageError(std::string("a shard (--chromosomes) cannot run option ") + option);
  }
}

}  // namespace

const char* StreamModeName(StreamMode mode) { return mode == StreamMode::kCounter ? "counter" : "mt"; }

RunOptions TakeRunOptions(CommandWords& words) {
  RunOptions options;
  // Read first so that --threads overwrites it. A bad value here is refused even when --threads is
  // given.
  if (const char* threads = std::getenv("VELTRO_THREADS"); threads != nullptr && *threads != '\0') {
    options.threads = static_cast<int>(WholeNumber("threads (VELTRO_THREADS)", threads, 1, 4096));
  }
  CommandWords kept;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Looks at the last kept word, so in "-o --seed" the second word is the value of -o and stays.
    const bool isValue = !kept.empty() && TakesValue(kept.back());
    if (isValue || words[i].compare(0, 2, "--") != 0) {
      kept.push_back(words[i]);
    } else {
      i += TakeLongOption(words, i, options, kept);
    }
  }
  words = std::move(kept);
  RefuseShardConflicts(options);
  return options;
}

// 0 can only be the default, since both ways to set threads refuse numbers below 1.
int WorkerThreads(const RunOptions& options) { return options.threads > 0 ? options.threads : UsableCores(); }

}  // namespace veltro
