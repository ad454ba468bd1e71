#include "cohort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltro::sim {

MarkerMap BuildMap(const SimOptions& o, SimRandom& random) {
  MarkerMap map;
  for (int c = 0; c < o.chromosomes; ++c) {
    const int markers = o.markers[static_cast<std::size_t>(c)];
    const double length = o.chromosomeLength[static_cast<std::size_t>(c)];
    const long long end = std::llround(length * kMicro);
    const double spacing = length / markers;
    long long previous = 0;
    for (int j = 0; j < markers; ++j) {
      // Even spacing, each marker moved by up to a quarter of the spacing.
      const double place = spacing * (j + 0.5 + 0.5 * (Uniform(random) - 0.5));
      const long long micro = std::clamp(std::llround(place * kMicro), previous, end);
      map.chromosome.push_back(c + 1);
      map.position.push_back(micro);
      map.name.push_back("c" + std::to_string(c + 1) + "_m" + std::to_string(j + 1));
      previous = micro;
    }
  }
  return map;
}

namespace {

// ---- Allele frequencies ----

// The difference of one marker: uniform around delta, symmetric so that its
// mean is delta, and small enough that no frequency falls below the floor.
double DrawDifference(double delta, double largest, SimRandom& random) {
  const double u = Uniform(random);
  if (delta >= largest) return largest;
  const double halfWidth = std::min(delta / 2.0, largest - delta);
  return delta + halfWidth * (2.0 * u - 1.0);
}

// Two alleles: the first allele's frequency differs by d between populations.
void DrawBiallelic(double delta, SimRandom& random, std::vector<double>& freq) {
  const double d = DrawDifference(delta, 1.0 - 2.0 * kLeastFrequency, random);
  const double low = kLeastFrequency + d / 2.0;
  const double high = 1.0 - kLeastFrequency - d / 2.0;
  const double centre = low + (high - low) * Uniform(random);
  const bool firstHigher = Uniform(random) < 0.5;
  const double p0 = firstHigher ? centre + d / 2.0 : centre - d / 2.0;
  const double p1 = firstHigher ? centre - d / 2.0 : centre + d / 2.0;
  freq.insert(freq.end(), {p0, p1, 1.0 - p0, 1.0 - p1});
}

// K alleles: a shared background (flat Dirichlet) with weight 1 - d', each
// population putting the rest on an allele of its own. The total-variation
// distance between the two populations is then d, as for two alleles.
void DrawMultiallelic(int alleles, double delta, SimRandom& random, std::vector<double>& freq) {
  const double spare = 1.0 - alleles * kLeastFrequency;
  const double d = DrawDifference(delta, spare, random);
  const double weight = std::min(d / spare, 1.0);
  std::vector<double> background(static_cast<std::size_t>(alleles));
  double total = 0.0;
  for (double& b : background) total += (b = -std::log(OpenUniform(random)));
  const int own0 = UniformIndex(random, alleles);
  const int own1 = (own0 + 1 + UniformIndex(random, alleles - 1)) % alleles;
  for (int a = 0; a < alleles; ++a) {
    const double shared = (1.0 - weight) * background[static_cast<std::size_t>(a)] / total;
    freq.push_back(kLeastFrequency + spare * (shared + (a == own0 ? weight : 0.0)));
    freq.push_back(kLeastFrequency + spare * (shared + (a == own1 ? weight : 0.0)));
  }
}

AlleleFrequencies DrawFrequencies(const SimOptions& o, int loci, SimRandom& random) {
  AlleleFrequencies f;
  for (int l = 0; l < loci; ++l) {
    const bool multi = Uniform(random) < o.multiallelicShare;
    const int alleles = multi ? 3 + UniformIndex(random, kMaxAlleles - 2) : 2;
    f.offset.push_back(static_cast<int>(f.freq.size() / 2));
    f.count.push_back(alleles);
    if (multi) DrawMultiallelic(alleles, o.delta, random, f.freq);
    else DrawBiallelic(o.delta, random, f.freq);
  }
  return f;
}

// ---- Ancestry along the map ----

int FreshState(double q, SimRandom& random) { return Uniform(random) < q ? 0 : 1; }

// One step of the process: kept with probability exp(-r d), else drawn afresh.
int NextState(int previous, long long distance, double q, double rate, SimRandom& random) {
  const double keep = std::exp(-rate * (static_cast<double>(distance) / kMicro));
  if (Uniform(random) < keep) return previous;
  return FreshState(q, random);
}

// Walks one chromosome copy from an anchor (a position and its state) to the
// right end and then from the anchor to the left end; the process is
// reversible, so both walks draw from the same kernel.
void WalkFromAnchor(const MarkerMap& map, int begin, int end, long long anchor, int anchorState, double q,
                    double rate, SimRandom& random, int* states) {
  int firstRight = begin;
  while (firstRight < end && map.position[static_cast<std::size_t>(firstRight)] < anchor) ++firstRight;
  long long at = anchor;
  int state = anchorState;
  for (int l = firstRight; l < end; ++l) {
    state = NextState(state, map.position[static_cast<std::size_t>(l)] - at, q, rate, random);
    at = map.position[static_cast<std::size_t>(l)];
    states[l] = state;
  }
  at = anchor;
  state = anchorState;
  for (int l = firstRight - 1; l >= begin; --l) {
    state = NextState(state, at - map.position[static_cast<std::size_t>(l)], q, rate, random);
    at = map.position[static_cast<std::size_t>(l)];
    states[l] = state;
  }
}

// The ancestry of one admixed copy at every locus; diseaseState is the
// copy's state at the disease locus (ignored without one).
void DrawCopyAncestry(const MarkerMap& map, const Layout& layout, double q, double rate, int diseaseState,
                      SimRandom& random, int* states) {
  for (std::size_t c = 0; c < layout.begin.size(); ++c) {
    const int begin = layout.begin[c];
    const int end = layout.end[c];
    if (layout.hasDisease && static_cast<int>(c) == layout.diseaseChromosome) {
      WalkFromAnchor(map, begin, end, layout.diseasePosition, diseaseState, q, rate, random, states);
    } else {
      // Anchored at the first marker, whose own step has distance 0 and so
      // keeps the fresh state.
      WalkFromAnchor(map, begin, end, map.position[static_cast<std::size_t>(begin)], FreshState(q, random), q, rate,
                     random, states);
    }
  }
}

// ---- Individuals ----

int DrawAllele(const AlleleFrequencies& f, int locus, int population, SimRandom& random) {
  const int alleles = f.count[static_cast<std::size_t>(locus)];
  double u = Uniform(random);
  for (int a = 0; a < alleles - 1; ++a) {
    u -= Frequency(f, locus, a, population);
    if (u < 0.0) return a + 1;
  }
  return alleles;
}

double DrawProportion(const SimOptions& o, SimRandom& random) {
  if (o.admixtureSd == 0.0) return o.admixtureMean;
  const double m = o.admixtureMean;
  const double k = m * (1.0 - m) / (o.admixtureSd * o.admixtureSd) - 1.0;
  return Beta(random, m * k, (1.0 - m) * k);
}

struct Draw {
  const SimOptions& options;
  const MarkerMap& map;
  const AlleleFrequencies& freqs;
  const Layout& layout;
  int loci;
};

// Alleles of both copies from their ancestry states, then the missing
// genotypes, then (unphased) the order of the two alleles of each genotype.
void DrawGenotypes(const Draw& draw, const std::vector<int>& states, SimRandom& random, int* copy0, int* copy1,
                   std::vector<char>& missing) {
  for (int l = 0; l < draw.loci; ++l) copy0[l] = DrawAllele(draw.freqs, l, states[static_cast<std::size_t>(l)], random);
  for (int l = 0; l < draw.loci; ++l)
    copy1[l] = DrawAllele(draw.freqs, l, states[static_cast<std::size_t>(draw.loci + l)], random);
  for (int l = 0; l < draw.loci; ++l) {
    missing[static_cast<std::size_t>(l)] = draw.options.missingRate > 0.0 && Uniform(random) < draw.options.missingRate;
    if (draw.options.phased) continue;
    const bool swap = Uniform(random) < 0.5;  // drawn either way, so the stream is the same
    if (draw.options.sortedAlleles ? copy0[l] > copy1[l] : swap) std::swap(copy0[l], copy1[l]);
  }
}

void AddIndividual(const Draw& draw, Individual person, SimRandom& random, Cohort& cohort,
                   std::vector<char>& missing) {
  std::vector<int> states(static_cast<std::size_t>(2 * draw.loci), person.pop == 2 ? 1 : 0);
  if (person.pop == 3) {
    person.q = DrawAdmixedStates(draw.options, draw.map, draw.layout, person.phenotype == 1, random, states);
  }
  const std::size_t n = cohort.individuals.size();
  cohort.alleles.resize((n + 1) * 2 * static_cast<std::size_t>(draw.loci));
  missing.resize((n + 1) * static_cast<std::size_t>(draw.loci));
  std::vector<char> row(static_cast<std::size_t>(draw.loci));
  int* copy0 = &cohort.alleles[n * 2 * static_cast<std::size_t>(draw.loci)];
  DrawGenotypes(draw, states, random, copy0, copy0 + draw.loci, row);
  std::copy(row.begin(), row.end(), missing.begin() + static_cast<std::ptrdiff_t>(n * draw.loci));
  cohort.individuals.push_back(person);
}

// Blanks the missing genotypes, keeping at least one observed genotype per
// locus so that every locus has an allele to estimate.
void ApplyMissing(std::vector<char>& missing, int locusCount, Cohort& cohort) {
  const std::size_t loci = static_cast<std::size_t>(locusCount);
  const std::size_t people = cohort.individuals.size();
  for (std::size_t l = 0; l < loci; ++l) {
    bool anyObserved = false;
    for (std::size_t n = 0; n < people && !anyObserved; ++n) anyObserved = !missing[n * loci + l];
    if (!anyObserved) missing[l] = 0;
  }
  for (std::size_t n = 0; n < people; ++n) {
    for (std::size_t l = 0; l < loci; ++l) {
      if (!missing[n * loci + l]) continue;
      cohort.alleles[(n * 2) * loci + l] = kMissingCode;
      cohort.alleles[(n * 2 + 1) * loci + l] = kMissingCode;
    }
  }
}

}  // namespace

Layout MakeLayout(const SimOptions& o, const MarkerMap& map) {
  Layout layout;
  for (int l = 0; l < static_cast<int>(map.chromosome.size()); ++l) {
    if (l == 0 || map.chromosome[static_cast<std::size_t>(l)] != map.chromosome[static_cast<std::size_t>(l - 1)]) {
      layout.begin.push_back(l);
      if (l > 0) layout.end.push_back(l);
    }
  }
  layout.end.push_back(static_cast<int>(map.chromosome.size()));
  layout.hasDisease = o.riskRatio != 1.0;
  layout.diseaseChromosome = o.diseaseChromosome - 1;
  layout.diseasePosition = std::llround(o.diseasePosition * kMicro);
  return layout;
}

double DrawAdmixedStates(const SimOptions& options, const MarkerMap& map, const Layout& layout, bool isCase,
                         SimRandom& random, std::vector<int>& states) {
  const double rr = options.riskRatio;
  const double most = std::max(1.0, rr) * std::max(1.0, rr);
  for (;;) {
    const double q = DrawProportion(options, random);
    int atLocus[2] = {0, 0};
    if (layout.hasDisease) {
      atLocus[0] = FreshState(q, random);
      atLocus[1] = FreshState(q, random);
      if (isCase) {
        const int firstCopies = (atLocus[0] == 0) + (atLocus[1] == 0);
        const double risk = firstCopies == 0 ? 1.0 : (firstCopies == 1 ? rr : rr * rr);
        if (!(Uniform(random) < risk / most)) continue;
      }
    }
    for (int copy = 0; copy < 2; ++copy) {
      DrawCopyAncestry(map, layout, q, options.generations, atLocus[copy], random,
                       &states[static_cast<std::size_t>(copy) * map.chromosome.size()]);
    }
    return q;
  }
}

int NearestMarker(const MarkerMap& map, const Layout& layout) {
  int best = -1;
  long long bestGap = 0;
  const int c = layout.diseaseChromosome;
  for (int l = layout.begin[static_cast<std::size_t>(c)]; l < layout.end[static_cast<std::size_t>(c)]; ++l) {
    const long long gap = std::llabs(map.position[static_cast<std::size_t>(l)] - layout.diseasePosition);
    if (best < 0 || gap < bestGap) {
      best = l;
      bestGap = gap;
    }
  }
  return best;
}

double Frequency(const AlleleFrequencies& f, int locus, int allele, int population) {
  return f.freq[static_cast<std::size_t>((f.offset[static_cast<std::size_t>(locus)] + allele) * 2 + population)];
}

int LocusCount(const Cohort& cohort) { return static_cast<int>(cohort.map.chromosome.size()); }

Cohort SimulateCohort(const SimOptions& options, SimRandom& random) {
  Cohort cohort;
  cohort.map = BuildMap(options, random);
  const int loci = LocusCount(cohort);
  cohort.freqs = DrawFrequencies(options, loci, random);
  const Layout layout = MakeLayout(options, cohort.map);
  const Draw draw{options, cohort.map, cohort.freqs, layout, loci};
  std::vector<char> missing;
  for (int i = 1; i <= options.cases; ++i) AddIndividual(draw, {"case" + std::to_string(i), 3, 1, 0.0}, random, cohort, missing);
  for (int i = 1; i <= options.controls; ++i) AddIndividual(draw, {"ctrl" + std::to_string(i), 3, 0, 0.0}, random, cohort, missing);
  for (int i = 1; i <= options.parental; ++i) AddIndividual(draw, {"p1_" + std::to_string(i), 1, kMissingCode, 1.0}, random, cohort, missing);
  for (int i = 1; i <= options.parental; ++i) AddIndividual(draw, {"p2_" + std::to_string(i), 2, kMissingCode, 0.0}, random, cohort, missing);
  ApplyMissing(missing, loci, cohort);
  if (layout.hasDisease) cohort.diseaseLocus = NearestMarker(cohort.map, layout);
  return cohort;
}

}  // namespace veltro::sim
