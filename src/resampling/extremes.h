// Genome-wide extremes under the null model: whole data sets simulated,
// rescanned and retested with the null variances of the observed data.
#pragma once

#include <cstdint>
#include <vector>

#include "base/arrays.h"
#include "base/genotype_table.h"
#include "base/progress.h"
#include "config/params.h"
#include "model/group_scan.h"
#include "regression/genome_regression.h"
#include "resampling/counter_stream.h"
#include "resampling/ran.h"

namespace veltro {

// The inputs every null data set is drawn and analysed from.
struct NullModel {
  const InputData& data;
  const Estimates& estimates;
  const std::vector<int>& NumAlleles;
  const std::vector<double>& CaseNullVariance;
  const std::vector<double>& ControlNullVariance;  // read when WHICHTEST is 2
  const GenomeRegression* regression = nullptr;      // the locus regression of the run, when it has one
  const CounterStream* counter = nullptr;  // when given, every draw from its place; else from the run's generator
};

// The individuals simulated for each null data set, in file order: the cases,
// and the controls when WHICHTEST is 2.
std::vector<int> SimulatedIndividuals(const Settings& settings, const InputData& data);

// For k from 0 to EXTREMES - 1: simulates every case (and every control when
// WHICHTEST is 2) in file order with SimulateData, rescans the groups and
// keeps in CaseExtremes[k] the FindAbsMax of the cases-only statistic and,
// when WHICHTEST is 2, in CaseControlExtremes[k] that of the case-control
// statistic. Each data set's genome means start from 0.0.
//
// Individuals run on as many threads as there are buffers in workers, the
// draws of each taken where the previous individual's end, the sums of each
// data set in file order: the generator, the extremes and the first failure
// (an individual that cannot be simulated before any zero likelihood; in a
// data set, cases before controls) are those of one thread. Genotypes, the
// observed table, gives only the missing pattern: each individual is drawn
// into its worker's Copies. With model.counter, individual n of data set k
// draws from its place (null data set, k, n) and random is not drawn from.
// meter, when given, advances one step per individual simulated, EXTREMES
// times SimulatedIndividuals in all, as the bootstrap's advances per member.
// With model.regression, the dosages of each data set's members go through
// the same locus regression (trait and covariates held fixed) and
// RegressionExtremes[k] keeps its largest |score| (LocusScore,
// LargestAbsolute); the draws and the other extremes stay as they are
// without it.
// keptSums, when not null, receives each data set's single-precision sums
// as its extremes are formed: those of the cases, then with WHICHTEST 2 those
// of the controls, each at the loci of estimates.Chains (AppendChainLoci),
// data set after data set.
void GetExtremes(const Settings& settings, RandomSource& random, const NullModel& model,
                 const GenotypeTable& Genotypes, std::vector<HmmWork>& workers,
                 std::vector<double>& CaseExtremes, std::vector<double>& CaseControlExtremes,
                 Progress* meter = nullptr, std::vector<double>* RegressionExtremes = nullptr,
                 std::vector<float>* keptSums = nullptr);

// The extremes of null data set k from its groups' single-precision sums
// over the genome (caseSums, and controlSums with WHICHTEST 2) and the
// member counts: the group averages (GroupAncestry), their genome means, the
// cases-only statistic, whose FindAbsMax goes to CaseExtremes[k], and with
// WHICHTEST 2 the case-control statistic, to CaseControlExtremes[k].
void TestNullDataSet(const Settings& settings, const std::vector<double>& CaseNullVariance,
                     const std::vector<double>& ControlNullVariance, const std::vector<float>& caseSums,
                     std::int64_t caseCount, const std::vector<float>& controlSums, std::int64_t controlCount, int k,
                     std::vector<double>& CaseExtremes, std::vector<double>& CaseControlExtremes);

}  // namespace veltro
