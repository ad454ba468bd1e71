// Estimate import: the results-file converter and the estimates file reader.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "base/output_file.h"

namespace veltro {

// What the results file says of a locus besides its frequencies, kept to
// match its rows to the data's alleles once the data file is read.
struct ResultsLocus {
  std::string name;                // marker name of its "Locus n : name" line; empty when none
  long long alleles = 0;           // the count its "alleles" line declares
  std::vector<std::string> codes;  // allele code of each row read, in row order (whole numbers)
};

// The loci of the results file, in file order.
struct ResultsLayout {
  std::vector<ResultsLocus> loci;
};

// Converts the clustering program's results file (dataFile + "_f") into the
// estimates file (dataFile + "_ests"), written whole through a temporary
// (registry), and returns the loci it read. File names may be of any length.
// Its own errors end the run with status 1 through EndRun, without the Kill
// message: the results file cannot be opened, the estimates file cannot be
// created or written ("Unable to write the estimates file"), and the errors
// of ConvertResults.
// The estimates file is estimatesName, dataFile + "_ests" unless given.
ResultsLayout parseKinfoldOut(const Settings& settings, const std::string& dataFile, OutputRegistry& registry,
                              const std::string& estimatesName = "");

// The converter's core: reads the results file from results (in pieces of at
// most 255 characters, as a line-based reader with a 256-byte buffer does),
// writes the estimates to estimates and prints the counts and the rate it
// finds. Neither stream is closed; name is used in messages only. A locus
// still in progress at the end of the results file is written before
// returning. With MAXPOPS above 2 (`veltro multiway`) an ancestry line
// gives all its MAXPOPS proportions and a frequency row as many columns, and
// a population count other than MAXPOPS ends the run; otherwise a population
// count other than 2, or an allele count above the
// allele copies per locus of the data (NUMINDS x LINES), or a value that is
// not a number where one is expected (the rate, a proportion, a frequency, an
// allele code), prints its message and ends the run through EndRun(1).
// Otherwise malformed lines are read without failing: a field that is missing
// reads as 0 (an ancestry line with fewer than three fields writes 0.000000),
// and rows beyond a locus's allele count are ignored. Tabs separate the fields
// of the two tables like blanks; CR LF line ends read as LF. Write errors are
// left in the stream's error state for the caller. Returns the loci read.
ResultsLayout ConvertResults(const Settings& settings, std::FILE* results, const std::string& name,
                             std::FILE* estimates);

// Reads R, Q and P (allocated by the caller) from the estimates file at path,
// its frequency rows in the order given (see estimates/allele_match.h),
// prints the summary and the frequency-sum warnings, and writes the dump
// (dumpName, "debugdatain" in the working folder by default) whole through a
// temporary (registry).
void ReadParameters(const Settings& settings, const std::string& path, const AlleleCoding& coding,
                    const std::vector<int>& rowOfAllele, const std::vector<IndividualInfo>& Individuals,
                    Estimates& estimates, OutputRegistry& registry, const std::string& dumpName = "debugdatain");

// The reader's core, on an open stream; name is used in messages only.
// Requires: estimates.R sized NUMINDS, estimates.Q NUMINDS * MAXPOPS,
// estimates.P for FrequencyIndex over NUMLOCI loci, coding.NumAlleles with
// NUMLOCI entries each at most AlleleSlots, coding.Translation with NUMLOCI *
// MAXALLELES (its codes name alleles in messages), Individuals with NUMINDS
// records.
// Reads every value first and refuses, through Kill, a file whose values are
// not all numbers or are not exactly 1 + NUMINDS * ProportionsPerIndividual
// + MAXPOPS * (sum of NumAlleles) in count (estimates/ranges.h); the arrays are then left untouched and nothing but
// the refusal is printed. Refuses likewise, naming the value, what it is and
// its valid range, a rate that is negative or not finite at single precision,
// a proportion outside [0, 1] and a frequency outside [0, 1]. Otherwise fills
// R, Q and P, prints the summary line and a warning for every frequency sum
// (in allele-index order) that is not exactly 1 in single precision.
// rowOfAllele, when not empty, gives at locus * MAXALLELES + allele index the
// row of the locus's frequencies in the file that belongs to that allele;
// empty, the rows are in allele-index order.
void ReadEstimates(std::FILE* file, const std::string& name, const Settings& settings,
                   const AlleleCoding& coding, const std::vector<IndividualInfo>& Individuals,
                   Estimates& estimates, const std::vector<int>& rowOfAllele = {});

// Writes the "debugdatain" dump of Q and of P as read to out.
void WriteDebugDump(std::FILE* out, const Settings& settings, const AlleleCoding& coding,
                    const Estimates& estimates);

}  // namespace veltro
