#include "prepare/orientation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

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

// The markers checked: at most kCheckedMarkers, evenly spread.
size_t CheckedMarker(long long k, long long loci, long long checked) { return static_cast<size_t>(k * loci / checked); }

double Predicted(const PopulationValues& q, const PopulationValues& p, const std::vector<int>& order) {
  double f = 0.0;
  for (size_t k = 0; k < q.size(); ++k) f += q[k] * p[static_cast<size_t>(order[k])];
  return f;
}

// score[i][j]: the covariance, summed over the checked markers, of the copies
// of allele 2 with q_i p_j; the order o covaries by the sum of score[i][o(i)].
std::vector<std::vector<double>> OrderScores(const InputData& data, const std::vector<PopulationValues>& q,
                                             const std::vector<PopulationValues>& p, long long checked) {
  const long long loci = static_cast<long long>(data.markers.size());
  const size_t samples = data.samples.size();
  const size_t k_count = q[0].size();
  std::vector<std::vector<double>> score(k_count, std::vector<double>(k_count, 0.0));
  for (long long k = 0; k < checked; ++k) {
    const size_t l = CheckedMarker(k, loci, checked);
    const std::uint8_t* genotypes = &data.genotypes[l * samples];
    double copies_sum = 0.0;
    long long observed = 0;
    for (size_t n = 0; n < samples; ++n) {
      const int copies = Allele2Copies(genotypes[n]);
      if (copies < 0) continue;
      copies_sum += copies;
      ++observed;
    }
    if (observed == 0) continue;
    const double mean = copies_sum / static_cast<double>(observed);
    std::vector<double> weighted(k_count, 0.0);  // per .Q column: sum of q_i (copies - mean)
    for (size_t n = 0; n < samples; ++n) {
      const int copies = Allele2Copies(genotypes[n]);
      if (copies < 0) continue;
      for (size_t i = 0; i < k_count; ++i) weighted[i] += q[n][i] * (copies - mean);
    }
    for (size_t i = 0; i < k_count; ++i) {
      for (size_t j = 0; j < k_count; ++j) score[i][j] += weighted[i] * p[l][j];
    }
  }
  return score;
}

// The order other than the identity that the scores favour (the swap for two).
std::vector<int> OtherOrder(const std::vector<std::vector<double>>& score) {
  std::vector<int> order(score.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<int> best;
  double best_score = 0.0;
  while (std::next_permutation(order.begin(), order.end())) {
    double total = 0.0;
    for (size_t i = 0; i < order.size(); ++i) total += score[i][static_cast<size_t>(order[i])];
    if (!best.empty() && total <= best_score) continue;
    best = order;
    best_score = total;
  }
  return best;
}

}  // namespace

OrientationCheck CheckOrientation(const InputData& data, const std::vector<PopulationValues>& q,
                                  const std::vector<PopulationValues>& p) {
  OrientationCheck check;
  const long long loci = static_cast<long long>(data.markers.size());
  const size_t samples = data.samples.size();
  check.markers = std::min(loci, kCheckedMarkers);
  std::vector<int> identity(q.empty() ? 0 : q[0].size());
  std::iota(identity.begin(), identity.end(), 0);
  check.other_order = samples == 0 ? identity : OtherOrder(OrderScores(data, q, p, check.markers));
  for (long long k = 0; k < check.markers; ++k) {
    const size_t l = CheckedMarker(k, loci, check.markers);
    const std::uint8_t* genotypes = &data.genotypes[l * samples];
    for (size_t n = 0; n < samples; ++n) {
      const int copies = Allele2Copies(genotypes[n]);
      if (copies < 0) continue;
      const double given = Predicted(q[n], p[l], identity);
      const double swapped = Predicted(q[n], p[l], check.other_order);
      const std::array<double, 4> f = {given, 1.0 - given, swapped, 1.0 - swapped};
      for (int r = 0; r < 4; ++r) check.log_likelihood[r] += std::log(GenotypeProbabilities(f[r])[copies]);
      check.observed[copies] += 1.0;
      for (int c = 0; c < 3; ++c) {
        check.predicted[c] += GenotypeProbabilities(given)[c];
        check.predicted_flipped[c] += GenotypeProbabilities(1.0 - given)[c];
      }
    }
  }
  return check;
}

std::string OrderText(const std::vector<int>& order) {
  std::string text;
  for (size_t i = 0; i < order.size(); ++i) text += (i == 0 ? "" : ",") + std::to_string(order[i] + 1);
  return text;
}

Reading BestReading(const OrientationCheck& check) {
  const auto& ll = check.log_likelihood;
  return static_cast<Reading>(std::max_element(ll.begin(), ll.end()) - ll.begin());
}

void RefuseMisfit(const OrientationCheck& check, const std::string& p_name, bool flipped) {
  const Reading best = BestReading(check);
  if (best == kAsGiven || check.log_likelihood[best] - check.log_likelihood[kAsGiven] <= kMargin) return;
  const char* flip_advice = flipped ? "leave out --flip-p" : "give --flip-p";
  std::string message = p_name + ": the genotype counts predicted from the .Q and this .P do not fit the observed ones";
  message += " (log-likelihood " + std::to_string(check.log_likelihood[kAsGiven]) + " against " +
             std::to_string(check.log_likelihood[best]) + " over " + std::to_string(check.markers) + " markers); ";
  if (best == kAllelesFlipped) {
    message += std::string("they fit when its frequencies are taken as those of the other allele: ") + flip_advice +
               " if that is how it was written";
  } else if (check.other_order.size() == 2) {
    message += best == kColumnsSwapped
                   ? "they fit when its two columns are swapped: its populations are in the other order than the .Q's"
                   : std::string("they fit when its columns are swapped and its frequencies taken as those of the "
                                 "other allele: its populations are in the other order than the .Q's, and ") +
                         flip_advice;
  } else {
    const std::string order = "they fit better with its columns in the order " + OrderText(check.other_order) +
                              ": its populations are in another order than the .Q's";
    message += best == kColumnsSwapped ? order
                                       : order + ", and its frequencies are of the other allele: " + flip_advice;
  }
  throw PrepareError(message);
}

}  // namespace veltro::prepare
