/*
 * Turns a simulated cohort's true parameters into the integer millionths that the results file
 * prints. MakeEstimates walks the loci, asks FirstOccurrenceCodes which alleles occur in the data,
 * and passes their true or noisy frequencies, one population at a time, to PrintableFrequencies.
 * That function renormalises them and shifts single millionths until PrintedFloatSum, which reads
 * back the texts made by Millionths, gives 1.0f. The allele order must be settled before that
 * search, because a float sum depends on the order of its terms.
 */
#include "estimates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace veltro::sim {
namespace {

constexpr long long kLeastMillionths = 10000;  // kLeastFrequency in millionths

}  // namespace

std::vector<int> FirstOccurrenceCodes(const Cohort& cohort, int locus) {
  const std::size_t loci = static_cast<std::size_t>(LocusCount(cohort));
  std::vector<int> codes;
  for (std::size_t copy = 0; copy < 2 * cohort.individuals.size(); ++copy) {
    const int code = cohort.alleles[copy * loci + static_cast<std::size_t>(locus)];
    if (code != kMissingCode && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  return codes;
}

// The sign is written apart from the digits because integer division drops it for values between
// -1 and 0: -500000 / kMicro is 0, yet the text must be "-0.500000".
std::string Millionths(long long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%lld.%06lld", value < 0 ? "-" : "", std::llabs(value) / kMicro,
                std::llabs(value) % kMicro);
  return buffer;
}

float PrintedFloatSum(const std::vector<long long>& millionths) {
  float sum = 0.0f;
  for (long long value : millionths) {
    const float read = std::strtof(Millionths(value).c_str(), nullptr);
    sum = static_cast<float>(static_cast<double>(sum) + static_cast<double>(read));
  }
  return sum;
}

std::vector<long long> PrintableFrequencies(const std::vector<double>& frequencies) {
  double total = 0.0;
  for (double f : frequencies) total += f;
  std::vector<long long> micro;
  long long sum = 0;
  for (double f : frequencies) {
    // Raising rare alleles to the floor can push the sum past one million, and the largest allele
    // then gives up the excess. For 0.5 and 0.001 the shares are 998004 and 1996; the second
    // becomes 10000, the sum 1008004, and the first drops to 990000.
    micro.push_back(std::max(kLeastMillionths, std::llround(f / total * kMicro)));
    sum += micro.back();
  }
  const auto largest = std::max_element(micro.begin(), micro.end()) - micro.begin();
  micro[static_cast<std::size_t>(largest)] += kMicro - sum;
  if (PrintedFloatSum(micro) == 1.0f) return micro;
  // The decimal sum is exact but the float sum is not: move a few millionths
  // between the last allele and another until the float rounding comes out.
  const std::size_t last = micro.size() - 1;
  // What one allele gains the other loses, so the integer sum stays at one million. Small steps
  // come first to keep the result close to the input.
  for (long long step = 1; step <= 1000; ++step) {
    for (std::size_t partner = 0; partner < last; ++partner) {
      for (long long sign : {1LL, -1LL}) {
        std::vector<long long> trial = micro;
        trial[last] += sign * step;
        trial[partner] -= sign * step;
        if (trial[last] < kLeastMillionths || trial[partner] < kLeastMillionths) continue;
        if (PrintedFloatSum(trial) == 1.0f) return trial;
      }
    }
  }
  // Rarely every pair leaves the float sum one unit short: the rounding
  // errors of the partial sums all lean the same way. Moving millionths
  // through a third allele changes more partial sums at once.
  for (long long move = -30; move <= 30; ++move) {
    for (long long through = -30; through <= 30; ++through) {
      for (std::size_t first = 0; first < last; ++first) {
        for (std::size_t second = 0; second < last; ++second) {
          if (second == first) continue;
          std::vector<long long> trial = micro;
          // The three changes cancel: with move 3 and through -1 the last allele gains 3, the
          // first loses 2 and the second loses 1. This needs at least three alleles, since first
          // and second must differ and neither is the last.
          trial[last] += move;
          trial[first] -= move + through;
          trial[second] += through;
          if (*std::min_element(trial.begin(), trial.end()) < kLeastMillionths) continue;
          if (PrintedFloatSum(trial) == 1.0f) return trial;
        }
      }
    }
  }
  throw std::logic_error("no frequencies with an exact single-precision sum");
}

Estimates MakeEstimates(const Cohort& cohort, const SimOptions& options, SimRandom& random) {
  const double noise = options.estimationNoise;
  Estimates e;
  e.rate = options.generations;
  // Draws follow a fixed order: the rate, the admixed proportions, then frequencies by locus,
  // population and allele. Without noise nothing is drawn.
  if (noise > 0.0) e.rate *= std::exp(noise * Normal(random));
  for (const Individual& person : cohort.individuals) {
    double q = person.q;
    if (noise > 0.0 && person.pop == 3) q += noise * Normal(random);
    // Parental individuals get no noise but are clamped as well, so a true 1.0 is written as
    // 999000.
    e.q.push_back(std::clamp(std::llround(q * kMicro), 1000LL, 999000LL));
  }
  const int loci = LocusCount(cohort);
  const std::size_t copies = 2 * cohort.individuals.size();
  for (int l = 0; l < loci; ++l) {
    const std::vector<int> codes = FirstOccurrenceCodes(cohort, l);
    e.offset.push_back(static_cast<int>(e.code.size()));
    e.code.insert(e.code.end(), codes.begin(), codes.end());
    int missing = 0;
    for (std::size_t copy = 0; copy < copies; ++copy) missing += cohort.alleles[copy * loci + l] == kMissingCode;
    e.missingCopies.push_back(missing);
    std::vector<long long> columns[2];
    for (int pop = 0; pop < 2; ++pop) {
      std::vector<double> values;
      for (int code : codes) {
        double f = Frequency(cohort.freqs, l, code - 1, pop);
        if (noise > 0.0) f = std::max(kLeastFrequency, f + noise * Normal(random));
        values.push_back(f);
      }
      columns[pop] = PrintableFrequencies(values);
    }
    for (std::size_t k = 0; k < codes.size(); ++k) {
      e.freq.push_back(columns[0][k]);
      e.freq.push_back(columns[1][k]);
    }
  }
  return e;
}

}  // namespace veltro::sim
