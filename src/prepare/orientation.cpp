#include "prepare/orientation.h"

#include <algorithm>
#include <cmath>

#include "prepare/prepare_error.h"

namespace veltro::prepare {
namespace {

constexpr double kLeastFrequency = 1e-6;  // keeps the logarithms finite
constexpr double kMargin = 10.0;

// Copies of allele 2 in a genotype byte; -1 when missing.
int Allele2Copies(std::uint8_t genotype) {
  const std::uint8_t a = CopyOf(genotype, 0);
  const std::uint8_t b = CopyOf(genotype, 1);
  if (a == kNoAllele || b == kNoAllele) return -1;
  return (a == kAllele2) + (b == kAllele2);
}

std::array<double, 3> GenotypeProbabilities(double f) {
  f = std::clamp(f, kLeastFrequency, 1.0 - kLeastFrequency);
  return {(1.0 - f) * (1.0 - f), 2.0 * f * (1.0 - f), f * f};
}

}  // namespace

OrientationCheck CheckOrientation(const InputData& data, const std::vector<ColumnPair>& q,
                                  const std::vector<ColumnPair>& p) {
  OrientationCheck check;
  const long long loci = static_cast<long long>(data.markers.size());
  const std::size_t samples = data.samples.size();
  check.markers = std::min(loci, kCheckedMarkers);
  for (long long k = 0; k < check.markers; ++k) {
    const std::size_t l = static_cast<std::size_t>(k * loci / check.markers);
    const std::uint8_t* genotypes = &data.genotypes[l * samples];
    for (std::size_t n = 0; n < samples; ++n) {
      const int copies = Allele2Copies(genotypes[n]);
      if (copies < 0) continue;
      const double given = q[n].first * p[l].first + q[n].second * p[l].second;
      const double swapped = q[n].first * p[l].second + q[n].second * p[l].first;
      const std::array<double, 4> f = {given, 1.0 - given, swapped, 1.0 - swapped};
      for (int r = 0; r < 4; ++r) check.logLikelihood[r] += std::log(GenotypeProbabilities(f[r])[copies]);
      check.observed[copies] += 1.0;
      for (int c = 0; c < 3; ++c) {
        check.predicted[c] += GenotypeProbabilities(given)[c];
        check.predictedFlipped[c] += GenotypeProbabilities(1.0 - given)[c];
      }
    }
  }
  return check;
}

Reading BestReading(const OrientationCheck& check) {
  const auto& ll = check.logLikelihood;
  return static_cast<Reading>(std::max_element(ll.begin(), ll.end()) - ll.begin());
}

void RefuseMisfit(const OrientationCheck& check, const std::string& pName, bool flipped) {
  const Reading best = BestReading(check);
  if (best == kAsGiven || check.logLikelihood[best] - check.logLikelihood[kAsGiven] <= kMargin) return;
  const char* flipAdvice = flipped ? "leave out --flip-p" : "give --flip-p";
  std::string message = pName + ": the genotype counts predicted from the .Q and this .P do not fit the observed ones";
  message += " (log-likelihood " + std::to_string(check.logLikelihood[kAsGiven]) + " against " +
             std::to_string(check.logLikelihood[best]) + " over " + std::to_string(check.markers) + " markers); ";
  if (best == kAllelesFlipped) {
    message += std::string("they fit when its frequencies are taken as those of the other allele: ") + flipAdvice +
               " if that is how it was written";
  } else if (best == kColumnsSwapped) {
    message += "they fit when its two columns are swapped: its populations are in the other order than the .Q's";
  } else {
    message += std::string("they fit when its columns are swapped and its frequencies taken as those of the other "
                           "allele: its populations are in the other order than the .Q's, and ") + flipAdvice;
  }
  throw PrepareError(message);
}

}  // namespace veltro::prepare
