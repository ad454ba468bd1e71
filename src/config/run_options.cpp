#include "config/run_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/cores.h"
#include "config/command_line.h"

namespace veltro {
namespace {

[[noreturn]] void RefuseValue(const char* name, const char* wanted, const char* value) {
  throw UsageError(std::string("option --") + name + " needs " + wanted + ", not \"" + (value == nullptr ? "" : value) +
                   "\"");
}

// A whole decimal integer in [low, high], or the refusal.
long long WholeNumber(const char* name, const char* value, long long low, long long high) {
  if (value == nullptr || *value == '\0') RefuseValue(name, "a whole number", value);
  char* end = nullptr;
  errno = 0;
  const long long number = std::strtoll(value, &end, 10);
  if (*end != '\0' || errno != 0 || number < low || number > high) {
    const std::string wanted = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    RefuseValue(name, wanted.c_str(), value);
  }
  return number;
}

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
       o.hasSeed = true;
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
};

constexpr const char* kOutOption = "out";  // "--out PREFIX" is "-o PREFIX"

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

}  // namespace

RunOptions TakeRunOptions(CommandWords& words) {
  RunOptions options;
  if (const char* threads = std::getenv("VELTRO_THREADS"); threads != nullptr && *threads != '\0') {
    options.threads = static_cast<int>(WholeNumber("threads (VELTRO_THREADS)", threads, 1, 4096));
  }
  CommandWords kept;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool isValue = !kept.empty() && TakesValue(kept.back());
    if (isValue || word.compare(0, 2, "--") != 0) {
      kept.push_back(word);
      continue;
    }
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const LongOption* option = FindLongOption(name);
    const bool takesValue = option == nullptr || option->takesValue;
    if (option == nullptr && name != kOutOption) RefuseUnknownOption(word, KnownNames());
    if (!takesValue && equals != std::string::npos) throw UsageError("option --" + name + " takes no value");
    const char* value = equals != std::string::npos ? word.c_str() + equals + 1
                        : takesValue && i + 1 < words.size() ? words[i + 1].c_str()
                                                              : nullptr;
    if (option != nullptr) {
      option->apply(option->name, value, options);
    } else if (value == nullptr || *value == '\0') {
      RefuseValue(kOutOption, "a prefix of the output file names", value);
    } else {
      kept.insert(kept.end(), {"-o", value});
    }
    if (takesValue && equals == std::string::npos) ++i;
  }
  words = std::move(kept);
  return options;
}

int WorkerThreads(const RunOptions& options) { return options.threads > 0 ? options.threads : UsableCores(); }

}  // namespace veltro
