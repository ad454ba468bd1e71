// The data file is read in large blocks and split into entries as the
// reader splits it (blanks, tabs and line feeds separate; a carriage return
// belongs to its entry). Each entry is matched to the field the settings put
// at its place in the stream, as the reader would read it, but only counted,
// never reported one by one.
#include "check/data_scan.h"

#include <cstdio>
#include <memory>

#include "input/reader.h"

namespace veltro::check {
namespace {

enum class Field { kName, kDistance, kLabel, kPop, kPopflag, kPhenotype, kExtra, kGenotype, kPhase, kOther };

// Walks the fields in the order the settings lay out the file: names,
// distances, then per individual its rows (columns, extra columns, allele
// codes) and its phase row, then anything after them.
class FieldCursor {
 public:
  explicit FieldCursor(const Settings& s)
      : s_(s),
        rows_(s.ONEROWPERIND != 0 ? 1 : s.LINES),
        copiesPerRow_(s.ONEROWPERIND != 0 ? s.LINES : 1),
        columns_(ColumnsOf(s)),
        prefix_(static_cast<std::int64_t>(columns_.size()) + s.EXTRACOLS) {
    part_ = s.MARKERNAMES != 0 ? kNames : s.MAPDISTANCES != 0 ? kDistances : kRows;
    Settle();
  }

  Field field() const { return field_; }
  std::int64_t individual() const { return individual_; }  // from 0
  std::int64_t locus() const { return locus_; }            // from 0
  bool firstRow() const { return row_ == 0; }

  void Advance() {
    ++index_;
    if (part_ == kRows && index_ > prefix_) {
      if (++copy_ == copiesPerRow_) {
        copy_ = 0;
        ++locus_;
      }
    }
    Settle();
  }

 private:
  enum Part { kNames, kDistances, kRows, kPhaseRow, kAfter };

  static std::vector<Field> ColumnsOf(const Settings& s) {
    std::vector<Field> columns;
    if (s.LABEL != 0) columns.push_back(Field::kLabel);
    if (s.POPDATA != 0) columns.push_back(Field::kPop);
    if (s.POPFLAG != 0) columns.push_back(Field::kPopflag);
    if (s.PHENOTYPE != 0) columns.push_back(Field::kPhenotype);
    return columns;
  }

  // Moves past the ends of parts and rows, then names the field at index_.
  void Settle() {
    for (;;) {
      if (part_ == kNames && index_ == s_.NUMLOCI) {
        NextPart(s_.MAPDISTANCES != 0 ? kDistances : kRows);
      } else if (part_ == kDistances && index_ == s_.NUMLOCI) {
        NextPart(kRows);
      } else if (part_ == kRows && index_ == prefix_ + copiesPerRow_ * static_cast<std::int64_t>(s_.NUMLOCI)) {
        if (++row_ < rows_) {
          NextPart(kRows);
        } else {
          NextPart(s_.PHASEINFO != 0 ? kPhaseRow : kRows);
          if (part_ == kRows) NextIndividual();
        }
      } else if (part_ == kPhaseRow && index_ == s_.NUMLOCI) {
        NextPart(kRows);
        NextIndividual();
      } else if (part_ == kRows && individual_ == s_.NUMINDS) {
        NextPart(kAfter);
      } else {
        break;
      }
    }
    field_ = FieldAt();
  }

  void NextPart(Part part) {
    part_ = part;
    index_ = 0;
    locus_ = 0;
    copy_ = 0;
  }

  void NextIndividual() {
    ++individual_;
    row_ = 0;
  }

  Field FieldAt() {
    switch (part_) {
      case kNames:
        locus_ = index_;
        return Field::kName;
      case kDistances:
        locus_ = index_;
        return Field::kDistance;
      case kPhaseRow:
        locus_ = index_;
        return Field::kPhase;
      case kRows:
        if (index_ < static_cast<std::int64_t>(columns_.size())) return columns_[static_cast<std::size_t>(index_)];
        return index_ < prefix_ ? Field::kExtra : Field::kGenotype;
      case kAfter:
        break;
    }
    return Field::kOther;
  }

  const Settings& s_;
  const int rows_;
  const int copiesPerRow_;
  const std::vector<Field> columns_;
  const std::int64_t prefix_;  // columns and extra columns before the allele codes
  Part part_ = kNames;
  std::int64_t index_ = 0;  // entry within the part or row
  std::int64_t individual_ = 0;
  int row_ = 0;
  std::int64_t locus_ = 0;
  int copy_ = 0;
  Field field_ = Field::kOther;
};

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The reader's integer test on the characters it keeps: digits and '-' only.
bool PassesIntegerTest(const std::string& text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size() && i < static_cast<std::size_t>(kNumberWidth); ++i) {
    if (!IsDigit(text[i]) && text[i] != '-') return false;
  }
  return true;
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

// The integer the reader stores for a field that passed its test: the digits
// after an optional leading '-', up to any other character.
int IntegerValue(const std::string& text) {
  std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  long long value = 0;
  for (; i < text.size() && i < static_cast<std::size_t>(kNumberWidth) && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return static_cast<int>(text[0] == '-' ? -value : value);
}

void AddCode(std::vector<int>& codes, int code) {
  for (int known : codes) {
    if (known == code) return;
  }
  codes.push_back(code);
}

class Scanner {
 public:
  Scanner(const Settings& s, DataScan& out) : s_(s), out_(out), cursor_(s) {
    out_.alleleCodes.resize(static_cast<std::size_t>(std::max(s.NUMLOCI, 0)));
  }

  void Block(const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned char c = bytes[i];
      if (c == ' ' || c == '\t' || c == '\n') {
        if (inToken_) EndToken();
        if (c == '\n') EndLine();
        continue;
      }
      if (!inToken_) {
        inToken_ = true;
        length_ = 0;
        letter_ = false;
      }
      if (length_ < kKept) token_[length_] = static_cast<char>(c);
      ++length_;
      last_ = c;
      letter_ = letter_ || IsLetter(c);
    }
  }

  void Finish() {
    if (inToken_) EndToken();
    EndLine();
  }

 private:
  static constexpr int kKept = 15;

  void EndToken() {
    inToken_ = false;
    if (lineEntries_ == 0) firstHasLetter_ = letter_;
    ++lineEntries_;
    ++out_.tokens;
    endsWithReturn_ = last_ == '\r';
    std::string text(token_, static_cast<std::size_t>(std::min(length_, kKept)));
    if (endsWithReturn_ && length_ <= kKept) text.pop_back();
    Interpret(text);
    cursor_.Advance();
  }

  void Interpret(const std::string& text) {
    const std::int64_t individual = cursor_.individual() + 1;
    const std::int64_t locus = cursor_.locus();
    switch (cursor_.field()) {
      case Field::kName:
        out_.markerNames.push_back(text.substr(0, static_cast<std::size_t>(kNameWidth)));
        if (LooksLikeNumber(text)) ++out_.numericMarkerNames;
        break;
      case Field::kDistance:
        if (!LooksLikeNumber(text)) out_.wordDistances.Add(0, locus + 1, text);
        out_.distances.push_back(DecimalReal(text.substr(0, static_cast<std::size_t>(kNumberWidth))));
        break;
      case Field::kPop:
      case Field::kPopflag:
        if (!PassesIntegerTest(text)) out_.otherNonIntegers.Add(individual, 0, text);
        break;
      case Field::kPhenotype:
        Phenotype(text, individual);
        break;
      case Field::kGenotype:
        Genotype(text, individual, locus);
        break;
      case Field::kPhase: {
        const double value = DecimalReal(text.substr(0, static_cast<std::size_t>(kNumberWidth)));
        if (!(value >= 0.0 && value <= 1.0)) out_.phaseOutOfRange.Add(individual, locus + 1, text);
        break;
      }
      case Field::kLabel:
      case Field::kExtra:
      case Field::kOther:
        break;
    }
  }

  void Phenotype(const std::string& text, std::int64_t individual) {
    if (!PassesIntegerTest(text)) out_.otherNonIntegers.Add(individual, 0, text);
    if (!cursor_.firstRow()) return;
    const int code = DecimalInteger(text);
    if (code == 1) {
      ++out_.cases;
    } else if (code == 0) {
      ++out_.controls;
    } else {
      out_.otherPhenotypes.Add(individual, 0, text);
    }
  }

  void Genotype(const std::string& text, std::int64_t individual, std::int64_t locus) {
    if (letter_) {
      out_.letterAlleles.Add(individual, locus + 1, text);
      return;
    }
    int code = 0;
    if (PassesIntegerTest(text)) {
      code = IntegerValue(text);
    } else {
      out_.otherNonIntegers.Add(individual, locus + 1, text);
      code = DecimalInteger(text);
    }
    if (code != s_.MISSING) AddCode(out_.alleleCodes[static_cast<std::size_t>(locus)], code);
  }

  void EndLine() {
    if (lineEntries_ > 0) {
      if (endsWithReturn_) ++out_.carriageReturnLines;
      if (nonEmptyLines_ >= HeaderRows()) {
        ++(firstHasLetter_ ? out_.rowsStartingWithText : out_.rowsStartingWithNumber);
      }
      ++nonEmptyLines_;
    }
    if (!out_.lines.empty() && out_.lines.back().entries == lineEntries_) {
      ++out_.lines.back().lines;
    } else {
      out_.lines.push_back({lineEntries_, 1});
    }
    lineEntries_ = 0;
    endsWithReturn_ = false;
  }

  std::int64_t HeaderRows() const { return (s_.MARKERNAMES != 0 ? 1 : 0) + (s_.MAPDISTANCES != 0 ? 1 : 0); }

  const Settings& s_;
  DataScan& out_;
  FieldCursor cursor_;
  char token_[kKept] = {};
  int length_ = 0;
  bool inToken_ = false;
  bool letter_ = false;
  unsigned char last_ = 0;
  bool endsWithReturn_ = false;
  bool firstHasLetter_ = false;
  std::int64_t lineEntries_ = 0;
  std::int64_t nonEmptyLines_ = 0;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::int64_t ExpectedEntries(const Settings& s) {
  const std::int64_t columns = (s.LABEL != 0) + (s.POPDATA != 0) + (s.POPFLAG != 0) + (s.PHENOTYPE != 0);
  const std::int64_t loci = s.NUMLOCI;
  const std::int64_t header = ((s.MARKERNAMES != 0) + (s.MAPDISTANCES != 0)) * loci;
  const std::int64_t rows = s.ONEROWPERIND != 0 ? 1 : s.LINES;
  const std::int64_t perIndividual =
      rows * (columns + s.EXTRACOLS) + static_cast<std::int64_t>(s.LINES) * loci + (s.PHASEINFO != 0 ? loci : 0);
  return header + s.NUMINDS * perIndividual + 2 * static_cast<std::int64_t>(std::max(s.NONPOLYMORPHICMARKERS, 0));
}

DataScan ScanDataFile(const Settings& settings, const std::string& path) {
  DataScan scan;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return scan;
  scan.opened = true;
  Scanner scanner(settings, scan);
  std::vector<unsigned char> block(1 << 20);
  bool first = true;
  for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), file.get())) > 0;) {
    std::size_t skip = 0;
    if (first && got >= 3 && block[0] == 0xEF && block[1] == 0xBB && block[2] == 0xBF) {
      scan.byteOrderMark = true;
      skip = 3;
    }
    first = false;
    scanner.Block(block.data() + skip, got - skip);
  }
  scanner.Finish();
  return scan;
}

}  // namespace veltro::check
