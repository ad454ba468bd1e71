// Checks that the .P orientation fits the genotypes: which allele its
// frequencies refer to and which of its columns goes with which .Q column.
// For each sample and checked marker the .Q and .P predict the frequency of
// allele 2, f = q1 p1 + ... + qK pK, and so the genotype probabilities f^2,
// 2f(1-f), (1-f)^2 of two, one and no copies; the log-likelihood of the
// observed genotypes is compared across the four readings of the .P (as
// given, alleles flipped, columns reordered, both). For two populations the
// other order is the swap of the two columns; for more it is the order, of
// the K! - 1 others, under which the predicted frequencies covary most with
// the observed copies of allele 2 (over the samples of each checked marker),
// so that one further likelihood stands for every other order.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "prepare/ancestry_files.h"
#include "prepare/input_data.h"

namespace veltro::prepare {

enum Reading { kAsGiven = 0, kAllelesFlipped = 1, kColumnsSwapped = 2, kBothSwapped = 3 };

struct OrientationCheck {
  long long markers = 0;                    // markers checked (evenly spread, at most kCheckedMarkers)
  std::array<double, 4> logLikelihood{};   // per Reading
  std::array<double, 3> observed{};         // genotypes with 0, 1, 2 copies of allele 2
  std::array<double, 3> predicted{};        // expected counts, .P as given
  std::array<double, 3> predictedFlipped{};  // expected counts, alleles flipped
  std::vector<int> otherOrder;             // .P column (from 0) per .Q column under kColumnsSwapped
};

constexpr long long kCheckedMarkers = 2000;

// q: per sample, its proportions; p: per kept marker, the frequencies of
// allele 2; both with the same number of populations (2 to 8) in one order.
OrientationCheck CheckOrientation(const InputData& data, const std::vector<PopulationValues>& q,
                                  const std::vector<PopulationValues>& p);

// "2,3,1": an order of .P columns from 1, for messages.
std::string OrderText(const std::vector<int>& order);

// The reading that fits best.
Reading BestReading(const OrientationCheck& check);

// Throws PrepareError, saying which reading fits, when another reading fits
// the genotypes better than the one given by more than a log-likelihood of
// 10. p_name names the .P file; flipped tells that --flip-p was given.
void RefuseMisfit(const OrientationCheck& check, const std::string& pName, bool flipped);

}  // namespace veltro::prepare
