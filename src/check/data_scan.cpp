// The data file is read in large blocks and split into entries as the
// reader splits it (blanks, tabs and line feeds separate; a carriage return
// belongs to its entry). Each entry is matched to the field the settings put
// at its place in the stream, as the reader would read it, but only counted,
// never reported one by one.
#include "check/data_scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "input/reader.h"

namespace veltro::check {
namespace {

enum class Field { kName, kDistance, kLabel, kPop, kPopflag, kPhenotype, kExtra, kGenotype, kPhase, kOther };

// Walks the fields in the order the settings lay out the file: names,
// distances, then per individual its rows (columns, extra columns, allele
// codes) and its phase row, then anything after them.
class FieldCursor {
 public:
  // Placed at entry number entry (from 0) of the file.
  FieldCursor(const Settings& s, std::int64_t entry)
      : s_(s),
        rows_(s.ONEROWPERIND != 0 ? 1 : s.LINES),
        copiesPerRow_(s.ONEROWPERIND != 0 ? s.LINES : 1),
        columns_(ColumnsOf(s)),
        prefix_(static_cast<std::int64_t>(columns_.size()) + s.EXTRACOLS),
        rowEnd_(prefix_ + copiesPerRow_ * static_cast<std::int64_t>(s.NUMLOCI)) {
    part_ = s.MARKERNAMES != 0 ? kNames : s.MAPDISTANCES != 0 ? kDistances : kRows;
    Seek(entry);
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
      // Within a row of allele codes, the common case: nothing else moves.
      if (index_ < rowEnd_) return;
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

  void Seek(std::int64_t entry) {
    const std::int64_t loci = s_.NUMLOCI;
    const std::int64_t header = ((s_.MARKERNAMES != 0) + (s_.MAPDISTANCES != 0)) * loci;
    if (entry < header) {
      index_ = entry % loci;
      if (entry >= loci) part_ = kDistances;
      return;
    }
    const std::int64_t rowsPart = rows_ * rowEnd_;
    const std::int64_t block = rowsPart + (s_.PHASEINFO != 0 ? loci : 0);
    const std::int64_t offset = entry - header;
    part_ = kRows;
    individual_ = block > 0 ? offset / block : s_.NUMINDS;
    if (individual_ >= s_.NUMINDS) {
      part_ = kAfter;
      individual_ = s_.NUMINDS;
      return;
    }
    const std::int64_t within = offset % block;
    if (within >= rowsPart) {
      part_ = kPhaseRow;
      row_ = rows_;
      index_ = within - rowsPart;
      return;
    }
    row_ = static_cast<int>(within / rowEnd_);
    index_ = within % rowEnd_;
    if (index_ > prefix_) {
      locus_ = (index_ - prefix_) / copiesPerRow_;
      copy_ = static_cast<int>((index_ - prefix_) % copiesPerRow_);
    }
  }

  // Moves past the ends of parts and rows, then names the field at index_.
  void Settle() {
    for (;;) {
      if (part_ == kNames && index_ == s_.NUMLOCI) {
        NextPart(s_.MAPDISTANCES != 0 ? kDistances : kRows);
      } else if (part_ == kDistances && index_ == s_.NUMLOCI) {
        NextPart(kRows);
      } else if (part_ == kRows && index_ == rowEnd_) {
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
  const std::int64_t rowEnd_;  // entries of a row
  Part part_ = kNames;
  std::int64_t index_ = 0;  // entry within the part or row
  std::int64_t individual_ = 0;
  int row_ = 0;
  std::int64_t locus_ = 0;
  int copy_ = 0;
  Field field_ = Field::kOther;
};

// Blank, tab and line feed separate entries.
constexpr std::array<bool, 256> kSeparators = [] {
  std::array<bool, 256> table{};
  table[' '] = table['\t'] = table['\n'] = true;
  return table;
}();
bool IsSeparator(unsigned char c) { return kSeparators[c]; }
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

// The distinct codes of every locus in order of first appearance. The first
// few of each locus lie side by side, so that the scan over all loci of a
// row touches memory in order.
class LocusCodes {
 public:
  explicit LocusCodes(std::size_t loci) : first_(loci * kInline), counts_(loci), more_(loci) {}

  void Add(std::size_t locus, int code) {
    int* known = &first_[locus * kInline];
    std::uint8_t& count = counts_[locus];
    // Most loci have two alleles: one test that is almost always true.
    if (count >= 2 && ((known[0] == code) | (known[1] == code))) return;
    for (int i = 0; i < count; ++i) {
      if (known[i] == code) return;
    }
    if (count < kInline) {
      known[count++] = code;
      return;
    }
    std::vector<int>& more = more_[locus];
    for (int known_code : more) {
      if (known_code == code) return;
    }
    more.push_back(code);
  }

  std::vector<std::vector<int>> Lists() const {
    std::vector<std::vector<int>> lists(counts_.size());
    for (std::size_t l = 0; l < lists.size(); ++l) {
      lists[l].assign(first_.begin() + static_cast<std::ptrdiff_t>(l * kInline),
                      first_.begin() + static_cast<std::ptrdiff_t>(l * kInline + counts_[l]));
      lists[l].insert(lists[l].end(), more_[l].begin(), more_[l].end());
    }
    return lists;
  }

 private:
  static constexpr int kInline = 4;
  std::vector<int> first_;
  std::vector<std::uint8_t> counts_;
  std::vector<std::vector<int>> more_;
};

class Scanner {
 public:
  // A scanner of the part of the file that begins at a line start, after
  // entry entries and nonEmptyLines lines that hold some.
  Scanner(const Settings& s, DataScan& out, std::int64_t entry, std::int64_t nonEmptyLines)
      : s_(s),
        out_(out),
        cursor_(s, entry),
        codes_(static_cast<std::size_t>(std::max(s.NUMLOCI, 0))),
        nonEmptyLines_(nonEmptyLines) {}

  void Block(const unsigned char* bytes, std::size_t size) {
    const unsigned char* at = bytes;
    const unsigned char* const end = bytes + size;
    while (at < end) {
      if (!inToken_ && cursor_.field() == Field::kGenotype) at = PlainCodes(at, end);
      if (!inToken_) {
        for (; at < end && IsSeparator(*at); ++at) {
          if (*at == '\n') EndLine();
        }
        if (at == end) break;
        inToken_ = true;
        length_ = 0;
        cut_ = false;
      }
      // Locals, so that the stores into the token do not force the members
      // to be reloaded at every byte.
      int length = length_;
      bool cut = cut_;
      char* const token = token_;
      const unsigned char* const start = at;
      for (; at < end && !IsSeparator(*at); ++at) {
        if (length < kKept) {
          token[length++] = static_cast<char>(*at);
        } else {
          cut = true;
        }
      }
      if (at > start) last_ = at[-1];
      length_ = length;
      cut_ = cut;
      if (at < end) EndToken();  // the separator itself is taken on the next turn
    }
  }

  // The common case on its own: the allele codes of a row that are plain
  // integers (an optional '-' and at most 9 characters in all), each followed
  // by a blank or tab within the block. Takes them as EndToken would and
  // returns where it stopped; whatever else comes (a line feed, a letter, a
  // carriage return, the end of the row or of the block) is left to Block.
  const unsigned char* PlainCodes(const unsigned char* at, const unsigned char* end) {
    while (cursor_.field() == Field::kGenotype) {
      const unsigned char* p = at;
      while (p < end && (*p == ' ' || *p == '\t')) ++p;
      const unsigned char* q = p < end && *p == '-' ? p + 1 : p;
      const unsigned char* const digits = q;
      int value = 0;
      for (; q < end && IsDigit(static_cast<char>(*q)) && q - p < kNumberWidth; ++q) value = value * 10 + (*q - '0');
      if (q == digits || q == end || (*q != ' ' && *q != '\t' && *q != '\n')) return p;
      const int code = *p == '-' ? -value : value;
      if (lineEntries_ == 0) firstHasLetter_ = false;
      ++lineEntries_;
      ++out_.tokens;
      endsWithReturn_ = false;
      if (code != s_.MISSING) codes_.Add(static_cast<std::size_t>(cursor_.locus()), code);
      cursor_.Advance();
      at = q;
    }
    return at;
  }

  // At the end of the part; last: the end of the file, which ends a line.
  void Finish(bool last) {
    if (inToken_) EndToken();
    if (last) EndLine();
    out_.alleleCodes = codes_.Lists();
  }

 private:
  static constexpr int kKept = 15;

  void EndToken() {
    inToken_ = false;
    endsWithReturn_ = last_ == '\r';
    int size = length_;
    if (endsWithReturn_ && !cut_) --size;
    letter_ = HasLetter(size);
    if (lineEntries_ == 0) firstHasLetter_ = letter_;
    ++lineEntries_;
    ++out_.tokens;
    if (cursor_.field() == Field::kGenotype) {
      Genotype(size);
    } else {
      Interpret(std::string(token_, static_cast<std::size_t>(size)));
    }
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
      case Field::kPhase: {
        const double value = DecimalReal(text.substr(0, static_cast<std::size_t>(kNumberWidth)));
        if (!(value >= 0.0 && value <= 1.0)) out_.phaseOutOfRange.Add(individual, locus + 1, text);
        break;
      }
      case Field::kLabel:
      case Field::kExtra:
      case Field::kGenotype:
      case Field::kOther:
        break;
    }
  }

  void Phenotype(const std::string& text, std::int64_t individual) {
    if (!PassesIntegerTest(text)) out_.otherNonIntegers.Add(individual, 0, text);
    if (!cursor_.firstRow()) return;
    const int code = DecimalInteger(text.substr(0, static_cast<std::size_t>(kNumberWidth)));
    if (code == 1) {
      ++out_.cases;
    } else if (code == 0) {
      ++out_.controls;
    } else {
      out_.otherPhenotypes.Add(individual, 0, text);
    }
  }

  // An allele code, the first size characters of token_, of which the reader
  // keeps kNumberWidth.
  void Genotype(int size) {
    const std::int64_t locus = cursor_.locus();
    int code = 0;
    if (!letter_ && FastInteger(size, code)) {
      if (code != s_.MISSING) codes_.Add(static_cast<std::size_t>(locus), code);
      return;
    }
    const std::string text(token_, static_cast<std::size_t>(std::min(size, kNumberWidth)));
    if (HasLetter(static_cast<int>(text.size()))) {
      out_.letterAlleles.Add(cursor_.individual() + 1, locus + 1, text);
      return;
    }
    if (PassesIntegerTest(text)) {
      code = IntegerValue(text);
    } else {
      out_.otherNonIntegers.Add(cursor_.individual() + 1, locus + 1, text);
      code = DecimalInteger(text);
    }
    if (code != s_.MISSING) codes_.Add(static_cast<std::size_t>(locus), code);
  }

  // Whether the characters kept of the token hold a letter.
  bool HasLetter(int size) const {
    bool letter = false;
    for (int i = 0; i < size; ++i) letter = letter || IsLetter(static_cast<unsigned char>(token_[i]));
    return letter;
  }

  // A code of at most 9 characters, an optional '-' and digits only: its value.
  bool FastInteger(int size, int& code) const {
    if (size == 0 || size > kNumberWidth) return false;
    int i = token_[0] == '-' ? 1 : 0;
    if (i == size) return false;
    int value = 0;
    for (; i < size; ++i) {
      if (!IsDigit(token_[i])) return false;
      value = value * 10 + (token_[i] - '0');
    }
    code = token_[0] == '-' ? -value : value;
    return true;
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
  LocusCodes codes_;
  char token_[kKept] = {};
  int length_ = 0;    // characters kept of the token
  bool cut_ = false;  // the token is longer than those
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

namespace {

// A stretch of whole lines of the file, scanned by one thread.
struct Part {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  std::int64_t entries = 0;        // before the part
  std::int64_t nonEmptyLines = 0;  // before the part
  DataScan scan;
};

// Read in blocks of 1 MB, or of the whole part when it is smaller.
std::size_t BlockSize(const Part& part) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(part.end - part.begin, 1, 1 << 20));
}

// Entries of the bytes [begin, end) of a part, and its lines that hold
// some, counted up to enoughLines: beyond the header rows their number
// does not matter. The entries are counted without a branch per byte.
void CountPart(std::FILE* file, Part& part, std::int64_t enoughLines, std::int64_t& entries,
               std::int64_t& nonEmptyLines) {
  std::vector<unsigned char> block(BlockSize(part));
  unsigned separator = 1;
  bool lineHasEntry = false;
  std::fseek(file, static_cast<long>(part.begin), SEEK_SET);
  for (std::int64_t left = part.end - part.begin; left > 0;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    const std::size_t got = std::fread(block.data(), 1, want, file);
    if (got == 0) break;
    left -= static_cast<std::int64_t>(got);
    // An entry starts at a byte that is no separator after one that is.
    const auto blank = [&block](std::size_t i) {
      const unsigned c = block[i];
      return static_cast<unsigned>(c == ' ') | static_cast<unsigned>(c == '\t') | static_cast<unsigned>(c == '\n');
    };
    std::int64_t starts = separator & (blank(0) ^ 1u);
    for (std::size_t i = 1; i < got; ++i) starts += blank(i - 1) & (blank(i) ^ 1u);
    entries += starts;
    separator = blank(got - 1);
    for (std::size_t i = 0; i < got && nonEmptyLines < enoughLines; ++i) {
      lineHasEntry = lineHasEntry || !IsSeparator(block[i]);
      if (block[i] == '\n') {
        nonEmptyLines += lineHasEntry;
        lineHasEntry = false;
      }
    }
  }
  if (nonEmptyLines < enoughLines) nonEmptyLines += lineHasEntry;
}

void ScanPart(const Settings& settings, std::FILE* file, Part& part, bool last) {
  Scanner scanner(settings, part.scan, part.entries, part.nonEmptyLines);
  std::vector<unsigned char> block(BlockSize(part));
  std::fseek(file, static_cast<long>(part.begin), SEEK_SET);
  for (std::int64_t left = part.end - part.begin; left > 0;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    const std::size_t got = std::fread(block.data(), 1, want, file);
    if (got == 0) break;
    left -= static_cast<std::int64_t>(got);
    scanner.Block(block.data(), got);
  }
  scanner.Finish(last);
}

// Cuts [begin, size) into about count parts, each ending after a line feed.
std::vector<Part> PartsOf(std::FILE* file, std::int64_t begin, std::int64_t size, int count) {
  std::vector<Part> parts;
  for (int k = 0; k < count && begin < size; ++k) {
    std::int64_t end = k + 1 == count ? size : std::max(begin, size / count * (k + 1));
    if (end < size) {
      std::fseek(file, static_cast<long>(end), SEEK_SET);
      int c;
      while ((c = std::fgetc(file)) != EOF && c != '\n') ++end;
      end = c == EOF ? size : end + 1;
    }
    if (end > begin) {
      parts.emplace_back();
      parts.back().begin = begin;
      parts.back().end = end;
    }
    begin = end;
  }
  return parts;
}

template <class Work>
void InParallel(std::vector<Part>& parts, const std::string& path, Work work) {
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    threads.emplace_back([&, k] {
      std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
      if (file) work(file.get(), k);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

void AddTally(TokenTally& into, const TokenTally& from) {
  if (into.count == 0) into.first = from.first;
  into.count += from.count;
}

// Appends a later part's scan to the scan of the parts before it.
void Merge(DataScan& into, DataScan& from) {
  into.carriageReturnLines += from.carriageReturnLines;
  for (const LineRun& run : from.lines) {
    if (!into.lines.empty() && into.lines.back().entries == run.entries) {
      into.lines.back().lines += run.lines;
    } else {
      into.lines.push_back(run);
    }
  }
  into.tokens += from.tokens;
  into.rowsStartingWithText += from.rowsStartingWithText;
  into.rowsStartingWithNumber += from.rowsStartingWithNumber;
  into.markerNames.insert(into.markerNames.end(), from.markerNames.begin(), from.markerNames.end());
  into.numericMarkerNames += from.numericMarkerNames;
  into.distances.insert(into.distances.end(), from.distances.begin(), from.distances.end());
  AddTally(into.wordDistances, from.wordDistances);
  into.cases += from.cases;
  into.controls += from.controls;
  AddTally(into.otherPhenotypes, from.otherPhenotypes);
  AddTally(into.letterAlleles, from.letterAlleles);
  AddTally(into.otherNonIntegers, from.otherNonIntegers);
  AddTally(into.phaseOutOfRange, from.phaseOutOfRange);
  for (std::size_t l = 0; l < into.alleleCodes.size() && l < from.alleleCodes.size(); ++l) {
    for (int code : from.alleleCodes[l]) {
      std::vector<int>& codes = into.alleleCodes[l];
      if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
  }
}

}  // namespace

DataScan ScanDataFile(const Settings& settings, const std::string& path, int threads) {
  std::error_code error;
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path, error));
  // Parts of at least 16 MB: below that, a thread costs more than it saves.
  constexpr std::int64_t kPartBytes = 16 << 20;
  const int parts = error ? 1 : static_cast<int>(std::clamp<std::int64_t>(size / kPartBytes, 1, std::max(threads, 1)));
  return ScanDataFileInParts(settings, path, parts);
}

DataScan ScanDataFileInParts(const Settings& settings, const std::string& path, int count) {
  DataScan scan;
  std::error_code error;
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path, error));
  std::unique_ptr<std::FILE, FileCloser> file(error ? nullptr : std::fopen(path.c_str(), "rb"));
  if (!file) return scan;
  scan.opened = true;
  unsigned char mark[3] = {};
  scan.byteOrderMark = std::fread(mark, 1, 3, file.get()) == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF;
  std::vector<Part> parts = PartsOf(file.get(), scan.byteOrderMark ? 3 : 0, size, std::max(count, 1));
  if (parts.empty()) {
    Scanner(settings, scan, 0, 0).Finish(true);
    return scan;
  }
  // Each part is counted first, so that it knows where in the layout it begins.
  std::vector<std::int64_t> entries(parts.size()), lines(parts.size());
  if (parts.size() > 1) {
    const std::int64_t enough = (settings.MARKERNAMES != 0) + (settings.MAPDISTANCES != 0) + 1;
    InParallel(parts, path, [&](std::FILE* f, std::size_t k) { CountPart(f, parts[k], enough, entries[k], lines[k]); });
  }
  for (std::size_t k = 1; k < parts.size(); ++k) {
    parts[k].entries = parts[k - 1].entries + entries[k - 1];
    parts[k].nonEmptyLines = parts[k - 1].nonEmptyLines + lines[k - 1];
  }
  InParallel(parts, path, [&](std::FILE* f, std::size_t k) { ScanPart(settings, f, parts[k], k + 1 == parts.size()); });
  scan.alleleCodes.resize(static_cast<std::size_t>(std::max(settings.NUMLOCI, 0)));
  for (Part& part : parts) Merge(scan, part.scan);
  return scan;
}

}  // namespace veltro::check
