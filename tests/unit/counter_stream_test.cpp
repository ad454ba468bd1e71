// The counter stream: its draws against Philox4x32-10 of the library laid
// out as the header states, their distribution, and the simulation's draws
// as a function of their place alone.
#include <Random123/philox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/retention.h"
#include "resampling/counter_stream.h"
#include "resampling/simulate.h"

namespace veltro {
namespace {

// The first `count` nonzero base draws of one place, copy and map locus m:
// counter {m / 2, member, set, copy}, key {seed, purpose + 256 * block},
// words 2 (m mod 2) and 2 (m mod 2) + 1 of each block in order, each word's
// top 15 bits.
std::vector<int> ReferenceDraws(std::uint32_t seed, std::uint32_t purpose, std::uint32_t set, std::uint32_t member,
                                std::uint32_t copy, std::uint32_t m, std::size_t count) {
  std::vector<int> draws;
  for (std::uint32_t block = 0; draws.size() < count; ++block) {
    const r123::Philox4x32::ctr_type counter = {{m / 2, member, set, copy}};
    const r123::Philox4x32::key_type key = {{seed, purpose + 256 * block}};
    const r123::Philox4x32::ctr_type words = r123::Philox4x32()(counter, key);
    for (std::uint32_t w = 2 * (m % 2); w < 2 * (m % 2) + 2; ++w) {
      const int draw = static_cast<int>(words.v[w] >> 17);
      if (draw != 0 && draws.size() < count) draws.push_back(draw);
    }
  }
  return draws;
}

// The first map locus m from `from` on whose first (word 0) or second (word
// 1) draw of block 0 is zero, for bootstrap replicate 0 of member, copy 0:
// one locus in 32768 has.
std::uint32_t LocusWithZeroDraw(std::uint32_t seed, std::uint32_t member, int word, std::uint32_t from) {
  const std::uint32_t purpose = static_cast<std::uint32_t>(DrawPurpose::kBootstrap);
  for (std::uint32_t m = from;; ++m) {
    const r123::Philox4x32::ctr_type words = r123::Philox4x32()({{m / 2, member, 0, 0}}, {{seed, purpose}});
    if ((words.v[2 * (m % 2) + static_cast<std::uint32_t>(word)] >> 17) == 0) return m;
  }
}

TEST(CounterDraws, EachCopyAndLocusTakesTheFirstTwoNonzeroDrawsOfItsOwnCounter) {
  CounterStream stream;
  stream.seed = 4294967295u;
  // Two chunks of consecutive map loci, from an even and from an odd locus,
  // each with a locus whose first or second draw of block 0 is zero (for the
  // first place's copy 0), then loci with gaps, out of map order and at the
  // ends of the range.
  constexpr int kChunk = CounterDraws::kChunk;
  const std::uint32_t zeroFirst = LocusWithZeroDraw(stream.seed, 3, 0, 10);
  const std::uint32_t zeroSecond = LocusWithZeroDraw(stream.seed, 3, 1, 2000000);
  const std::uint32_t start = zeroFirst - 10;
  const std::uint32_t next = zeroSecond - 20 - ((zeroSecond - 20) % 2 == start % 2 ? 1 : 0);
  for (int l = 0; l < 2 * kChunk; ++l) stream.mapLoci.push_back(l < kChunk ? start + l : next + l - kChunk);
  for (std::uint32_t l = 0; l < 20; ++l) stream.mapLoci.push_back(l * 7919u);
  stream.mapLoci.insert(stream.mapLoci.end(), {4294967295u, 0, 4294967294u});
  const int last = 2 * kChunk + 22;
  const int secondAt = static_cast<int>(kChunk + zeroSecond - next);
  const struct {
    DrawPurpose purpose;
    std::uint32_t set;
    int member;
  } places[] = {{DrawPurpose::kBootstrap, 0, 3}, {DrawPurpose::kBootstrap, 1, 3}, {DrawPurpose::kNullDataSet, 0, 3},
                {DrawPurpose::kNullDataSet, 4000000000u, 0}};
  for (const auto& p : places) {
    CounterDraws draws(CounterPlace{&stream, p.purpose, p.set}, p.member);
    // Copy 1 before copy 0, and chunks again after others (one from locus
    // 2 on spans both runs of consecutive loci): each gives that copy's and
    // locus's draws whatever came before.
    for (int copy : {1, 0}) {
      draws.StartCopy(copy);
      for (int first : {0, kChunk, secondAt, 2, last - 2, 2 * kChunk, 10}) {
        const int end = draws.StartChunk(first, last + 1);
        EXPECT_EQ(end, std::min(first + kChunk, last + 1));
        for (int l : {first, first + 1, 10, secondAt, (first + end) / 2, end - 2, end - 1}) {
          if (l < first || l >= end) continue;
          draws.StartLocus(l);
          const std::vector<int> expected =
              ReferenceDraws(stream.seed, static_cast<std::uint32_t>(p.purpose), p.set,
                             static_cast<std::uint32_t>(p.member), static_cast<std::uint32_t>(copy),
                             stream.mapLoci[static_cast<std::size_t>(l)], 2);
          EXPECT_EQ(draws.BaseDraw(), expected[0]) << "copy " << copy << ", locus " << l << ", set " << p.set;
          EXPECT_EQ(draws.BaseDraw(), expected[1]) << "copy " << copy << ", locus " << l << ", set " << p.set;
        }
      }
    }
  }
}

TEST(CounterDraws, DrawsAreUniformOverOneTo32767) {
  CounterStream stream;
  for (std::uint32_t l = 0; l < 1024; ++l) stream.mapLoci.push_back(l);
  std::vector<double> counts(64, 0.0);
  double total = 0.0;
  for (std::uint32_t set = 0; set < 256; ++set) {
    CounterDraws draws(CounterPlace{&stream, DrawPurpose::kNullDataSet, set}, 17);
    for (int copy = 0; copy < 2; ++copy) {
      draws.StartCopy(copy);
      for (int l = 0, end = 0; l < 1024; ++l) {
        if (l == end) end = draws.StartChunk(l, 1024);
        draws.StartLocus(l);
        for (int i = 0; i < 2; ++i) {
          const int draw = draws.BaseDraw();
          ASSERT_GE(draw, 1);
          ASSERT_LE(draw, 32767);
          counts[static_cast<std::size_t>(draw >> 9)] += 1.0;
          total += 1.0;
        }
      }
    }
  }
  double chiSquare = 0.0;
  for (std::size_t c = 0; c < counts.size(); ++c) {
    const double expected = total * (c == 0 ? 511.0 : 512.0) / 32767.0;
    chiSquare += std::pow(counts[c] - expected, 2.0) / expected;
  }
  EXPECT_LT(chiSquare, 130.0);
}

// One individual of population 3 on a map given by its distances, two
// copies, biallelic; frequencies of allele 0 per locus and state.
struct CounterSimulation {
  Settings s;
  Estimates estimates;
  InputData data;
  std::vector<int> numAlleles;
  CounterStream stream;

  CounterSimulation(const std::vector<double>& distances, double rate, double q,
                    const std::vector<std::vector<double>>& frequencies) {
    const int loci = static_cast<int>(distances.size());
    s.NUMINDS = 1;
    s.LINES = 2;
    s.NUMLOCI = loci;
    s.MAXPOPS = 2;
    s.MAXALLELES = 2;
    s.MISSING = -9;
    numAlleles.assign(static_cast<std::size_t>(loci), 2);
    data.Individuals.resize(1);
    data.Individuals[0].pop = 3;
    data.MapDistances = distances;
    estimates.R = {rate};
    estimates.Q = {1.0 - q, q};
    estimates.Retention = RetentionTable(rate, distances);
    estimates.P.assign(static_cast<std::size_t>(loci) * 2 * AlleleSlots(s), 0.0);
    for (int l = 0; l < loci; ++l) {
      for (int k = 0; k < 2; ++k) {
        const double f = frequencies[static_cast<std::size_t>(l)][static_cast<std::size_t>(k)];
        estimates.P[FrequencyIndex(s, l, k, 0)] = f;
        estimates.P[FrequencyIndex(s, l, k, 1)] = 1.0 - f;
      }
    }
    for (int l = 0; l < loci; ++l) stream.mapLoci.push_back(static_cast<std::uint32_t>(l));
  }

  // Copy by copy, loci in order; missing where `missing` is set.
  std::vector<int> Simulate(DrawPurpose purpose, std::uint32_t set, std::vector<int> missing = {}) const {
    std::vector<int> copies(static_cast<std::size_t>(2 * s.NUMLOCI), 0);
    for (int at : missing) copies[static_cast<std::size_t>(at)] = s.MISSING;
    SimulateData(s, CounterPlace{&stream, purpose, set}, 0, estimates, data, numAlleles, copies.data());
    return copies;
  }
};

// Two linked loci, c = exp(-rate * d) = exp(-0.5): the state is 1 with
// probability q at the first and kept with probability c at the second,
// else drawn afresh; allele 1 has probability 1 - f0 of the state's
// population. Over 40,000 copies each frequency lies within five standard
// errors of its value by hand.
TEST(CounterSimulation, AllelesFollowTheAncestryChainAndTheFrequencies) {
  const double q = 0.3, c = std::exp(-0.5);
  const double allele[2] = {1.0 - 0.2, 1.0 - 0.9};  // allele 1 in state 0 and 1
  const CounterSimulation model({-1.0, 0.5}, 1.0, q, {{0.2, 0.9}, {0.2, 0.9}});
  const double first = (1 - q) * allele[0] + q * allele[1];
  double both = 0.0;  // sum over the two states of each locus
  for (int s0 = 0; s0 < 2; ++s0) {
    const double p0 = s0 == 1 ? q : 1 - q;
    const double oneNext = s0 == 1 ? c + (1 - c) * q : (1 - c) * q;
    for (int s1 = 0; s1 < 2; ++s1) both += p0 * (s1 == 1 ? oneNext : 1 - oneNext) * allele[s0] * allele[s1];
  }
  for (DrawPurpose purpose : {DrawPurpose::kBootstrap, DrawPurpose::kNullDataSet}) {
    double firstCount = 0.0, bothCount = 0.0, copies = 0.0;
    for (std::uint32_t set = 0; set < 20000; ++set) {
      const std::vector<int> drawn = model.Simulate(purpose, set);
      for (int line = 0; line < 2; ++line) {
        firstCount += drawn[static_cast<std::size_t>(2 * line)];
        bothCount += drawn[static_cast<std::size_t>(2 * line)] * drawn[static_cast<std::size_t>(2 * line + 1)];
        copies += 1.0;
      }
    }
    EXPECT_NEAR(firstCount / copies, first, 5 * std::sqrt(first * (1 - first) / copies));
    EXPECT_NEAR(bothCount / copies, both, 5 * std::sqrt(both * (1 - both) / copies));
  }
}

// Two chromosomes of six loci: the second alone, numbered by its places in
// the map, draws what the whole map draws there (its first locus is
// unlinked either way); a copy missing at one locus changes no other
// entry; and the purpose and the set each give other draws.
TEST(CounterSimulation, DrawsDependOnTheirPlaceAlone) {
  std::vector<double> distances;
  std::vector<std::vector<double>> frequencies;
  for (int l = 0; l < 12; ++l) {
    distances.push_back(l % 6 == 0 ? -1.0 : 0.05);
    frequencies.push_back({0.1 + 0.07 * l, 0.85 - 0.06 * l});
  }
  const CounterSimulation whole(distances, 2.0, 0.4, frequencies);
  CounterSimulation second({distances.begin() + 6, distances.end()}, 2.0, 0.4,
                           {frequencies.begin() + 6, frequencies.end()});
  for (int l = 0; l < 6; ++l) second.stream.mapLoci[static_cast<std::size_t>(l)] = static_cast<std::uint32_t>(6 + l);

  int differences[2] = {0, 0};  // from the next set, and from the other purpose
  for (std::uint32_t set = 0; set < 50; ++set) {
    const std::vector<int> all = whole.Simulate(DrawPurpose::kNullDataSet, set);
    const std::vector<int> part = second.Simulate(DrawPurpose::kNullDataSet, set);
    for (int line = 0; line < 2; ++line) {
      for (int l = 0; l < 6; ++l) {
        EXPECT_EQ(part[static_cast<std::size_t>(line * 6 + l)], all[static_cast<std::size_t>(line * 12 + 6 + l)])
            << "set " << set << ", copy " << line << ", locus " << 6 + l;
      }
    }
    const int missingAt = 12 + 3;  // copy 1, locus 3
    std::vector<int> missing = whole.Simulate(DrawPurpose::kNullDataSet, set, {missingAt});
    EXPECT_EQ(missing[missingAt], -9);
    missing[missingAt] = all[missingAt];
    EXPECT_EQ(missing, all) << "set " << set;
    differences[0] += whole.Simulate(DrawPurpose::kNullDataSet, set + 1) != all ? 1 : 0;
    differences[1] += whole.Simulate(DrawPurpose::kBootstrap, set) != all ? 1 : 0;
  }
  // 24 copy-loci with allele probabilities between 0.15 and 0.8: two
  // independent draws agree on all of them about once in a thousand.
  EXPECT_GE(differences[0], 49);
  EXPECT_GE(differences[1], 49);
}

}  // namespace
}  // namespace veltro
