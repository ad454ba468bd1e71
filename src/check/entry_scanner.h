// The entries of a stretch of a data file split as the reader splits them
// (input/entry_split.h) and matched to the field the settings put at each
// place, as the reader would read it, but only counted, never reported one
// by one. Used by the data-file scan of `veltro check` (data_scan.cpp) only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/settings.h"
#include "check/data_scan.h"
#include "config/prepared_folder.h"
#include "input/allele_numbering.h"
#include "input/entry_split.h"
#include "input/field_cursor.h"
#include "input/known_codes.h"
#include "input/reader.h"

namespace veltro::check {

// The reader's integer test on the characters it keeps. An entry left empty
// once its carriage return is cut was "\r" to the reader, which fails it.
inline bool PassesIntegerTest(const std::string& text) { return !text.empty() && IntegerCharacters(text); }

class Scanner {
 public:
  // A scanner of the part of the file that begins at a line start, after
  // entry entries and nonEmptyLines lines that hold some, keeping the codes
  // of the first codedLoci loci.
  Scanner(const Settings& s, DataScan& out, std::int64_t entry, std::int64_t nonEmptyLines, std::int64_t codedLoci)
      : s_(s),
        out_(out),
        cursor_(s, entry),
        nonEmptyLines_(nonEmptyLines) {
    codes_.Reset(static_cast<int>(std::max<std::int64_t>(codedLoci, 0)));
    known_.CopyFrom(codes_);
  }

  void Block(const char* bytes, std::size_t size) {
    const char* at = bytes;
    const char* const end = bytes + size;
    const char* const whole = AfterLastSeparator(bytes, end);  // the entries before it end in the block
    while (at < end) {
      if (!inToken_ && cursor_.field() == Field::kGenotype) at = PlainCodes(at, whole);
      at = AnyEntry(at, end);
    }
  }

  // At the end of the part; last: the end of the file, which ends a line.
  void Finish(bool last) {
    if (inToken_) EndToken();
    if (last) EndLine();
    out_.alleleCodes.resize(static_cast<std::size_t>(codes_.Loci()));
    for (int l = 0; l < codes_.Loci(); ++l) out_.alleleCodes[static_cast<std::size_t>(l)] = codes_.Codes(l);
  }

 private:
  // The common case on its own: the allele codes of a row that are plain
  // integers (ReadPlainInteger), up to end, just after a separator. Takes
  // them as EndToken would and returns where it stopped; whatever else
  // comes (a line feed, a letter, a carriage return, the end of the row or
  // of the whole entries of the block) is left to AnyEntry.
  const char* PlainCodes(const char* at, const char* end) {
    while (cursor_.field() == Field::kGenotype) {
      at = SkipBlanks(at, end);
      int code = 0;
      if (!ReadPlainInteger(at, end, code)) return at;
      if (lineEntries_ == 0) firstHasLetter_ = false;
      ++lineEntries_;
      ++out_.tokens;
      endsWithReturn_ = false;
      if (code != s_.MISSING) AddCode(cursor_.locus(), code);
      cursor_.Advance();
    }
    return at;
  }

  // The separators from at, then the characters of one entry, or of its
  // first part when it runs on into the next block; returns where it
  // stopped.
  const char* AnyEntry(const char* at, const char* end) {
    if (!inToken_) {
      for (at = SkipBlanks(at, end); at < end && *at == '\n'; at = SkipBlanks(at + 1, end)) EndLine();
      if (at == end) return at;
      inToken_ = true;
      length_ = 0;
      cut_ = false;
    }
    const char* const stop = EntryEnd(at, end);
    const char* const kept = stop - at > kMostKept - length_ ? at + (kMostKept - length_) : stop;
    for (const char* c = at; c < kept; ++c) token_[length_++] = *c;
    cut_ = cut_ || kept < stop;
    if (stop > at) last_ = stop[-1];
    if (stop < end) EndToken();  // the separator itself is taken on the next turn
    return stop;
  }

  // Numbers the code as the reader would; a locus beyond those kept is not.
  // Most codes are known: the flat table finds them without visiting the
  // locus's own list.
  void AddCode(std::int64_t locus, int code) {
    if (locus >= codes_.Loci()) return;
    const int l = static_cast<int>(locus);
    if (known_.LookupIn(codes_).Find(l, code) >= 0) return;
    codes_.IndexOf(l, code);
    known_.CopyLocus(codes_, l);
  }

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
        if (cursor_.firstRow()) {
          out_.individuals.emplace_back();
          text.copy(out_.individuals.back().label, sizeof out_.individuals.back().label - 1);
        }
        break;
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
    if (s_.LABEL == 0 || out_.individuals.empty()) out_.individuals.emplace_back();
    out_.individuals.back().phenotype = code;
    if (code == 1) {
      ++out_.cases;
    } else if (code == 0) {
      ++out_.controls;
    } else {
      out_.otherPhenotypes.Add(individual, 0, text);
      out_.neither += code == kNeitherPhenotype ? 1 : 0;
    }
  }

  // An allele code, the first size characters of token_, of which the reader
  // keeps kNumberWidth.
  void Genotype(int size) {
    const std::int64_t locus = cursor_.locus();
    int code = 0;
    if (!letter_ && PlainInteger(token_, static_cast<std::size_t>(size), code)) {
      if (code != s_.MISSING) AddCode(locus, code);
      return;
    }
    const std::string text(token_, static_cast<std::size_t>(std::min(size, kNumberWidth)));
    if (HasLetter(static_cast<int>(text.size()))) {
      out_.letterAlleles.Add(cursor_.individual() + 1, locus + 1, text);
      return;
    }
    if (!PassesIntegerTest(text)) out_.otherNonIntegers.Add(cursor_.individual() + 1, locus + 1, text);
    code = DecimalInteger(text);
    if (code != s_.MISSING) AddCode(locus, code);
  }

  // Whether the characters kept of the token hold a letter.
  bool HasLetter(int size) const {
    bool letter = false;
    for (int i = 0; i < size; ++i) letter = letter || IsLetter(static_cast<unsigned char>(token_[i]));
    return letter;
  }

  void EndLine() {
    if (lineEntries_ > 0) {
      if (endsWithReturn_) ++out_.carriageReturnLines;
      if (nonEmptyLines_ >= cursor_.layout().headerRows) {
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

  const Settings& s_;
  DataScan& out_;
  FieldCursor cursor_;
  AlleleNumbering codes_;  // the distinct codes of the first codedLoci loci
  KnownCodes known_;       // their first codes, kept in step
  char token_[kMostKept] = {};
  int length_ = 0;    // characters kept of the token
  bool cut_ = false;  // the token is longer than those
  bool inToken_ = false;
  bool letter_ = false;
  char last_ = 0;
  bool endsWithReturn_ = false;
  bool firstHasLetter_ = false;
  std::int64_t lineEntries_ = 0;
  std::int64_t nonEmptyLines_ = 0;
};

}  // namespace veltro::check
