// Run driver: the output primitives of the pipeline (banner, series files,
// genome-wide extreme) and the release on the allocation-failure path.
//
// Series file format: one line holding every value with "%5.5f " (five
// decimals, each followed by a blank, the last one too), then a line feed.
// Values that are not finite keep the field width and are spelled alike on
// every platform: "  nan " (never signed), "  inf ", " -inf ".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/arrays.h"
#include "base/genotype_table.h"
#include "base/output_file.h"
#include "run/run_arrays.h"

namespace veltro {

inline constexpr const char* kVersionText = "1.0 (September 2004)";

// Writes the banner to out and flushes it.
void Welcome(std::FILE* out);

// Formats one series value as it appears in a series file, blank included.
std::string FormatSeriesValue(double value);

// The first count values of series as a series file holds them: each
// formatted by FormatSeriesValue, then a line feed.
std::string SeriesText(const std::vector<double>& series, int count);

// Writes the first count values of series to the file name (replacing it
// whole through a temporary, see base/output_file.h), then prints
// "Output \"name\" created.\n". A file that cannot be created (a read-only
// file, a folder, a missing folder) or written is reported by name, then Kill;
// the earlier file of that name is then left as it was.
void SaveSeries(const std::string& name, const std::vector<double>& series, int count, OutputRegistry& registry);

// The arrays released on the allocation-failure path, in release order.
struct ReleasableArrays {
  GenotypeTable* Genotypes;
  std::vector<double>* MapDistances;
  std::vector<MarkerName>* MarkerNames;
  std::vector<IndividualInfo>* Individuals;
  std::vector<int>* Translation;
  std::vector<int>* NumAlleles;
  // The copies' ancestry states are no longer kept, but their step still
  // prints what it printed when they were obtained with the rest of their
  // group: true once that group (AllocateModelArrays) was attempted.
  bool ancestryStatesAttempted;
  std::vector<double>* R;
  std::vector<double>* Q;
  std::vector<double>* P;
  std::vector<double>* LocusPosteriors;
};

// Releases the arrays in order, printing "got here N!!!\n" before each
// release and "free error N\n" for one that was never obtained (empty; for
// the ancestry states' step, when not attempted);
// LocusPosteriors is released only when SITEBYSITE is nonzero. Always
// followed by Kill.
void FreeAll(const Settings& settings, const ReleasableArrays& arrays);

// Group 2 of the run's arrays, after MAXALLELES is known (TryModelArrays).
// When not every array can be had, prints
// "Error in assigning memory (not enough space?)\n", then FreeAll and Kill.
void AllocateModelArrays(const Settings& settings, RunArrays& arrays);

}  // namespace veltro
