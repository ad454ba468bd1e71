/*
 * Turns a simulated cohort, its options and its estimates into the texts of a result folder, and
 * puts them on disk. The texts are built whole in memory, so they can be read without a folder.
 * PrepareFolder must come before WriteFolder: it creates the folder and, unless forced, refuses
 * existing files, while the writer simply overwrites. One list of names serves both that check and
 * the building of the files, so its order matters. Shares and positions are handled as integer
 * millionths, which keeps differences and complements exact in print.
 */
#include "writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "formats.h"

namespace veltro::sim {
namespace {

// Shortest fixed-point text that reads back as the same double ("10", "0.4").
std::string RealText(double value) {
  char buffer[400];
  // 0.4 fails with no decimals, where it reads back as 0, and is returned with one.
  for (int decimals = 0; decimals <= 20; ++decimals) {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (std::strtod(buffer, nullptr) == value) return buffer;
  }
  // Values too small for 20 decimals, such as 1e-30, end up here; 17 significant digits bring back
  // any finite double.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

template <typename T>
std::string ListText(const std::vector<T>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ',';
    // to_string would print a double with six decimals, turning 0.5 into 0.500000 and cutting
    // longer values.
    if constexpr (std::is_same_v<T, double>) text += RealText(values[i]);
    else text += std::to_string(values[i]);
  }
  return text;
}

std::string Define(const char* key, const std::string& value) {
  return std::string("#define ") + key + " " + value + "\n";
}

// Without this overload a literal 0 would convert to a null char pointer and then to std::string;
// the conversion to long long outranks that.
std::string Define(const char* key, long long value) { return Define(key, std::to_string(value)); }

// A share in tenths of a percent, from integer counts: "12.5".
std::string Percent(long long part, long long whole) {
  // Adding half the divisor rounds to the nearest tenth: 1 of 16 gives (2000 + 16) / 32 = 63,
  // printed as 6.3. An empty whole gives 0.0.
  const long long permille = whole == 0 ? 0 : (2000 * part + whole) / (2 * whole);
  return std::to_string(permille / 10) + "." + std::to_string(permille % 10);
}

// The distance row of the data file: -1 (unlinked) at the first marker of a
// chromosome, else the distance from the previous marker in Morgans.
std::string MapDistanceText(const MarkerMap& map, int locus) {
  const size_t l = static_cast<size_t>(locus);
  // Testing for locus 0 first keeps l - 1 from wrapping below zero.
  if (locus == 0 || map.chromosome[l] != map.chromosome[l - 1]) return "-1";
  return Millionths(map.position[l] - map.position[l - 1]);
}

void AppendRow(std::string& text, const std::vector<std::string>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += ' ';
    text += words[i];
  }
  text += '\n';
}

// The words Miss and Pop in the heading and the blank line at the end mark where the table starts
// and stops for a stage-by-stage reader, so both must stay.
void AppendAncestryTable(std::string& text, const Cohort& cohort, const Estimates& e) {
  const size_t loci = static_cast<size_t>(LocusCount(cohort));
  text += "Inferred ancestry (Ind (%Miss) Pop : first, second population):\n";
  for (size_t n = 0; n < cohort.individuals.size(); ++n) {
    long long missing = 0;
    for (size_t j = 0; j < 2 * loci; ++j) missing += cohort.alleles[2 * n * loci + j] == kMissingCode;
    // The share is missing / (2 * loci) in percent, rounded by adding half the divisor: 1 missing
    // of 8 alleles at 4 loci gives (200 + 8) / 16 = 13.
    const long long percent = (200 * missing + 2 * loci) / (4 * loci);  // rounded
    // The second share is the integer complement of the first, so the two printed values add up to
    // exactly 1.
    text += std::to_string(n + 1) + " (" + std::to_string(percent) + ") " +
            std::to_string(cohort.individuals[n].pop) + " : " + Millionths(e.q[n]) + " " +
            Millionths(kMicro - e.q[n]) + "\n";
  }
  text += "\n";
}

void AppendFrequencyTables(std::string& text, const Cohort& cohort, const Estimates& e) {
  const int loci = LocusCount(cohort);
  const long long copies = 2 * static_cast<long long>(cohort.individuals.size());
  text += "Estimated frequencies per locus (code, first population, second population):\n\n";
  for (int l = 0; l < loci; ++l) {
    // offset holds where each locus begins in code, and the last locus runs to the end of code:
    // offsets 0, 2, 5 with 7 codes give 2, 3 and 2 alleles.
    const size_t begin = static_cast<size_t>(e.offset[static_cast<size_t>(l)]);
    const size_t end = l + 1 < loci ? static_cast<size_t>(e.offset[static_cast<size_t>(l + 1)]) : e.code.size();
    text += "Locus " + std::to_string(l + 1) + " : " + cohort.map.name[static_cast<size_t>(l)] + "\n";
    text += std::to_string(end - begin) + " alleles\n";
    text += Percent(e.missingCopies[static_cast<size_t>(l)], copies) + "% missing data\n";
    for (size_t k = begin; k < end; ++k) {
      // freq is interleaved: allele k has its two populations at 2k and 2k + 1.
      text += std::to_string(e.code[k]) + " " + Millionths(e.freq[2 * k]) + " " + Millionths(e.freq[2 * k + 1]) + "\n";
    }
    text += "\n";
  }
}

// Averages over the loci half the summed absolute frequency difference between the populations.
// With two alleles at 0.8, 0.2 and 0.3, 0.7 the sum is 1.0 and the half is 0.5, the plain
// difference of either allele. At least one locus is needed.
double MeanDifference(const AlleleFrequencies& f) {
  double total = 0.0;
  for (size_t l = 0; l < f.count.size(); ++l) {
    double distance = 0.0;
    for (int a = 0; a < f.count[l]; ++a) {
      distance += std::fabs(Frequency(f, static_cast<int>(l), a, 0) - Frequency(f, static_cast<int>(l), a, 1));
    }
    total += distance / 2.0;
  }
  return total / static_cast<double>(f.count.size());
}

void AppendDiseaseTruth(std::string& text, const SimOptions& o, const Cohort& cohort) {
  // A negative locus stands for no disease locus; the lines about it are then left out entirely.
  if (cohort.diseaseLocus < 0) {
    text += "disease_locus none\n";
    return;
  }
  const size_t l = static_cast<size_t>(cohort.diseaseLocus);
  text += "disease_locus yes\n";
  text += "disease_chromosome " + std::to_string(o.diseaseChromosome) + "\n";
  text += "disease_position " + Millionths(std::llround(o.diseasePosition * kMicro)) + "\n";
  text += "nearest_marker_index " + std::to_string(l + 1) + "\n";
  text += "nearest_marker_name " + cohort.map.name[l] + "\n";
  text += "nearest_marker_position " + Millionths(cohort.map.position[l]) + "\n";
}

}  // namespace

// The opening prose must stay free of '#', which the format test accepts only in directives. The
// counts come from the cohort itself, so they agree with the rows DataFileText writes.
std::string MainParamsText(const SimOptions& o, const Cohort& cohort) {
  std::string text =
      "Data layout of the cohort simulated by veltro-sim (seed " + std::to_string(o.seed) + ").\n"
      "The data file holds a row of marker names, a row of map distances in Morgans,\n"
      "then two rows per individual: label, population, phenotype, one allele per marker.\n\n";
  text += Define("INFILE", kDataFileName);
  text += Define("OUTFILE", "output");
  text += Define("NUMINDS", static_cast<long long>(cohort.individuals.size()));
  text += Define("NUMLOCI", LocusCount(cohort));
  text += Define("PLOIDY", 2);
  text += Define("MAXPOPS", 2);
  text += Define("MISSING", kMissingCode);
  text += Define("LABEL", 1);
  text += Define("POPDATA", 1);
  text += Define("POPFLAG", 0);
  text += Define("PHENOTYPE", 1);
  text += Define("EXTRACOLS", 0);
  text += Define("MARKERNAMES", 1);
  text += Define("MAPDISTANCES", 1);
  text += Define("ONEROWPERIND", 0);
  text += Define("PHASEINFO", 0);
  text += Define("PHASED", o.phased ? 1 : 0);
  // Unphased alleles stand in random order: the per-locus phase mixture.
  if (!o.phased) text += Define("MARKOVPHASE", 0);
  return text;
}

std::string ExtraParamsText(const SimOptions& o) {
  std::string text =
      "Analysis settings for the simulated cohort. RANDOMIZE 0 makes the run reproducible;\n"
      "BURNIN and ADMBURNIN are only checked for order when LINKAGE is set.\n\n";
  text += Define("LINKAGE", 1);
  text += Define("NOADMIX", 0);
  text += Define("USEPOPINFO", 0);
  text += Define("STARTATPOPINFO", 0);
  // INFERLAMBDA and FREQSCORR must not both be on, and BURNIN must exceed ADMBURNIN; the format
  // test checks both rules.
  text += Define("INFERLAMBDA", 0);
  text += Define("FREQSCORR", 0);
  text += Define("SITEBYSITE", 0);
  text += Define("BURNIN", 10000);
  text += Define("ADMBURNIN", 2500);
  text += Define("RANDOMIZE", 0);
  text += Define("WHICHTEST", o.controls > 0 ? 2 : 1);
  text += Define("MCREPS", o.mcreps);
  text += Define("EXTREMES", o.extremes);
  return text;
}

std::string DataFileText(const Cohort& cohort) {
  const int loci = LocusCount(cohort);
  std::string text;
  AppendRow(text, cohort.map.name);
  std::vector<std::string> words;
  for (int l = 0; l < loci; ++l) words.push_back(MapDistanceText(cohort.map, l));
  AppendRow(text, words);
  for (size_t n = 0; n < cohort.individuals.size(); ++n) {
    const Individual& person = cohort.individuals[n];
    for (size_t copy = 0; copy < 2; ++copy) {
      text += person.label + " " + std::to_string(person.pop) + " " + std::to_string(person.phenotype);
      // Rows are stored back to back: the second copy of the third individual with 100 loci starts
      // at (2 * 2 + 1) * 100 = 500.
      const int* alleles = &cohort.alleles[(2 * n + copy) * static_cast<size_t>(loci)];
      for (int l = 0; l < loci; ++l) text += " " + std::to_string(alleles[l]);
      text += "\n";
    }
  }
  return text;
}

// The lines stand in the order a stage-by-stage reader looks for them: individuals, loci,
// populations, rate, ancestry, tables, closing line. The title must avoid the word individual, or
// it would be taken for the count.
std::string ResultsFileText(const SimOptions& o, const Cohort& cohort, const Estimates& e) {
  char rate[64];
  std::snprintf(rate, sizeof rate, "%.6f", e.rate);
  std::string text = "Clustering results for the cohort simulated by veltro-sim (seed " + std::to_string(o.seed) +
                     ").\n\nRun parameters:\n";
  text += std::to_string(cohort.individuals.size()) + " individuals\n";
  text += std::to_string(LocusCount(cohort)) + " loci\n";
  text += "2 populations assumed\n\n";
  text += std::string("Mean value of r = ") + rate + "\n\n";
  AppendAncestryTable(text, cohort, e);
  AppendFrequencyTables(text, cohort, e);
  text += "Here ends the table of frequencies.\n";
  return text;
}

std::string TruthText(const SimOptions& o, const Cohort& cohort) {
  std::string text =
      "Known answer of the cohort simulated by veltro-sim. Loci count from 1 in map\n"
      "order, as the values of every series file; positions are in Morgans.\n\n";
  AppendDiseaseTruth(text, o, cohort);
  text += "risk_ratio " + RealText(o.riskRatio) + "\n";
  text += "individuals " + std::to_string(cohort.individuals.size()) + "\n";
  text += "cases " + std::to_string(o.cases) + "\n";
  text += "controls " + std::to_string(o.controls) + "\n";
  text += "parental_per_population " + std::to_string(o.parental) + "\n";
  text += "loci " + std::to_string(LocusCount(cohort)) + "\n";
  text += "chromosomes " + std::to_string(o.chromosomes) + "\n";
  text += "chromosome_length " + ListText(o.chromosomeLength) + "\n";
  text += "markers " + ListText(o.markers) + "\n";
  if (!o.haplotypes.empty()) {
    text += "haplotypes " + o.haplotypes + "\n";
    text += "haplotype_map " + o.haplotypeMap + "\n";
    text += "region_copies " + std::to_string(o.regionCopies) + "\n";
    text += "min_maf " + RealText(o.minMaf) + "\n";
    long long first = 0;
    for (const auto& sampleGroup : cohort.panelGroups) first += sampleGroup.second == 0;
    text += "group_samples " + std::to_string(first) + "," +
            std::to_string(static_cast<long long>(cohort.panelGroups.size()) - first) + "\n";
  }
  if (o.haplotypes.empty()) text += "delta " + RealText(o.delta) + "\n";
  // A multiway cohort's frequencies and proportions are its own (multiway_cohort.h).
  if (o.ancestries == 2) {
    char realised[64];
    std::snprintf(realised, sizeof realised, "%.6f", MeanDifference(cohort.freqs));
    text += std::string("delta_realised ") + realised + "\n";
    text += "multiallelic_share " + RealText(o.multiallelicShare) + "\n";
    text += "admixture_mean " + RealText(o.admixtureMean) + "\n";
    text += "admixture_sd " + RealText(o.admixtureSd) + "\n";
  }
  text += "generations " + RealText(o.generations) + "\n";
  text += "missing_rate " + RealText(o.missingRate) + "\n";
  text += std::string("phased ") + (o.phased ? "1" : "0") + "\n";
  text += "estimation_noise " + RealText(o.estimationNoise) + "\n";
  text += "mcreps " + std::to_string(o.mcreps) + "\n";
  text += "extremes " + std::to_string(o.extremes) + "\n";
  text += "seed " + std::to_string(o.seed) + "\n";
  text += "command " + CommandLine(o) + "\n";
  return text;
}

// Spells out the simulation settings in their completed form, defaults included. RealText keeps
// the digits needed to read back the same doubles. DIR is printed in place of the folder, so the
// text does not depend on where it was written.
std::string CommandLine(const SimOptions& o) {
  std::string text = "veltro-sim --seed " + std::to_string(o.seed);
  text += " --cases " + std::to_string(o.cases) + " --controls " + std::to_string(o.controls);
  text += " --parental " + std::to_string(o.parental);
  text += " --chromosomes " + std::to_string(o.chromosomes);
  // Beside --haplotypes the options for chromosome length, markers, delta and missing rate are
  // refused, so they are printed only without it.
  if (o.haplotypes.empty()) {
    text += " --chromosome-length " + ListText(o.chromosomeLength) + " --markers " + ListText(o.markers);
    text += " --delta " + RealText(o.delta) + " --multiallelic-share " + RealText(o.multiallelicShare);
  } else {
    text += " --haplotypes " + o.haplotypes + " --haplotype-map " + o.haplotypeMap;
    text += " --region-copies " + std::to_string(o.regionCopies) + " --min-maf " + RealText(o.minMaf);
  }
  // --ancestry-means and --risk-population are accepted only for 3 or more ancestries.
  if (o.ancestries > 2) {
    text += " --ancestries " + std::to_string(o.ancestries) + " --ancestry-means " + ListText(o.ancestryMeans);
    text += " --concentration " + RealText(o.concentration) + " --risk-population " + std::to_string(o.riskPopulation);
  } else {
    text += " --admixture-mean " + RealText(o.admixtureMean) + " --admixture-sd " + RealText(o.admixtureSd);
  }
  text += " --generations " + RealText(o.generations);
  text += " --disease-chromosome " + std::to_string(o.diseaseChromosome);
  text += " --disease-position " + RealText(o.diseasePosition) + " --risk-ratio " + RealText(o.riskRatio);
  if (o.haplotypes.empty()) text += " --missing-rate " + RealText(o.missingRate);
  if (o.phased) text += " --phased";
  if (o.sortedAlleles) text += " --sorted-alleles";
  text += " --estimation-noise " + RealText(o.estimationNoise);
  text += " --mcreps " + std::to_string(o.mcreps) + " --extremes " + std::to_string(o.extremes);
  text += " --out DIR";
  return text;
}

// PrepareFolder checks these names and FolderFiles takes the first five by position, so their
// order is fixed.
std::vector<std::string> OutputNames(const SimOptions& o) {
  std::vector<std::string> names = {"mainparams", "extraparams", kDataFileName, std::string(kDataFileName) + "_f",
                                    "truth"};
  // More populations than the analysis takes: only prepare's inputs.
  if (o.ancestries > 2) names = {"truth"};
  for (const std::string& name : FormatNames(o)) names.push_back(name);
  return names;
}

// For two ancestries only: with more, the list starts with truth alone and the indices below do
// not fit.
std::vector<OutputFile> FolderFiles(const SimOptions& o, const Cohort& cohort, const Estimates& e) {
  const std::vector<std::string> names = OutputNames(o);
  std::vector<OutputFile> files = {{names[0], MainParamsText(o, cohort)},
                                   {names[1], ExtraParamsText(o)},
                                   {names[2], DataFileText(cohort)},
                                   {names[3], ResultsFileText(o, cohort, e)},
                                   {names[4], TruthText(o, cohort)}};
  for (OutputFile& file : FormatFiles(o, cohort, TwoPopulationTexts(cohort, e))) files.push_back(std::move(file));
  return files;
}

bool PrepareFolder(const SimOptions& o, std::string& error) {
  const std::string& folder = o.out;
  namespace fs = std::filesystem;
  std::error_code code;
  const fs::path path(folder);
  if (fs::exists(path, code) && !fs::is_directory(path, code)) {
    error = "cannot write into " + folder + ": it exists and is not a folder";
    return false;
  }
  // Returns false for a folder that is already there, so success is judged by the code and by
  // looking at the path again.
  fs::create_directories(path, code);
  if (code || !fs::is_directory(path)) {
    error = "cannot create the folder " + folder + (code ? ": " + code.message() : "");
    return false;
  }
  if (o.force) return true;
  // The names of this run are checked before anything is written, so a refusal leaves the old
  // files as they were. Other files in the folder do not matter.
  for (const std::string& name : OutputNames(o)) {
    if (fs::exists(path / name, code)) {
      error = (path / name).string() + " already exists; use --force to overwrite";
      return false;
    }
  }
  return true;
}

// Stops at the first file that fails; files written before it stay in place.
bool WriteFolder(const std::string& folder, const std::vector<OutputFile>& files, std::string& error) {
  for (const OutputFile& file : files) {
    const std::string path = (std::filesystem::path(folder) / file.name).string();
    // Binary mode keeps each newline a single byte on every platform; the data file must hold no
    // carriage returns.
    FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out != nullptr && std::fwrite(file.text.data(), 1, file.text.size(), out) == file.text.size();
    // Closing flushes the buffer, so a full disk may show only here. It is also done after a
    // failed write, which releases the handle.
    const bool closed = out != nullptr && std::fclose(out) == 0;
    if (!written || !closed) {
      error = "cannot write " + path;
      return false;
    }
  }
  return true;
}

}  // namespace veltro::sim
