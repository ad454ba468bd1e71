// Estimates file reader.
//
// Estimates file: decimal numbers separated by any white space, nothing
// else. In order: the rate; per individual its ancestry proportion (its
// share of the first population; for more than two populations its share of
// each); then per locus, per population, one
// frequency per allele in allele-index order. Every number is read at single
// precision and widened.
//
// Debug dump "debugdatain": "Q[i]=..   1-Q[i]=.. " per individual, then per
// locus its allele count and one row of "%1.3f " frequencies per allele.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/file_handle.h"
#include "base/kill.h"
#include "estimates/number_text.h"
#include "estimates/parser.h"
#include "estimates/ranges.h"

namespace veltro {
namespace {

// How many values the data file calls for.
struct ExpectedCount {
  long long frequencies = 0;  // sum of NumAlleles over loci
  long long proportions = 0;  // NUMINDS times ProportionsPerIndividual
  long long total = 0;        // 1 + proportions + MAXPOPS * frequencies
};

ExpectedCount ExpectedValues(const Settings& settings, const AlleleCoding& coding) {
  ExpectedCount count;
  for (int l = 0; l < settings.NUMLOCI; ++l) count.frequencies += coding.NumAlleles[static_cast<std::size_t>(l)];
  count.proportions = static_cast<long long>(settings.NUMINDS) * ProportionsPerIndividual(settings);
  count.total = 1 + count.proportions + settings.MAXPOPS * count.frequencies;
  return count;
}

// What a scan of the file found: the values (at most the expected count are
// kept), how many numbers there were, and the first word that is not one.
struct ValueScan {
  std::vector<float> values;
  long long found = 0;
  bool unreadable = false;
  std::string badWord;
  long long badLine = 0;
};

// No number of the file is this long; a longer word is refused without
// reading it to its end, which a file linked to a device of endless NUL bytes
// never reaches.
constexpr std::size_t kLongestWord = 4096;

// Reads the next white-space separated word, or its first kLongestWord
// characters; false at the end of the file. line counts the line feeds
// passed, so it is the word's line from 1.
bool NextWord(std::FILE* file, std::string& word, long long& line) {
  word.clear();
  int c;
  while ((c = std::fgetc(file)) != EOF && std::isspace(c)) {
    if (c == '\n') ++line;
  }
  if (c == EOF) return false;
  do {
    word.push_back(static_cast<char>(c));
  } while (word.size() < kLongestWord && (c = std::fgetc(file)) != EOF && !std::isspace(c));
  if (c == '\n') std::ungetc(c, file);
  return true;
}

// Reads the whole file, keeping the first keep values and stopping at the
// first word that is not a number.
ValueScan ScanValues(std::FILE* file, long long keep) {
  ValueScan scan;
  std::string word;
  long long line = 1;
  while (NextWord(file, word, line)) {
    if (word.size() >= kLongestWord || !IsDecimal(word)) {
      scan.unreadable = true;
      scan.badWord = word;
      scan.badLine = line;
      break;
    }
    if (scan.found < keep) scan.values.push_back(std::strtof(word.c_str(), nullptr));
    ++scan.found;
  }
  return scan;
}

[[noreturn]] void RefuseFile(const std::string& name, const Settings& settings, const ExpectedCount& expected,
                             const ValueScan& scan) {
  if (scan.unreadable) {
    std::printf(
        "The estimates file \"%s\" holds \"%.40s\" as value %lld (line %lld), which is not a number; %lld values "
        "were expected (1 rate + %lld ancestry proportions + %d x %lld allele frequencies) and %lld were read before "
        "it; it does not match the data file.\n",
        name.c_str(), scan.badWord.c_str(), scan.found + 1, scan.badLine, expected.total, expected.proportions,
        settings.MAXPOPS, expected.frequencies, scan.found);
  } else {
    std::printf(
        "The estimates file \"%s\" holds %lld values where %lld were expected (1 rate + %lld ancestry proportions + "
        "%d x %lld allele frequencies); it does not match the data file.\n",
        name.c_str(), scan.found, expected.total, expected.proportions, settings.MAXPOPS, expected.frequencies);
  }
  Kill();
}

// Sets R and Q from the values and prints the summary line. Returns the
// position of the first frequency.
std::size_t StoreRateAndProportions(const Settings& settings, const std::vector<float>& values,
                                    const std::vector<IndividualInfo>& Individuals, Estimates& estimates) {
  const float rate = values[0];
  float sum = 0.0f;
  int counted = 0;
  std::size_t next = 1;
  const int perIndividual = ProportionsPerIndividual(settings);
  for (int i = 0; i < settings.NUMINDS; ++i, next += static_cast<std::size_t>(perIndividual)) {
    const std::size_t n = static_cast<std::size_t>(i);
    const std::size_t row = n * static_cast<std::size_t>(settings.MAXPOPS);
    const float q = values[next];
    estimates.R[n] = rate;
    if (perIndividual == 1) {
      estimates.Q[row] = q;
      estimates.Q[row + 1] = static_cast<float>(1.0f - q);
    } else {
      for (int k = 0; k < perIndividual; ++k) estimates.Q[row + static_cast<std::size_t>(k)] = values[next + static_cast<std::size_t>(k)];
    }
    if (settings.USEPOPINFO == 0 || Individuals[n].popflag == 0) {
      sum = static_cast<float>(static_cast<double>(sum) + q);
      ++counted;
    }
  }
  if (counted == 0) {
    // 0 / 0: printed as "nan" whatever sign the platform gives it.
    std::printf("Done. [ R=%f, Q=nan ]\n", static_cast<double>(rate));
  } else {
    const float average = sum / static_cast<float>(counted);
    std::printf("Done. [ R=%f, Q=%f ]\n", static_cast<double>(rate), static_cast<double>(average));
  }
  return next;
}

// Sets P from the values starting at next and warns about every locus and
// population whose frequencies do not sum to exactly 1 in single precision.
void StoreFrequencies(const Settings& settings, const AlleleCoding& coding, const std::vector<float>& values,
                      const std::vector<int>& rowOfAllele, std::size_t next, Estimates& estimates) {
  for (int l = 0; l < settings.NUMLOCI; ++l) {
    const int alleles = coding.NumAlleles[static_cast<std::size_t>(l)];
    for (int k = 0; k < settings.MAXPOPS; ++k) {
      float sum = 0.0f;
      for (int a = 0; a < alleles; ++a) {
        double& p = estimates.P[FrequencyIndex(settings, l, k, a)];
        p = values[FrequencyPosition(settings, coding, rowOfAllele, next, l, k, a)];
        sum = static_cast<float>(static_cast<double>(sum) + p);
      }
      if (sum != 1.0f) {
        std::printf("\n\n Error importing parms at locus %d: sum of alleles freqs in pop %d is %f \n", l, k,
                    static_cast<double>(sum));
      }
    }
    next += static_cast<std::size_t>(settings.MAXPOPS) * static_cast<std::size_t>(alleles);
  }
}

// An impossible estimate would run to the end on meaningless numbers, or
// stop in a zero likelihood that blames the frequencies.
void RefuseOutOfRange(const std::string& name, const std::vector<OutOfRange>& found) {
  if (found.empty()) return;
  constexpr std::size_t kShown = 10;
  for (std::size_t i = 0; i < found.size() && i < kShown; ++i) {
    std::printf("The estimates file \"%s\" gives %g as %s, which must lie %s.\n", name.c_str(), found[i].value,
                found[i].what.c_str(), found[i].range.c_str());
  }
  if (found.size() > kShown) std::printf("... and %zu more values outside their ranges.\n", found.size() - kShown);
  Kill();
}

}  // namespace

void ReadEstimates(std::FILE* file, const std::string& name, const Settings& settings, const AlleleCoding& coding,
                   const std::vector<IndividualInfo>& Individuals, Estimates& estimates,
                   const std::vector<int>& rowOfAllele) {
  const ExpectedCount expected = ExpectedValues(settings, coding);
  const ValueScan scan = ScanValues(file, expected.total);
  if (scan.unreadable || scan.found != expected.total) RefuseFile(name, settings, expected, scan);
  RefuseOutOfRange(name, EstimatesOutOfRange(settings, coding, scan.values, rowOfAllele));
  const std::size_t next = StoreRateAndProportions(settings, scan.values, Individuals, estimates);
  StoreFrequencies(settings, coding, scan.values, rowOfAllele, next, estimates);
}

void WriteDebugDump(std::FILE* out, const Settings& settings, const AlleleCoding& coding,
                    const Estimates& estimates) {
  for (int i = 0; i < settings.NUMINDS; ++i) {
    const std::size_t row = static_cast<std::size_t>(i) * static_cast<std::size_t>(settings.MAXPOPS);
    std::fprintf(out, "Q[%d]=%f   1-Q[%d]=%f \n", i + 1, estimates.Q[row], i + 1, estimates.Q[row + 1]);
  }
  for (int l = 0; l < settings.NUMLOCI; ++l) {
    const int alleles = coding.NumAlleles[static_cast<std::size_t>(l)];
    std::fprintf(out, "Locus %d : ", l + 1);
    std::fprintf(out, "\n");
    std::fprintf(out, "%d allele(s) \n", alleles);
    for (int a = 0; a < alleles; ++a) {
      for (int k = 0; k < settings.MAXPOPS; ++k) {
        std::fprintf(out, "%1.3f ", estimates.P[FrequencyIndex(settings, l, k, a)]);
      }
      std::fprintf(out, "\n");
    }
    std::fprintf(out, "\n");
  }
}

void ReadParameters(const Settings& settings, const std::string& path, const AlleleCoding& coding,
                    const std::vector<int>& rowOfAllele, const std::vector<IndividualInfo>& Individuals,
                    Estimates& estimates, OutputRegistry& registry, const std::string& dumpName) {
  std::printf("Reading parameters from \"%s\" ... \n", path.c_str());
  {
    FileHandle file(std::fopen(path.c_str(), "r"));
    if (!file) {
      std::printf("\n\n Unable to open the file %s.\n", path.c_str());
      Kill();
    }
    ReadEstimates(file.get(), path, settings, coding, Individuals, estimates, rowOfAllele);
  }
  // The dump is for inspection only; the run does not depend on it.
  OutputFile dump(dumpName, registry);
  if (dump.stream() == nullptr) {
    std::printf("\n\n Warning: cannot create the file \"%s\"; the estimates as read are not dumped.\n", dumpName.c_str());
    return;
  }
  WriteDebugDump(dump.stream(), settings, coding, estimates);
  if (!dump.Commit()) {
    std::printf("\n\n Warning: cannot write the file \"%s\"; the estimates as read are not dumped.\n", dumpName.c_str());
  }
}

}  // namespace veltro
