#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model/retention.h"
#include "multiway/multiway_simulate.h"
#include "resampling/simulate.h"

namespace veltro {
namespace {

constexpr int kMissingCode = -9;

// Two populations drawn the K-population way are SimulateData's admixed
// individual, draw for draw: the same alleles, and the generator left at the
// same place, over linked, unlinked and zero-distance loci, three alleles,
// missing copies and proportions 0 and 1.
TEST(SimulateMultiway, TwoPopulationsDrawAsTheTwoPopulationSimulation) {
  Settings s;
  s.NUMINDS = 3;
  s.LINES = 2;
  s.NUMLOCI = 30;
  s.MAXPOPS = 2;
  s.MAXALLELES = 3;
  s.MISSING = kMissingCode;
  std::mt19937 engine(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  InputData data;
  data.Individuals.resize(3);
  for (IndividualInfo& person : data.Individuals) person.pop = 3;
  Estimates e;
  e.R = {2.0, 2.0, 2.0};
  e.Q = {0.3, 0.7, 1.0, 0.0, 0.0, 1.0};
  for (int l = 0; l < s.NUMLOCI; ++l) {
    const double kind = unit(engine);
    data.MapDistances.push_back(kind < 0.2 ? -1.0 : kind < 0.3 ? 0.0 : unit(engine));
  }
  e.Retention = RetentionTable(2.0, data.MapDistances);
  e.P.assign(static_cast<std::size_t>(s.NUMLOCI * 2 * 3), 0.0);
  std::vector<int> numAlleles(static_cast<std::size_t>(s.NUMLOCI));
  for (int l = 0; l < s.NUMLOCI; ++l) {
    numAlleles[static_cast<std::size_t>(l)] = l % 3 == 0 ? 3 : 2;
    for (int k = 0; k < 2; ++k) {
      const double f0 = unit(engine);
      e.P[FrequencyIndex(s, l, k, 0)] = f0;
      e.P[FrequencyIndex(s, l, k, 1)] = numAlleles[static_cast<std::size_t>(l)] == 3 ? (1 - f0) / 2 : 1 - f0;
      if (numAlleles[static_cast<std::size_t>(l)] == 3) e.P[FrequencyIndex(s, l, k, 2)] = (1 - f0) / 2;
    }
  }
  const MultiwayModel model = MultiwayModelOf(s, data, e);
  for (int n = 0; n < s.NUMINDS; ++n) {
    std::vector<int> specified(static_cast<std::size_t>(2 * s.NUMLOCI), 0);
    for (int at = 0; at < 2 * s.NUMLOCI; at += 7) specified[static_cast<std::size_t>(at)] = kMissingCode;
    std::vector<int> multiway = specified;
    RandomSource first, second;
    first.Seed(100u + static_cast<std::uint32_t>(n));
    second.Seed(100u + static_cast<std::uint32_t>(n));
    for (int round = 0; round < 5; ++round) {
      SimulateData(s, first, n, e, data, numAlleles, specified.data());
      SimulateMultiway(model, second, n, numAlleles.data(), multiway.data());
      ASSERT_EQ(multiway, specified) << "individual " << n << " round " << round;
    }
    EXPECT_EQ(second.BaseDraw(), first.BaseDraw()) << "individual " << n;
  }
}

// Three populations, each allele found in one population only, so that the
// alleles drawn are the ancestry states. Over many copies the states follow
// the chain: Q at the first locus, at a linked locus the joint frequency of
// (x before, y after) q_x ((1 - c) q_y + c [x == y]), after an unlinked gap
// q_x q_y, over a zero distance the state kept; and a missing copy stays
// missing. Each frequency is within 4.5 standard errors of a proportion
// over the copies drawn (a fixed seed, so the check is repeatable).
TEST(SimulateMultiway, AncestryStatesFollowTheChainOfTheProportions) {
  constexpr int K = 3, L = 4, kLines = 2, kAlleles = 3;
  const std::vector<double> Q = {0.5, 0.3, 0.2};
  const std::vector<double> distances = {0.0, 0.25, -1.0, 0.0};
  const double rate = 2.0;
  const double c = std::exp(-rate * 0.25);
  std::vector<double> P(static_cast<std::size_t>(L * K * kAlleles), 0.0);
  for (int l = 0; l < L; ++l) {
    for (int k = 0; k < K; ++k) P[static_cast<std::size_t>((l * K + k) * kAlleles + k)] = 1.0;
  }
  const std::vector<double> retention = RetentionTable(rate, distances);
  const std::vector<int> numAlleles(L, kAlleles);
  MultiwayModel model;
  model.populations = K;
  model.loci = L;
  model.lines = kLines;
  model.phased = true;
  model.missing = kMissingCode;
  model.slots = kAlleles;
  model.Q = Q.data();
  model.P = P.data();
  model.retention = retention.data();

  const int calls = 20000, copies = calls * kLines;
  // count[l][x][y]: copies in state x at locus l - 1 and y at l (row 0:
  // the first locus, x = 0).
  std::vector<double> count(static_cast<std::size_t>(L * K * K), 0.0);
  auto at = [](int l, int x, int y) { return static_cast<std::size_t>((l * K + x) * K + y); };
  RandomSource random;
  random.Seed(29u);
  std::vector<int> drawn(static_cast<std::size_t>(kLines * L), 0);
  drawn[static_cast<std::size_t>(L + 2)] = kMissingCode;  // copy 1 at locus 2
  for (int call = 0; call < calls; ++call) {
    SimulateMultiway(model, random, 0, numAlleles.data(), drawn.data());
    ASSERT_EQ(drawn[static_cast<std::size_t>(L + 2)], kMissingCode);
    for (int line = 0; line < kLines; ++line) {
      const int* states = drawn.data() + line * L;
      count[at(0, 0, states[0])] += 1;
      for (int l = 1; l < L; ++l) {
        if (states[l] == kMissingCode || states[l - 1] == kMissingCode) continue;
        count[at(l, states[l - 1], states[l])] += 1;
      }
      if (states[2] != kMissingCode) {
        ASSERT_EQ(states[3], states[2]) << "zero distance";
      }
    }
  }
  auto expectProportion = [](double observed, double expected, double total, const std::string& what) {
    const double se = std::sqrt(expected * (1 - expected) / total);
    EXPECT_NEAR(observed / total, expected, 4.5 * se + 1e-12) << what;
  };
  for (int y = 0; y < K; ++y)
    expectProportion(count[at(0, 0, y)], Q[y], copies, "locus 0, population " + std::to_string(y));
  // Locus 2 is missing on copy 1, so only copy 0 counts at loci 2 and 3.
  const double single = calls;
  for (int x = 0; x < K; ++x) {
    for (int y = 0; y < K; ++y) {
      const std::string pair = std::to_string(x) + " -> " + std::to_string(y);
      expectProportion(count[at(1, x, y)], Q[x] * ((1 - c) * Q[y] + (x == y ? c : 0.0)), copies,
                       "linked, " + pair);
      expectProportion(count[at(2, x, y)], Q[x] * Q[y], single, "unlinked, " + pair);
    }
  }
}

}  // namespace
}  // namespace veltro
