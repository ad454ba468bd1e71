/*
 * Formats a run as the text results file and supplies the number formatting it depends on.
 * TallyAlleles goes first, since the writer takes the missing counts and the allele order from
 * run.tallies. Proportions and frequencies are handled as whole millionths, so that the printed
 * six-decimal figures sum to one by integer arithmetic and are not left to separate rounding.
 * Lines go through a small writer that remembers the first failure, and WriteResultsFile reports
 * it at the end.
 */
#include "prepare/results_file_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "estimates/ranges.h"

namespace veltro::prepare {
namespace {

constexpr long long kMillion = 1000000;

// Adds the two values as a reader in single precision would. The texts are parsed to floats, whose
// sum for values from 0 to 1 with six decimals fits a double exactly, so the cast back to float is
// the only rounding.
float PrintedSum(long long first, long long second) {
  const float a = std::strtof(MillionthsText(first).c_str(), nullptr);
  const float b = std::strtof(MillionthsText(second).c_str(), nullptr);
  return static_cast<float>(static_cast<double>(a) + static_cast<double>(b));
}

// Percentage rounded to a whole number.
long long Percent(long long part, long long whole) { return whole == 0 ? 0 : (200 * part + whole) / (2 * whole); }

// Percentage in tenths: "12.5".
std::string PercentTenths(long long part, long long whole) {
  const long long permille = whole == 0 ? 0 : (2000 * part + whole) / (2 * whole);
  return std::to_string(permille / 10) + "." + std::to_string(permille % 10);
}

// Once a write fails, ok_ stays false and later lines are skipped, so callers can write on and
// test ok() once at the end.
class Writer {
 public:
  explicit Writer(std::FILE* out) : out_(out) {}
  void Line(const std::string& text) {
    ok_ = ok_ && std::fputs(text.c_str(), out_) >= 0 && std::fputc('\n', out_) != EOF;
  }
  bool ok() const { return ok_; }

 private:
  std::FILE* out_;
  bool ok_ = true;
};

// The populations of the run as the table headings name them.
std::string PopulationHeadings(size_t populations) {
  return populations == 2 ? "first, second population" : "populations 1 to " + std::to_string(populations);
}

void WriteAncestryTable(Writer& w, const PreparedRun& run, const Tallies& tallies) {
  // Each sample has two copies per marker, so this is the whole against which its missing copies
  // are measured.
  const long long copies = 2 * static_cast<long long>(run.data.markers.size());
  w.Line("Inferred ancestry (Ind (%Miss) Pop : " + PopulationHeadings(run.Populations()) + "):");
  for (size_t n = 0; n < run.q.size(); ++n) {
    std::string line = std::to_string(n + 1) + " (" + std::to_string(Percent(tallies.sampleMissingCopies[n], copies)) +
                       ") 3 :";
    for (long long millionths : ProportionMillionths(run.q[n])) line += " " + MillionthsText(millionths);
    w.Line(line);
  }
  w.Line("");
}

// The number of rows follows the alleles observed. A marker with no observed allele gets none.
// With one allele the row is 1.000000 in each population and run.p is not consulted. With two,
// run.p holds the frequency of allele 2 per population.
void WriteFrequencyTable(Writer& w, const PreparedRun& run, const LocusTally& tally, size_t l) {
  const long long copies = 2 * static_cast<long long>(run.data.samples.size());
  w.Line("Locus " + std::to_string(l + 1));
  w.Line(std::to_string(tally.observed) + " alleles");
  w.Line(PercentTenths(tally.missingCopies, copies) + "% missing data, marker " + run.markerNames[l]);
  if (tally.observed == 1) {
    std::string row = tally.order[0] == kAllele1 ? "1" : "2";
    for (size_t k = 0; k < run.Populations(); ++k) row += " 1.000000";
    w.Line(row);
  } else if (tally.observed == 2) {
    const bool allele2First = tally.order[0] == kAllele2;
    std::vector<std::array<long long, 2>> columns;
    // Both frequencies of a population are fixed together before any row is printed, because the
    // rows run across populations while the sum to one holds down each column.
    for (double frequency : run.p[l]) columns.push_back(PrintableMillionths(frequency, allele2First));
    for (int a = 0; a < 2; ++a) {
      // The code picks the entry: index 0 is allele 1 and index 1 is allele 2, whichever row comes
      // first.
      const int code = tally.order[static_cast<size_t>(a)] == kAllele1 ? 1 : 2;
      std::string row = std::to_string(code);
      for (const std::array<long long, 2>& column : columns) row += " " + MillionthsText(column[static_cast<size_t>(code - 1)]);
      w.Line(row);
    }
  }
  w.Line("");
}

}  // namespace

Tallies TallyAlleles(const InputData& data) {
  const size_t samples = data.samples.size();
  Tallies tallies;
  tallies.loci.resize(data.markers.size());
  tallies.sampleMissingCopies.assign(samples, 0);
  for (size_t l = 0; l < data.markers.size(); ++l) {
    LocusTally& tally = tallies.loci[l];
    // Genotypes lie marker by marker, so marker l's samples start at l * samples.
    const std::uint8_t* genotypes = &data.genotypes[l * samples];
    for (size_t n = 0; n < samples; ++n) {
      const int missing = (CopyOf(genotypes[n], 0) == kNoAllele) + (CopyOf(genotypes[n], 1) == kNoAllele);
      tally.missingCopies += missing;
      tallies.sampleMissingCopies[n] += missing;
    }
    // Both alleles are usually met within the first few samples.
    for (size_t n = 0; n < samples && tally.observed < 2; ++n) {
      // Copy 0 is looked at before copy 1, which settles the order within a heterozygote: copies 2
      // then 1 give the order 2, 1.
      for (int copy = 0; copy < 2; ++copy) {
        const std::uint8_t allele = CopyOf(genotypes[n], copy);
        if (allele != kNoAllele && (tally.observed == 0 || (tally.observed == 1 && tally.order[0] != allele))) {
          tally.order[static_cast<size_t>(tally.observed++)] = allele;
        }
      }
    }
  }
  return tallies;
}

// Three proportions of one third give 333333, 333333 and the rest, 333334.
std::vector<long long> ProportionMillionths(const PopulationValues& q) {
  std::vector<long long> millionths;
  long long rest = kMillion;
  for (size_t k = 0; k + 1 < q.size(); ++k) {
    millionths.push_back(std::llround(q[k] * kMillion));
    rest -= millionths.back();
  }
  millionths.push_back(rest);
  // Rounding up can overshoot: 0.3333336, 0.3333336, 0.3333328 and 0 round to 333334, 333334 and
  // 333333, leaving a rest of -1. The last becomes 0 and the first of the largest drops to 333333,
  // which restores the sum.
  if (rest < 0) {
    millionths.back() = 0;
    *std::max_element(millionths.begin(), millionths.end()) += rest;
  }
  return millionths;
}

std::string MillionthsText(long long value) {
  char text[32];
  // The sign is written apart because integer division loses it: -500000 / 1000000 is 0, yet the
  // text must be "-0.500000". The fraction is padded to six digits, so 50 prints as "0.000050".
  std::snprintf(text, sizeof text, "%s%lld.%06lld", value < 0 ? "-" : "", std::llabs(value) / kMillion,
                std::llabs(value) % kMillion);
  return text;
}

std::array<long long, 2> PrintableMillionths(double allele2Frequency, bool allele2First) {
  const long long nearest = std::llround(allele2Frequency * kMillion);
  // Searches outwards from the nearest millionth, trying +1, -1, +2, -2 and so on, so the first
  // pair that sums to 1 is also the closest. The search ends 0.001 away, and the nearest pair is
  // returned if none was found.
  for (long long step = 0; step <= 1000; ++step) {
    for (long long sign : {1LL, -1LL}) {
      const long long allele2 = nearest + sign * step;
      if (allele2 < 0 || allele2 > kMillion) continue;
      const long long allele1 = kMillion - allele2;
      const float sum = allele2First ? PrintedSum(allele2, allele1) : PrintedSum(allele1, allele2);
      if (sum == 1.0f) return {allele1, allele2};
    }
  }
  return {kMillion - nearest, nearest};
}

std::string RateText(double generations) {
  // The first call only measures the text, since "%f" of a large double can run to hundreds of
  // characters. The extra character is for the terminating null, which the resize then drops.
  std::string text(static_cast<size_t>(std::snprintf(nullptr, 0, "%f", generations)) + 1, '\0');
  text.resize(static_cast<size_t>(std::snprintf(text.data(), text.size(), "%f", generations)));
  return text;
}

bool RateCarried(double generations) {
  // The test is made on the printed text, not the double: 0.0000004 is above 0 but prints as
  // "0.000000" and is refused.
  const float read = std::strtof(RateText(generations).c_str(), nullptr);
  return read > 0.0f && RateInRange(read);
}

bool WriteResultsFile(std::FILE* out, const PreparedRun& run) {
  const Tallies& tallies = run.tallies;
  Writer w(out);
  // No input name here: a name holding one of the converter's keywords would
  // be taken for its line.
  w.Line("Clustering results prepared by veltro prepare.");
  w.Line("");
  w.Line(std::to_string(run.data.samples.size()) + " individuals");
  w.Line(std::to_string(run.data.markers.size()) + " loci");
  w.Line(std::to_string(run.Populations()) + " populations assumed");
  w.Line("");
  w.Line("Mean value of r = " + RateText(run.generations));
  w.Line("");
  WriteAncestryTable(w, run, tallies);
  w.Line("Estimated frequencies per locus (code, " + PopulationHeadings(run.Populations()) + "):");
  w.Line("");
  // The tallies drive this loop, so run.markerNames needs an entry for each tallied marker, in the
  // same order.
  for (size_t l = 0; l < tallies.loci.size(); ++l) WriteFrequencyTable(w, run, tallies.loci[l], l);
  w.Line("Here ends the table of frequencies.");
  return w.ok();
}

}  // namespace veltro::prepare
