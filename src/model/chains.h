// What the two kernels (model/phased_chains.h, model/unphased_chains.h)
// share over lane packs (model/lanes.h): the flights of chains that run
// side by side, the backward values held at 0 and the normalisation of the
// posteriors of one locus. Internal linkage, as in model/lanes.h.
#pragma once

#include <type_traits>

#include "model/kernel.h"
#include "model/lanes.h"

namespace veltro {
namespace {

// Chains analysed side by side: up to kMostPacks packs of LaneCount<P>
// chains, chain c of pack p at chain[p * LaneCount<P> + c] (Arrays says
// where its values are). Only the first `active` chains are stored; the
// lanes after them repeat the last active chain, so that every lane
// computes on real values.
constexpr int kMostPacks = 4;

template <class Arrays, class P>
struct Flight {
  Arrays chain[kMostPacks * LaneCount<P>];
  int active;

  const Arrays& At(int p, int c) const { return chain[p * LaneCount<P> + c]; }
  // The lanes of pack p that are stored.
  int Stored(int p) const {
    const int left = active - p * LaneCount<P>;
    return left < 0 ? 0 : left < LaneCount<P> ? left : LaneCount<P>;
  }
};

// The packs of the next flight when `left` chains remain, lanes per pack:
// 4 while they fill four packs, then 2, then 1 (the last pack of a flight
// may be partly filled).
constexpr int PacksInFlight(int left, int lanes) {
  const int packs = (left + lanes - 1) / lanes;
  return packs >= kMostPacks ? kMostPacks : packs >= 2 ? 2 : 1;
}

// The flight of `packs` packs starting at chain `first` of `count`, chain
// i's arrays from chainAt(i).
template <class Arrays, class P, class ChainAt>
Flight<Arrays, P> FlightAt(int first, int count, int packs, ChainAt chainAt) {
  Flight<Arrays, P> flight;
  const int chains = packs * LaneCount<P>;
  flight.active = count - first < chains ? count - first : chains;
  for (int c = 0; c < chains; ++c) flight.chain[c] = chainAt(first + (c < flight.active ? c : flight.active - 1));
  return flight;
}

// Ends the run for the first chain of the flight, in order, whose
// posteriors could not be normalised (failed[c], a locus of the chain, or
// -1), through ZeroLikelihood with that chain's scale factors
// (Arrays::scale) over its `loci`, the chain starting at locus `first` of
// the genome.
template <class Arrays, class P>
void ReportFirstZeroLikelihood(int n, const Flight<Arrays, P>& flight, const int* failed, int loci, int first) {
  for (int c = 0; c < flight.active; ++c) {
    if (failed[c] >= 0) ZeroLikelihood(n, flight.chain[c].scale, loci, failed[c], first);
  }
}

// Runs analyse(flight, packs) over chains 0 .. count - 1 in order, in
// flights of PacksInFlight packs (packs a std::integral_constant), chain i's
// arrays from chainAt(i).
template <class Arrays, class P, class ChainAt, class Analyse>
void InFlights(int count, ChainAt chainAt, Analyse analyse) {
  for (int first = 0; first < count;) {
    const int packs = PacksInFlight(count - first, LaneCount<P>);
    const Flight<Arrays, P> flight = FlightAt<Arrays, P>(first, count, packs, chainAt);
    if (packs == 4) {
      analyse(flight, std::integral_constant<int, 4>{});
    } else if (packs == 2) {
      analyse(flight, std::integral_constant<int, 2>{});
    } else {
      analyse(flight, std::integral_constant<int, 1>{});
    }
    first += packs * LaneCount<P>;
  }
}

// The backward value, or 0 for a state that cannot be reached (Reachable in
// model/kernel.h).
template <class P>
VELTRO_LANES_INLINE P HeldBackward(bool reachable, const P& value) {
  return reachable ? value : P{};
}

// Normalises the forward-times-backward products of one locus (and copy),
// lane by lane: each divided by 1e-50 when their sum is below it, then by
// their total. Returns, per lane (LaneTrue), whether the total is positive;
// a lane where it is not keeps its posteriors as they were.
template <int States, class P>
VELTRO_LANES_INLINE auto NormaliseProducts(const P (&product)[States], P (&posterior)[States]) {
  P sum{};
  for (int s = 0; s < States; ++s) sum += product[s];
  const auto tiny = sum < kTinySum;
  // Division is slow and a tiny sum rare: divided only where some lane needs it.
  const bool anyTiny = AnyLane(tiny);
  P rescaled[States];
  P total{};
  for (int s = 0; s < States; ++s) total += rescaled[s] = anyTiny ? (tiny ? product[s] / kTinySum : product[s]) : product[s];
  const auto positive = total > 0.0;
  for (int s = 0; s < States; ++s) posterior[s] = positive ? rescaled[s] / total : posterior[s];
  return positive;
}

// Whether the first `lanes` lanes normalised (NormaliseProducts gave
// `positive`); records locus l in failed[c] for each lane c that did not.
// A lane that failed keeps its posteriors, so the caller then stores lane
// by lane.
template <class Mask>
VELTRO_LANES_INLINE bool AllPositive(int lanes, const Mask& positive, int* failed, int l) {
  bool all = true;
  for (int c = 0; c < lanes; ++c) {
    if (LaneTrue(positive, c)) continue;
    failed[c] = l;
    all = false;
  }
  return all;
}

}  // namespace
}  // namespace veltro
