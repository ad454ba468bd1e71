/*
 * Turns a finished run's results into the plain-text summary and the pieces it is built from.
 * ChooseHeadline settles which statistic leads and with which p-values; the table of top loci and
 * TopLoci both ask it, so they rank and print the same z. JudgeInflation is the one place where a
 * statistic is judged inflated, and the headline, the notes, the inflation line and the warnings
 * all take its verdict. FormatSummary joins the sections in reading order. Nothing here changes
 * the results: each function recomputes what it needs from them.
 */
#include "report/summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "report/regression_section.h"
#include "report/results_table.h"
#include "report/significance.h"

namespace veltro {
namespace {

// In centimorgans, as positionCm is. The slack above real lengths keeps a long but correct map
// quiet, while a map given in the wrong unit comes out 100 times too long: 150 cM read as 150
// Morgans is 15000 here.
constexpr double kLongestChromosomeCm = 500.0;  // no human chromosome reaches 3 Morgans
// The bounds are about reciprocal (1 / 1.5 = 0.67), so a spread too small and one too large by the
// same factor are treated alike.
constexpr double kLowSpread = 0.67, kHighSpread = 1.5;
constexpr std::size_t kFewestLociForSpread = 50;  // below this the spread says little

bool DrawsFromCounter(const RunLog& log) { return log.stream == "counter"; }

// The order of the tests matters: a seed from the clock or the option is reported as such
// whichever stream was used, and only a default seed is worded by stream. The counter stream has a
// seed number worth printing then; the other default is named as a fixed sequence with no number.
std::string SeedSourceText(const RunLog& log) {
  const std::string seed = std::to_string(log.seed);
  if (log.seedSource == "clock") return seed + " (from the clock, RANDOMIZE 1; repeat with --seed " + seed + ")";
  if (log.seedSource == "option") return seed + " (--seed)";
  if (DrawsFromCounter(log)) return seed + " (the default seed, RANDOMIZE 0)";
  return seed + " (the fixed default sequence, RANDOMIZE 0)";
}

// A run of the counter stream is repeated only with it.
std::string SeedText(const RunLog& log) {
  return SeedSourceText(log) + (DrawsFromCounter(log) ? ", counter stream (--stream counter)" : "");
}

// Controls are counted only when both groups were analysed; controls present but left out are
// reported by RunWarnings instead.
std::string CountsText(const RunResults& results) {
  const Settings& s = results.settings;
  std::string text = "Cases " + std::to_string(results.log.cases);
  if (results.bothGroups) text += ", controls " + std::to_string(results.log.controls);
  text += "; " + std::to_string(s.NUMLOCI) + " loci on " + std::to_string(results.chromosomes) +
          (results.chromosomes == 1 ? " chromosome" : " chromosomes") + "; " + std::to_string(s.MCREPS) +
          " bootstrap replicates, " + std::to_string(s.EXTREMES) + " null data sets.\n";
  return text;
}

// GenomeWideThreshold gives NaN when there are too few null data sets for the level. With 10 of
// them the smallest p-value is 1/11, about 0.09, so 5% is not reachable; with 100 it is 1/101,
// about 0.0099, so even 1% is.
std::string ThresholdText(double threshold) {
  return std::isnan(threshold) ? std::string("not reachable") : "|z| > " + FormatValue("%.3f", threshold);
}

std::string ThresholdsText(const RunResults& results) {
  const int nullSets = results.settings.EXTREMES;
  // Without null data sets there is no threshold to print, and the smallest reachable p-value, 1 /
  // (1 + 0) = 1, would tell the reader nothing, so advice replaces the list.
  if (nullSets <= 0) {
    return "Genome-wide significance: no null data sets were simulated (EXTREMES 0); set EXTREMES to 100 or more\n"
           "for genome-wide thresholds and adjusted p-values.\n";
  }
  char head[160];
  std::snprintf(head, sizeof head,
                "Genome-wide significance from %d null data sets (smallest reachable p-value %.4g):\n", nullSets,
                1.0 / (1.0 + nullSets));
  std::string text = head;
  for (const Statistic& statistic : results.statistics) {
    // A statistic without null maxima has no genome-wide null of its own; it is left out rather
    // than shown as not reachable, which would wrongly suggest too few data sets.
    if (statistic.nullMaxima.empty()) continue;
    text += "  " + statistic.title + ": 5% " + ThresholdText(GenomeWideThreshold(statistic.nullMaxima, 20)) +
            ", 1% " + ThresholdText(GenomeWideThreshold(statistic.nullMaxima, 100)) + "\n";
  }
  return text;
}

// The three columns are read by position elsewhere: 0 the observed statistic, 1 its per-locus
// p-values, 2 its genome-wide p-values. Any other size counts as no permutation test, so those
// indexes are valid only after this returns true.
bool HasPermutations(const RunResults& results) { return results.permutation.size() == 3; }

// Call only when HasPermutations holds. The null maxima stay empty because this statistic's
// p-values come from the permutations, not from the simulated null data sets.
Statistic PermutationStatistic(const RunResults& results) {
  return Statistic{"casecontrol_perm", "case-control permutation", results.permutation[0].values, {}};
}

// The statistics of the run in the order of the inflation line.
std::vector<Statistic> EveryStatistic(const RunResults& results) {
  // A copy, so the optional statistics can be appended without touching results.
  std::vector<Statistic> every = results.statistics;
  if (!results.spread.z.empty()) every.push_back(results.spread);
  if (HasPermutations(results)) every.push_back(PermutationStatistic(results));
  return every;
}

// The null data sets are drawn from the model, whose markers are independent given ancestry, and their
// statistic is divided by the model's variance, which is theirs. On real genotypes the observed statistic's
// variance differs from the model's (at or below it on selected markers, far above on dense ones), so its largest
// |z| is not one more draw of the null maxima (docs/calibration.md measures it on null cohorts of real
// haplotypes); the permutation test's null comes from the data and holds there.
std::string NullDataSetsCaveat(const RunResults& results) {
  std::string text =
      "  The genome-wide p-values above come from null data sets of the model, whose markers are\n"
      "  independent: on real genotypes they are not exact (conservative or about right on markers that\n"
      "  veltro prepare selected, too small on dense markers in linkage disequilibrium, as the inflation\n"
      "  below shows)";
  // The permutation test compares cases with controls, so it is suggested only when both groups
  // were analysed.
  if (results.bothGroups) text += "; --permutations 999 gives calibrated ones, from the data's own labels";
  return text + ".\n";
}

// The table's columns are fixed by two format strings, one for the header and one for the rows,
// whose widths must be changed together. The bootstrap pair at the right appears only when the
// headline has a statistic beside it, that is after a permutation test.
std::string TopLociText(const RunResults& results) {
  const Headline headline = ChooseHeadline(results);
  std::string text = "Top loci by the " + headline.statistic.title + " statistic";
  if (!headline.genomeP.empty()) text += ", genome-wide p-value from the " + headline.genomeSource;
  if (headline.beside != nullptr) text += " (the bootstrap " + headline.beside->title + " one beside)";
  text += ", one per region\n(the best locus of each; loci within " + FormatValue("%g", kRegionCm) +
          " cM of it on its chromosome are one region):\n";
  // The p-values are still printed below; this line tells the reader beforehand not to take a
  // small one as a finding.
  if (headline.inflation.inflated) {
    text += "  None is called significant, whatever its p-value: the inflation of this statistic is " +
            FormatValue("%.2f", headline.inflation.value) + ", above " + FormatValue("%.1f", kMostInflation) +
            ".\n";
  }
  char line[256];
  std::snprintf(line, sizeof line, "  %4s  %-10s  %11s  %10s  %-14s  %9s  %10s  %11s%s\n", "rank", "chromosome",
                "bp", "cM", "marker", "z", "p", "genome-wide",
                headline.beside != nullptr ? "    bootstrap z  genome-wide" : "");
  text += line;
  int rank = 0;
  // TopLoci chooses its own headline from the same results, so its indexes fit this headline's z,
  // locusP and genomeP.
  for (std::size_t l : TopLoci(results, kTopLoci)) {
    const LocusPlace& place = results.loci[l];
    const double z = headline.statistic.z[l];
    std::string beside;
    if (headline.beside != nullptr) {
      const double other = headline.beside->z[l];
      std::snprintf(line, sizeof line, "  %13s  %11s", FormatValue("%.3f", other).c_str(),
                    FormatValue("%.3g", GenomeWideP(other, headline.beside->nullMaxima)).c_str());
      // Copied out because the same buffer is filled again for the whole row just below.
      beside = line;
    }
    std::snprintf(line, sizeof line, "  %4d  %-10s  %11s  %10s  %-14s  %9s  %10s  %11s%s\n", ++rank,
                  place.chromosome.c_str(), BpText(place).c_str(), FormatValue("%.2f", place.positionCm).c_str(),
                  MarkerText(place, l).c_str(), FormatValue("%.3f", z).c_str(),
                  FormatValue("%.3g", headline.locusP[l]).c_str(),
                  FormatValue("%.3g", headline.genomeP.empty() ? std::nan("") : headline.genomeP[l]).c_str(),
                  beside.c_str());
    text += line;
  }
  if (rank == 0) text += "  (no locus has a finite statistic)\n";
  // After a blank line: the table ends at the first one.
  if (headline.genomeSource == "null data sets" && !headline.genomeP.empty()) text += "\n" + NullDataSetsCaveat(results);
  return text;
}

const char* const kReading =
    "Reading the statistics: each is a locus's departure of ancestry from the group's genome-wide\n"
    "average over its bootstrap null standard deviation, close to a standard normal value under no\n"
    "association. The case-control statistic is the robust one: effects that shift both groups alike\n"
    "(selection, drift, map errors) cancel in it. The cases-only statistic is inflated by errors in\n"
    "the allele-frequency estimates of the ancestral populations; trust it only with good estimates.\n"
    "The case-control statistic from the observed spread divides the same difference by each group's\n"
    "sample variance of its members' ancestry over its size; the permutation test's null is of it.\n";

// text broken into lines of at most 100 characters at blanks.
std::string Wrapped(const std::string& text) {
  std::string wrapped, line;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    // The 1 is the blank that would join the word to the line: 95 characters take a word of 4 (95
    // + 1 + 4 = 100), but one of 5 starts a new line. A word longer than 100 is not split; testing
    // for an empty line keeps a blank line from being put out before it.
    if (!line.empty() && line.size() + 1 + word.size() > 100) {
      wrapped += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return wrapped + line + "\n";
}

std::string InflationText(const RunResults& results) {
  std::string text = "Genomic inflation (median z^2 / " + FormatValue("%.4f", kChiSquareMedian) + "):";
  for (const Statistic& statistic : EveryStatistic(results)) {
    const Inflation inflation = JudgeInflation(statistic, results);
    text += " " + statistic.title + " " + FormatValue("%.3f", inflation.value);
    // The error is NaN with fewer than two chromosomes holding finite z; the value then stands
    // alone.
    if (std::isfinite(inflation.error)) text += " +- " + FormatValue("%.3f", inflation.error);
    text += ";";
  }
  // Replaces the semicolon after the last statistic, so the list runs on into the explanation in
  // brackets.
  text.back() = ' ';
  return Wrapped(text + "(+- its jackknife error over chromosomes; above " + FormatValue("%.1f", kMostInflation) +
                 ", and more than twice the error above 1, a statistic is not called significant)");
}

}  // namespace

// The p-value vectors run parallel to statistic.z. genomeSource is set even when there is no
// genome-wide null, so a caller must test genomeP for emptiness before naming the source.
Headline ChooseHeadline(const RunResults& results) {
  Headline headline;
  if (HasPermutations(results)) {
    headline.statistic = PermutationStatistic(results);
    headline.locusP = results.permutation[1].values;
    headline.genomeP = results.permutation[2].values;
    headline.genomeSource = "permutations";
    // A pointer to the statistic itself, not a copy as headline.statistic is, so the results must
    // outlive the headline.
    headline.beside = &LeadStatistic(results);
  } else {
    headline.statistic = LeadStatistic(results);
    const Statistic& lead = headline.statistic;
    // A z that is not finite still gets an entry, NaN, so that index l means the same locus
    // throughout. genomeP is either empty or as long as locusP, since the test on the maxima does
    // not change within the loop.
    for (double z : lead.z) {
      headline.locusP.push_back(TwoSidedNormalP(z));
      if (!lead.nullMaxima.empty()) headline.genomeP.push_back(GenomeWideP(z, lead.nullMaxima));
    }
    headline.genomeSource = "null data sets";
  }
  // Must follow both branches, as it judges the statistic they have chosen.
  headline.inflation = JudgeInflation(headline.statistic, results);
  return headline;
}

Inflation JudgeInflation(const Statistic& statistic, const RunResults& results) {
  std::vector<std::string> chromosome;
  // One name per locus in the order of z, as InflationError needs to leave out a chromosome at a
  // time.
  for (const LocusPlace& place : results.loci) chromosome.push_back(place.chromosome);
  Inflation inflation;
  inflation.value = GenomicInflation(statistic.z);
  inflation.error = InflationError(statistic.z, chromosome);
  // With value 1.3, an error of 0.2 gives 1.3 - 0.4 = 0.9, so noise could explain it and it is not
  // inflated; an error of 0.1 gives 1.1 and it is. A NaN error fails the finite test and leaves
  // the value to decide. A NaN value fails the first comparison, so a statistic without finite z
  // is never called inflated.
  inflation.inflated = inflation.value > kMostInflation &&
                       !(std::isfinite(inflation.error) && inflation.value - 2.0 * inflation.error <= 1.0);
  return inflation;
}

std::vector<std::string> InflationNotes(const RunResults& results) {
  std::vector<std::string> notes;
  for (const Statistic& statistic : EveryStatistic(results)) {
    const Inflation judged = JudgeInflation(statistic, results);
    if (!judged.inflated) continue;
    const double inflation = judged.value;
    std::string note = "The " + statistic.title + " statistic is inflated: its genomic inflation is " +
                       FormatValue("%.2f", inflation) + " (median z^2 / " + FormatValue("%.4f", kChiSquareMedian) +
                       ", about 1 under no association), so its null is too narrow for these data and none of its "
                       "loci is called significant here. Likely causes, most likely first: (1) markers in linkage "
                       "disequilibrium or too dense: keep informative markers spaced apart on the genetic map (as "
                       "`veltro prepare` selects them); (2) ancestry proportions and allele frequencies from another "
                       "sample or another clustering run: estimate them on this cohort; (3) a wrong rate: take it "
                       "from the data (--estimate-rate), erring low.";
    // The advice is given only where it can be followed and has not been: both groups analysed and
    // no permutation test run yet.
    if (statistic.nullMaxima.size() > 0 && results.bothGroups && !HasPermutations(results)) {
      note += " A permutation test (--permutations 999) gives the case-control difference a null that does not "
              "rest on the model.";
    }
    notes.push_back(note);
  }
  return notes;
}

// Loci are counted from 0 inside and from 1 for the reader, so l = 0 gives "locus 1".
std::string MarkerText(const LocusPlace& place, std::size_t l) {
  return place.marker.empty() ? "locus " + std::to_string(l + 1) : place.marker;
}

// A negative position marks an unknown one; 0 is printed as a position.
std::string BpText(const LocusPlace& place) {
  return place.positionBp >= 0 ? std::to_string(place.positionBp) : "NA";
}

std::vector<std::size_t> TopLoci(const RunResults& results, int count) {
  const Headline headline = ChooseHeadline(results);
  const Statistic& lead = headline.statistic;
  std::vector<std::size_t> order;
  for (std::size_t l = 0; l < lead.z.size(); ++l) {
    // Non-finite values must go before the sort: NaN compares false with everything, which breaks
    // the ordering std::stable_sort relies on.
    if (std::isfinite(lead.z[l])) order.push_back(l);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return std::fabs(lead.z[a]) > std::fabs(lead.z[b]); });
  auto sameRegion = [&](std::size_t a, std::size_t b) {
    const LocusPlace &first = results.loci[a], &second = results.loci[b];
    // An unknown (NaN) distance compares false, so loci without map positions never share a
    // region.
    return first.chromosome == second.chromosome && std::fabs(first.positionCm - second.positionCm) <= kRegionCm;
  };
  std::vector<std::size_t> best;
  for (std::size_t l : order) {
    if (best.size() == static_cast<std::size_t>(count)) break;
    // Compared with the loci already taken, not with those passed over. With |z| of 5, 4 and 3 at
    // 10, 25 and 40 cM, the first is taken, the second is dropped (15 cM away), and the third is
    // taken, being 30 cM from the first although only 15 from the dropped one.
    if (std::none_of(best.begin(), best.end(), [&](std::size_t taken) { return sameRegion(taken, l); })) {
      best.push_back(l);
    }
  }
  return best;
}

std::vector<std::string> RunWarnings(const RunResults& results) {
  std::vector<std::string> warnings;
  if (results.log.cases == 0) {
    warnings.push_back("There are no cases (phenotype 1): every statistic involving them is not a number.");
  }
  if (results.bothGroups && results.log.controls == 0) {
    warnings.push_back("There are no controls (phenotype 0), yet WHICHTEST is 2: the control-only and "
                       "case-control statistics are not numbers.");
  }
  if (!results.bothGroups && results.log.controls > 0) {
    warnings.push_back("The data hold " + std::to_string(results.log.controls) +
                       " controls, but WHICHTEST is not 2: they were not analysed.");
  }
  for (const Statistic& statistic : results.statistics) {
    const double spread = RobustSpread(statistic.z);
    // Keeps one fault from being reported twice; a wide spread and a high inflation usually come
    // together.
    if (JudgeInflation(statistic, results).inflated) continue;  // the summary's inflation note says more
    // Tested before the bounds, because NaN would pass both comparisons as false and go
    // unreported.
    if (std::isnan(spread)) {
      warnings.push_back("The " + statistic.title + " statistic is a finite number at fewer than two loci.");
    } else if (statistic.z.size() >= kFewestLociForSpread && (spread < kLowSpread || spread > kHighSpread)) {
      warnings.push_back("The " + statistic.title + " statistic has a spread (1.4826 x median absolute deviation) of " +
                         FormatValue("%.2f", spread) +
                         " over the genome, far from 1: its null variance is misjudged (too few MCREPS?) or "
                         "the estimates do not fit the data.");
    }
  }
  // Each chromosome's length is taken as its largest finite position, not the distance between its
  // first and last locus. A name seen first starts at 0.
  std::map<std::string, double> lengths;
  for (const LocusPlace& place : results.loci) {
    if (std::isfinite(place.positionCm)) lengths[place.chromosome] = std::max(lengths[place.chromosome], place.positionCm);
  }
  for (const auto& [chromosome, length] : lengths) {
    if (length > kLongestChromosomeCm) {
      warnings.push_back("Chromosome " + chromosome + " is " + FormatValue("%.1f", length / 100.0) +
                         " Morgans long: the map distances look like centimorgans, but they must be in Morgans.");
    }
  }
  return warnings;
}

std::string FormatSummary(const RunResults& results) {
  const RunLog& log = results.log;
  std::string text = "Veltro " + log.version + ": results " + results.settings.OUTFILE + "\n";
  text += "Command line, settings, inputs and timings: " + results.settings.OUTFILE + ".log\n";
  text += "Seed: " + SeedText(log) + "\n";
  const std::vector<std::string> notes = InflationNotes(results);
  // Notes come before the counts so that an inflated statistic is seen before its loci. Each opens
  // with a blank line, and one more closes the group only if there was a note.
  for (const std::string& note : notes) text += "\n" + Wrapped(note);
  text += notes.empty() ? "" : "\n";
  text += CountsText(results) + "\n";
  text += ThresholdsText(results) + "\n";
  // The added newline makes the blank line that marks the end of the table; keep it if sections
  // are moved.
  text += TopLociText(results) + "\n";
  text += kReading;
  text += "\n" + InflationText(results) + "\n";
  const std::string regression = RegressionSummary(results);
  // An empty regression summary leaves no trace, not even a blank line.
  if (!regression.empty()) text += regression + "\n";
  const std::vector<std::string> warnings = RunWarnings(results);
  text += warnings.empty() ? "Warnings: none.\n" : "Warnings:\n";
  for (const std::string& warning : warnings) text += "  - " + warning + "\n";
  return text;
}

}  // namespace veltro
