// Data file reader.
//
// The file is a stream of tokens; which fields it holds is not written in it,
// the settings say it. In order:
//   1. MARKERNAMES:  NUMLOCI marker names (14 characters kept).
//   2. MAPDISTANCES: NUMLOCI map distances (reals, 9 characters kept).
//   3. For each individual, its genotype rows: LINES rows of one copy each,
//      or one row of all LINES copies when ONEROWPERIND is on. A row holds,
//      each when its switch is on, the label (11 characters), the population,
//      the population flag and the phenotype (integers), then EXTRACOLS
//      skipped tokens, then the allele codes (integers, 9 characters): row r
//      of the LINES-row form carries copy r of each locus; the single row
//      carries copy 0, copy 1, ... of locus 1, then of locus 2, and so on.
//      With PHASEINFO, a phase row of NUMLOCI reals in [0, 1] follows.
//   4. NONPOLYMORPHICMARKERS names, then as many fixed allele codes.
//   5. Nothing but blanks, tabs and line feeds.
// The label, population, flag and phenotype of an individual's first row
// are kept; its later rows must repeat them.
#include "input/reader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/kill.h"
#include "base/phase_rows.h"
#include "input/block_reader.h"
#include "input/genotype_file.h"
#include "input/datain.h"
#include "input/diagnostics.h"

namespace veltro {
namespace {

// Large reads: the file is read once from start to end.
constexpr std::size_t kStreamBufferBytes = std::size_t{1} << 20;

bool IsGeneralSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t SkipGeneralSpace(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsGeneralSpace(text[i])) ++i;
  return i;
}

// Length of the run of digits of text starting at i.
std::size_t DigitRun(const std::string& text, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - i;
}

// The columns of one genotype row before the extra columns.
struct RowColumns {
  char label[12] = {};
  int pop = 0;
  int popflag = 0;
  int phenotype = 0;
};

// Reads a field the layout requires; the end of the file stops the run.
std::string RequireField(const Settings& s, DataInput& input, int width, std::int64_t individual) {
  std::string text;
  if (!ReadField(input.INPUT, width, text)) WarnEOF(s, input, individual);
  return text;
}

// Reads a required integer field, tests its characters and converts it;
// the value is kept even when the test fails.
int ReadCheckedInteger(const Settings& s, DataInput& input, std::int64_t individual, std::int64_t locus,
                       bool& valid) {
  const std::string text = RequireField(s, input, kNumberWidth, individual);
  if (!CheckIfValidInt(text, individual, locus)) valid = false;
  return DecimalInteger(text);
}

void StoreName(const std::string& text, MarkerName& slot) {
  slot.fill('\0');
  std::memcpy(slot.data(), text.data(), std::min<std::size_t>(text.size(), kNameWidth));
}

void ReadMarkerHeader(const Settings& s, DataInput& input, InputData& data) {
  if (s.MARKERNAMES != 0) {
    for (int l = 0; l < s.NUMLOCI; ++l) StoreName(RequireField(s, input, kNameWidth, -1), data.MarkerNames[l]);
  }
  if (s.MAPDISTANCES != 0) {
    for (int l = 0; l < s.NUMLOCI; ++l) data.MapDistances[l] = DecimalReal(RequireField(s, input, kNumberWidth, -1));
  }
}

// Label, population, flag and phenotype of a row, then its extra columns.
// These columns have no locus; their warnings name locus NUMLOCI + 1.
RowColumns ReadRowColumns(const Settings& s, DataInput& input, std::int64_t i, bool& valid) {
  RowColumns row;
  if (s.LABEL != 0) {
    const std::string text = RequireField(s, input, kLabelWidth, i);
    std::memcpy(row.label, text.data(), std::min<std::size_t>(text.size(), kLabelWidth));
  }
  if (s.POPDATA != 0) row.pop = ReadCheckedInteger(s, input, i, s.NUMLOCI, valid);
  if (s.POPFLAG != 0) row.popflag = ReadCheckedInteger(s, input, i, s.NUMLOCI, valid);
  if (s.PHENOTYPE != 0) row.phenotype = ReadCheckedInteger(s, input, i, s.NUMLOCI, valid);
  // A missing extra column is found by the next read that requires a field;
  // once the file has ended, skipping the rest of a large count is pointless.
  std::string skipped;
  for (int e = 0; e < s.EXTRACOLS; ++e) {
    if (!ReadField(input.INPUT, kSkippedWidth, skipped)) break;
  }
  return row;
}

void KeepColumns(const Settings& s, const RowColumns& row, IndividualInfo& record) {
  if (s.LABEL != 0) std::memcpy(record.label, row.label, sizeof record.label);
  if (s.POPDATA != 0) record.pop = row.pop;
  if (s.POPFLAG != 0) record.popflag = row.popflag;
  if (s.PHENOTYPE != 0) record.phenotype = row.phenotype;
}

void CompareColumns(const Settings& s, const RowColumns& row, const IndividualInfo& record, std::int64_t i,
                    bool& valid) {
  const auto differs = [&](bool on, bool different, const char* field) {
    if (on && different) {
      Mismatch(i, field);
      valid = false;
    }
  };
  differs(s.LABEL != 0, std::strcmp(row.label, record.label) != 0, "label");
  differs(s.POPDATA != 0, row.pop != record.pop, "pop");
  differs(s.POPFLAG != 0, row.popflag != record.popflag, "popflag");
  differs(s.PHENOTYPE != 0, row.phenotype != record.phenotype, "phenotype");
}

// The allele codes of row r of individual i, numbered as they are met. An
// invalid code is numbered like any other: the run ends after the read.
void ReadGenotypeRow(const Settings& s, DataInput& input, std::int64_t i, int r, GenotypeTable& Genotypes,
                     AlleleNumbering& numbering, bool& valid) {
  const bool oneRow = s.ONEROWPERIND != 0;
  const int copies = oneRow ? s.LINES : 1;
  for (int l = 0; l < s.NUMLOCI; ++l) {
    const std::ptrdiff_t offset = Genotypes.LocusOffset(l);
    for (int c = 0; c < copies; ++c) {
      const int code = ReadCheckedInteger(s, input, i, l, valid);
      // Every code is numbered, held or not: the numbering is the map's.
      const int index = code == s.MISSING ? -1 : numbering.IndexOf(l, code);
      if (offset < 0) continue;
      const std::size_t at = Genotypes.Entry(s, i * s.LINES + (oneRow ? c : r), offset);
      if (index < 0) {
        Genotypes.SetMissing(at);
      } else {
        Genotypes.SetAllele(at, index);
      }
    }
  }
}

void ReadPhaseRow(const Settings& s, DataInput& input, std::int64_t i, InputData& data, bool& valid) {
  for (int l = 0; l < s.NUMLOCI; ++l) {
    const std::string text = RequireField(s, input, kNumberWidth, i);
    if (!CheckIfValidDouble(text, i, l)) valid = false;
    const double value = DecimalReal(text);
    // Checked whatever happens to it; kept only where the model reads it.
    if (PhaseRowsKept(s)) data.PhaseInfo[static_cast<std::size_t>(i * s.NUMLOCI + l)] = value;
    if (value > 1.0 || value < 0.0) {
      // Counted from 0, unlike the other messages of the reader.
      std::printf("Phase information for individual %lld locus %d (%1.3f) is not a real in [0.0,1.0] \n",
                  static_cast<long long>(i), l, value);
      valid = false;
    }
  }
}

void ReadIndividual(const Settings& s, DataInput& input, std::int64_t i, InputData& data,
                    GenotypeTable& Genotypes, AlleleNumbering& numbering, bool& valid) {
  const int rows = s.ONEROWPERIND != 0 ? 1 : s.LINES;
  IndividualInfo& record = data.Individuals[static_cast<std::size_t>(i)];
  for (int r = 0; r < rows; ++r) {
    const RowColumns row = ReadRowColumns(s, input, i, valid);
    if (r == 0) {
      KeepColumns(s, row, record);
    } else {
      CompareColumns(s, row, record, i, valid);
    }
    ReadGenotypeRow(s, input, i, r, Genotypes, numbering, valid);
  }
  if (s.PHASEINFO != 0) ReadPhaseRow(s, input, i, data, valid);
}

// The names and fixed alleles of the non-polymorphic markers; their messages
// name individual NUMINDS + 2.
void ReadNonPolymorphic(const Settings& s, DataInput& input, InputData& data, bool& valid) {
  const std::int64_t individual = static_cast<std::int64_t>(s.NUMINDS) + 1;
  for (int k = 0; k < s.NONPOLYMORPHICMARKERS; ++k) {
    StoreName(RequireField(s, input, kNameWidth, individual), data.NonPolymorphicNames[k]);
  }
  for (int k = 0; k < s.NONPOLYMORPHICMARKERS; ++k) {
    data.FixedAlleles[k] = ReadCheckedInteger(s, input, individual, k, valid);
  }
}

// True when only separators are left in the file.
bool OnlySeparatorsLeft(std::FILE* stream) {
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
    if (!IsSeparator(static_cast<char>(c))) return false;
  }
  return true;
}

// The individuals' rows read in blocks on the plan's threads, when the file
// is clean enough; otherwise the file is put back where the rows start and
// the numbering emptied, for the token reader.
bool ReadRowsInBlocks(const Settings& s, DataInput& input, const BlockPlan& plan, InputData& data,
                      GenotypeTable& Genotypes, AlleleNumbering& numbering) {
  if (plan.threads < 1) return false;
  const off_t start = ftello(input.INPUT);
  if (start < 0) return false;
  if (ReadIndividualsInBlocks(s, input.INPUT, plan, data, Genotypes, numbering)) return true;
  numbering.Reset(s.NUMLOCI);
  std::clearerr(input.INPUT);
  if (fseeko(input.INPUT, start, SEEK_SET) != 0) {
    std::printf("Unable to read the file %s again.\n", input.path.c_str());
    Kill();
  }
  return false;
}

std::size_t Count(std::int64_t a, std::int64_t b = 1, std::int64_t c = 1) {
  return static_cast<std::size_t>(CountOf({a, b, c}));
}

// The arrays must be those the settings call for; anything else is a fault
// of the caller, stopped here rather than written out of bounds.
void RequireSizes(const Settings& s, const InputData& data, const GenotypeTable& Genotypes) {
  const bool ok = Genotypes.size() >= Count(s.LINES, Genotypes.RowLength(s), s.NUMINDS) &&
                  data.Individuals.size() >= Count(s.NUMINDS) &&
                  (s.MARKERNAMES == 0 || data.MarkerNames.size() >= Count(s.NUMLOCI)) &&
                  (s.MAPDISTANCES == 0 || data.MapDistances.size() >= Count(s.NUMLOCI)) &&
                  (!PhaseRowsKept(s) || data.PhaseInfo.size() >= Count(s.NUMLOCI, s.NUMINDS)) &&
                  data.NonPolymorphicNames.size() >= Count(s.NONPOLYMORPHICMARKERS) &&
                  data.FixedAlleles.size() >= Count(s.NONPOLYMORPHICMARKERS);
  if (!ok) {
    std::printf("Program error in ReadData: the arrays do not match the settings\n");
    Kill();
  }
}

}  // namespace

bool ReadField(std::FILE* stream, int width, std::string& text) {
  // Character by character without the stream's lock: a data file holds
  // billions of characters, and only this thread reads it.
  const int kept = std::clamp(width, 1, kMostKept);
  int c = getc_unlocked(stream);
  while (c != EOF && IsSeparator(static_cast<char>(c))) c = getc_unlocked(stream);
  if (c == EOF) return false;
  char buffer[kMostKept];
  int count = 0;
  for (; c != EOF && !IsSeparator(static_cast<char>(c)); c = getc_unlocked(stream)) {
    if (count < kept) buffer[count++] = static_cast<char>(c);
  }
  text.assign(buffer, static_cast<std::size_t>(count));
  return true;
}

int DecimalInteger(const std::string& text) {
  std::size_t i = SkipGeneralSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const long long cap = static_cast<long long>(INT_MAX) + 1;
  long long value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) value = std::min(cap, value * 10 + (text[i] - '0'));
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

double DecimalReal(const std::string& text) {
  const std::size_t start = SkipGeneralSpace(text);
  std::size_t i = start;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = DigitRun(text, i);
  i += digits;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = DigitRun(text, i + 1);
    digits += fraction;
    i += 1 + fraction;
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponent = DigitRun(text, j);
    if (exponent > 0) i = j + exponent;
  }
  const std::string prefix = text.substr(start, i - start);
  return std::strtod(prefix.c_str(), nullptr);
}

bool LooksLikeNumber(const std::string& text) {
  bool digit = false;
  for (char c : text) {
    if (IsDigit(c)) {
      digit = true;
    } else if (c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E') {
      return false;
    }
  }
  return digit;
}

void OpenData(const std::string& path, DataInput& input) {
  input.Close();
  input.path = path;
  input.INPUT = std::fopen(path.c_str(), "r");
  if (input.INPUT != nullptr) std::setvbuf(input.INPUT, nullptr, _IOFBF, kStreamBufferBytes);
  // A folder opens on some systems but reads as an empty file.
  std::error_code ignored;
  if (input.INPUT == nullptr || std::filesystem::is_directory(path, ignored)) {
    std::printf("Unable to open the file %s.\n", path.c_str());
    Kill();
  }
}

void ReadData(const Settings& settings, DataInput& input, InputData& data, GenotypeTable& Genotypes,
              AlleleNumbering& numbering, const BlockPlan& plan, GenotypeSource* source) {
  RequireSizes(settings, data, Genotypes);
  numbering.Reset(settings.NUMLOCI);
  bool valid = true;
  ReadMarkerHeader(settings, input, data);
  if (source != nullptr) {
    source->binary = ReadGenotypeFile(settings, input.path, data, Genotypes, numbering, source->note);
    if (source->binary) return;
  }
  if (!ReadRowsInBlocks(settings, input, plan, data, Genotypes, numbering)) {
    for (int i = 0; i < settings.NUMINDS; ++i) ReadIndividual(settings, input, i, data, Genotypes, numbering, valid);
  }
  if (settings.NONPOLYMORPHICMARKERS > 0) ReadNonPolymorphic(settings, input, data, valid);
  if (!OnlySeparatorsLeft(input.INPUT)) {
    ExtraData();
    valid = false;
  }
  if (!valid) {
    CountLineLens(settings, input);
    Kill();
  }
}

std::int64_t ReadingBytes(const Settings& settings, const BlockPlan& plan, std::int64_t fileBytes) {
  const std::int64_t buffers = SumOfBytes(static_cast<std::int64_t>(kStreamBufferBytes),
                                          plan.threads > 0 ? BlockBufferBytes(plan, fileBytes) : 0);
  return SumOfBytes(buffers, AlleleNumbering::LeastBytes(settings.NUMLOCI));
}

std::vector<double> ReadMapDistances(const Settings& settings, const std::string& path) {
  DataInput input;
  OpenData(path, input);
  InputData header;
  header.MarkerNames.resize(Count(settings.NUMLOCI));
  header.MapDistances.assign(Count(settings.NUMLOCI), 0.0);
  ReadMarkerHeader(settings, input, header);
  input.Close();
  return header.MapDistances;
}

void ReadInputFile(const Settings& settings, const std::string& path, InputData& data, GenotypeTable& Genotypes,
                   AlleleNumbering& numbering, const BlockPlan& plan, GenotypeSource* source) {
  DataInput input;
  OpenData(path, input);
  ReadData(settings, input, data, Genotypes, numbering, plan, source);
  input.Close();
  if (settings.ECHODATA != 0) PrintSomeData(settings, Genotypes, numbering, data.Individuals, stdout);
}

}  // namespace veltro
