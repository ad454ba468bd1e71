// Table readers of `veltro prepare`: the first byte picks the table (.Q, .P,
// .bim, .fam, phenotype file or genetic map; for a phenotype file also the
// column and whether family IDs are matched), the rest is the file. A reader returns or
// throws PrepareError; anything else escaping is a finding. What a reader
// returns must hold: its rows, fields and blank lines are those this harness
// splits from the file (a byte-order mark before the first line dropped),
// phenotypes are the three codes, autosomes are what their names say,
// positions are not negative and frequencies lie in [0, 1]; a map's points
// are no more than its rows, and never decrease along an autosome.
// Strict mode for the .Q: every accepted row holds values in [0, 1] whose
// sum is within the tolerance ancestry_files.h states (half a unit in the
// last printed place of each value, places counted to 12 at most) of 1,
// worked out here again from the row's text.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "prepare/ancestry_files.h"
#include "prepare/genetic_map.h"
#include "prepare/phenotype_file.h"
#include "prepare/plink_fileset.h"
#include "prepare/prepare_error.h"

namespace {

using veltro::prepare::PrepareError;

enum Table { kQ, kP, kBim, kFam, kPhenotypes, kMap, kTables };

const char kMark[] = "\xEF\xBB\xBF";

void Require(bool holds) {
  if (!holds) std::abort();
}

// The lines of the file that hold fields, as this harness splits them, and
// how many lines there are in all.
struct Rows {
  std::vector<std::vector<std::string>> fields;
  long long lines = 0;
};

Rows SplitRows(std::string text) {
  if (text.rfind(kMark, 0) == 0) text.erase(0, 3);
  Rows rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    ++rows.lines;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::string field;
    for (char c : line + ' ') {
      if (c != ' ' && c != '\t') {
        field += c;
      } else if (!field.empty()) {
        fields.push_back(field);
        field.clear();
      }
    }
    if (!fields.empty()) rows.fields.push_back(fields);
  }
  return rows;
}

// Digits after the point, less the exponent, within [0, 12].
long Places(const std::string& text) {
  const char* point = std::strchr(text.c_str(), '.');
  long digits = 0;
  for (const char* c = point == nullptr ? "" : point + 1; std::isdigit(static_cast<unsigned char>(*c)); ++c) ++digits;
  const char* exponent = std::strpbrk(text.c_str(), "eE");
  const long power = exponent == nullptr ? 0 : std::clamp(std::strtol(exponent + 1, nullptr, 10), -1000L, 1000L);
  return std::clamp(digits - power, 0L, 12L);
}

void CheckPairs(const veltro::prepare::PopulationTable& table, const Rows& rows, bool proportions) {
  Require(table.rows.size() == rows.fields.size());
  Require(table.lines.lines == rows.lines);
  Require(table.lines.blank == rows.lines - static_cast<long long>(rows.fields.size()));
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const veltro::prepare::PopulationValues& pair = table.rows[r];
    Require(pair[0] >= 0.0 && pair[0] <= 1.0 && pair[1] >= 0.0 && pair[1] <= 1.0);
    if (!proportions) continue;
    const double tolerance = 0.5 * std::pow(10.0, -Places(rows.fields[r][0])) +
                             0.5 * std::pow(10.0, -Places(rows.fields[r][1]));
    Require(std::fabs(pair[0] + pair[1] - 1.0) < tolerance + 1e-15);
  }
}

void CheckPhenotype(int code) {
  Require(code == veltro::prepare::kCase || code == veltro::prepare::kControl || code == veltro::prepare::kNeither);
}

void ReadTable(Table table, int options, std::istream& in, const Rows& rows) {
  using namespace veltro::prepare;
  switch (table) {
    case kQ:
      CheckPairs(ReadQ(in, "x.Q"), rows, true);
      break;
    case kP:
      CheckPairs(ReadP(in, "x.P"), rows, false);
      break;
    case kBim: {
      const std::vector<Marker> markers = ReadBim(in, "x.bim");
      Require(markers.size() == rows.fields.size());
      for (size_t m = 0; m < markers.size(); ++m) {
        const std::vector<std::string>& fields = rows.fields[m];
        Require(markers[m].chromosome == fields[0] && markers[m].id == fields[1]);
        Require(markers[m].allele2 == fields[4] && markers[m].allele1 == fields[5]);
        Require(markers[m].autosome == AutosomeNumber(markers[m].chromosome));
        Require(markers[m].autosome >= 0 && markers[m].autosome <= 22);
        Require(markers[m].bp >= 0 && std::isfinite(markers[m].cm));
        Require(markers[m].inputRow == static_cast<long long>(m));
      }
      break;
    }
    case kFam: {
      const std::vector<Sample> samples = ReadFam(in, "x.fam");
      Require(samples.size() == rows.fields.size());
      for (size_t n = 0; n < samples.size(); ++n) {
        Require(samples[n].familyId == rows.fields[n][0] && samples[n].sampleId == rows.fields[n][1]);
        CheckPhenotype(samples[n].phenotype);
      }
      break;
    }
    case kPhenotypes: {
      const char* columns[] = {"", "status", "pheno"};
      std::vector<Sample> samples = {{"f1", "a", kCase}, {"f1", "b", kControl}, {"f2", "a", kNeither}, {"0", "c", kCase}};
      const long long unlisted = ApplyPhenotypes(in, "x.pheno", columns[options % 3], (options / 3) % 2 == 1, samples).unlisted;
      Require(unlisted >= 0 && unlisted <= static_cast<long long>(samples.size()));
      for (const Sample& sample : samples) CheckPhenotype(sample.phenotype);
      break;
    }
    case kMap: {
      const GeneticMap map = ReadGeneticMap(in, "x.map");
      size_t points = 0;
      for (const auto& [autosome, chromosome] : map.points) {
        Require(autosome >= 1 && autosome <= 22 && !chromosome.empty());
        for (size_t i = 0; i < chromosome.size(); ++i) {
          Require(chromosome[i].bp >= 0 && std::isfinite(chromosome[i].cm));
          Require(i == 0 || (chromosome[i].bp >= chromosome[i - 1].bp && chromosome[i].cm >= chromosome[i - 1].cm));
        }
        points += chromosome.size();
      }
      Require(points <= rows.fields.size());
      break;
    }
    case kTables:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veltro::fuzzing::Prefix prefix(data, size);
  const int choice = prefix.Byte();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Rows rows = SplitRows(text);
  std::istringstream in(text);
  try {
    ReadTable(static_cast<Table>(choice % kTables), choice / kTables, in, rows);
  } catch (const PrepareError&) {
  }
  return 0;
}
