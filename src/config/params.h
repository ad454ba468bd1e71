// The configuration step that fills the run settings (base/settings.h).
//
// Built in stages by GetParams: PresetValues (defaults), the main parameter
// file, the extra parameter file, the command line; then CheckIfMissing and
// CheckParamCombinations. After that the settings are read-only, apart from
// three values owned by one place each: MISSING (moved by the allele recoding
// in Initialization), MAXALLELES (set by the pipeline after the data file is
// read) and SITEBYSITE (reset by CheckParamCombinations).
#pragma once

#include <cstdio>

#include "base/settings.h"
#include "config/analysis_options.h"

namespace veltro {

// Sets every default (the fields start at zero), WHICHPARS to 1 and
// ADMBURNIN to BURNIN / 4.
void PresetValues(Settings& settings);

// Reads a parameter file to its end, applying every "#define KEY value"
// directive in file order. Unknown keys are reported and skipped; a value that
// cannot be read leaves its setting unchanged; a number read whole that does
// not fit its setting's type is reported with its key, then Kill. A text value
// ends at a NUL byte, and trailing white space is removed after that cut.
void ReadFile(std::FILE* params, Settings& settings);

// Word reader shared with the data file: skips blanks, tabs and line feeds,
// then stores at most length - 1 characters of one word into buffer (zero
// terminated). Returns 0 at end of file before any character (buffer left
// unchanged), else the stored size including the terminating zero. A word
// that fills the buffer has its remainder discarded up to the next separator.
int ReadString(char* buffer, int length, std::FILE* stream);

// Text-value reader: skips general white space (line ends included), then
// stores at most length - 1 characters up to a line feed or carriage return
// (consumed) or "//" (both slashes consumed, the rest of the line left in the
// stream); blanks and tabs inside are kept, trailing white space removed.
// Returns 0 and leaves buffer unchanged when nothing remains, else the stored
// size including the terminating zero; a value that fills the buffer has its
// remainder discarded up to the next blank, tab or line feed.
int ReadSpaceString(char* buffer, int length, std::FILE* stream);

// 1 for blank, tab or line feed (a carriage return is part of a word), else 0.
int Whitespace(int character);

// The whole configuration step: defaults, the main parameter file, the extra
// parameter file, the short options of options.words, then CheckIfMissing.
// Ends the run through Kill on an unreadable parameter file, a malformed
// option or a missing setting.
void GetParams(const AnalysisOptions& options, Settings& settings);

// Reports every required setting left unset (data file name, NUMINDS,
// NUMLOCI, LABEL, POPDATA, POPFLAG, PHENOTYPE, EXTRACOLS, in that order), then
// Kill if there was one.
void CheckIfMissing(const Settings& settings);

// The most ancestral populations `veltro multiway` analyses (from 2).
constexpr int kMostMultiwayPopulations = 8;

// The MAXPOPS a command analyses: the analysis 2 alone, `veltro multiway`
// 2 to kMostMultiwayPopulations.
enum class PopulationRange { kTwo, kMultiway };

// Refuses unsupported combinations (first fatal rule only, through Kill),
// prints the two warnings and resets SITEBYSITE without LINKAGE. Last, refuses
// PLOIDY below 1 and a MAXPOPS outside range, which would size the arrays
// wrongly (for the analysis, a MAXPOPS the multiway analysis takes is told
// to run that), and a negative MCREPS.
void CheckParamCombinations(Settings& settings, PopulationRange range = PopulationRange::kTwo);

}  // namespace veltro
