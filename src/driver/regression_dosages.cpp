/*
 * Fills the same member-by-locus table from one of two sources. ScannedDosages re-sorts the
 * posteriors that the scan kept by group, while ExternalDosages picks the scanned members out of a
 * file by sample id. Both take their members from ScannedMembers.
 */
#include "driver/regression_dosages.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "ancestry_io/local_ancestry.h"
#include "ancestry_io/local_ancestry_reader.h"
#include "ancestry_io/prepared_tables.h"
#include "base/kill.h"
#include "regression/regression_members.h"

namespace veltro {

std::vector<float> ScannedDosages(const Settings& s, const InputData& data, std::vector<float>& copies) {
  const std::vector<int> scanned = ScannedMembers(s, data);
  int cases = 0;
  // Counting the cases first tells where the controls start in copies, since they follow the last
  // case.
  for (int n : scanned) cases += data.Individuals[static_cast<std::size_t>(n)].phenotype == 1 ? 1 : 0;
  CopyAncestry ancestry;
  ancestry.members = static_cast<int>(scanned.size());
  ancestry.loci = s.NUMLOCI;
  ancestry.copies = s.LINES;
  // The values are moved in and moved back at the end, so the large table is never held twice.
  ancestry.values = std::move(copies);
  std::vector<float> dosage;
  dosage.reserve(scanned.size() * static_cast<std::size_t>(s.NUMLOCI));
  int nextCase = 0, nextControl = cases;
  for (int n : scanned) {
    // Turns a member's place in the scan into its place in copies. Phenotypes 1, 0, 1 give two
    // cases, so the three members read rows 0, 2 and 1.
    const int member = data.Individuals[static_cast<std::size_t>(n)].phenotype == 1 ? nextCase++ : nextControl++;
    for (int l = 0; l < s.NUMLOCI; ++l) dosage.push_back(DosageOf(ancestry, member, l));
  }
  copies = std::move(ancestry.values);
  return dosage;
}

std::vector<float> ExternalDosages(const Settings& s, const RunOptions& options, const InputData& data) {
  try {
    const PreparedTables tables = ReadPreparedTables(s.NUMLOCI, s.NUMINDS);
    // One flag per individual of the data file, not per scanned member.
    std::vector<char> isMember(data.Individuals.size(), 0);
    for (int n : ScannedMembers(s, data)) isMember[static_cast<std::size_t>(n)] = 1;
    AncestryDosages read =
        ReadLocalAncestry(options.localAncestry, tables.markers, MemberSampleIds(tables.samples, isMember));
    std::printf("The regression reads its dosages from \"%s\"; the null data sets give it no threshold (they "
                "simulate this run's ancestry model), the residual permutations do.\n",
                options.localAncestry.c_str());
    return std::move(read.values);
  } catch (const LocalAncestryError& error) {
    std::printf("Option --local-ancestry cannot be used here: %s.\n", error.what());
    Kill();
  }
}

}  // namespace veltro
