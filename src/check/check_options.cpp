/*
 * Splits the words of the command line in two: those that ask for a plan fill a PlanRequest, and
 * the rest go, in their order, to the analysis's own parser. A table pairs each plan option's name
 * with a function that stores its value, so a new option needs an entry there and no change to the
 * loop.
 */
#include "check/check_options.h"

#include <climits>
#include <string>
#include <utility>

#include "config/command_line.h"
#include "config/run_options.h"

namespace veltro::check {
namespace {

struct PlanOption {
  const char* name;
  // value is nullptr when the command line gave none, so an entry that takes a value must deal
  // with that.
  void (*apply)(const char* name, const char* value, PlanRequest& plan);
  bool takesValue = true;
};

const PlanOption kPlanOptions[] = {
    {"plan", [](const char*, const char*, PlanRequest&) {}, false},
    {"shards", [](const char* name, const char* value, PlanRequest& p) {
       p.shards = static_cast<int>(WholeNumber(name, value, 1, 100000));
     }},
    {"cores", [](const char* name, const char* value, PlanRequest& p) {
       p.cores = static_cast<int>(WholeNumber(name, value, 1, 4096));
     }},
    {"plan-individuals", [](const char* name, const char* value, PlanRequest& p) {
       p.individuals = WholeNumber(name, value, 1, INT_MAX);
     }},
    {"plan-loci", [](const char* name, const char* value, PlanRequest& p) {
       p.loci = WholeNumber(name, value, 1, INT_MAX);
     }},
    {"plan-table", [](const char* name, const char* value, PlanRequest& p) {
       if (value == nullptr || *value == '\0') throw UsageError(std::string("option --") + name + " needs a file name");
       p.table = value;
     }},
};

// The option words[at] names, "--NAME" or "--NAME=VALUE"; nullptr when it
// is none of check's.
const PlanOption* FindPlanOption(const std::string& word) {
  // "--shards=4" has its '=' at 8, so 8 - 2 = 6 characters are taken. Without '=' the count is
  // npos - 2, which substr cuts at the end of the word.
  const std::string name = word.substr(2, word.find('=') - 2);
  for (const PlanOption& option : kPlanOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

CheckOptions ParseCheckOptions(CommandWords arguments) {
  CheckOptions options;
  CommandWords rest;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // Settled before the word's form is looked at: in "-i --plan" the second word is the value of
    // -i and must not ask for a plan.
    const bool isValue = !rest.empty() && TakesValue(rest.back());
    const PlanOption* option = isValue || word.compare(0, 2, "--") != 0 ? nullptr : FindPlanOption(word);
    if (option == nullptr) {
      rest.push_back(word);
      continue;
    }
    const std::size_t equals = word.find('=');
    if (!option->takesValue && equals != std::string::npos) {
      throw UsageError(std::string("option --") + option->name + " takes no value");
    }
    const char* value = nullptr;
    if (equals != std::string::npos) {
      value = word.c_str() + equals + 1;
    } else if (option->takesValue) {
      // The next word is taken whatever it looks like, and ++i keeps the loop from reading it
      // again.
      value = i + 1 < arguments.size() ? arguments[++i].c_str() : nullptr;
    }
    option->apply(option->name, value, options.plan);
    // Set for every plan option, so --shards 3 needs no --plan beside it.
    options.plan.asked = true;
  }
  options.analysis = ParseAnalysisOptions(std::move(rest));
  return options;
}

}  // namespace veltro::check
