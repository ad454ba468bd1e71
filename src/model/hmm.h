// Ancestry HMM of one individual. The genome scan of a phenotype group on top
// of it is in model/group_scan.h.
//
// The model. The hidden state at locus l is the ancestral population of each
// allele copy: a population k per copy for phased data (each copy a chain of
// its own), the ordered pair (i, j) of the populations of copies 0 and 1 for
// unphased diploid data. With c = exp(-R[n] d_l) (c = 0 when d_l < 0, an
// unlinked locus) one copy moves by
//     K_l(x -> y) = (1 - c) Q[n][y] + c [x == y].
// Emissions: phased e_l(k) = P[l][k][g]; unphased, with the single-precision
// factors f(k, a) = float(P[l][k][a]) and the alleles a0, a1 of copies 0, 1,
//     listed(i, j) = f(i, a0) f(j, a1),   swapped(i, j) = f(i, a1) f(j, a0);
// a MISSING allele gives factor 1. Per-locus phase mixture (PhaseMixture 1):
//     T = K(i' -> i) K(j' -> j),  e = phi listed + (1 - phi) swapped;
// Markov phase model (PhaseMixture not 1), phi = PhaseInfo[n][l]:
//     T = phi K(i' -> i) K(j' -> j) + (1 - phi) K(j' -> i) K(i' -> j),
//     and the listed term alone as emission, inside every term of the sums.
//
// Scaling. Forward: the unscaled values of a locus (prior times emission at
// locus 0, sum over the previous locus times emission afterwards) sum to S_l;
// ScaleFactors[l] = 1 / S_l and the stored values are multiplied by it.
// Backward: the last locus holds ScaleFactors[L-1]; before it,
//     B_l(s) = ScaleFactors[l] * sum_s' T_(l+1)(s -> s') e_(l+1)(s') B_(l+1)(s').
// So F_l(s) B_l(s) sums to ScaleFactors[l] over s at every locus, and the
// posterior of s is F_l(s) B_l(s) normalised over the locus (the products
// first divided by 1e-50 when their sum is below it). A state with a copy
// from a population whose proportion is exactly 0 is never reached: its F is
// exactly 0 at every locus, and its B, which no scale factor damps, is held
// at 0 where the recursion would let it overflow. Its posterior is exactly 0.
//
// Precision. Phased data and the mixture model keep the running transition
// sums of the forward pass in single precision (each term in double, the
// sum rounded to float after every addition); the Markov model's forward sums
// are double. Every backward sum is single precision. Products are evaluated
// left to right with the transition and the emission formed first as units.
//
// The kernels are written for the two populations the run allows: the
// backward values of a locus are held only while the posteriors of that
// locus are formed, and the retention probabilities come from the run's
// table (Estimates::Retention).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "base/genotype_table.h"

namespace veltro {

// Work arrays of the individual being analysed, reused by every call.
// Phased data: ForwardProbs at (line * NUMLOCI + l) * 2 + k, ScaleFactors at
// line * NUMLOCI + l. Unphased data: ForwardProbs at l * 4 + 2 i + j for the
// pair (i, j) of copies 0 and 1, ScaleFactors at l. Posteriors holds the
// posteriors of the individual last analysed by MyHMM: phased data at
// (line * NUMLOCI + l) * MAXPOPS + k; unphased data the pair (i, j)
// transposed, at PairPosterior(i, j, l) = (j * NUMLOCI + l) * MAXPOPS + i.
// One buffer per thread: a run never holds the posteriors of every
// individual at once, only what each member adds to the sums. Copies holds
// the allele codes of the individual being analysed, at line * NUMLOCI + l,
// expanded from the genotype table (ExpandCopies) or simulated.
struct HmmWork {
  std::vector<double> ForwardProbs;
  std::vector<double> ScaleFactors;
  std::vector<double> Posteriors;
  std::vector<int> Copies;
};

// Entries of ForwardProbs, of ScaleFactors, of Posteriors and of Copies.
std::int64_t HmmStateCount(const Settings& settings);
std::int64_t HmmScaleCount(const Settings& settings);
std::int64_t HmmPosteriorCount(const Settings& settings);
std::int64_t HmmCopyCount(const Settings& settings);

// Sizes the work arrays, Copies included, zero-filled for the settings'
// layout (PHASED, LINES, NUMLOCI). Reports a failed allocation and ends the
// run.
void AllocateHmmWork(const Settings& settings, HmmWork& work);

// Fills work.ForwardProbs and work.ScaleFactors for individual n from its
// allele codes `copies`: LINES * NUMLOCI of them, copy by copy, loci in map
// order (they may be work.Copies). Reads PhaseInfo (laid out as
// base/phase_rows.h says for the settings) and PhaseMixture for unphased data
// only, which requires LINES == 2. Allele codes are MISSING or indices below
// AlleleSlots(settings); estimates.Retention tabulated from R[n] (a trial
// rate needs its own table). A locus whose values sum to 0 gets an infinite
// scale factor and makes the values from there on not numbers; nothing is
// checked.
void MyForward(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
               const int* copies, HmmWork& work);

// Log-likelihood of individual n's allele codes `copies` (as MyForward):
// runs MyForward and returns minus the sum, in order, of the logs of all its
// scale factors (copy by copy for phased data). A locus of probability 0
// gives -infinity or a value that is not a number.
double LogLikelihood(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
                     const int* copies, HmmWork& work);

// Analyses individual n on its allele codes `copies` (as MyForward) and
// writes its posteriors to work.Posteriors: over the genome as one chain, or
// over each of estimates.Chains as a chain of its own (the posteriors of
// loci outside them are left as they were). A zero likelihood ends the run with a
// DeferredFailure naming the individual and locus.
// With USEPOPINFO set and a nonzero popflag nothing is computed and the
// posteriors are all 0: such a member adds 0 to every sum.
// Requires MAXPOPS 2 and estimates.Retention tabulated from R[n] over the
// map (RetentionTable). Uses no state but its arguments.
void MyHMM(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
           const int* copies, HmmWork& work);

// MyHMM for several genotype sets of individual n at once (its bootstrap
// replicates): set r is read from sets[r], the individual's copies one after
// another with NUMLOCI codes each, and analysed into work[r] (at least as many
// buffers as sets). Each set gets exactly MyHMM's values; the sets run side
// by side, so the processor overlaps their chains. A zero likelihood is
// reported for the first set (and copy) that has one.
void MyHMMSets(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
               const std::vector<const int*>& sets, std::vector<HmmWork>& work);

// Position in HmmWork::Posteriors of the pair (i, j) of copies 0 and 1 of an
// unphased individual at locus l: stored transposed, copy 1's population
// first.
inline std::size_t PairPosterior(const Settings& s, std::int64_t i, std::int64_t j, std::int64_t l) {
  return static_cast<std::size_t>((j * s.NUMLOCI + l) * s.MAXPOPS + i);
}

// Posterior probability that a copy descends from population 0 at locus l,
// read from one individual's posteriors (HmmWork::Posteriors): copy `line`
// for phased data; for unphased data the probability of copy 1 (line is
// ignored), summed in double over copy 0's population in index order.
// Inline: the bootstrap reads one per copy, locus and replicate.
inline double AncestryFromFirstPopulation(const Settings& settings, const std::vector<double>& posteriors,
                                          int line, int l) {
  if (settings.PHASED != 0) {
    return posteriors[static_cast<std::size_t>((std::int64_t{line} * settings.NUMLOCI + l) * settings.MAXPOPS)];
  }
  double sum = 0.0;
  for (int i = 0; i < settings.MAXPOPS; ++i) sum += posteriors[PairPosterior(settings, i, 0, l)];
  return sum;
}

}  // namespace veltro
