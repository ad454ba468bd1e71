/*
 * Prints the banner, writes series files, and handles a failed allocation of the model arrays.
 * SaveSeries builds the complete text through SeriesText and FormatSeriesValue before it hands it
 * on to be written. AllocateModelArrays returns normally on success; otherwise FreeAll releases
 * the arrays in a fixed order under one running step number, and Kill follows.
 */
#include "driver/veltro.h"

#include <cmath>
#include <cstdlib>

#include "base/kill.h"
#include "base/output_file.h"

namespace veltro {

namespace {

const char* const kRule = "-------------------------------------------------------------\n";  // 61 dashes

// Prints the line of one release step and returns held.
bool AnnounceRelease(bool held, int& step) {
  // The step advances in both cases, so a number stands for the same array whether or not it was
  // obtained.
  std::printf(held ? "got here %d!!!\n" : "free error %d\n", step++);
  return held;
}

template <class T>
void Release(std::vector<T>& array, int& step) {
  if (!AnnounceRelease(!array.empty(), step)) return;
  array.clear();
  // clear alone would keep the capacity; this asks for the memory back.
  array.shrink_to_fit();
}

void Release(GenotypeTable& table, int& step) {
  if (AnnounceRelease(!table.empty(), step)) table.Release();
}

}  // namespace

void Welcome(std::FILE* out) {
  std::fprintf(out, "\n\n");
  std::fprintf(out, "%s", kRule);
  std::fprintf(out, "  Veltro %s \n", kVersionText);
  std::fprintf(out, "  Software for Mapping by Admixture Linkage Disequilibrium  \n");
  std::fprintf(out, "  Ancestry scans of admixed case-control cohorts \n");
  std::fprintf(out, "%s", kRule);
  std::fprintf(out, "\n\n");
  std::fflush(out);
}

std::string FormatSeriesValue(double value) {
  // Tested before printf sees the value, because the library may print a sign or another spelling.
  if (std::isnan(value)) return "  nan ";
  if (std::isinf(value)) return value > 0 ? "  inf " : " -inf ";
  char field[400];  // the widest finite double in fixed notation has 309 digits before the point
  // Five decimals already take at least seven characters, so the minimum width of 5 never pads:
  // 0.5 gives "0.50000 ".
  std::snprintf(field, sizeof field, "%5.5f ", value);
  return field;
}

std::string SeriesText(const std::vector<double>& series, int count) {
  std::string line;
  // count must not exceed the size of series; a count of 0 gives the line feed alone.
  for (int i = 0; i < count; ++i) line += FormatSeriesValue(series[static_cast<std::size_t>(i)]);
  return line + "\n";
}

void SaveSeries(const std::string& name, const std::vector<double>& series, int count, OutputRegistry& registry) {
  SaveWholeFile(name, SeriesText(series, count), registry);
}

void FreeAll(const Settings& settings, const ReleasableArrays& arrays) {
  int step = 0;
  Release(*arrays.Genotypes, step);
  Release(*arrays.MapDistances, step);
  Release(*arrays.MarkerNames, step);
  Release(*arrays.Individuals, step);
  Release(*arrays.Translation, step);
  Release(*arrays.NumAlleles, step);
  // Nothing is freed here; the call only keeps step 6 in the printed sequence.
  AnnounceRelease(arrays.ancestryStatesAttempted, step);
  Release(*arrays.R, step);
  Release(*arrays.Q, step);
  Release(*arrays.P, step);
  if (settings.SITEBYSITE != 0) {
    Release(*arrays.LocusPosteriors, step);
  } else {
    // Uses up step 10 without touching LocusPosteriors.
    AnnounceRelease(false, step);
  }
  std::printf("got here right to the very end!!!\n");
}

void AllocateModelArrays(const Settings& s, RunArrays& a) {
  bool attempted = false;
  if (TryModelArrays(s, a, attempted)) return;
  std::printf("Error in assigning memory (not enough space?)\n");
  // Posteriors are held per thread, one individual at a time (group 3): at
  // this point none has been obtained.
  std::vector<double> noPosteriors;
  // With noPosteriors empty, step 10 prints "free error 10" whatever SITEBYSITE is.
  FreeAll(s, ReleasableArrays{&a.Genotypes, &a.data.MapDistances, &a.data.MarkerNames, &a.data.Individuals,
                              &a.coding.Translation, &a.coding.NumAlleles, attempted, &a.estimates.R,
                              &a.estimates.Q, &a.estimates.P, &noPosteriors});
  Kill();
}

}  // namespace veltro
