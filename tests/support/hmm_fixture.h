// Small hand-built inputs for the ancestry HMM tests: settings, data,
// estimates, genotypes and the work arrays of one run, sized as the
// pipeline sizes them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "genotype_tables.h"
#include "model/hmm.h"
#include "model/retention.h"

namespace veltro::testing_support {

constexpr int kMissing = -9;

struct HmmCase {
  Settings s;
  InputData data;
  Estimates est;
  std::vector<int> Genotypes;
  HmmWork work;
  std::vector<double> LocusPosteriors;

  // Phased data when phaseMixture < 0; otherwise unphased diploid data with
  // that PhaseMixture value for every individual (1: mixture, 0: Markov).
  HmmCase(int individuals, int loci, int lines, int pops, int alleles, int phaseMixture) {
    s.NUMINDS = individuals;
    s.NUMLOCI = loci;
    s.LINES = lines;
    s.MAXPOPS = pops;
    s.MAXALLELES = alleles;
    s.MISSING = kMissing;
    s.PHASED = phaseMixture < 0 ? 1 : 0;
    // Phase values set per individual, as the data file's phase rows give
    // them to the unphased model without linkage.
    s.PHASEINFO = s.PHASED == 0 ? 1 : 0;
    data.MapDistances.assign(static_cast<std::size_t>(loci), 0.0);
    data.PhaseInfo.assign(static_cast<std::size_t>(loci * individuals), 0.5);
    if (!Phased()) data.PhaseMixture.assign(static_cast<std::size_t>(individuals), phaseMixture);
    data.Individuals.assign(static_cast<std::size_t>(individuals), IndividualInfo{});
    for (auto& person : data.Individuals) person.phenotype = 1;
    est.R.assign(static_cast<std::size_t>(individuals), 1.0);
    est.Q.assign(static_cast<std::size_t>(individuals * pops), 1.0 / pops);
    est.P.assign(static_cast<std::size_t>(loci * pops * std::max(alleles, 2)), 0.0);
    Genotypes.assign(static_cast<std::size_t>(individuals * lines * loci), 0);
    AllocateHmmWork(s, work);
    const int copies = Phased() ? lines : pops;
    LocusPosteriors.assign(static_cast<std::size_t>(individuals * copies * loci * pops), 0.0);
  }

  bool Phased() const { return s.PHASED != 0; }
  int M() const { return s.MAXPOPS; }

  void SetQ(int n, std::vector<double> q) {
    for (int k = 0; k < M(); ++k)
      est.Q[static_cast<std::size_t>(n * M() + k)] = q[static_cast<std::size_t>(k)];
  }
  double Qof(int n, int k) const { return est.Q[static_cast<std::size_t>(n * M() + k)]; }
  void SetP(int l, int k, int a, double value) { est.P[FrequencyIndex(s, l, k, a)] = value; }
  double Pof(int l, int k, int a) const { return est.P[FrequencyIndex(s, l, k, a)]; }
  void SetGenotype(int n, int line, int l, int code) { Genotypes[GenotypeIndex(s, n, line, l)] = code; }
  int GenotypeOf(int n, int line, int l) const { return Genotypes[GenotypeIndex(s, n, line, l)]; }
  // Individual n's copies, as the HMM takes them.
  const int* CopiesOf(int n) const { return Genotypes.data() + GenotypeIndex(s, n, 0, 0); }
  // The genotypes as the run holds them.
  GenotypeTable Table() const { return TableOf(Genotypes, kMissing); }
  void SetPhase(int n, int l, double phi) {
    data.PhaseInfo[static_cast<std::size_t>(n * s.NUMLOCI + l)] = phi;
  }
  double PhaseOf(int n, int l) const { return data.PhaseInfo[static_cast<std::size_t>(n * s.NUMLOCI + l)]; }

  // The retention table from individual n's rate, as a run tabulates it once
  // from the rate all its individuals share.
  void TabulateRetention(int n) {
    est.Retention = RetentionTable(est.R[static_cast<std::size_t>(n)], data.MapDistances);
  }

  // Analyses individual n and records its posteriors (work.Posteriors) as
  // block n of LocusPosteriors, the record of every individual's last run.
  void Run(int n) {
    TabulateRetention(n);
    MyHMM(s, n, data, est, CopiesOf(n), work);
    std::copy(work.Posteriors.begin(), work.Posteriors.end(),
              LocusPosteriors.begin() + static_cast<std::ptrdiff_t>(n * work.Posteriors.size()));
  }

  // Posterior that copy `line` of individual n is from population k at l.
  double CopyPosterior(int n, int line, int l, int k) const {
    return LocusPosteriors[static_cast<std::size_t>(((n * s.LINES + line) * s.NUMLOCI + l) * M() + k)];
  }
  // Posterior that copies 0 and 1 of individual n are from i and j at l.
  double PairPosterior(int n, int i, int j, int l) const {
    return LocusPosteriors[static_cast<std::size_t>(((n * M() + j) * s.NUMLOCI + l) * M() + i)];
  }
};

}  // namespace veltro::testing_support
