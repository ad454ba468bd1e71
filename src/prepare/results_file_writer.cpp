#include "prepare/results_file_writer.h"

#include <cmath>
#include <cstdlib>

#include "estimates/ranges.h"

namespace veltro::prepare {
namespace {

constexpr long long kMillion = 1000000;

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

void WriteAncestryTable(Writer& w, const PreparedRun& run, const Tallies& tallies) {
  const long long copies = 2 * static_cast<long long>(run.data.markers.size());
  w.Line("Inferred ancestry (Ind (%Miss) Pop : first, second population):");
  for (std::size_t n = 0; n < run.q.size(); ++n) {
    const long long first = std::llround(run.q[n].first * kMillion);
    w.Line(std::to_string(n + 1) + " (" + std::to_string(Percent(tallies.sampleMissingCopies[n], copies)) + ") 3 : " +
           MillionthsText(first) + " " + MillionthsText(kMillion - first));
  }
  w.Line("");
}

void WriteFrequencyTable(Writer& w, const PreparedRun& run, const LocusTally& tally, std::size_t l) {
  const long long copies = 2 * static_cast<long long>(run.data.samples.size());
  w.Line("Locus " + std::to_string(l + 1));
  w.Line(std::to_string(tally.observed) + " alleles");
  w.Line(PercentTenths(tally.missingCopies, copies) + "% missing data, marker " + run.markerNames[l]);
  if (tally.observed == 1) {
    w.Line((tally.order[0] == kAllele1 ? "1" : "2") + std::string(" 1.000000 1.000000"));
  } else if (tally.observed == 2) {
    const bool allele2First = tally.order[0] == kAllele2;
    const auto first = PrintableMillionths(run.p[l].first, allele2First);
    const auto second = PrintableMillionths(run.p[l].second, allele2First);
    for (int k = 0; k < 2; ++k) {
      const int code = tally.order[static_cast<std::size_t>(k)] == kAllele1 ? 1 : 2;
      const std::size_t index = static_cast<std::size_t>(code - 1);
      w.Line(std::to_string(code) + " " + MillionthsText(first[index]) + " " + MillionthsText(second[index]));
    }
  }
  w.Line("");
}

}  // namespace

Tallies TallyAlleles(const InputData& data) {
  const std::size_t samples = data.samples.size();
  Tallies tallies;
  tallies.loci.resize(data.markers.size());
  tallies.sampleMissingCopies.assign(samples, 0);
  for (std::size_t l = 0; l < data.markers.size(); ++l) {
    LocusTally& tally = tallies.loci[l];
    const std::uint8_t* genotypes = &data.genotypes[l * samples];
    for (std::size_t n = 0; n < samples; ++n) {
      const int missing = (CopyOf(genotypes[n], 0) == kNoAllele) + (CopyOf(genotypes[n], 1) == kNoAllele);
      tally.missingCopies += missing;
      tallies.sampleMissingCopies[n] += missing;
    }
    // Both alleles are usually met within the first few samples.
    for (std::size_t n = 0; n < samples && tally.observed < 2; ++n) {
      for (int copy = 0; copy < 2; ++copy) {
        const std::uint8_t allele = CopyOf(genotypes[n], copy);
        if (allele != kNoAllele && (tally.observed == 0 || (tally.observed == 1 && tally.order[0] != allele))) {
          tally.order[static_cast<std::size_t>(tally.observed++)] = allele;
        }
      }
    }
  }
  return tallies;
}

std::string MillionthsText(long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%06lld", value < 0 ? "-" : "", std::llabs(value) / kMillion,
                std::llabs(value) % kMillion);
  return text;
}

std::array<long long, 2> PrintableMillionths(double allele2Frequency, bool allele2First) {
  const long long nearest = std::llround(allele2Frequency * kMillion);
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
  std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%f", generations)) + 1, '\0');
  text.resize(static_cast<std::size_t>(std::snprintf(text.data(), text.size(), "%f", generations)));
  return text;
}

bool RateCarried(double generations) {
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
  w.Line("2 populations assumed");
  w.Line("");
  w.Line("Mean value of r = " + RateText(run.generations));
  w.Line("");
  WriteAncestryTable(w, run, tallies);
  w.Line("Estimated frequencies per locus (code, first population, second population):");
  w.Line("");
  for (std::size_t l = 0; l < tallies.loci.size(); ++l) WriteFrequencyTable(w, run, tallies.loci[l], l);
  w.Line("Here ends the table of frequencies.");
  return w.ok();
}

}  // namespace veltro::prepare
