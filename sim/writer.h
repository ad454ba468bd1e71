// The files of an analysis folder, built as text in memory and then written
// together. Formats:
//  - mainparams, extraparams: lines "#define KEY value", with free comment
//    lines (which never hold a '#').
//  - data file "cohort": a row of marker names, a row of map distances in
//    Morgans (-1 at the first marker of each chromosome: unlinked), then two
//    rows per individual, one per allele copy: label, pop (3 admixed, 1 or 2
//    parental), phenotype (1 case, 0 control, -9 unscored), then one allele
//    code (1, 2, ...; -9 missing) per marker. Single blanks, LF line ends.
//  - results file "cohort_f": a clustering program's results as the
//    converter reads them: "N individuals", "L loci", "2 populations
//    assumed", "Mean value of r = X", an ancestry heading holding "Miss" and
//    "Pop", one line "k (m) pop : q1 q2" per individual (m the percentage of
//    missing copies, q1 the proportion from the first population), an empty
//    line, then per locus "Locus k : name", "A alleles", "x% missing data",
//    one row "code f1 f2" per observed allele in first-occurrence order and
//    an empty line; last a line holding "Here". No other line holds the words
//    "individual", "loci", "allele" or "Here".
//  - truth: "key value" lines with the disease locus and the true parameters.
// These texts are written here, not taken from prepare/: the simulator is the
// independent check of prepare, so the two must not share the code they check.
#pragma once

#include <string>
#include <vector>

#include "cohort.h"
#include "estimates.h"
#include "options.h"

namespace veltro::sim {

inline constexpr const char* kDataFileName = "cohort";

struct OutputFile {
  std::string name;  // within the folder
  std::string text;
};

std::string MainParamsText(const SimOptions& options, const Cohort& cohort);
std::string ExtraParamsText(const SimOptions& options);
std::string DataFileText(const Cohort& cohort);
std::string ResultsFileText(const SimOptions& options, const Cohort& cohort, const Estimates& estimates);
std::string TruthText(const SimOptions& options, const Cohort& cohort);

// The names of the files written, in writing order.
std::vector<std::string> OutputNames(const SimOptions& options);

// The five files of the folder, then those of the format options.
std::vector<OutputFile> FolderFiles(const SimOptions& options, const Cohort& cohort, const Estimates& estimates);

// Creates the folder options.out (and its parents) if needed and, unless
// options.force is set, refuses when any of the files already exists there.
// Writes nothing else. Returns false with a message naming the folder or file.
bool PrepareFolder(const SimOptions& options, std::string& error);

// Writes every file (replacing any of the same name). Returns false with a
// message naming the first file that could not be written.
bool WriteFolder(const std::string& folder, const std::vector<OutputFile>& files, std::string& error);

// The command that regenerates the folder, every option spelled out.
std::string CommandLine(const SimOptions& options);

}  // namespace veltro::sim
