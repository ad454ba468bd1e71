// The genome scans of `veltro multiway`, each for every ancestral population
// at once: a group's mean ancestry from each population, the bootstrap null
// variance of that mean, and the null data sets' genome-wide extremes. Each
// is the two-population analysis's (model/group_scan.h, resampling/
// bootstrap.h, resampling/extremes.h) with the ancestry from population k in
// place of that from population 0, formed in the same order and precision,
// so that population 1 of a two-population folder gets the analysis's bits.
//
// Series of every population are held together, population k's locus l at
// k * NUMLOCI + l (PopulationSeries). As in the analysis, a member of a given
// population (USEPOPINFO with a nonzero popflag) still counts in its group
// and takes its draws, but its posteriors are all 0.
#pragma once

#include <cstdint>
#include <vector>

#include "base/arrays.h"
#include "base/genotype_table.h"
#include "config/params.h"
#include "multiway/multiway_hmm.h"
#include "resampling/ran.h"

namespace veltro::multiway {

using PopulationSeries = std::vector<double>;

// What every scan reads, only read.
struct PopulationModel {
  const Settings& settings;
  const MultiwayModel& model;
  const InputData& data;
  const GenotypeTable& Genotypes;     // the observed genotypes: the data, and the missing pattern of every draw
  const std::vector<int>& NumAlleles;
};

// One thread's buffers, sized on first use.
struct PopulationWork {
  MultiwayWork hmm;
  std::vector<int> copies;
  std::vector<double> values;  // a member's replicate values
};

// The values one member adds to its group's single-precision sum of
// population k at a locus, in the order the sum takes them: phased data the
// posterior of k of each copy (LINES values); unphased data the pair
// entries (i, k) for i in order (K values), whose sum is copy 1's posterior.
int TermsPerLocus(const MultiwayModel& model);

// For every member whose phenotype is `phenotype`, in file order, its HMM on
// its observed genotypes (on as many threads as workers), its terms added to
// the sums in file order; then ancestry[k * L + l] = the sum divided in
// single precision by the member count (times LINES when phased). NaN
// everywhere without members. The first zero likelihood in file order ends
// the run. When memberAncestry is not null (one vector per population), each
// member's ancestry from k per locus, the mean over its copies (copy 1's
// alone for unphased data, as the analysis keeps it) of CopyAncestry summed
// in double and kept as a float, is appended to memberAncestry[k], member by
// member in file order.
void ScanGroup(const PopulationModel& pm, int phenotype, std::vector<PopulationWork>& workers,
               PopulationSeries& ancestry, std::vector<std::vector<float>>* memberAncestry = nullptr);

// For every member whose phenotype is `phenotype`, in file order: MCREPS
// times its genotypes drawn under the null model (SimulateMultiway, the
// draws of each member after the previous one's) and its HMM rerun; the
// sample variance (ReplicateMoments) of each copy's posterior of k at each
// locus (copy 1's alone for unphased data) is added, member by member and
// copy by copy, to the sum of k at the locus. nullVariance[k * L + l] is that
// sum divided by (members * H)^2, H = LINES for phased data, else 1.
void BootstrapGroup(const PopulationModel& pm, RandomSource& random, int phenotype,
                    std::vector<PopulationWork>& workers, PopulationSeries& nullVariance);

// The genome-wide extremes of EXTREMES null data sets: cases[d * K + k] the
// largest (FindAbsMax) cases-only statistic of population k in data set d,
// caseControl[d * K + k] the case-control one (WHICHTEST 2 only).
struct PopulationExtremes {
  std::vector<double> cases, caseControl;
};

// For d from 0 to EXTREMES - 1: every case (and control with WHICHTEST 2) in
// file order drawn under the null model and scanned, each data set's groups
// tested with the observed null variances and its genome means taken afresh.
// The draws follow each other in the order of a one-thread run.
void NullExtremes(const PopulationModel& pm, RandomSource& random, const PopulationSeries& caseNullVariance,
                  const PopulationSeries& controlNullVariance, std::vector<PopulationWork>& workers,
                  PopulationExtremes& extremes);

// The most the scans, tests and permutation test of every population hold
// beside the run's arrays, for these settings (K = MAXPOPS): per worker
// thread its HMM work, a member's MCREPS replicates of every population and
// the slots in flight of each scan and of the labellings; for the run the
// series and extremes of every population, the results table's text and,
// with permutations, each member's ancestry from every population (held
// twice while it is put in file order) and the test's per-locus sums. The
// regression keeps the same ancestry and one population's dosages at a
// time, within that count: callers pass true for it as well.
struct ScanBytes {
  std::int64_t run = 0;
  std::int64_t perThread = 0;
};

ScanBytes PopulationScanBytes(const Settings& settings, bool permutations);

// The tests of every population: per k, GetTest1 of the cases against their
// genome mean of k (and of the controls), and GetTest2; the last two only
// with controls (both true).
struct PopulationTests {
  PopulationSeries cases, controls, caseControl;
};

void TestPopulations(const Settings& settings, int populations, const PopulationSeries& caseAncestry,
                     const PopulationSeries& controlAncestry, const PopulationSeries& caseNullVariance,
                     const PopulationSeries& controlNullVariance, bool both, PopulationTests& tests);

}  // namespace veltro::multiway
