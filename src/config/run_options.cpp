#include "config/run_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/cores.h"
#include "base/kill.h"

namespace veltro {
namespace {

[[noreturn]] void RefuseValue(const char* name, const char* wanted, const char* value) {
  std::printf("Option --%s needs %s, not \"%s\".\n", name, wanted, value == nullptr ? "" : value);
  Kill();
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
    {"write-local-ancestry", [](const char*, const char*, RunOptions& o) { o.writeLocalAncestry = true; }, false},
    {"regression",
     [](const char* name, const char* value, RunOptions& o) {
       if (value == nullptr || *value == '\0') RefuseValue(name, "a traits file", value);
       o.regressionFile = value;
     }},
    {"local-ancestry",
     [](const char* name, const char* value, RunOptions& o) {
       if (value == nullptr || *value == '\0') RefuseValue(name, "a local-ancestry file", value);
       o.localAncestry = value;
     }},
    {"regression-permutations",
     [](const char* name, const char* value, RunOptions& o) {
       o.regressionPermutations = static_cast<int>(WholeNumber(name, value, 0, 100000000));
     }},
};

const LongOption* FindLongOption(const char* argument) {
  if (std::strncmp(argument, "--", 2) != 0) return nullptr;
  for (const LongOption& option : kLongOptions) {
    if (std::strcmp(argument + 2, option.name) == 0) return &option;
  }
  return nullptr;
}

}  // namespace

RunOptions TakeRunOptions(int& argc, char** argv) {
  RunOptions options;
  if (const char* threads = std::getenv("VELTRO_THREADS"); threads != nullptr && *threads != '\0') {
    options.threads = static_cast<int>(WholeNumber("threads (VELTRO_THREADS)", threads, 1, 4096));
  }
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const LongOption* option = FindLongOption(argv[i]);
    if (option == nullptr) {
      argv[kept++] = argv[i];
      continue;
    }
    const char* value = option->takesValue && i + 1 < argc ? argv[i + 1] : nullptr;
    option->apply(option->name, value, options);
    if (option->takesValue) ++i;
  }
  argc = kept;
  argv[argc] = nullptr;
  return options;
}

int WorkerThreads(const RunOptions& options) { return options.threads > 0 ? options.threads : UsableCores(); }

}  // namespace veltro
