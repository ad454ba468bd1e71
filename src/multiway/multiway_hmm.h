// Ancestry HMM of one individual descended from K ancestral populations
// (2 <= K <= 8). For K = 2 it is the model of model/hmm.h, evaluated in the
// same order, so its values are bit for bit those of MyHMM.
//
// The model. The hidden state at locus l is the ancestral population of each
// allele copy: a population k in 0 .. K-1 per copy for phased data (each copy
// a chain of its own), the ordered pair (i, j) of the populations of copies 0
// and 1 for unphased diploid data, numbered K i + j (K^2 states: the phase
// models tell the copies apart, so (i, j) and (j, i) are different states).
// With c = retention[l] = exp(-R d_l) (0 for an unlinked locus) one copy moves
// by
//     K_l(x -> y) = (1 - c) Q[n][y] + c [x == y].
// Emissions: phased e_l(k) = P[l][k][g]; unphased, with the single-precision
// factors f(k, a) = float(P[l][k][a]) and the alleles a0, a1 of copies 0, 1,
//     listed(i, j) = f(i, a0) f(j, a1),   swapped(i, j) = f(i, a1) f(j, a0);
// a missing allele gives factor 1. Per-locus phase mixture (phaseMixture 1):
//     T = K(i' -> i) K(j' -> j),  e = phi listed + (1 - phi) swapped;
// Markov phase model (phaseMixture not 1), phi the member's phase value at l:
//     T = phi K(i' -> i) K(j' -> j) + (1 - phi) K(j' -> i) K(i' -> j),
//     and the listed term alone as emission, inside every term of the sums.
// The prior at locus 0 is Q[n][k] per copy, (Q[n][i] Q[n][j]) per pair.
//
// Scaling. Forward: the unscaled values of a locus (prior times emission at
// locus 0, sum over the previous locus times emission afterwards) sum to S_l;
// ScaleFactors[l] = 1 / S_l and the stored values are multiplied by it.
// Backward: the last locus holds ScaleFactors[L-1]; before it,
//     B_l(s) = ScaleFactors[l] * sum_s' T_(l+1)(s -> s') e_(l+1)(s') B_(l+1)(s').
// The posterior of s is F_l(s) B_l(s) normalised over the locus (the
// products first divided by 1e-50 when their sum is below it). A state with a
// copy from a population whose proportion is exactly 0 is never reached: its
// F is exactly 0, its B is held at 0, and its posterior is exactly 0.
//
// Precision. Phased data and the mixture model keep the running transition
// sums of the forward pass in single precision (each term in double, the sum
// rounded to float after every addition, over the previous states in index
// order); the Markov model's forward sums are double. Every backward sum is
// single precision. Products are evaluated left to right with the transition
// and the emission formed first as units.
//
// Cost per copy and locus: K^2 terms for phased data, K^4 per pair of copies
// for unphased data (every previous state for every state: the order that
// keeps K = 2 bit for bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/arrays.h"
#include "config/params.h"

namespace veltro {

constexpr int kMinPopulations = 2;
constexpr int kMaxPopulations = 8;

// What the analysis of every member of a cohort reads: views of arrays the
// caller owns and keeps alive while the model is used.
struct MultiwayModel {
  int populations = 0;                // K, 2 .. 8
  int loci = 0;                       // L, at least 1
  int lines = 0;                      // copies per member; unphased data requires 2
  bool phased = false;                // else unphased diploid data
  int missing = 0;                    // the allele code of a missing copy
  std::int64_t slots = 0;             // allele slots per (locus, population) in P
  const double* Q = nullptr;          // member * K + k: ancestry proportions, each row summing to 1
  const double* P = nullptr;          // (l * K + k) * slots + a: allele frequencies
  const double* retention = nullptr;  // per locus: exp(-R d), 0 unlinked (model/retention.h); entry 0 unread
  const double* phase = nullptr;      // unphased: phase values in [0, 1], L per row
  bool phaseRowPerMember = false;     // phase holds a row per member; else one row shared by all
  const int* phaseMixture = nullptr;  // unphased: per member, 1 = per-locus mixture, else Markov
};

// The model of a run's arrays with K = settings.MAXPOPS: Q at
// member * MAXPOPS + k, P at FrequencyIndex, estimates.Retention, and the
// phase rows as base/phase_rows.h holds them. Checks nothing.
MultiwayModel MultiwayModelOf(const Settings& settings, const InputData& data, const Estimates& estimates);

// Work arrays of the member being analysed, reused by every call; one set
// per thread. Layouts (K populations, L loci):
//   phased:   ForwardProbs and Posteriors at (line * L + l) * K + k,
//             ScaleFactors at line * L + l;
//   unphased: ForwardProbs at l * K^2 + K i + j, ScaleFactors at l,
//             Posteriors of the pair (i, j) transposed, at (j * L + l) * K + i.
// For K = 2 these are the layouts of HmmWork.
struct MultiwayWork {
  std::vector<double> ForwardProbs;
  std::vector<double> ScaleFactors;
  std::vector<double> Posteriors;
};

// Bytes of MultiwayWork for the model.
std::int64_t MultiwayWorkBytes(const MultiwayModel& model);

// Sizes the work arrays zero-filled for the model. Reports a failed
// allocation and ends the run (OutOfMemory).
void AllocateMultiwayWork(const MultiwayModel& model, MultiwayWork& work);

// Analyses member n on its allele codes `copies` (lines * L of them, copy by
// copy, loci in map order; each the missing code or an index below slots)
// and writes work's three arrays. Requires work sized by
// AllocateMultiwayWork for this model. A member whose genotypes have
// probability 0 ends the run with a DeferredFailure naming the member and
// the locus; K outside 2 .. 8 ends it with one naming K. Every member given
// is analysed: a run that leaves members out (USEPOPINFO with a popflag)
// does so before the call. Uses no state but its arguments.
void MultiwayHmm(const MultiwayModel& model, int n, const int* copies, MultiwayWork& work);

// Posterior probability that copy `line` (0 .. lines-1; 0 or 1 unphased)
// descends from population k at locus l, read from the posteriors of the
// member last analysed. Unphased: the pair posteriors summed in double over
// the other copy's population in index order (for K = 2, copy 1 and k = 0
// give AncestryFromFirstPopulation exactly).
double CopyAncestry(const MultiwayModel& model, const MultiwayWork& work, int line, int l, int k);

}  // namespace veltro
