/*
 * Turns the command line into checked simulation options and holds the help text. ParseOptions
 * fills the fields word by word and refuses text that does not convert; CheckOptions then judges
 * ranges and combinations. The caller may change the options between the two, as main does when a
 * haplotype panel supplies the map. The checks also complete the options: they settle the
 * chromosome count, widen lists to one value per chromosome and fill in defaults that depend on
 * other fields, so later checks rely on earlier ones. Both report the first problem found by
 * returning false with a message in error.
 */
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace veltro::sim {
namespace {

// Whole-text conversions: "12x", "" and out-of-range values are refused.
bool ParseInteger(const std::string& text, long long& value) {
  // For empty text strtoll returns 0 and stops at the terminator, which the test below would take
  // for a valid 0.
  if (text.empty()) return false;
  char* end = nullptr;
  // The conversion sets errno on overflow but does not clear it on success, so a value left from
  // an earlier call would refuse a good number.
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 10);
  // The whole text must have been used: "12x" stops at the x, and "abc" stops at its first letter.
  return errno == 0 && *end == '\0';
}

// Reads into a wider type first, so 3000000000 is refused instead of being cut down to an int. The
// value is left untouched on failure.
bool ParseInt(const std::string& text, int& value) {
  long long wide = 0;
  if (!ParseInteger(text, wide) || wide < -2147483647LL || wide > 2147483647LL) return false;
  value = static_cast<int>(wide);
  return true;
}

bool ParseSeed(const std::string& text, std::uint64_t& value) {
  // strtoull accepts a minus sign and wraps around, so "-1" would become 18446744073709551615.
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool ParseReal(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan". Refusing them here means the range checks deal with finite
  // numbers.
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

// The parts of a comma-separated list.
std::vector<std::string> SplitCommas(const std::string& text) {
  // Starts with one empty part, so text without a comma gives one part and "1,,2" gives three. The
  // number parsers refuse the empty one, and a trailing comma fails in the same way.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == ',') parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}

// A list of one or more values, each read by parse.
template <typename T>
bool ParseList(const std::string& text, bool (*parse)(const std::string&, T&), std::vector<T>& values) {
  // Clearing first makes the list replace the default, or an earlier use of the same option,
  // instead of adding to it. After a bad part the list holds the values before it, so the caller
  // must give up on failure, as ParseOptions does.
  values.clear();
  for (const std::string& part : SplitCommas(text)) {
    T value{};
    if (!parse(part, value)) return false;
    values.push_back(value);
  }
  return true;
}

// The flags and the fields they set.
bool* FlagField(const std::string& name, SimOptions& o) {
  // The pointer does two jobs: it says where to store the flag, and null tells ParseOptions that
  // the name is not a flag and may be an option with a value. A new flag has to be added here to
  // be recognised.
  if (name == "phased") return &o.phased;
  if (name == "sorted-alleles") return &o.sortedAlleles;
  if (name == "plink") return &o.plink;
  if (name == "vcf") return &o.vcf;
  if (name == "ancestry-files") return &o.ancestryFiles;
  if (name == "genetic-map") return &o.geneticMap;
  if (name == "force") return &o.force;
  if (name == "help") return &o.help;
  if (name == "version") return &o.version;
  return nullptr;
}

// Sets one option that takes a value. Returns 0 when set, 1 when the value is
// malformed, 2 when the name is unknown.
int ApplyValue(const std::string& name, const std::string& value, SimOptions& o) {
  auto result = [](bool ok) { return ok ? 0 : 1; };
  // The comma expression assigns and then yields true, so the text is stored and counted as
  // success in one step. Empty text fails before the assignment and leaves the field alone.
  if (name == "out") return result(!value.empty() && (o.out = value, true));
  if (name == "seed") return result(ParseSeed(value, o.seed));
  if (name == "cases") return result(ParseInt(value, o.cases));
  if (name == "controls") return result(ParseInt(value, o.controls));
  // The given marker is set when the conversion succeeds, because && stops at a failure. CheckMap
  // needs it to tell a count the user chose from the default.
  if (name == "chromosomes") return result(ParseInt(value, o.chromosomes) && (o.chromosomesGiven = true));
  if (name == "chromosome-length")
    return result(ParseList(value, ParseReal, o.chromosomeLength) && (o.mapGiven = true));
  if (name == "markers") return result(ParseList(value, ParseInt, o.markers) && (o.mapGiven = true));
  // A field's value cannot show whether the user typed it or it is the default, so that is
  // recorded separately.
  if (name == "delta") return result(ParseReal(value, o.delta) && (o.deltaGiven = true));
  if (name == "haplotypes") return result(!value.empty() && (o.haplotypes = value, true));
  if (name == "haplotype-map") return result(!value.empty() && (o.haplotypeMap = value, true));
  if (name == "region-copies") return result(ParseInt(value, o.regionCopies));
  if (name == "min-maf") return result(ParseReal(value, o.minMaf));
  if (name == "multiallelic-share") return result(ParseReal(value, o.multiallelicShare));
  if (name == "ancestries") return result(ParseInt(value, o.ancestries));
  if (name == "ancestry-means") return result(ParseList(value, ParseReal, o.ancestryMeans));
  if (name == "concentration") return result(ParseReal(value, o.concentration));
  if (name == "risk-population") return result(ParseInt(value, o.riskPopulation));
  if (name == "admixture-mean") return result(ParseReal(value, o.admixtureMean));
  if (name == "admixture-sd") return result(ParseReal(value, o.admixtureSd));
  if (name == "parental") return result(ParseInt(value, o.parental));
  if (name == "generations") return result(ParseReal(value, o.generations));
  if (name == "disease-chromosome") return result(ParseInt(value, o.diseaseChromosome));
  // CheckDisease replaces the position with the middle of the chromosome unless this marker is
  // set, so an explicit 0 is kept as 0.
  if (name == "disease-position")
    return result(ParseReal(value, o.diseasePosition) && (o.diseasePositionGiven = true));
  if (name == "risk-ratio") return result(ParseReal(value, o.riskRatio));
  if (name == "missing-rate") return result(ParseReal(value, o.missingRate));
  if (name == "estimation-noise") return result(ParseReal(value, o.estimationNoise));
  if (name == "mcreps") return result(ParseInt(value, o.mcreps));
  if (name == "extremes") return result(ParseInt(value, o.extremes));
  // Reached when no name matched. ParseOptions relies on this code being distinct from a malformed
  // value to choose its message.
  return 2;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Range checks, each with a message naming the option and the value found.
bool CheckCount(const char* name, long long value, long long least, long long most, std::string& error) {
  // Negative values get a plainer message than the range. With a least of 1, -3 is reported as
  // negative and 0 as outside the range.
  if (value < 0) {
    error = std::string("--") + name + " must not be negative (got " + std::to_string(value) + ")";
    return false;
  }
  if (value < least || value > most) {
    error = std::string("--") + name + " must lie in " + std::to_string(least) + ".." + std::to_string(most) +
            " (got " + std::to_string(value) + ")";
    return false;
  }
  return true;
}

// Shortens a number for messages to six significant digits, so 0.1234567 shows as 0.123457. Checks
// compare the full value, so a refused number can look as if it sat on the limit.
std::string RealText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

bool CheckProportion(const char* name, double value, std::string& error) {
  if (value >= 0.0 && value <= 1.0) return true;
  error = std::string("--") + name + " must lie in [0, 1] (got " + RealText(value) + ")";
  return false;
}

// One value for every chromosome, or exactly one per chromosome.
template <typename T>
bool ExpandPerChromosome(const char* name, std::vector<T>& values, int chromosomes, std::string& error) {
  if (values.size() == 1) values.assign(static_cast<size_t>(chromosomes), values[0]);
  // A single value has been widened by now, so what fails is a list of another length, such as two
  // values for three chromosomes, or an empty one.
  if (values.size() == static_cast<size_t>(chromosomes)) return true;
  error = std::string("--") + name + " lists " + std::to_string(values.size()) + " values for " +
          std::to_string(chromosomes) + " chromosomes";
  return false;
}

bool CheckMap(SimOptions& o, std::string& error) {
  // Without --chromosomes the count follows from a list: --markers 100,200,300 means three
  // chromosomes. The length list is looked at first; a marker list of a different length is then
  // refused below.
  if (!o.chromosomesGiven) {
    if (o.chromosomeLength.size() > 1) o.chromosomes = static_cast<int>(o.chromosomeLength.size());
    else if (o.markers.size() > 1) o.chromosomes = static_cast<int>(o.markers.size());
  }
  // The count is checked before the lists are widened, because it sets their size and a negative
  // one would turn into an enormous size.
  if (!CheckCount("chromosomes", o.chromosomes, 1, 1000, error)) return false;
  if (!ExpandPerChromosome("chromosome-length", o.chromosomeLength, o.chromosomes, error)) return false;
  if (!ExpandPerChromosome("markers", o.markers, o.chromosomes, error)) return false;
  long long loci = 0;
  for (int c = 0; c < o.chromosomes; ++c) {
    const double length = o.chromosomeLength[static_cast<size_t>(c)];
    // Below 10 Morgans every distance prints in the 9 characters the data reader keeps.
    if (!(length > 0.0 && length < 10.0)) {
      error = "--chromosome-length must lie above 0 and below 10 Morgans (got " + RealText(length) + ")";
      return false;
    }
    // At least one marker is asked of each chromosome, so none is empty when markers are drawn for
    // it.
    if (!CheckCount("markers", o.markers[static_cast<size_t>(c)], 1, 100000, error)) return false;
    loci += o.markers[static_cast<size_t>(c)];
  }
  if (loci > 2147483647LL) {
    error = "--markers: too many markers in all";
    return false;
  }
  return true;
}

bool CheckDisease(SimOptions& o, std::string& error) {
  // Must precede the lookup below, which uses the number as an index. It needs the final
  // chromosome count and the widened lengths, so CheckMap has to run first.
  if (o.diseaseChromosome < 1 || o.diseaseChromosome > o.chromosomes) {
    error = "--disease-chromosome must name a chromosome 1.." + std::to_string(o.chromosomes) + " (got " +
            std::to_string(o.diseaseChromosome) + ")";
    return false;
  }
  const double length = o.chromosomeLength[static_cast<size_t>(o.diseaseChromosome - 1)];
  // The default depends on the chromosome chosen: 0.5 on one of 1 Morgan, 1 on one of 2. It is
  // stored in the options, so later steps and the summary see the position in use.
  if (!o.diseasePositionGiven) o.diseasePosition = length / 2.0;
  // Both ends of the chromosome are allowed. The position is checked even at risk ratio 1, when no
  // disease locus is simulated.
  if (!(o.diseasePosition >= 0.0 && o.diseasePosition <= length)) {
    error = "--disease-position " + RealText(o.diseasePosition) + " is off the map: chromosome " +
            std::to_string(o.diseaseChromosome) + " runs from 0 to " + RealText(length) + " Morgans";
    return false;
  }
  // Cases are drawn by rejection, accepted at a rate down to min(RR, 1/RR)^2
  // when every copy has the same ancestry; the bounds keep it away from 0.
  if (!(o.riskRatio >= 0.01 && o.riskRatio <= 100.0)) {
    error = "--risk-ratio must lie in [0.01, 100] (got " + RealText(o.riskRatio) + ")";
    return false;
  }
  return true;
}

bool CheckCohort(const SimOptions& o, std::string& error) {
  // Cases are required, while controls and parental individuals may be 0. The upper limits also
  // keep the sums in CheckSize small.
  if (!CheckCount("cases", o.cases, 1, 1000000, error)) return false;
  if (!CheckCount("controls", o.controls, 0, 1000000, error)) return false;
  if (!CheckCount("parental", o.parental, 0, 1000000, error)) return false;
  if (!CheckProportion("admixture-mean", o.admixtureMean, error)) return false;
  // A Beta distribution with mean m has a variance below m * (1 - m). At mean 0.5 that is 0.25, so
  // the deviation must stay below 0.5 and 0.15 passes (0.0225). At mean 0 or 1 the bound is 0 and
  // a deviation of 0 is all that passes.
  const double spread = o.admixtureMean * (1.0 - o.admixtureMean);
  if (!(o.admixtureSd >= 0.0) || (o.admixtureSd > 0.0 && !(o.admixtureSd * o.admixtureSd < spread))) {
    error = "--admixture-sd must be 0, or above 0 and below sqrt(mean * (1 - mean)) = " +
            RealText(std::sqrt(spread)) + " (got " + RealText(o.admixtureSd) + ")";
    return false;
  }
  // Rate 0 is allowed: exp(-r d) is then 1 at every distance, so ancestry does not switch along a
  // chromosome.
  if (!(o.generations >= 0.0)) {
    error = "--generations must not be negative (got " + RealText(o.generations) + ")";
    return false;
  }
  return true;
}

bool CheckMarkersAndRun(const SimOptions& o, std::string& error) {
  if (!CheckProportion("delta", o.delta, error)) return false;
  if (!CheckProportion("multiallelic-share", o.multiallelicShare, error)) return false;
  if (!CheckProportion("missing-rate", o.missingRate, error)) return false;
  if (!CheckProportion("estimation-noise", o.estimationNoise, error)) return false;
  // These formats have room for one frequency or one pair of alleles per marker, so a share of
  // markers with more alleles cannot be written. The test follows the range checks, so the share
  // is known to lie in [0, 1].
  if ((o.plink || o.vcf || o.ancestryFiles) && o.multiallelicShare > 0.0) {
    error = "--plink, --vcf and --ancestry-files write two alleles per marker: --multiallelic-share must be 0 (got " +
            RealText(o.multiallelicShare) + ")";
    return false;
  }
  // The bootstrap variance needs at least two replicates.
  if (!CheckCount("mcreps", o.mcreps, 2, 100000000, error)) return false;
  if (!CheckCount("extremes", o.extremes, 0, 100000000, error)) return false;
  return true;
}

bool CheckHaplotypes(const SimOptions& o, std::string& error) {
  // Comparing the two emptiness tests catches exactly the case where one path is given and the
  // other is not. Both or neither passes.
  if (o.haplotypes.empty() != o.haplotypeMap.empty()) {
    error = "--haplotypes and --haplotype-map go together: the panel and its genetic map";
    return false;
  }
  // A minor allele has a frequency of at most 0.5, so a higher floor would leave no marker. A
  // floor of 0 drops none for its frequency.
  if (!(o.minMaf >= 0.0 && o.minMaf < 0.5)) {
    error = "--min-maf must lie in [0, 0.5) (got " + RealText(o.minMaf) + ")";
    return false;
  }
  return true;
}

// Three or more populations: proportions from a Dirichlet around the means,
// biallelic markers drawn from frequencies, the files prepare reads.
bool CheckAncestries(SimOptions& o, std::string& error) {
  if (!CheckCount("ancestries", o.ancestries, 2, 8, error)) return false;
  // Two populations take the other simulation path, so the checks below do not apply to them and
  // --concentration is not judged. A risk population of 1 equals the default and passes even when
  // typed.
  if (o.ancestries == 2) {
    if (o.ancestryMeans.empty() && o.riskPopulation == 1) return true;
    error = "--ancestry-means and --risk-population are for --ancestries 3 to 8; two populations take "
            "--admixture-mean and the first population's risk";
    return false;
  }
  // Refusing haplotypes here matters to main, which tests for more than two ancestries first and
  // would otherwise read the panel and then not use it.
  if (!o.haplotypes.empty() || o.parental > 0 || o.multiallelicShare > 0.0) {
    error = "--ancestries " + std::to_string(o.ancestries) +
            " simulates biallelic markers of admixed individuals: leave out --haplotypes, --parental and "
            "--multiallelic-share";
    return false;
  }
  if (!o.plink && !o.vcf) {
    error = "--ancestries " + std::to_string(o.ancestries) +
            " writes the inputs of veltro prepare --ancestries: give --vcf or --plink (and --ancestry-files, "
            "--genetic-map)";
    return false;
  }
  // Filled in before the tests below, so the default goes through the same checks as a typed list.
  // Four populations get 0.25 each.
  if (o.ancestryMeans.empty()) o.ancestryMeans.assign(static_cast<size_t>(o.ancestries), 1.0 / o.ancestries);
  double sum = 0.0;
  for (double mean : o.ancestryMeans) sum += mean;
  // Each mean times the concentration becomes the shape of a Gamma draw in DrawProportions, which
  // must be above 0. This is also why the concentration is checked below.
  const bool positive = std::all_of(o.ancestryMeans.begin(), o.ancestryMeans.end(), [](double m) { return m > 0.0; });
  // The tolerance lets rounded decimals through: three times 0.3333333 misses 1 by 1e-7 and
  // passes, while three times 0.33 misses it by 0.01 and is refused.
  if (o.ancestryMeans.size() != static_cast<size_t>(o.ancestries) || !positive || std::fabs(sum - 1.0) > 1e-6) {
    error = "--ancestry-means needs " + std::to_string(o.ancestries) + " shares above 0 that sum to 1 (got " +
            std::to_string(o.ancestryMeans.size()) + " summing to " + RealText(sum) + ")";
    return false;
  }
  if (!(o.concentration > 0.0)) {
    error = "--concentration must lie above 0 (got " + RealText(o.concentration) + ")";
    return false;
  }
  // The population is counted from 1, and the simulation subtracts 1 to index its arrays. The
  // upper limit is the ancestry count, already known to lie in 3..8 here.
  return CheckCount("risk-population", o.riskPopulation, 1, o.ancestries, error);
}

// Sums the marker list as it stands, so it must run after CheckMap has widened it. Before that, a
// single value of 100 for three chromosomes would count as 100 markers instead of 300.
bool CheckSize(const SimOptions& o, std::string& error) {
  long long loci = 0;
  for (int m : o.markers) loci += m;
  // The parental count is per population and there are two, hence the factor 2. Widening the first
  // term makes the whole sum 64-bit. With 200 cases, 200 controls and 300 markers the test below
  // compares 400 * 2 * 300 = 240000 alleles with the limit.
  const long long individuals = static_cast<long long>(o.cases) + o.controls + 2LL * o.parental;
  // Keeps the analysis's genotype arrays (and ours) within a few gigabytes.
  if (individuals * 2 * loci > 400000000LL) {
    error = "the cohort is too large: " + std::to_string(individuals) + " individuals at " +
            std::to_string(loci) + " markers (at most 2e8 genotypes)";
    return false;
  }
  return true;
}

}  // namespace

// Reads the words from left to right, so a repeated option takes its last value. On failure the
// options keep what was set before the bad word, so the caller should not go on with them.
bool ParseOptions(int argc, const char* const* argv, SimOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // At least one character must follow the dashes, so "--" alone is refused, as are short forms
    // such as "-h".
    if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
      error = "unexpected argument " + Quote(word) + " (options begin with --)";
      return false;
    }
    std::string name = word.substr(2);
    std::string value;
    // The split is at the first equals sign, so the value may contain more of them: --out=a=b sets
    // the folder "a=b". An empty value, as in --out=, goes on to ApplyValue and is refused there.
    const size_t equals = name.find('=');
    const bool inlineValue = equals != std::string::npos;
    if (inlineValue) {
      value = name.substr(equals + 1);
      name.erase(equals);
    }
    // Flags are tried first, so a flag never swallows the next word as its value.
    if (bool* flag = FlagField(name, options)) {
      if (inlineValue) {
        error = "--" + name + " takes no value";
        return false;
      }
      *flag = true;
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        // The last word has no value to follow it, and a trial call with empty text finds out why
        // that matters. Each known name refuses empty text and returns 1, so 2 means the name
        // itself is unknown.
        error = (ApplyValue(name, "", options) == 2 ? "unknown option " + Quote(word)
                                                     : "--" + name + " needs a value");
        return false;
      }
      // The next word is taken whatever it looks like, which lets negative numbers reach the
      // parsers and get a proper message. It also means that --out --force names a folder
      // "--force".
      value = argv[++i];
    }
    const int outcome = ApplyValue(name, value, options);
    if (outcome == 2) {
      error = "unknown option " + Quote("--" + name);
      return false;
    }
    if (outcome == 1) {
      error = "--" + name + ": " + Quote(value) + " is not a valid value";
      return false;
    }
  }
  // An empty command line is accepted here; the lack of --out is found by CheckOptions.
  return true;
}

bool CheckOptions(SimOptions& options, std::string& error) {
  if (options.out.empty()) {
    error = "--out DIR is required: the folder to write the analysis into";
    return false;
  }
  // The order carries meaning, and && stops at the first failure. CheckMap settles the chromosome
  // count and the lists that CheckDisease and CheckSize read, and CheckCohort bounds the counts
  // that CheckSize multiplies.
  return CheckHaplotypes(options, error) && CheckCohort(options, error) && CheckMap(options, error) &&
         CheckDisease(options, error) && CheckMarkersAndRun(options, error) && CheckAncestries(options, error) &&
         CheckSize(options, error);
}

// Returns one string literal joined from the lines below, so the caller must not free or change
// it. The defaults in parentheses are typed by hand and not taken from the option fields; a
// changed default, range or option name has to be changed here as well.
const char* UsageText() {
  return "Usage: veltro-sim --out DIR [options]\n"
         "\n"
         "Simulates an admixed case-control cohort with a known answer and writes a\n"
         "complete analysis folder into DIR: mainparams, extraparams, the data file\n"
         "'cohort', the clustering results 'cohort_f' and a 'truth' file. Run veltro\n"
         "inside DIR to analyse it.\n"
         "\n"
         "Cohort:\n"
         "  --seed N                seed of the simulation (1)\n"
         "  --cases N               admixed cases, phenotype 1 (200)\n"
         "  --controls N            admixed population controls, phenotype 0; 0 runs a\n"
         "                          cases-only analysis (200)\n"
         "  --parental N            unscored individuals of each ancestral population,\n"
         "                          pop 1 and pop 2 (0)\n"
         "  --admixture-mean X      mean proportion of ancestry from the first\n"
         "                          population (0.5)\n"
         "  --admixture-sd X        its standard deviation; proportions are Beta (0.15)\n"
         "  --generations R         ancestry switching rate per Morgan, the rate r of the\n"
         "                          analysis (10)\n"
         "Map and markers:\n"
         "  --chromosomes N         chromosome count (3)\n"
         "  --chromosome-length L   Morgans, one value or a comma list (1)\n"
         "  --markers N             markers per chromosome, one value or a comma list\n"
         "                          (100)\n"
         "  --delta X               mean allele-frequency difference between the\n"
         "                          populations (0.4)\n"
         "  --multiallelic-share X  share of markers with 3 to 6 alleles (0)\n"
         "  --missing-rate X        probability that a genotype is missing (0)\n"
         "  --phased                write phased haplotypes (default: unphased genotypes)\n"
         "  --sorted-alleles        unphased genotypes list the lower allele code first,\n"
         "                          as files converted from PLINK or VCF do (default:\n"
         "                          a random order)\n"
         "Three to eight ancestral populations (writes only the inputs of veltro\n"
         "prepare --ancestries K: --vcf or --plink, --ancestry-files, --genetic-map,\n"
         "and truth):\n"
         "  --ancestries K          ancestral populations, 2 to 8 (2)\n"
         "  --ancestry-means A,B,.. mean proportion of each population, summing to 1\n"
         "                          (equal shares)\n"
         "  --concentration C       proportions are Dirichlet with parameters C times\n"
         "                          the means (20)\n"
         "  --risk-population K     the population whose ancestry carries the risk of\n"
         "                          --risk-ratio (1); each population's allele\n"
         "                          frequency lies within --delta of a shared centre\n"
         "Real haplotypes (instead of markers drawn from frequencies):\n"
         "  --haplotypes FILE       phased VCF/BCF of one chromosome region; its samples\n"
         "                          are split in two groups by 2-means on their\n"
         "                          genotypes, and each ancestry tract copies a\n"
         "                          haplotype of its group, so the real linkage\n"
         "                          disequilibrium within each group is kept; also\n"
         "                          writes cohort.groups (sample, group 1 or 2)\n"
         "  --haplotype-map FILE    its genetic map, \"pos chr cM\" (gzipped or plain)\n"
         "  --region-copies K       copies of the region laid end to end on each\n"
         "                          chromosome; every chromosome reuses the region (1)\n"
         "  --min-maf X             least minor-allele frequency of a panel marker\n"
         "                          (0.01)\n"
         "                          The panel sets the map, the marker counts and the\n"
         "                          frequencies: --chromosome-length, --markers,\n"
         "                          --delta, --multiallelic-share and --missing-rate\n"
         "                          do not apply.\n"
         "Disease locus:\n"
         "  --disease-chromosome N  chromosome of the disease locus (1)\n"
         "  --disease-position X    its position in Morgans (middle of that chromosome)\n"
         "  --risk-ratio X          relative risk per copy of first-population ancestry\n"
         "                          at the locus, 0.01 to 100; 1: no disease locus (2)\n"
         "Analysis settings written:\n"
         "  --estimation-noise X    sd of noise added to the written proportions and\n"
         "                          frequencies; the rate is scaled by exp(X * N(0,1)) (0)\n"
         "  --mcreps N              bootstrap replicates, MCREPS (100)\n"
         "  --extremes N            null data sets for genome-wide extremes, EXTREMES (0)\n"
         "Output:\n"
         "  --out DIR               folder to write (created if needed; required)\n"
         "  --plink                 also write the cohort as a PLINK fileset cohort.bed,\n"
         "                          .bim (with cM) and .fam\n"
         "  --vcf                   also write cohort.vcf (phased with --phased) and its\n"
         "                          phenotypes, cohort.pheno\n"
         "  --ancestry-files        also write cohort.Q (proportions of the first and\n"
         "                          second population) and cohort.P (per marker, the\n"
         "                          frequency of the .bim's fifth-column allele, the\n"
         "                          VCF's ALT, in each population)\n"
         "  --genetic-map           also write cohort.map (chromosome bp cM)\n"
         "  --force                 overwrite files that already exist in DIR\n"
         "  --help                  show this text; --version the version\n"
         "\n"
         "Values may also be given as --name=value. The same options and seed give\n"
         "byte-identical files: the generator and its transforms are the program's\n"
         "own, not the standard library's.\n"
         "\n"
         "The manual: man veltro-sim\n";
}

}  // namespace veltro::sim
