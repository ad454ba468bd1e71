// A cohort descended from three to eight ancestral populations, written as
// the inputs of `veltro prepare --ancestries K`: the genotypes (VCF with its
// phenotypes, or a PLINK fileset), a .Q of K proportions per individual, a .P
// of K frequencies of allele "G" per marker and the genetic map (formats.h
// gives their layouts), with the truth file beside them.
//
// The process: each individual's proportions are Dirichlet with parameters
// concentration times the means; each copy's ancestry is a Markov chain
// along every chromosome that keeps its population over a distance d with
// probability exp(-r d) and else draws one afresh from the proportions,
// anchored at the disease marker on the disease chromosome (drawn there from
// the proportions; the chain is reversible, so walking outward from it is
// exact) and at the first marker elsewhere. A case is accepted with
// probability RR^c / max(1, RR^2), c its copies from the risk population at
// the disease marker; controls are not selected. Each marker's frequencies
// lie within delta of a centre drawn for it, uniform and independent per
// population; the allele of a copy is "G" with its population's frequency.
#pragma once

#include <string>
#include <vector>

#include "cohort.h"
#include "formats.h"
#include "options.h"
#include "random.h"
#include "writer.h"

namespace veltro::sim {

struct MultiwayCohort {
  Cohort cohort;                   // map, individuals (cases, then controls), alleles, disease_locus
  int populations = 0;             // K
  std::vector<double> q;           // individual * K + k: the true proportions
  std::vector<double> frequency;   // locus * K + k: the true frequency of "G" (code 2)
};

// Draws the cohort from checked options with ancestries 3 to 8, in a fixed
// order: map, frequencies, individuals in file order, missing genotypes.
MultiwayCohort SimulateMultiwayCohort(const SimOptions& options, SimRandom& random);

// The .Q and .P texts written for the cohort: the true values, each with
// normal noise of sd estimation_noise when it is above 0 (drawn after the
// cohort, proportions first), proportions kept at 0.001 or more and scaled
// to sum to 1, frequencies kept in [0.001, 0.999]; six decimals, each
// individual's proportions in millionths summing to exactly one.
AncestryTexts MultiwayAncestryTexts(const MultiwayCohort& cohort, const SimOptions& options, SimRandom& random);

// The files of the folder: the format files the options ask for, then truth.
std::vector<OutputFile> MultiwayFiles(const SimOptions& options, const MultiwayCohort& cohort, SimRandom& random);

}  // namespace veltro::sim
