/*
 * Compares the observed genotypes with those the .Q and .P predict under four readings of the .P,
 * and throws when another reading fits clearly better than the one given. CheckOrientation first
 * has OrderScores and OtherOrder settle on one rival column order, then goes over the same evenly
 * spread markers again to sum log-likelihoods and expected counts. BestReading picks the largest
 * of the four sums, and RefuseMisfit turns a clear win into an error with advice.
 */
#include "prepare/orientation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "prepare/prepare_error.h"

namespace veltro::prepare {
namespace {

constexpr double kLeastFrequency = 1e-6;  // keeps the logarithms finite
// In natural logarithms: the other reading must make the genotypes more than e^10, about 22,000,
// times as probable.
constexpr double kMargin = 10.0;

// Copies of allele 2 in a genotype byte; -1 when missing.
int Allele2Copies(std::uint8_t genotype) {
  const std::uint8_t a = CopyOf(genotype, 0);
  const std::uint8_t b = CopyOf(genotype, 1);
  // One missing allele is enough to make the whole genotype count as missing.
  if (a == kNoAllele || b == kNoAllele) return -1;
  return (a == kAllele2) + (b == kAllele2);
}

// The result is indexed by copies of allele 2: f = 0.3 gives 0.49, 0.42 and 0.09. Without the
// clamp, f = 0 would give one or two copies probability zero, and a single such genotype would
// send the log-likelihood to minus infinity.
std::array<double, 3> GenotypeProbabilities(double f) {
  f = std::clamp(f, kLeastFrequency, 1.0 - kLeastFrequency);
  return {(1.0 - f) * (1.0 - f), 2.0 * f * (1.0 - f), f * f};
}

// The markers checked: at most kCheckedMarkers, evenly spread.
size_t CheckedMarker(long long k, long long loci, long long checked) { return static_cast<size_t>(k * loci / checked); }

double Predicted(const PopulationValues& q, const PopulationValues& p, const std::vector<int>& order) {
  double f = 0.0;
  // order[k] is the .P column paired with .Q column k. With q = (0.8, 0.2) and p = (0.1, 0.9), the
  // identity gives 0.26 and the swap 0.74.
  for (size_t k = 0; k < q.size(); ++k) f += q[k] * p[static_cast<size_t>(order[k])];
  return f;
}

// score[i][j]: the covariance, summed over the checked markers, of the copies
// of allele 2 with q_i p_j; the order o covaries by the sum of score[i][o(i)].
std::vector<std::vector<double>> OrderScores(const InputData& data, const std::vector<PopulationValues>& q,
                                             const std::vector<PopulationValues>& p, long long checked) {
  const long long loci = static_cast<long long>(data.markers.size());
  const size_t samples = data.samples.size();
  const size_t populations = q[0].size();
  std::vector<std::vector<double>> score(populations, std::vector<double>(populations, 0.0));
  for (long long k = 0; k < checked; ++k) {
    const size_t l = CheckedMarker(k, loci, checked);
    const std::uint8_t* genotypes = &data.genotypes[l * samples];
    double copiesSum = 0.0;
    long long observed = 0;
    for (size_t n = 0; n < samples; ++n) {
      const int copies = Allele2Copies(genotypes[n]);
      if (copies < 0) continue;
      copiesSum += copies;
      ++observed;
    }
    if (observed == 0) continue;
    // Centring on the marker's own mean leaves only the differences between samples; a marker
    // where all have the same number of copies adds nothing to any order.
    const double mean = copiesSum / static_cast<double>(observed);
    std::vector<double> weighted(populations, 0.0);  // per .Q column: sum of q_i (copies - mean)
    for (size_t n = 0; n < samples; ++n) {
      const int copies = Allele2Copies(genotypes[n]);
      if (copies < 0) continue;
      for (size_t i = 0; i < populations; ++i) weighted[i] += q[n][i] * (copies - mean);
    }
    for (size_t i = 0; i < populations; ++i) {
      // p is the same for all samples of a marker, so it can multiply the finished sum instead of
      // entering the sample loop.
      for (size_t j = 0; j < populations; ++j) score[i][j] += weighted[i] * p[l][j];
    }
  }
  return score;
}

// The order other than the identity that the scores favour (the swap for two).
std::vector<int> OtherOrder(const std::vector<std::vector<double>>& score) {
  std::vector<int> order(score.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<int> best;
  double bestScore = 0.0;
  // next_permutation advances before the first pass, so the sorted identity is skipped; the loop
  // ends when the orders wrap round to it. Eight populations mean 40,319 orders.
  while (std::next_permutation(order.begin(), order.end())) {
    double total = 0.0;
    for (size_t i = 0; i < order.size(); ++i) total += score[i][static_cast<size_t>(order[i])];
    // The first order is taken whatever its total, which may be negative; on equal totals the
    // earlier one stays.
    if (!best.empty() && total <= bestScore) continue;
    best = order;
    bestScore = total;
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
  // OrderScores reads q[0], so it needs at least one sample; without any, the identity stands in.
  check.otherOrder = samples == 0 ? identity : OtherOrder(OrderScores(data, q, p, check.markers));
  for (long long k = 0; k < check.markers; ++k) {
    // Must pick the same markers as OrderScores. Of 5000 markers, k = 0, 1, 2, 3 picks 0, 2, 5, 7;
    // with 2000 or fewer, each is picked once.
    const size_t l = CheckedMarker(k, loci, check.markers);
    const std::uint8_t* genotypes = &data.genotypes[l * samples];
    for (size_t n = 0; n < samples; ++n) {
      const int copies = Allele2Copies(genotypes[n]);
      if (copies < 0) continue;
      const double given = Predicted(q[n], p[l], identity);
      const double swapped = Predicted(q[n], p[l], check.otherOrder);
      // The entries follow the values of Reading. Flipping the alleles turns f into 1 - f because
      // a sample's proportions sum to 1.
      const std::array<double, 4> f = {given, 1.0 - given, swapped, 1.0 - swapped};
      for (int r = 0; r < 4; ++r) check.logLikelihood[r] += std::log(GenotypeProbabilities(f[r])[copies]);
      check.observed[copies] += 1.0;
      // Missing genotypes were skipped above, so the observed and the expected counts cover the
      // same genotypes.
      for (int c = 0; c < 3; ++c) {
        check.predicted[c] += GenotypeProbabilities(given)[c];
        check.predictedFlipped[c] += GenotypeProbabilities(1.0 - given)[c];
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
  const auto& ll = check.logLikelihood;
  // The position of the largest sum is the Reading itself; on a tie the first wins, so kAsGiven is
  // preferred to an equal fit.
  return static_cast<Reading>(std::max_element(ll.begin(), ll.end()) - ll.begin());
}

void RefuseMisfit(const OrientationCheck& check, const std::string& pName, bool flipped) {
  const Reading best = BestReading(check);
  if (best == kAsGiven || check.logLikelihood[best] - check.logLikelihood[kAsGiven] <= kMargin) return;
  // The remedy for flipped alleles is the opposite of the present setting of --flip-p.
  const char* flipAdvice = flipped ? "leave out --flip-p" : "give --flip-p";
  std::string message = pName + ": the genotype counts predicted from the .Q and this .P do not fit the observed ones";
  message += " (log-likelihood " + std::to_string(check.logLikelihood[kAsGiven]) + " against " +
             std::to_string(check.logLikelihood[best]) + " over " + std::to_string(check.markers) + " markers); ";
  if (best == kAllelesFlipped) {
    message += std::string("they fit when its frequencies are taken as those of the other allele: ") + flipAdvice +
               " if that is how it was written";
  } else if (check.otherOrder.size() == 2) {
    message += best == kColumnsSwapped
                   ? "they fit when its two columns are swapped: its populations are in the other order than the .Q's"
                   : std::string("they fit when its columns are swapped and its frequencies taken as those of the "
                                 "other allele: its populations are in the other order than the .Q's, and ") +
                         flipAdvice;
  } else {
    const std::string order = "they fit better with its columns in the order " + OrderText(check.otherOrder) +
                              ": its populations are in another order than the .Q's";
    message += best == kColumnsSwapped ? order
                                       : order + ", and its frequencies are of the other allele: " + flipAdvice;
  }
  throw PrepareError(message);
}

}  // namespace veltro::prepare
