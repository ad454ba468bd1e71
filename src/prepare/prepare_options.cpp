/*
 * Turns the command words into checked PrepareOptions or throws a UsageError. ParsePrepareOptions
 * looks up each --name in two tables, flags first, then options with a value, whose setter parses,
 * checks and stores the text. Rules that link several options wait for CheckRequired after the
 * last word, so options may come in any order. PopulationColumns then gives both ways of ordering
 * the populations one form, and the usage text is written by hand beside the tables.
 */
#include "prepare/prepare_options.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "estimates/ranges.h"
#include "prepare/ancestry_files.h"
#include "prepare/results_file_writer.h"
#include "prepare/text_table.h"

namespace veltro::prepare {
namespace {

// The field and its bounds are template arguments, so that every instance is a plain function
// fitting the pointer in ValueOption. The bounds must fit an int: the text is parsed as long long,
// compared, and only then narrowed, so 3000000000 for --mcreps is refused instead of wrapping
// round.
template <int PrepareOptions::*field, long long low, long long high>
void SetWhole(const std::string& name, const std::string& value, PrepareOptions& o) {
  long long number = 0;
  if (!ParseInteger(value, number) || number < low || number > high) {
    throw UsageError("option --" + name + " needs a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not " + Quoted(value));
  }
  o.*field = static_cast<int>(number);
}

// Because an empty value is refused, an empty string in the options can stand for an option that
// was not given, which CheckRequired relies on. A repeated option replaces the earlier value.
template <std::string PrepareOptions::*field>
void SetText(const std::string& name, const std::string& value, PrepareOptions& o) {
  if (value.empty()) throw UsageError("option --" + name + " needs a value");
  o.*field = value;
}

// A number the results file carries as the analysis will read it, or "auto".
void SetGenerations(const std::string&, const std::string& value, PrepareOptions& o) {
  // Assigned on every call, so the last --generations wins: a number after auto turns the estimate
  // off again.
  o.estimateGenerations = value == "auto";
  // RateCarried is asked only about a number that was parsed. A value that fails either test ends
  // in the throw below, so what ParseReal left in the options is not used.
  if (o.estimateGenerations || (ParseReal(value, o.generations) && RateCarried(o.generations))) return;
  char range[128];
  std::snprintf(range, sizeof range, "above 0 (0.000001 or more to six decimals, as the analysis reads it) and at most %.0f",
                kLargestRate);
  throw UsageError("option --generations needs a number " + std::string(range) + ", or \"auto\"; not " + Quoted(value));
}

void SetMinDifference(const std::string&, const std::string& value, PrepareOptions& o) {
  // Written as !(x >= 0) instead of x < 0 because each comparison with a NaN is false: this form
  // refuses a NaN, the other would let it through.
  if (!ParseReal(value, o.selection.minDifference) || !(o.selection.minDifference >= 0.0) ||
      !(o.selection.minDifference <= 1.0)) {
    throw UsageError("option --min-difference needs a number from 0 to 1, not " + Quoted(value));
  }
}

void SetMinGap(const std::string&, const std::string& value, PrepareOptions& o) {
  // Uses the same negated test for a NaN. A gap has no upper limit here, unlike the two shares.
  if (!ParseReal(value, o.selection.minGapCm) || !(o.selection.minGapCm >= 0.0)) {
    throw UsageError("option --min-gap needs a distance in cM, 0 or above, not " + Quoted(value));
  }
}

// A share, not a percentage: 0.05 allows 5 missing genotypes in 100. At 1 Prepare passes over the
// filter.
void SetMaxMissing(const std::string&, const std::string& value, PrepareOptions& o) {
  if (!ParseReal(value, o.maxMissing) || !(o.maxMissing >= 0.0) || !(o.maxMissing <= 1.0)) {
    throw UsageError("option --max-missing needs a share from 0 to 1, not " + Quoted(value));
  }
}

// This setter and SetRegionOption both write to o.region, the one filter that the genotype readers
// receive.
void SetChromosomes(const std::string&, const std::string& value, PrepareOptions& o) {
  AddChromosomes(value, o.region);
}

void SetRegionOption(const std::string&, const std::string& value, PrepareOptions& o) { SetRegion(value, o.region); }

// "3,1,2": each column once; checked against --ancestries once all are read.
void SetPopulationOrder(const std::string& name, const std::string& value, PrepareOptions& o) {
  // Cleared first, so that a repeated option replaces the earlier order instead of extending it.
  o.populationOrder.clear();
  size_t at = 0;
  // With "3,1,2" the start goes 0, 2, 4 and then 6, past the size 5, which ends the loop. The <=
  // matters for "3,1,": the start reaches 4, equal to the size, so the empty piece after the last
  // comma is still handed to ParseInteger and not passed over.
  while (at <= value.size()) {
    // No comma is found for the last piece, and std::min turns npos into the end of the text.
    const size_t comma = std::min(value.find(',', at), value.size());
    long long column = 0;
    if (!ParseInteger(value.substr(at, comma - at), column) || column < 1 || column > kMostPopulations) {
      throw UsageError("option --" + name + " needs the .Q/.P columns in the order of the populations, as " +
                       "\"3,1,2\"; not " + Quoted(value));
    }
    o.populationOrder.push_back(static_cast<int>(column));
    at = comma + 1;
  }
}

// Repeatable: each a map file or a folder of them.
void AddMap(const std::string& name, const std::string& value, PrepareOptions& o) {
  if (value.empty()) throw UsageError("option --" + name + " needs a value");
  o.mapFiles.push_back(value);
}

// The setter receives the option's name so that one function can serve several options and still
// name the right one in its message. The setters keep no state, so a plain function pointer is
// enough.
struct ValueOption {
  const char* name;
  void (*set)(const std::string& name, const std::string& value, PrepareOptions& o);
};

// Names stand without the leading dashes. An entry added here is found by the parser and offered
// by KnownNames at once, but its line in PrepareUsage has to be written by hand.
const ValueOption kValueOptions[] = {
    {"bfile", SetText<&PrepareOptions::bfile>},
    {"vcf", SetText<&PrepareOptions::vcf>},
    {"q", SetText<&PrepareOptions::qFile>},
    {"p", SetText<&PrepareOptions::pFile>},
    {"map", AddMap},
    {"pheno", SetText<&PrepareOptions::phenoFile>},
    {"pheno-name", SetText<&PrepareOptions::phenoName>},
    {"trait", SetText<&PrepareOptions::trait>},
    {"covar", SetText<&PrepareOptions::covarFile>},
    {"covar-name", SetText<&PrepareOptions::covarNames>},
    {"out", SetText<&PrepareOptions::out>},
    {"generations", SetGenerations},
    {"min-difference", SetMinDifference},
    {"min-gap", SetMinGap},
    {"ancestries", SetWhole<&PrepareOptions::ancestries, kLeastPopulations, kMostPopulations>},
    {"first-population", SetWhole<&PrepareOptions::firstPopulation, 1, kMostPopulations>},
    {"population-order", SetPopulationOrder},
    {"mcreps", SetWhole<&PrepareOptions::mcreps, 0, 2147483647LL>},
    {"extremes", SetWhole<&PrepareOptions::extremes, 0, 2147483647LL>},
    {"keep", SetText<&PrepareOptions::keepFile>},
    {"remove", SetText<&PrepareOptions::removeFile>},
    {"chr", SetChromosomes},
    {"region", SetRegionOption},
    {"max-missing", SetMaxMissing},
    {"threads", SetWhole<&PrepareOptions::threads, 1, 4096>},
};

// A flag needs no setter: naming it sets the field to true, and no word on the command line sets
// it back.
struct FlagOption {
  const char* name;
  bool PrepareOptions::*field;
};

const FlagOption kFlagOptions[] = {
    {"flip-p", &PrepareOptions::flipP},
    {"all-markers", &PrepareOptions::allMarkers},
    {"unphased", &PrepareOptions::unphased},
    {"force", &PrepareOptions::force},
    {"binary-genotypes", &PrepareOptions::binaryGenotypes},
};

// Every option's name, for the one closest to an unknown name; --help and
// --version are answered before the options are read.
std::vector<std::string> KnownNames() {
  std::vector<std::string> names;
  for (const ValueOption& option : kValueOptions) names.push_back(option.name);
  for (const FlagOption& option : kFlagOptions) names.push_back(option.name);
  names.insert(names.end(), {"help", "version"});
  return names;
}

// Compares whole names, so an abbreviation is not found. The pointer leads into a static table and
// stays valid; null means the name is not an option with a value.
const ValueOption* FindValueOption(const std::string& name) {
  for (const ValueOption& option : kValueOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const FlagOption* FindFlagOption(const std::string& name) {
  for (const FlagOption& option : kFlagOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Runs once all words are read, since every limit here depends on --ancestries, which may stand
// after the options it limits.
void CheckPopulations(const PrepareOptions& o) {
  const std::string k = std::to_string(o.ancestries);
  // SetWhole only holds the column to the largest number of populations supported: with
  // --ancestries 2, --first-population 3 gets past it and is refused here.
  if (o.firstPopulation > o.ancestries) {
    throw UsageError("option --first-population needs a column from 1 to " + k + " (--ancestries " + k + "), not " +
                     std::to_string(o.firstPopulation));
  }
  if (o.populationOrder.empty()) return;
  if (o.firstPopulation != 1) throw UsageError("give --first-population or --population-order, not both");
  // Sorted as a copy, because the order given is the very information that PopulationColumns
  // needs.
  std::vector<int> sorted = o.populationOrder;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) {
    // The sorted columns must be exactly 1 to K. For K = 3, "3,1,2" sorts to 1, 2, 3 and passes,
    // while "1,1,2" fails at i = 1, where 1 is found and 2 expected. The size test catches "1,2",
    // which is in sequence but too short.
    if (sorted[i] != static_cast<int>(i) + 1 || sorted.size() != static_cast<size_t>(o.ancestries)) {
      throw UsageError("option --population-order needs each column from 1 to " + k + " once (--ancestries " + k +
                       ")");
    }
  }
}

// Stops at the first broken rule, so the order of the tests decides which message a command with
// several mistakes gets.
void CheckRequired(const PrepareOptions& o) {
  // The two are equal when both options are given or neither is, and both cases are refused.
  if (o.bfile.empty() == o.vcf.empty()) throw UsageError("give exactly one of --bfile PREFIX and --vcf FILE");
  if (o.qFile.empty() || o.pFile.empty()) {
    throw UsageError("--q FILE and --p FILE are required: the ancestry proportions and allele frequencies of a "
                       "clustering run with two populations on the same data (or K with --ancestries K)");
  }
  // 0.0 stands for an option not given, as the range of SetGenerations starts above 0. With auto
  // the number may still be 0.0, hence the second test.
  if (o.generations == 0.0 && !o.estimateGenerations) {
    throw UsageError("--generations G is required: the number of generations since admixture, which sets the rate "
                       "of ancestry switches per Morgan (typical values: about 6 for African Americans, 10 to 15 "
                       "for Latin Americans), or auto to estimate it from the data");
  }
  if (o.out.empty()) throw UsageError("--out DIR is required: the run folder to write");
  CheckPopulations(o);
  // Depends on two options, so it cannot be tested in SetGenerations, which may run before
  // --ancestries is read.
  if (o.estimateGenerations && o.ancestries > 2) {
    throw UsageError("--generations auto estimates the rate under the two-population model; with --ancestries " +
                     std::to_string(o.ancestries) + " give the number of generations");
  }
  if (!o.phenoName.empty() && o.phenoFile.empty()) throw UsageError("--pheno-name needs --pheno FILE");
  // SetText stores any text that is not empty, so the two permitted words are checked here.
  if (!o.trait.empty() && o.trait != "quantitative" && o.trait != "binary") {
    throw UsageError("option --trait needs quantitative or binary, not " + Quoted(o.trait));
  }
  // --covar by itself already asks for the regression (RegressionAsked), so it needs the file with
  // the trait just as --trait does.
  if ((!o.trait.empty() || !o.covarFile.empty()) && o.phenoFile.empty()) {
    throw UsageError("--trait and --covar need --pheno FILE: the trait of the regression");
  }
  if (!o.covarNames.empty() && o.covarFile.empty()) throw UsageError("--covar-name needs --covar FILE");
  if (o.unphased && o.vcf.empty()) throw UsageError("--unphased is for --vcf (a PLINK fileset holds no phase)");
}

}  // namespace

// Element k is the .Q/.P column, counted from 0, of the run's population k + 1. Expects options
// that have passed CheckPopulations; otherwise a column could lie outside the rows it is used on.
std::vector<int> PopulationColumns(const PrepareOptions& o) {
  std::vector<int> columns;
  for (int column : o.populationOrder) columns.push_back(column - 1);
  // A given order already names each column once, so nothing is added to it.
  if (!columns.empty()) return columns;
  // With --first-population 2 and --ancestries 3, column 1 goes in first and the loop adds 0 and
  // 2, giving {1, 0, 2}.
  columns.push_back(o.firstPopulation - 1);
  for (int column = 0; column < o.ancestries; ++column) {
    if (column != o.firstPopulation - 1) columns.push_back(column);
  }
  return columns;
}

PrepareOptions ParsePrepareOptions(const CommandWords& words) {
  PrepareOptions options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& argument = words[i];
    // A word shorter than two characters, such as "-", also differs from "--" and is refused, so
    // substr(2) below has a valid start.
    if (argument.compare(0, 2, "--") != 0) throw UsageError("unexpected argument " + Quoted(argument));
    const std::size_t equals = argument.find('=');
    // For "--q=run.2.Q" the sign is at 3, so 3 - 2 = 1 character is taken: "q". The first = splits
    // the word, so the value may contain others.
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (const FlagOption* flag = FindFlagOption(name); flag != nullptr) {
      if (equals != std::string::npos) throw UsageError("option --" + name + " takes no value");
      options.*(flag->field) = true;
      continue;
    }
    const ValueOption* option = FindValueOption(name);
    // RefuseUnknownOption must not return: option is null here and is used right below.
    if (option == nullptr) RefuseUnknownOption(argument, KnownNames());
    if (equals != std::string::npos) {
      // The value may be empty, as in "--out=", and it is left to the setter to refuse it.
      option->set(name, argument.substr(equals + 1), options);
    } else if (i + 1 < words.size()) {
      // Takes the next word as the value whatever it looks like, even one starting with "--", and
      // ++i keeps the loop from reading it as an option.
      option->set(name, words[++i], options);
    } else {
      throw UsageError("option --" + name + " needs a value");
    }
  }
  CheckRequired(options);
  return options;
}

// Returns a string literal, which lasts for the whole program and must not be freed. The ranges
// and defaults in it are plain text, so a change to a table or a default has to be repeated here.
const char* PrepareUsage() {
  return "Usage: veltro prepare (--bfile PREFIX | --vcf FILE) --q FILE --p FILE --generations G --out DIR [options]\n"
         "\n"
         "Writes a run folder in which a plain `veltro` runs: the data file, its results\n"
         "file, mainparams, extraparams, samples.tsv, markers.tsv and prepare.log. With\n"
         "--ancestries 3 to 8 the folder (with populations.tsv) is for `veltro multiway`.\n"
         "\n"
         "Inputs:\n"
         "  --bfile PREFIX      PLINK 1 binary fileset PREFIX.bed/.bim/.fam (SNP-major);\n"
         "                      phenotypes from the .fam (2 case, 1 control, 0/-9 neither)\n"
         "  --vcf FILE          VCF or BCF, plain or bgzipped (or gzipped once more);\n"
         "                      genotypes from GT, phased (|) or unphased (/), biallelic\n"
         "                      records only (split multi-allelic ones: each is a marker)\n"
         "  --q FILE            .Q: K ancestry proportions per sample, in sample order\n"
         "  --p FILE            .P: K frequencies per marker, in marker order, of the\n"
         "                      .bim's fifth-column allele (A1) or the VCF's ALT allele;\n"
         "                      a row for every marker, or for those on autosomes\n"
         "  --generations G     generations since admixture (the rate r per Morgan);\n"
         "                      about 6 for African Americans, 10 to 15 for Latin Americans;\n"
         "                      auto: the rate of largest likelihood under the ancestry\n"
         "                      model, searched from 1 to 100 (the profile goes to\n"
         "                      prepare.log); an uncertain rate should rather err low\n"
         "  --ancestries K      the populations of the clustering run, 2 to 8 (default\n"
         "                      2); with 3 or more the folder is for veltro multiway\n"
         "  --first-population C  the .Q/.P column of the first ancestral population\n"
         "                      (default 1); the others follow in column order\n"
         "  --population-order C1,C2,...  the .Q/.P column of each population of the\n"
         "                      run, in the run's order (each of the K columns once)\n"
         "  --flip-p            the .P frequencies are of the other allele (.bim sixth\n"
         "                      column, VCF REF); without it such a .P is refused\n"
         "  --map FILE|DIR      genetic map, plain or gzipped, interpolated in bp; needed\n"
         "                      unless the .bim has cM positions. Columns by their header\n"
         "                      names (chr, pos/bp, cM), or without a header chr bp cM,\n"
         "                      bp chr cM or a PLINK .map (chr ID cM bp). A folder: its\n"
         "                      *.map, *.gmap, *.txt, *.tsv files (per chromosome); give\n"
         "                      --map again for more files\n"
         "  --pheno FILE        phenotypes: header FID IID NAME..., #FID IID NAME... or\n"
         "                      #IID NAME...; values 2/1/0/-9/NA; matched by IID where\n"
         "                      the FIDs are 0 or absent\n"
         "  --pheno-name NAME   its column (default the first after the IDs)\n"
         "  --unphased          read every VCF call as unphased (for files that mix\n"
         "                      phased and unphased calls)\n"
         "\n"
         "Selection:\n"
         "  --keep FILE         keep only the samples listed (IID, or FID IID, per line)\n"
         "  --remove FILE       leave out the samples listed\n"
         "  --chr LIST          keep these autosomes (\"20\", \"1-4,22\")\n"
         "  --region C:S-E      keep the markers of chromosome C from bp S to E\n"
         "  --max-missing F     drop markers with more than a share F of missing genotypes\n"
         "  --threads N         threads for --generations auto (default every core)\n"
         "\n"
         "Marker selection (see the README; the counts go to prepare.log):\n"
         "  --min-difference D  keep markers whose .P frequencies differ by at least D\n"
         "                      between the populations (default 0.1)\n"
         "  --min-gap CM        then, the most informative first, none closer than CM\n"
         "                      to one kept on its chromosome, so that background\n"
         "                      linkage disequilibrium has decayed (default 0.3)\n"
         "  --all-markers       keep every marker\n"
         "\n"
         "Regression on local ancestry (writes traits.tsv; run veltro --regression traits.tsv):\n"
         "  --trait quantitative|binary  the --pheno column as the regression's trait;\n"
         "                      without it, detected: binary when every value is 1/2\n"
         "                      (2 case; 0 missing) or 0/1 (1 case), quantitative otherwise;\n"
         "                      -9 and NA are missing. A trait that is not PLINK's 2/1\n"
         "                      coding asks for the regression by itself\n"
         "  --covar FILE        covariates, header #FID IID ... / FID IID ... / #IID ...;\n"
         "                      numbers, NA missing\n"
         "  --covar-name A,B    its columns (default all)\n"
         "\n"
         "Output:\n"
         "  --out DIR           the run folder (refused if it exists, unless --force)\n"
         "  --mcreps N          MCREPS of the analysis (default 100)\n"
         "  --extremes N        EXTREMES of the analysis (default 100)\n"
         "  --force             replace an existing DIR\n"
         "  --binary-genotypes  also write genotypes.bin, the genotypes in two bits a\n"
         "                      copy, which veltro reads in place of the data file's\n"
         "                      rows while it matches them\n"
         "  --help              this text; --version the version\n"
         "\n"
         "Only autosomes (1-22, or chr1-chr22) are kept. Markers must be sorted by\n"
         "chromosome and position; a marker whose ID is \".\" or shared (the records of\n"
         "a split multi-allelic site) is named CHROM:POS:REF:ALT. The .P may have a\n"
         "row for every marker or only for those on autosomes. The counts of\n"
         "genotypes predicted from the .Q and the .P are compared with the observed\n"
         "ones: a .P that fits only with its alleles or its columns swapped is refused.\n"
         "\n"
         "The manual, for every command: man veltro\n";
}

}  // namespace veltro::prepare
