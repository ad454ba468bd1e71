// Diagnostics of the data file: character tests, warnings, the early-end
// message, the layout report and the optional listing of the data read.
// Everything prints on standard output, except the listing, which prints on
// the stream it is given. Individual and locus numbers are passed counted from
// 0 and printed counted from 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "input/reader.h"

namespace veltro {

// 1 when every character of text (at most the first 10) is a digit or '-';
// otherwise prints the integer warning naming individual and locus and
// returns 0. Any other byte, a zero byte included, fails.
int CheckIfValidInt(const std::string& text, std::int64_t individual, std::int64_t locus);

// 1 when every character of text (at most the first 10) is a digit, '-' or
// '.', with at most one '.'; otherwise prints the real warning and returns 0.
int CheckIfValidDouble(const std::string& text, std::int64_t individual, std::int64_t locus);

// Warns that field ("label", "pop", "popflag", "phenotype") differs between
// the rows of individual.
void Mismatch(std::int64_t individual, const char* field);

// Warns that text follows the last field the settings call for.
void ExtraData();

// Prints the early-end message for individual, the layout report, then Kill.
[[noreturn]] void WarnEOF(const Settings& settings, DataInput& input, std::int64_t individual);

// Prints the layout report: the layout the settings call for, then the
// entries found on each line of input.path, which it reopens on input.INPUT
// (OpenData: Kill when it cannot). Leaves INPUT open on the reopened file.
void CountLineLens(const Settings& settings, DataInput& input);

// Prints the listing of the data as read (codes as in the file: each index
// turned back into its code through numbering, a missing copy shown as
// settings.MISSING, the file's code) on out: every individual, or the first
// four and the last two when there are more than 3 x LINES of them.
// Genotypes and Individuals must have the sizes of the settings.
void PrintSomeData(const Settings& settings, const GenotypeTable& Genotypes, const AlleleNumbering& numbering,
                   const std::vector<IndividualInfo>& Individuals, std::FILE* out);

}  // namespace veltro
