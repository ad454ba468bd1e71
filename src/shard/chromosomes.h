// The chromosomes of a run's map and the lists that choose among them.
//
// A chromosome is a run of loci from the first locus, or from an unlinked
// one (a map distance below 0), to the locus before the next unlinked one;
// chromosomes are named by their number in map order, from 1, as the report
// counts them, or by the marker table's chromosome of their first locus
// when it names every chromosome apart (NameChromosomes), as the report
// names them then. A list (--chromosomes) is a comma-separated series of items,
// each a chromosome's name or a range A-B, the chromosomes from A to B in map
// order, both ends included: "1-5,7,9". An item may not repeat a chromosome
// and the list may not be empty.
#pragma once

#include <string>
#include <vector>

#include "base/arrays.h"

namespace veltro {

struct Chromosome {
  std::string name;
  LocusSpan loci;
};

// The chromosomes of a map of numLoci loci (distances[l] for l >= 1 read;
// without distances, one chromosome), in map order.
std::vector<Chromosome> MapChromosomes(const std::vector<double>& distances, int numLoci);

// Names each chromosome by locusChromosome at its first locus (one name
// per locus of the map), when those names are all non-empty and distinct;
// otherwise, or without names, the chromosomes keep their numbers.
void NameChromosomes(const std::vector<std::string>& locusChromosome, std::vector<Chromosome>& chromosomes);

// The chromosomes of the run folder that is the working folder: those of
// the map (MapChromosomes), named by the chromosome column of its marker
// table (markers.tsv of a prepared folder) when it describes every locus and
// tells the chromosomes apart. What a shard's list names and what a plan of
// shards should name.
std::vector<Chromosome> FolderChromosomes(const std::vector<double>& distances, int numLoci);

// The chromosomes that list names, in map order, into chosen. Returns "" or
// what is wrong, quoting the item: a name that is not one of chromosomes, a
// range whose ends are not in map order, a chromosome named twice, an empty
// item.
std::string ChooseChromosomes(const std::string& list, const std::vector<Chromosome>& chromosomes,
                              std::vector<Chromosome>& chosen);

// The chromosomes' names as a list ChooseChromosomes reads back: runs of
// consecutive chromosomes of the map written as ranges ("1-3,5").
std::string ChromosomeListText(const std::vector<Chromosome>& chosen, const std::vector<Chromosome>& chromosomes);

// The chains of chosen, for Estimates::Chains.
std::vector<LocusSpan> ChainsOf(const std::vector<Chromosome>& chosen);

}  // namespace veltro
