/*
 * Cuts a map into chromosomes, names them, and translates between a text list and a selection of
 * them. FolderChromosomes chains the first two steps: MapChromosomes numbers the pieces, then
 * NameChromosomes replaces the numbers if the marker table serves. ChooseChromosomes passes each
 * item of a list to TakeItem, which marks positions in a shared vector of flags, and
 * ChromosomeListText goes the other way. Lookups go by name through Find, so the names within one
 * map have to be distinct.
 */
#include "shard/chromosomes.h"

#include <algorithm>
#include <cstddef>
#include <fstream>

#include "ancestry_io/local_ancestry.h"
#include "ancestry_io/prepared_tables.h"

namespace veltro {
namespace {

// The position in chromosomes of the one named name, or -1.
int Find(const std::vector<Chromosome>& chromosomes, const std::string& name) {
  for (std::size_t i = 0; i < chromosomes.size(); ++i) {
    if (chromosomes[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The chromosome of each marker, from the marker table of a prepared folder;
// empty without one that describes the run's loci.
std::vector<std::string> MarkerChromosomes(int loci) {
  // The name is opened as it stands, relative to the working folder. A table that is absent,
  // unreadable as marker rows or of another length gives an empty result, which NameChromosomes
  // takes as no names, so the numbers stay.
  std::ifstream table(kMarkerTableName);
  if (!table) return {};
  std::vector<MarkerRow> rows;
  try {
    rows = ReadMarkerRows(table, kMarkerTableName);
  } catch (const LocalAncestryError&) {
    return {};
  }
  if (rows.size() != static_cast<std::size_t>(loci)) return {};
  std::vector<std::string> chromosomes;
  for (const MarkerRow& row : rows) chromosomes.push_back(row.chromosome);
  return chromosomes;
}

// Marks the chromosomes of one item in taken; "" or what is wrong.
std::string TakeItem(const std::string& item, const std::vector<Chromosome>& chromosomes, std::vector<bool>& taken) {
  if (item.empty()) return "an empty item (two commas, or a comma at an end)";
  // The whole item is looked up before any dash is considered, so a chromosome whose own name
  // holds a dash is still found. Only an unknown item is split, at its first dash: with
  // chromosomes 1 to 5, "2-4" gives first 1 and last 3, as positions from 0.
  int first = Find(chromosomes, item);
  int last = first;
  const std::size_t dash = item.find('-');
  if (first < 0 && dash != std::string::npos) {
    first = Find(chromosomes, item.substr(0, dash));
    last = Find(chromosomes, item.substr(dash + 1));
    if (first < 0 || last < 0) {
      const std::string unknown = first < 0 ? item.substr(0, dash) : item.substr(dash + 1);
      return "the range " + Quoted(item) + " names " + Quoted(unknown) + ", which is not a chromosome of the map";
    }
    // Equal ends pass: "4-4" takes the one chromosome.
    if (last < first) return "the range " + Quoted(item) + " runs against the map's order";
  }
  if (first < 0) return Quoted(item) + " is not a chromosome of the map";
  for (int i = first; i <= last; ++i) {
    // The flags carry over from earlier items, so "1-3,2" is refused at its second item.
    if (taken[static_cast<std::size_t>(i)]) {
      return "chromosome " + Quoted(chromosomes[static_cast<std::size_t>(i)].name) + " is named twice";
    }
    taken[static_cast<std::size_t>(i)] = true;
  }
  return "";
}

}  // namespace

std::vector<Chromosome> MapChromosomes(const std::vector<double>& distances, int numLoci) {
  std::vector<Chromosome> chromosomes;
  for (int l = 0; l < numLoci; ++l) {
    // Locus 0 starts a chromosome whatever its distance, which also ensures that back() below has
    // an element. Distances 0, 0.1, -1, 0.2 over four loci give "1" with first 0 and 2 loci, and
    // "2" with first 2 and 2 loci.
    const bool starts = l == 0 || (static_cast<std::size_t>(l) < distances.size() && distances[static_cast<std::size_t>(l)] < 0);
    if (starts) chromosomes.push_back(Chromosome{std::to_string(chromosomes.size() + 1), LocusSpan{l, 0}});
    ++chromosomes.back().loci.loci;
  }
  return chromosomes;
}

void NameChromosomes(const std::vector<std::string>& locusChromosome, std::vector<Chromosome>& chromosomes) {
  // The names are gathered and checked in full before any is assigned, so an early return leaves
  // every chromosome as it was, with no mix of names and numbers.
  std::vector<std::string> names;
  for (const Chromosome& chromosome : chromosomes) {
    const std::size_t first = static_cast<std::size_t>(chromosome.loci.first);
    if (first >= locusChromosome.size() || locusChromosome[first].empty()) return;
    const std::string& name = locusChromosome[first];
    if (std::find(names.begin(), names.end(), name) != names.end()) return;
    names.push_back(name);
  }
  for (std::size_t i = 0; i < chromosomes.size(); ++i) chromosomes[i].name = names[i];
}

std::vector<Chromosome> FolderChromosomes(const std::vector<double>& distances, int numLoci) {
  std::vector<Chromosome> chromosomes = MapChromosomes(distances, numLoci);
  NameChromosomes(MarkerChromosomes(numLoci), chromosomes);
  return chromosomes;
}

std::string ChooseChromosomes(const std::string& list, const std::vector<Chromosome>& chromosomes,
                              std::vector<Chromosome>& chosen) {
  std::vector<bool> taken(chromosomes.size(), false);
  std::size_t start = 0;
  while (true) {
    // An empty list yields one empty item, and a comma at the end leaves start at the list's
    // length, where substr gives an empty item too; TakeItem refuses both.
    const std::size_t comma = list.find(',', start);
    const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::string problem = TakeItem(item, chromosomes, taken);
    if (!problem.empty()) return problem;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // chosen is touched only once the whole list has been accepted. Walking the flags gives map
  // order whatever the order of the items: "5,1" yields 1, then 5.
  chosen.clear();
  for (std::size_t i = 0; i < chromosomes.size(); ++i) {
    if (taken[i]) chosen.push_back(chromosomes[i]);
  }
  return "";
}

std::string ChromosomeListText(const std::vector<Chromosome>& chosen, const std::vector<Chromosome>& chromosomes) {
  std::string text;
  for (std::size_t i = 0; i < chosen.size();) {
    // end moves on while the next chosen chromosome is also the next one of the map. For 1, 2, 3
    // and 5 it stops at index 3, writing "1-3", and then writes "5" alone.
    std::size_t end = i + 1;
    const int at = Find(chromosomes, chosen[i].name);
    while (end < chosen.size() && Find(chromosomes, chosen[end].name) == at + static_cast<int>(end - i)) ++end;
    if (!text.empty()) text += ",";
    text += chosen[i].name;
    if (end - i > 1) text += "-" + chosen[end - 1].name;
    i = end;
  }
  return text;
}

std::vector<LocusSpan> ChainsOf(const std::vector<Chromosome>& chosen) {
  std::vector<LocusSpan> chains;
  for (const Chromosome& chromosome : chosen) chains.push_back(chromosome.loci);
  return chains;
}

}  // namespace veltro
