/*
 * Turns the words of the command line into a MultiwayOptions, starting from the struct's defaults.
 * The environment's thread count is applied first, then the words from left to right. Each word is
 * split into a name and a value, the name is checked against the known list, and SetOption
 * converts and stores the value. Numbers go through one range-checked reader, and a bad value ends
 * the parsing with a UsageError that names the option.
 */
#include "multiway_cmd/multiway_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace veltro::multiway {
namespace {

// Accepts text only when strtoll consumes all of it: "12x" leaves end at the x and is refused, and
// so is a number too big for long long, through errno. An empty value never reaches strtoll, so
// end stays null; it is tested first in the condition so that *end is not read then. Both bounds
// are inclusive.
long long WholeNumber(const std::string& name, const std::string& value, long long low, long long high) {
  char* end = nullptr;
  errno = 0;
  const long long number = value.empty() ? 0 : std::strtoll(value.c_str(), &end, 10);
  if (value.empty() || errno != 0 || *end != '\0' || number < low || number > high) {
    throw UsageError("option --" + name + " needs a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + value + "\"");
  }
  return number;
}

void SetOption(const std::string& name, const std::string& value, MultiwayOptions& o) {
  if (name == "out") {
    // The prefix gets endings such as "_results.tsv" appended, so one that ends in a slash would
    // leave files without a stem of their own in that folder.
    if (value.empty() || value.back() == '/') throw UsageError("option --out needs a prefix of file names, not \"" + value + "\"");
    o.out = value;
  } else if (name == "seed") {
    o.hasSeed = true;
    // The upper bound is the largest 32-bit unsigned value, so the cast loses nothing.
    o.seed = static_cast<std::uint32_t>(WholeNumber(name, value, 0, 4294967295LL));
  } else if (name == "permutations") {
    o.permutations = static_cast<int>(WholeNumber(name, value, 1, 100000000));
  } else if (name == "permutation-seed") {
    o.permutationSeed = static_cast<std::uint32_t>(WholeNumber(name, value, 0, 4294967295LL));
  } else if (name == "regression") {
    if (value.empty()) throw UsageError("option --regression needs a traits file, not \"\"");
    o.regressionFile = value;
  } else {
    // Whatever name matched no branch above is taken as "threads". Callers must therefore pass
    // only names from kValued.
    o.threads = static_cast<int>(WholeNumber(name, value, 1, 4096));
  }
}

// These are the names offered to RefuseUnknownOption, help and version among them, although
// neither takes a value here. An option added to kValued needs its own branch in SetOption as
// well, or its value would be read as a thread count.
const std::vector<std::string> kNames = {"out", "seed", "threads", "permutations", "permutation-seed", "regression",
                                         "help", "version"};
const std::vector<std::string> kValued = {"out", "seed", "threads", "permutations", "permutation-seed", "regression"};

}  // namespace

MultiwayOptions ParseMultiwayOptions(const CommandWords& words) {
  MultiwayOptions options;
  // Read before the words, so that a --threads on the command line overwrites it. A variable set
  // to the empty string counts as unset; any other value passes the same check as the option, and
  // a bad one is reported as a bad --threads.
  if (const char* threads = std::getenv("VELTRO_THREADS"); threads != nullptr && *threads != '\0') {
    SetOption("threads", threads, options);
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.compare(0, 2, "--") != 0) throw UsageError("unexpected argument \"" + word + "\"");
    const std::size_t equals = word.find('=');
    // For "--seed=7" the equals sign is at 6, so 4 characters from position 2 give "seed". Without
    // an equals sign the rest of the word is the name.
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (std::find(kValued.begin(), kValued.end(), name) == kValued.end()) RefuseUnknownOption(word, kNames);
    if (equals != std::string::npos) {
      // Only the first equals sign splits the word, so a value may contain others. "--out=" passes
      // an empty value, which SetOption refuses.
      SetOption(name, word.substr(equals + 1), options);
    } else if (i + 1 < words.size()) {
      // The next word is the value whatever it looks like, even when it begins with dashes; the
      // increment keeps the loop from reading it again as an option.
      SetOption(name, words[++i], options);
    } else {
      throw UsageError("option --" + name + " needs a value");
    }
  }
  return options;
}

// The defaults quoted in this text (prefix multiway, 0 permutations, permutation seed 1) repeat
// the initial values in MultiwayOptions, so a change to one must be made in both.
const char* MultiwayUsage() {
  return "Usage: veltro multiway [--out PREFIX] [--seed N] [--threads N]\n"
         "                       [--permutations N [--permutation-seed N]]\n"
         "                       [--regression FILE]\n"
         "\n"
         "Analyses the run folder in the working directory for each of its K ancestral\n"
         "populations (a folder of veltro prepare --ancestries K, K from 2 to 8, or any\n"
         "folder whose mainparams sets MAXPOPS to K and whose results file gives K\n"
         "proportions per individual and K frequencies per allele). Every case and\n"
         "control goes through the ancestry model of K populations; for each\n"
         "population k it writes the group's mean ancestry from k per locus, the\n"
         "cases-only, control-only and case-control statistics of k against the other\n"
         "populations with their parametric-bootstrap null variance (MCREPS\n"
         "replicates per member), and the genome-wide largest statistics of EXTREMES\n"
         "null data sets simulated from the estimates. With --permutations N (cases\n"
         "and controls needed), also the permutation test of each population: the\n"
         "case and control labels shuffled N times within strata of similar global\n"
         "ancestry, every population tested on the same labellings. With --regression\n"
         "FILE (the traits.tsv of veltro prepare --trait), also the regression of the\n"
         "trait on each population's local dosage per locus.\n"
         "\n"
         "Files written (PREFIX default multiway):\n"
         "  PREFIX_results.tsv  one row per locus and population: the locus, its marker,\n"
         "                      the population, the mean ancestry of cases and controls,\n"
         "                      the three statistics (with --permutations also the\n"
         "                      permutation z, locus p and genome-wide p)\n"
         "  PREFIX_extremes.tsv one row per null data set: the largest cases-only and\n"
         "                      case-control statistic of each population\n"
         "  PREFIX_summary.txt  per population: the strongest locus of each statistic\n"
         "                      with its genome-wide p-value, and the threshold at 5 %\n"
         "                      for testing K populations: both from the largest |z|\n"
         "                      over all K populations in each null data set (or\n"
         "                      labelling); the statistics it headlines are those\n"
         "                      whose family-wise error holds for the run's inputs\n"
         "  PREFIX_report.html  a page of the summary and, per population, a Manhattan\n"
         "                      plot of each statistic (the headlined first, also as\n"
         "                      PREFIX_manhattan_K_STAT.svg) and the strongest loci\n"
         "  PREFIX_regression.tsv  with --regression: one row per population and locus,\n"
         "                      the regression's beta, se and p\n"
         "\n"
         "Options:\n"
         "  --out PREFIX        prefix of the files written (default multiway)\n"
         "  --seed N            seed of the generator (default: RANDOMIZE of\n"
         "                      extraparams; 0 there keeps the fixed default seed)\n"
         "  --threads N         worker threads (default VELTRO_THREADS, else every core)\n"
         "  --permutations N    case-control labellings of the permutation test\n"
         "                      (default 0: none)\n"
         "  --permutation-seed N  seed of the labellings' own generator (default 1)\n"
         "  --regression FILE   regress the trait of FILE (traits.tsv) on each\n"
         "                      population's local dosage, with the file's covariates\n"
         "                      and the other populations' global proportions\n"
         "  --help              this text; --version the version\n"
         "\n"
         "The manual, for every command: man veltro\n";
}

}  // namespace veltro::multiway
