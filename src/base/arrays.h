// The arrays of a run. main allocates them zero-filled, in three groups at
// fixed points of the pipeline, and passes them explicitly to every phase.
// Positions are computed in 64-bit arithmetic so that no product of settings
// can overflow.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "base/settings.h"
#include "base/kill.h"

namespace veltro {

// One record per individual, in data-file order. A column absent from the
// data file leaves its field 0 (the label empty).
struct IndividualInfo {
  char label[12] = {};  // up to 11 characters and a terminating zero
  int pop = 0;          // 1, 2: member of the first, second ancestral population; 3: admixed
  int popflag = 0;
  int phenotype = 0;    // 1: case; 0: control; other values: neither group
};

// A marker name: up to 14 characters and a terminating zero.
using MarkerName = std::array<char, 15>;

// Group 1, allocated before the data file is read. The genotypes themselves
// are a table of their own (base/genotype_table.h), at GenotypeIndex.
struct InputData {
  std::vector<double> MapDistances;   // per locus: distance from the locus before; < 0: unlinked
  std::vector<double> PhaseInfo;      // individual * NUMLOCI + locus, in [0, 1], or one row for all (base/phase_rows.h)
  std::vector<int> PhaseMixture;      // per individual, unphased diploid data only: 1 = mixture model
  std::vector<MarkerName> MarkerNames;
  std::vector<int> FixedAlleles;      // NONPOLYMORPHICMARKERS entries
  std::vector<MarkerName> NonPolymorphicNames;
  std::vector<IndividualInfo> Individuals;
};

// Allele recoding (group 2).
struct AlleleCoding {
  std::vector<int> Translation;  // locus * MAXALLELES + allele index: the file code
  std::vector<int> NumAlleles;   // per locus: distinct non-missing codes
};

// Consecutive loci analysed as one chain of the HMM: its forward pass starts
// from the prior at `first`, its backward pass from its last locus. The
// arrays keep the genome's layout; only the chain's loci are read and
// written.
struct LocusSpan {
  int first = 0;
  int loci = 0;
};

// Appends row's values at the loci of chains, chain by chain; every value
// when chains is empty.
template <class T>
void AppendChainLoci(const T* row, std::size_t loci, const std::vector<LocusSpan>& chains, std::vector<T>& out) {
  if (chains.empty()) {
    out.insert(out.end(), row, row + loci);
    return;
  }
  for (const LocusSpan& chain : chains) out.insert(out.end(), row + chain.first, row + chain.first + chain.loci);
}

// The imported estimates (group 2).
struct Estimates {
  std::vector<double> R;  // per individual, the same rate for all
  std::vector<double> Q;  // individual * MAXPOPS + population; element 1 = 1 - element 0
  std::vector<double> P;  // FrequencyIndex(locus, population, allele)
  // Per locus: probability that a copy keeps its ancestry from the locus
  // before, exp(-R * distance), 0 where unlinked. Derived from R and the map
  // once per run (model/retention.h), read by the HMM and the simulation.
  std::vector<double> Retention;
  // The chains the HMM analyses, in map order (model/hmm.h). Empty: the
  // genome is one chain, its unlinked loci joined with c = 0. The counter
  // stream gives each chromosome a chain of its own, and a shard only those
  // of its chromosomes: loci outside every chain are not analysed.
  std::vector<LocusSpan> Chains;
};

// Position of (individual, line, locus) in the per-copy arrays.
inline std::size_t GenotypeIndex(const Settings& s, std::int64_t n, std::int64_t line, std::int64_t l) {
  return static_cast<std::size_t>((n * s.LINES + line) * s.NUMLOCI + l);
}

// Allele slots per (locus, population) in P. At least two, so that a
// simulated allele index 1 always reads a frequency (0 where the estimates
// set none), whatever MAXALLELES is.
inline std::int64_t AlleleSlots(const Settings& s) { return std::max(s.MAXALLELES, 2); }

// Position of (locus, allele index) in Translation and the arrays laid out
// like it.
inline std::size_t AlleleIndex(const Settings& s, std::int64_t l, std::int64_t a) {
  return static_cast<std::size_t>(l * s.MAXALLELES + a);
}

inline std::size_t FrequencyIndex(const Settings& s, std::int64_t l, std::int64_t k, std::int64_t a) {
  return static_cast<std::size_t>((l * s.MAXPOPS + k) * AlleleSlots(s) + a);
}

// Multiplies counts in 64 bits; a negative factor counts as 0, and a product
// too large for 64 bits saturates (its allocation then fails cleanly).
inline std::int64_t CountOf(std::initializer_list<std::int64_t> factors) {
  const std::int64_t limit = std::numeric_limits<std::int64_t>::max();
  std::int64_t count = 1;
  for (std::int64_t f : factors) {
    f = std::max<std::int64_t>(f, 0);
    count = (f != 0 && count > limit / f) ? limit : count * f;
  }
  return count;
}

// Adds two byte counts, saturating like CountOf.
inline std::int64_t SumOfBytes(std::int64_t a, std::int64_t b) {
  return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

// Sizes an array filled with value (zero by default). Returns false when
// the memory cannot be had.
template <class T>
bool TryAllocate(std::vector<T>& array, std::int64_t count, const T& value = T{}) {
  try {
    array.assign(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), value);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  array.clear();
  array.shrink_to_fit();
  return false;
}

// Sizes an array zero-filled, or reports the failure and ends the run.
template <class T>
void Allocate(std::vector<T>& array, std::int64_t count) {
  if (!TryAllocate(array, count)) OutOfMemory();
}

}  // namespace veltro
