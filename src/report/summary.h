// OUTFILE_summary.txt, also the head of the HTML report: first a note on
// each inflated statistic, then the run's counts, the genome-wide
// thresholds, the top loci of the headline statistic, how to read the
// statistics, their genomic inflation, and the warnings a person should read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/run_results.h"

namespace veltro {

inline constexpr int kTopLoci = 10;
inline constexpr double kMostInflation = 1.1;  // above it a statistic's loci are not called significant

// A statistic's genomic inflation with its jackknife error over chromosomes.
// It counts as inflated above kMostInflation unless that could be the noise
// of a short map: value - 2 error at most 1 (with one chromosome, no error
// is known and the value alone decides).
struct Inflation {
  double value = 0.0;
  double error = 0.0;  // NaN with one chromosome
  bool inflated = false;
};
Inflation JudgeInflation(const Statistic& statistic, const RunResults& results);

// What the summary and the page lead with. After a permutation test, its
// statistic with its per-locus and genome-wide permutation p-values (a null
// that does not rest on the model), the bootstrap case-control statistic
// and its genome-wide p-value beside them; else the bootstrap lead
// statistic with its normal p-value and the p-value of the null data sets.
struct Headline {
  Statistic statistic;
  std::vector<double> locusP;   // per locus
  std::vector<double> genomeP;  // per locus; empty without a genome-wide null
  std::string genomeSource;     // "permutations" or "null data sets"
  const Statistic* beside = nullptr;  // the bootstrap statistic shown beside a permutation headline
  Inflation inflation;                // of statistic
};
Headline ChooseHeadline(const RunResults& results);

// Loci whose ancestry is this close on the genetic map count as one region:
// ancestry at two loci d Morgans apart stays correlated about as exp(-g d),
// g generations after admixture, and with g near 6 that is still 0.3 at
// 20 cM.
inline constexpr double kRegionCm = 20.0;

// The best locus of each of up to count independent regions, by the finite
// |z| of the headline statistic, largest first (a tie keeps map order): each
// locus is taken unless a locus taken before it lies on its chromosome
// within kRegionCm. Without map positions each locus is its own region.
std::vector<std::size_t> TopLoci(const RunResults& results, int count);

// How the summary and the page name a locus (l counted from 0) and give its
// base-pair position: "locus N" without a marker name, "NA" without a
// position.
std::string MarkerText(const LocusPlace& place, std::size_t l);
std::string BpText(const LocusPlace& place);

// One paragraph per inflated statistic (JudgeInflation): its inflation, the
// likely causes in order and the remedy; empty when none is.
std::vector<std::string> InflationNotes(const RunResults& results);

// Warnings about the run, one sentence each; empty when there is none.
std::vector<std::string> RunWarnings(const RunResults& results);

std::string FormatSummary(const RunResults& results);

}  // namespace veltro
