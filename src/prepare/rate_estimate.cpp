#include "prepare/rate_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "base/arrays.h"
#include "base/file_handle.h"
#include "base/genotype_table.h"
#include "base/phase_rows.h"
#include "base/settings.h"
#include "config/params.h"
#include "model/hmm.h"
#include "prepare/data_file_writer.h"
#include "prepare/folder_texts.h"
#include "prepare/results_file_writer.h"

namespace veltro::prepare {
namespace {

constexpr long long kMillion = 1000000;

// The settings the folder's mainparams and extraparams give the analysis:
// their texts, as the folder gets them, read as the analysis reads them, so
// that the estimate and the run cannot differ in a setting; MAXALLELES as
// the analysis finds it in the data.
Settings FolderSettings(const PreparedRun& run) {
  Settings s;
  PresetValues(s);
  for (std::string text : {MainParamsText(run), ExtraParamsText(run)}) {
    const FileHandle file(fmemopen(text.data(), text.size(), "r"));
    if (!file) throw std::bad_alloc();
    ReadFile(file.get(), s);
  }
  int most = 1;
  for (const LocusTally& tally : run.tallies.loci) most = std::max(most, tally.observed);
  s.MAXALLELES = most;
  return s;
}

// A results-file proportion or frequency as the analysis holds it: the
// converter keeps the text's value in single precision and prints it with
// "%f", which the estimates reader reads back in single precision.
double AsReadBack(const std::string& text) {
  const float converted = static_cast<float>(std::strtod(text.c_str(), nullptr));
  char printed[64];
  std::snprintf(printed, sizeof printed, "%f", static_cast<double>(converted));
  return std::strtof(printed, nullptr);
}

// The data file's genotypes as allele indices in order of first appearance,
// and the map distances as written.
void FillData(const Settings& s, const PreparedRun& run, veltro::InputData& data, GenotypeTable& genotypes) {
  const size_t samples = run.data.samples.size();
  if (!genotypes.TryAssignMissing(CountOf({s.NUMINDS, 2, s.NUMLOCI}))) throw std::bad_alloc();
  for (int l = 0; l < s.NUMLOCI; ++l) {
    const LocusTally& tally = run.tallies.loci[static_cast<size_t>(l)];
    for (int n = 0; n < s.NUMINDS; ++n) {
      const std::uint8_t genotype = run.data.genotypes[static_cast<size_t>(l) * samples + static_cast<size_t>(n)];
      for (int copy = 0; copy < 2; ++copy) {
        const std::uint8_t allele = CopyOf(genotype, copy);
        if (allele == kNoAllele) continue;
        genotypes.SetAllele(GenotypeIndex(s, n, copy, l), allele == tally.order[0] ? 0 : 1);
      }
    }
    data.MapDistances.push_back(std::strtod(MapDistanceText(run.data.markers, static_cast<size_t>(l)).c_str(), nullptr));
  }
  data.Individuals.resize(samples);
  for (size_t n = 0; n < samples; ++n) {
    data.Individuals[n].pop = 3;
    data.Individuals[n].phenotype = run.data.samples[n].phenotype;
  }
  if (s.PHASED == 0) {
    // The unphased linkage model takes no phase from the file (one row for
    // all, base/phase_rows.h), and the folder asks for the per-locus phase
    // mixture.
    data.PhaseInfo.assign(static_cast<size_t>(PhaseInfoCount(s)), 0.5);
    data.PhaseMixture.assign(samples, 1);
  }
}

void FillEstimates(const Settings& s, const PreparedRun& run, Estimates& estimates) {
  estimates.R.assign(static_cast<size_t>(s.NUMINDS), 0.0);
  for (const PopulationValues& q : run.q) {
    const float first = static_cast<float>(AsReadBack(MillionthsText(std::llround(q[0] * kMillion))));
    estimates.Q.push_back(first);
    estimates.Q.push_back(static_cast<float>(1.0f - first));
  }
  estimates.P.assign(static_cast<size_t>(s.NUMLOCI) * 2 * static_cast<size_t>(AlleleSlots(s)), 0.0);
  for (int l = 0; l < s.NUMLOCI; ++l) {
    const LocusTally& tally = run.tallies.loci[static_cast<size_t>(l)];
    if (tally.observed == 1) {
      for (int k = 0; k < 2; ++k) estimates.P[FrequencyIndex(s, l, k, 0)] = 1.0;
      continue;
    }
    if (tally.observed != 2) continue;
    const PopulationValues& p = run.p[static_cast<size_t>(l)];
    const bool allele2First = tally.order[0] == kAllele2;
    const std::array<long long, 2> columns[2] = {PrintableMillionths(p[0], allele2First),
                                                 PrintableMillionths(p[1], allele2First)};
    for (int k = 0; k < 2; ++k) {
      for (int a = 0; a < 2; ++a) {
        const long long millionths = columns[k][tally.order[static_cast<size_t>(a)]];
        estimates.P[FrequencyIndex(s, l, k, a)] = AsReadBack(MillionthsText(millionths));
      }
    }
  }
}

}  // namespace

RateEstimate EstimatePreparedRate(const PreparedRun& run, int threads) {
  const Settings s = FolderSettings(run);
  veltro::InputData data;
  GenotypeTable genotypes;
  FillData(s, run, data, genotypes);
  Estimates estimates;
  FillEstimates(s, run, estimates);
  std::vector<HmmWork> workers(static_cast<size_t>(std::max(threads, 1)));
  for (HmmWork& work : workers) AllocateHmmWork(s, work);
  return EstimateRate(s, RateMembers(s, data), data, estimates, genotypes, workers);
}

namespace {

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::vector<std::string> RateWarnings(const RateEstimate& estimate) {
  const RateDoubts doubts = DoubtsAbout(estimate);
  const std::string rate = Printed("%g", estimate.rate);
  const std::string remedy = "; consider --generations G from what is known of the population's history, erring low.";
  std::vector<std::string> lines;
  if (doubts.atLowestRate || doubts.atHighestRate) {
    lines.push_back("Warning: the estimated rate " + rate + " lies at the " + (doubts.atLowestRate ? "lower" : "upper") +
                    " end of the range searched (" + Printed("%g", kLowestRate) + " to " +
                    Printed("%g", kHighestRate) + " generations): the likelihood may rise further beyond it" + remedy);
  }
  if (doubts.aboveTypical) {
    lines.push_back("Warning: the estimated rate " + rate + " is above " + Printed("%g", kTypicalRateCeiling) +
                    " generations, more than admixed populations usually show: markers in linkage disequilibrium "
                    "(too dense), or proportions and frequencies from another sample, push it up, and too large a "
                    "rate is anti-conservative" + remedy);
  }
  if (doubts.flat) {
    const std::string apart = std::isfinite(doubts.span) ? Printed("%.2f", doubts.span) + " log-likelihood units apart"
                                                         : "not comparable";
    lines.push_back("Warning: the rate profile is flat: its best and worst points are " + apart + " (under " +
                    Printed("%g", kFlatProfileSpan) + "), so the data hardly tell the rate" + remedy);
  }
  return lines;
}

}  // namespace veltro::prepare
