// Estimate import: the results-file converter and the estimates file reader.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "config/params.h"
#include "base/arrays.h"

namespace veltro {

// Converts the clustering program's results file (dataFile + "_f") into the
// estimates file (dataFile + "_ests"). File names may be of any length. Its
// own errors end the run with status 1 through EndRun, without the Kill
// message: the results file cannot be opened, the estimates file cannot be
// created, the results file assumes other than 2 populations, or it gives a
// locus more alleles than NUMINDS x LINES (settings).
void parseKinfoldOut(const Settings& settings, const std::string& dataFile);

// The converter's core: reads the results file from results (in pieces of at
// most 255 characters, as a line-based reader with a 256-byte buffer does),
// writes the estimates to estimates and prints the counts and the rate it
// finds. Neither stream is closed; name is used in messages only. A locus
// still in progress at the end of the results file is written before
// returning. A population count other than 2, or an allele count above the
// allele copies per locus of the data (NUMINDS x LINES), prints its message
// and ends the run through EndRun(1).
// Malformed lines are read without failing: a field that is missing reads as
// 0 (an ancestry line with fewer than three fields writes 0.000000), and rows
// beyond a locus's allele count are ignored.
void ConvertResults(const Settings& settings, std::FILE* results, const std::string& name, std::FILE* estimates);

// Reads R, Q and P (allocated by the caller) from the estimates file at path,
// prints the summary and the frequency-sum warnings, and writes "debugdatain".
void ReadParameters(const Settings& settings, const std::string& path, const AlleleCoding& coding,
                    const std::vector<IndividualInfo>& Individuals, Estimates& estimates);

// The reader's core, on an open stream; name is used in messages only.
// Requires: estimates.R sized NUMINDS, estimates.Q NUMINDS * MAXPOPS,
// estimates.P for FrequencyIndex over NUMLOCI loci, coding.NumAlleles with
// NUMLOCI entries each at most AlleleSlots, Individuals with NUMINDS records.
// Reads every value first and refuses, through Kill, a file whose values are
// not all numbers or are not exactly 1 + NUMINDS + MAXPOPS * (sum of
// NumAlleles) in count; the arrays are then left untouched and nothing but
// the refusal is printed. Otherwise fills R, Q and P, prints the summary line
// and a warning for every frequency sum that is not exactly 1 in single
// precision.
void ReadEstimates(std::FILE* file, const std::string& name, const Settings& settings,
                   const AlleleCoding& coding, const std::vector<IndividualInfo>& Individuals,
                   Estimates& estimates);

// Writes the "debugdatain" dump of Q and of P as read to out.
void WriteDebugDump(std::FILE* out, const Settings& settings, const AlleleCoding& coding,
                    const Estimates& estimates);

}  // namespace veltro
