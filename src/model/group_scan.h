// Genome scan of a phenotype group: the members' posteriors from the HMM of
// one individual (model/hmm.h), read into per-locus single-precision sums in
// file order, the group's average ancestry, and what a caller may keep of
// each member (its ancestry per locus or per copy, its spread).
#pragma once

#include <cstdint>
#include <vector>

#include "base/genotype_table.h"
#include "config/params.h"
#include "model/group_spread.h"
#include "model/hmm.h"

namespace veltro {

// The values one member adds to its group's single-precision sum at each
// locus, in the order the sum takes them: phased data the ancestry from
// population 0 of each copy (LINES values), unphased data the entries (i, 0)
// of the member's block for i in order (MAXPOPS values).
int AncestryTermsPerLocus(const Settings& settings);

// Reads one individual's posteriors into terms, NUMLOCI times
// AncestryTermsPerLocus values, locus by locus.
void MemberAncestryTerms(const Settings& settings, const std::vector<double>& posteriors,
                         std::vector<double>& terms);

// Appends one individual's ancestry from population 0 per locus, kept as a
// float: the mean over its copies (summed in double) of
// AncestryFromFirstPopulation for phased data, its value for unphased data.
void AppendMemberAncestry(const Settings& settings, const std::vector<double>& posteriors,
                          std::vector<float>& ancestry);

// Appends one individual's posterior of population 0 for each allele copy
// per locus, kept as floats, locus by locus and copy by copy (LINES values
// a locus): AncestryFromFirstPopulation of each copy for phased data; for
// unphased data that of copy 0 (its pair entries (0, j) summed in double over
// j in order), then that of copy 1.
void AppendCopyAncestry(const Settings& settings, const std::vector<double>& posteriors,
                        std::vector<float>& ancestry);

// Adds one member's terms to the per-locus sums, each addition rounded to
// float. Called member by member in file order.
void AddAncestryTerms(const Settings& settings, const std::vector<double>& terms, std::vector<float>& sums);

// The group's average per locus: each sum divided in single precision by the
// member count (times LINES when phased); NaN everywhere without members.
void GroupAncestry(const Settings& settings, const std::vector<float>& sums, std::int64_t members,
                   std::vector<double>& groupAncestry);

// The individuals whose phenotype is v, in file order.
std::vector<int> GroupMembers(const InputData& data, int v);

// Runs MyHMM for every individual whose phenotype is v on its observed
// genotypes (expanded into the worker's Copies), on as many threads as
// there are work buffers in workers, then writes the group's average
// ancestry from population 0 per locus into groupAncestry (NUMLOCI entries):
// a single-precision sum over the members (and copies) in file order,
// divided in single precision by the member count (times LINES when phased).
// Skipped members add 0 and still count; with no member every entry is NaN.
// The first zero likelihood in file order ends the run, as with one thread.
// When memberAncestry is not null, each member's AppendMemberAncestry values
// at the loci of estimates.Chains (every locus without chains,
// AppendChainLoci) are appended to it, member by member in file order; when spread is not
// null, they are added to it (AddMember) in the same order; when
// copyAncestry is not null, each member's AppendCopyAncestry values are
// appended to that, member by member in file order.
void GetGenomeValues(const Settings& settings, int v, std::vector<double>& groupAncestry,
                     const InputData& data, const Estimates& estimates, const GenotypeTable& Genotypes,
                     std::vector<HmmWork>& workers, std::vector<float>* memberAncestry = nullptr,
                     GroupSpread* spread = nullptr, std::vector<float>* copyAncestry = nullptr);

}  // namespace veltro
