/*
 * Simulates admixed individuals with several ancestral populations and turns them into the texts
 * of the output files. SimulateMultiwayCohort builds the map and the frequencies, then
 * AddIndividual draws one person's proportions, the populations along both copies and the alleles
 * that follow from them. MultiwayFiles takes the finished cohort, adds noise to the written
 * estimates if asked, and puts the truth beside them. One generator is passed through every step,
 * so the order of the calls is part of the result for a seed. Populations count from 0 inside the
 * arrays but from 1 in the options.
 */
#include "multiway_cohort.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veltro::sim {
namespace {

// The population drawn from proportions q (K of them) by one Uniform draw.
int DrawPopulation(const double* q, int populations, SimRandom& random) {
  // Walks along the shares, taking each one off u. With q = 0.2, 0.3, 0.5 and u = 0.6, u falls to
  // 0.4 and then 0.1, and the last population is returned.
  double u = Uniform(random);
  for (int k = 0; k < populations - 1; ++k) {
    if (u < q[k]) return k;
    u -= q[k];
  }
  // The last population takes whatever is left, so shares that sum to slightly less than 1 through
  // rounding still give a valid index.
  return populations - 1;
}

// One step of the chain: kept with probability exp(-r d), else drawn afresh.
int NextPopulation(int previous, long long distance, const double* q, int populations, double rate,
                   SimRandom& random) {
  // Positions are whole numbers with kMicro to the Morgan, and the rate is per Morgan. At rate 10
  // and a distance of 0.01 Morgans, keep is exp(-0.1), about 0.905.
  const double keep = std::exp(-rate * (static_cast<double>(distance) / kMicro));
  if (Uniform(random) < keep) return previous;
  // The fresh draw may give the same population again. With keep 0.905 and a share of 0.5, the
  // copy stays in its population with probability 0.905 + 0.095 * 0.5, about 0.95.
  return DrawPopulation(q, populations, random);
}

// One copy's populations on loci begin .. end - 1 of one chromosome, walked
// right and then left from the anchor locus, whose population is given.
void WalkCopy(const MarkerMap& map, int begin, int end, int anchor, int anchorPopulation, const double* q,
              int populations, double rate, SimRandom& random, int* states) {
  // Both loops read the neighbour nearer the anchor, so the anchor must be filled in first.
  states[anchor] = anchorPopulation;
  for (int l = anchor + 1; l < end; ++l) {
    const long long d = map.position[static_cast<size_t>(l)] - map.position[static_cast<size_t>(l - 1)];
    states[l] = NextPopulation(states[l - 1], d, q, populations, rate, random);
  }
  for (int l = anchor - 1; l >= begin; --l) {
    const long long d = map.position[static_cast<size_t>(l + 1)] - map.position[static_cast<size_t>(l)];
    states[l] = NextPopulation(states[l + 1], d, q, populations, rate, random);
  }
}

// Bundles what stays the same for all individuals. It holds references, so the options and the
// layout must outlive it.
struct Draw {
  const SimOptions& options;
  const Layout& layout;
  int diseaseMarker;  // -1 without a disease locus
  int populations;
  int loci;
};

// Gamma draws divided by their sum are a Dirichlet draw. Means 0.5, 0.25, 0.25 with concentration
// 20 give shapes 10, 5, 5; a larger concentration keeps individuals closer to the means.
std::vector<double> DrawProportions(const SimOptions& o, SimRandom& random) {
  std::vector<double> q;
  double total = 0.0;
  for (double mean : o.ancestryMeans) {
    q.push_back(Gamma(random, o.concentration * mean));
    total += q.back();
  }
  for (double& share : q) share /= total;
  return q;
}

// The populations of both copies at every locus (copy * loci + locus) of an
// admixed individual with proportions q; a case is drawn until accepted.
void DrawStates(const Draw& draw, const MarkerMap& map, bool isCase, const std::vector<double>& q,
                SimRandom& random, std::vector<int>& states) {
  const SimOptions& o = draw.options;
  const double rr = o.riskRatio;
  int atDisease[2] = {0, 0};
  if (draw.diseaseMarker >= 0) {
    for (;;) {
      atDisease[0] = DrawPopulation(q.data(), draw.populations, random);
      atDisease[1] = DrawPopulation(q.data(), draw.populations, random);
      // Controls leave before the acceptance draw, so they use up no number for it.
      if (!isCase) break;
      // The option counts populations from 1, the states from 0. Each comparison adds 0 or 1,
      // giving 0 to 2 risk copies.
      const int riskCopies = (atDisease[0] == o.riskPopulation - 1) + (atDisease[1] == o.riskPopulation - 1);
      // Dividing by the largest possible risk keeps this a probability. Risk ratio 2 accepts 0, 1,
      // 2 copies with 0.25, 0.5, 1; ratio 0.5 with 1, 0.5, 0.25. A refusal redraws the pair but
      // keeps q.
      if (Uniform(random) < std::pow(rr, riskCopies) / std::max(1.0, rr * rr)) break;
    }
  }
  for (int copy = 0; copy < 2; ++copy) {
    int* copyStates = &states[static_cast<size_t>(copy * draw.loci)];
    for (size_t c = 0; c < draw.layout.begin.size(); ++c) {
      const int begin = draw.layout.begin[c];
      const int end = draw.layout.end[c];
      // An empty chromosome has no first locus to anchor at; going on would write to a state
      // outside it.
      if (begin == end) continue;
      const bool anchored = draw.diseaseMarker >= begin && draw.diseaseMarker < end;
      const int anchor = anchored ? draw.diseaseMarker : begin;
      // On the disease chromosome the walk must start from the pair accepted above, or a case
      // would lose its excess of risk ancestry.
      const int anchorPopulation = anchored ? atDisease[copy] : DrawPopulation(q.data(), draw.populations, random);
      WalkCopy(map, begin, end, anchor, anchorPopulation, q.data(), draw.populations, o.generations, random,
               copyStates);
    }
  }
}

// The centre is drawn far enough from both limits for a shift of delta to stay inside them. When
// delta is too large for that, the centre is 0.5, no number is drawn for it, and the clamp below
// does the limiting.
std::vector<double> DrawFrequencies(const SimOptions& o, int loci, int populations, SimRandom& random) {
  const double low = kLeastFrequency + o.delta;
  const double high = 1.0 - kLeastFrequency - o.delta;
  std::vector<double> frequency;
  for (int l = 0; l < loci; ++l) {
    const double centre = low < high ? low + (high - low) * Uniform(random) : 0.5;
    for (int k = 0; k < populations; ++k) {
      const double f = centre + o.delta * (2.0 * Uniform(random) - 1.0);
      frequency.push_back(std::clamp(f, kLeastFrequency, 1.0 - kLeastFrequency));
    }
  }
  return frequency;
}

// Appends one person's alleles, proportions and record together. Later code finds all three by the
// person's index, so they must grow in step: copy c of person n starts at allele (2n + c) * loci.
void AddIndividual(const Draw& draw, MultiwayCohort& m, Individual person, SimRandom& random) {
  const std::vector<double> q = DrawProportions(draw.options, random);
  std::vector<int> states(static_cast<size_t>(2 * draw.loci));
  DrawStates(draw, m.cohort.map, person.phenotype == 1, q, random, states);
  person.q = q[static_cast<size_t>(draw.options.riskPopulation - 1)];
  for (int copy = 0; copy < 2; ++copy) {
    for (int l = 0; l < draw.loci; ++l) {
      const int k = states[static_cast<size_t>(copy * draw.loci + l)];
      const double f = m.frequency[static_cast<size_t>(l * draw.populations + k)];
      // Code 2 is the allele whose frequency is stored, code 1 the other.
      m.cohort.alleles.push_back(Uniform(random) < f ? 2 : 1);
    }
  }
  m.q.insert(m.q.end(), q.begin(), q.end());
  m.cohort.individuals.push_back(person);
}

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// Takes its argument by value, since flooring changes it. Every share but the last is rounded and
// the last gets the remainder, so three equal shares come out as 0.333333 0.333333 0.333334.
std::string ProportionsLine(std::vector<double> q) {
  double total = 0.0;
  // The floor comes before the division, so noise that made a share negative cannot leave a
  // negative share or a total of 0.
  for (double& share : q) total += share = std::max(share, 0.001);
  std::vector<long long> millionths;
  long long rest = kMicro;
  for (size_t k = 0; k + 1 < q.size(); ++k) {
    millionths.push_back(std::llround(q[k] / total * kMicro));
    rest -= millionths.back();
  }
  millionths.push_back(rest);
  // Should the rounded shares exceed the whole, the last becomes 0 and the largest gives up the
  // excess, which keeps the sum exact.
  if (rest < 0) {
    millionths.back() = 0;
    *std::max_element(millionths.begin(), millionths.end()) += rest;
  }
  std::string line;
  for (long long value : millionths) line += (line.empty() ? "" : " ") + Millionths(value);
  return line + "\n";
}

std::string MultiwayTruthText(const SimOptions& o, const MultiwayCohort& m) {
  std::string text = TruthText(o, m.cohort);
  std::string means;
  for (double mean : o.ancestryMeans) means += (means.empty() ? "" : ",") + Fixed(mean);
  text += "ancestries " + std::to_string(m.populations) + "\n";
  text += "ancestry_means " + means + "\n";
  text += "risk_population " + std::to_string(o.riskPopulation) + "\n";
  return text;
}

}  // namespace

MultiwayCohort SimulateMultiwayCohort(const SimOptions& o, SimRandom& random) {
  MultiwayCohort m;
  m.populations = o.ancestries;
  m.cohort.map = BuildMap(o, random);
  const int loci = LocusCount(m.cohort);
  m.frequency = DrawFrequencies(o, loci, m.populations, random);
  const Layout layout = MakeLayout(o, m.cohort.map);
  // Must come before Draw is built, because Draw copies the index.
  if (layout.hasDisease) m.cohort.diseaseLocus = NearestMarker(m.cohort.map, layout);
  const Draw draw{o, layout, m.cohort.diseaseLocus, m.populations, loci};
  for (int i = 1; i <= o.cases; ++i) AddIndividual(draw, m, {"case" + std::to_string(i), 3, 1, 0.0}, random);
  for (int i = 1; i <= o.controls; ++i) AddIndividual(draw, m, {"ctrl" + std::to_string(i), 3, 0, 0.0}, random);
  // Missing genotypes are drawn in a pass of their own after all individuals. One draw decides for
  // both copies, so a genotype is never half missing; at rate 0 no numbers are used.
  if (o.missingRate > 0.0) {
    for (size_t n = 0; n < m.cohort.individuals.size(); ++n) {
      for (int l = 0; l < loci; ++l) {
        if (!Bernoulli(random, o.missingRate)) continue;
        for (size_t copy = 0; copy < 2; ++copy) m.cohort.alleles[(2 * n + copy) * static_cast<size_t>(loci) + static_cast<size_t>(l)] = kMissingCode;
      }
    }
  }
  return m;
}

AncestryTexts MultiwayAncestryTexts(const MultiwayCohort& m, const SimOptions& o, SimRandom& random) {
  const double noise = o.estimationNoise;
  // Without noise nothing is drawn and the true values pass through unchanged.
  const auto noisy = [&](double value) { return noise > 0.0 ? value + noise * Normal(random) : value; };
  const size_t populationCount = static_cast<size_t>(m.populations);
  AncestryTexts texts;
  for (size_t n = 0; n < m.cohort.individuals.size(); ++n) {
    std::vector<double> q(m.q.begin() + static_cast<std::ptrdiff_t>(n * populationCount),
                          m.q.begin() + static_cast<std::ptrdiff_t>((n + 1) * populationCount));
    for (double& share : q) share = noisy(share);
    texts.q += ProportionsLine(q);
  }
  for (size_t l = 0; l < m.frequency.size() / populationCount; ++l) {
    for (size_t k = 0; k < populationCount; ++k) {
      texts.p += (k == 0 ? "" : " ") + Fixed(std::clamp(noisy(m.frequency[l * populationCount + k]), 0.001, 0.999));
    }
    texts.p += "\n";
  }
  return texts;
}

// With noise, each call advances the generator, so a second call would write different estimates.
// The truth text is made from the stored values and stays the same.
std::vector<OutputFile> MultiwayFiles(const SimOptions& o, const MultiwayCohort& m, SimRandom& random) {
  std::vector<OutputFile> files = FormatFiles(o, m.cohort, MultiwayAncestryTexts(m, o, random));
  files.push_back({"truth", MultiwayTruthText(o, m)});
  return files;
}

}  // namespace veltro::sim
