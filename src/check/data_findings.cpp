/*
 * Turns the tallies of a data file scan into findings that say what to change. The number of
 * entries is first held against what the settings call for, and only a file that fits goes on to
 * its codes, map distances and phenotypes. When the number is off, ShapeOf condenses the lines
 * into a Shape, and ShapeCheck compares that with the expected row layout to name the setting or
 * rows to change. If the lines explain nothing, the plain total is reported.
 */
#include "check/data_findings.h"

#include <cstdio>
#include <map>

#include "input/row_layout.h"

namespace veltro::check {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "(first: individual 3, locus 7, "A")"
std::string FirstOf(const TokenTally& tally) {
  // A part whose number is not above 0 is left out: without a locus the text reads (first:
  // individual 3, "A").
  std::string where = "(first: ";
  if (tally.first.individual > 0) where += "individual " + std::to_string(tally.first.individual) + ", ";
  if (tally.first.locus > 0) where += "locus " + std::to_string(tally.first.locus) + ", ";
  return where + Quoted(tally.first.text) + ")";
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The lines that hold entries, as the layout reads them.
struct Shape {
  std::vector<std::int64_t> headerEntries;  // per header row
  std::vector<std::int64_t> headerLines;    // their line numbers
  std::int64_t rows = 0;                    // non-empty lines after the header rows
  std::int64_t width = 0;                   // the entries most of those rows hold
  std::int64_t otherRows = 0;               // rows with another count
  std::int64_t firstOtherLine = 0;
  std::int64_t firstOtherEntries = 0;
};

// Walks the runs of equal lines twice: first to split off the header rows and find the commonest
// width, then to locate the first row that departs from it. Empty lines count towards line numbers
// but not as rows.
Shape ShapeOf(const DataScan& scan, const RowLayout& layout) {
  Shape shape;
  std::map<std::int64_t, std::int64_t> widths;  // entries -> rows
  std::int64_t line = 1;
  for (const LineRun& run : scan.lines) {
    // One run can hold both header and data rows, so lines are taken singly until the header rows
    // are complete. With 2 header rows and a first run of 5 equal lines, k = 0 and 1 become
    // headers and the other 5 - 2 = 3 are counted at once.
    for (std::int64_t k = 0; k < run.lines && run.entries > 0; ++k) {
      if (static_cast<std::int64_t>(shape.headerEntries.size()) < layout.headerRows) {
        shape.headerEntries.push_back(run.entries);
        shape.headerLines.push_back(line + k);
        continue;
      }
      // The rest of the run at once: the data rows of a file are long runs.
      widths[run.entries] += run.lines - k;
      shape.rows += run.lines - k;
      break;
    }
    line += run.lines;
  }
  // The map is in ascending order and the comparison strict, so a tie goes to the smaller width: 5
  // rows of 12 entries and 5 of 14 give width 12 and otherRows 5. Without rows both stay 0.
  std::int64_t most = 0;
  for (const auto& [entries, rows] : widths) {
    if (rows > most) {
      most = rows;
      shape.width = entries;
    }
  }
  shape.otherRows = shape.rows - most;
  line = 1;
  std::int64_t seen = 0;
  for (const LineRun& run : scan.lines) {
    if (run.entries > 0) seen += run.lines;
    // seen counts the non-empty lines to the end of this run, so a run lying wholly within the
    // header rows is passed over.
    if (run.entries > 0 && run.entries != shape.width && seen > layout.headerRows) {
      shape.firstOtherLine = line + std::max<std::int64_t>(0, layout.headerRows - (seen - run.lines));
      shape.firstOtherEntries = run.entries;
      break;
    }
    line += run.lines;
  }
  return shape;
}

std::string ColumnSwitches(const Settings& s) {
  return "LABEL " + std::to_string(s.LABEL) + ", POPDATA " + std::to_string(s.POPDATA) + ", POPFLAG " +
         std::to_string(s.POPFLAG) + ", PHENOTYPE " + std::to_string(s.PHENOTYPE) + ", EXTRACOLS " +
         std::to_string(s.EXTRACOLS);
}

// Which change of the column switches gives the columns found.
std::string ColumnFix(const Settings& s, const DataScan& scan, const Shape& shape, std::int64_t found,
                      std::int64_t wanted) {
  // The label cases come first because the rows themselves bear them out. The phenotype advice
  // further down is only a possibility, hence its "if".
  if (found < wanted && s.LABEL != 0 && scan.rowsStartingWithText == 0) {
    return "the rows begin with a number, not a label: set LABEL 0 (or add a label to each row)";
  }
  // Every row must begin with text here; a few that do would not show a label column.
  if (found > wanted && s.LABEL == 0 && scan.rowsStartingWithText == shape.rows) {
    return "the rows begin with a label: set LABEL 1";
  }
  if (found < wanted && s.PHENOTYPE != 0) {
    return "if the phenotype column is missing, add it (1 case, 0 control) after the population, or set "
           "PHENOTYPE 0; otherwise set the switches (" +
           ColumnSwitches(s) + ") to count " + std::to_string(found) + " columns";
  }
  return "set the switches (" + ColumnSwitches(s) + ") to count " + std::to_string(found) + " columns";
}

// NUMLOCI as every header row and the rows of individuals give it alike, or
// -1 when they do not agree.
std::int64_t LociThatFit(const Shape& shape, const RowLayout& layout) {
  // The codes after the leading columns must divide evenly among the copies on a row: width 23
  // with 3 leading columns and 2 copies gives 20 / 2 = 10 loci, while width 24 leaves 21 and gives
  // -1.
  const std::int64_t codes = shape.width - layout.leadingTokens;
  if (shape.rows > 0 && (codes <= 0 || codes % layout.copiesPerRow != 0)) return -1;
  // Here -1 means there are no rows to go by; the first header row then sets the value, and a
  // second must match it.
  std::int64_t loci = shape.rows > 0 ? codes / layout.copiesPerRow : -1;
  for (std::int64_t entries : shape.headerEntries) {
    if (loci != -1 && entries != loci) return -1;
    loci = entries;
  }
  return loci;
}

std::string HeaderRows(const Settings& s, const Shape& shape) {
  std::string rows = shape.headerLines.size() > 1 ? "lines " : "line ";
  for (std::size_t k = 0; k < shape.headerLines.size(); ++k) {
    rows += (k > 0 ? " and " : "") + std::to_string(shape.headerLines[k]);
  }
  const bool both = s.MARKERNAMES != 0 && s.MAPDISTANCES != 0;
  return rows + " (the " +
         (both                 ? "marker names and map distances"
          : s.MARKERNAMES != 0 ? "marker names"
                               : "map distances") +
         ")";
}

// What the lines of a file that does not fit its settings show.
struct ShapeCheck {
  // The references must outlive this object, which CheckShape keeps as a local. The const methods
  // can still add findings, because const does not reach through a reference member.
  const Settings& s;
  const DataScan& scan;
  const RowLayout layout;
  const Shape shape;
  Findings& findings;

  // NUMLOCI against the header rows; true when one value fits them and the
  // rows of individuals alike, which is then the one finding on the rows.
  bool Loci() const {
    const std::int64_t loci = LociThatFit(shape, layout);
    // Rows that agree on another number point at NUMLOCI itself: with NUMLOCI 10, 3 leading
    // columns and one copy per row, headers of 12 entries and rows of 15 give the single advice to
    // set 12. Without header rows the question is left to Width.
    if (loci > 0 && loci != s.NUMLOCI && !shape.headerEntries.empty()) {
      findings.Error(s.DATAFILE,
                     HeaderRows(s, shape) + " and the rows of individuals hold " + std::to_string(loci) +
                         " loci where NUMLOCI is " + std::to_string(s.NUMLOCI),
                     "set NUMLOCI " + std::to_string(loci));
      return true;
    }
    // With no common value, NUMLOCI is taken as right and each header row is judged against it on
    // its own.
    for (std::size_t k = 0; k < shape.headerEntries.size(); ++k) {
      if (shape.headerEntries[k] == s.NUMLOCI) continue;
      // Names come first when both rows are present, so the first row holds distances only when
      // MARKERNAMES is 0.
      const bool names = k == 0 && s.MARKERNAMES != 0;
      findings.Error(s.DATAFILE,
                     "line " + std::to_string(shape.headerLines[k]) + " (the " +
                         (names ? "marker names" : "map distances") + ") holds " +
                         std::to_string(shape.headerEntries[k]) + " entries where NUMLOCI is " +
                         std::to_string(s.NUMLOCI),
                     "give the row one entry per locus");
    }
    return false;
  }

  // The entries of the rows of individuals; true when one row per
  // individual, or per copy, explains both the width and the row count.
  bool Width() const {
    if (shape.width == layout.rowTokens || shape.rows == 0) return false;
    const std::string found = "the rows of individuals hold " + std::to_string(shape.width) +
                              " entries where the settings call for " + std::to_string(layout.rowTokens);
    const std::int64_t loci = LociThatFit(shape, layout);
    // With PLOIDY 2, NUMLOCI 10 and 3 leading columns, a width of 3 + 2 * 10 = 23 on NUMINDS rows
    // means both copies share a row. The product is taken in 64 bits because it can pass the range
    // of int.
    if (s.LINES > 1 && s.ONEROWPERIND == 0 && shape.width == layout.leadingTokens + s.LINES * std::int64_t{s.NUMLOCI} &&
        shape.rows == s.NUMINDS) {
      findings.Error(s.DATAFILE, found + ": each individual stands on one row", "set ONEROWPERIND 1");
      return true;
    }
    // The reverse case: with the same numbers, rows of 3 + 10 = 13 entries and 2 rows per
    // individual. The row count must agree too, as the width alone could have another cause.
    if (s.LINES > 1 && s.ONEROWPERIND != 0 && shape.width == layout.leadingTokens + s.NUMLOCI &&
        shape.rows == std::int64_t{s.NUMINDS} * s.LINES) {
      findings.Error(s.DATAFILE, found + ": each allele copy stands on a row of its own", "set ONEROWPERIND 0");
      return true;
    }
    // CheckShape calls this only after Loci returned false, so another fitting value can turn up
    // here only when there are no header rows. The result is false, although the width is
    // explained, so that Rows still compares the row count.
    if (loci > 0 && loci != s.NUMLOCI) {
      findings.Error(s.DATAFILE, found + ": " + std::to_string(loci) + " loci", "set NUMLOCI " + std::to_string(loci));
      return false;
    }
    // NUMLOCI is now taken as right and the difference put down to the columns: width 14 with 10
    // codes leaves 4 columns, where the settings may call for 3.
    const std::int64_t columns = shape.width - layout.genotypesPerRow;
    findings.Error(s.DATAFILE,
                   found + ": " + std::to_string(columns) + " columns before the " +
                       std::to_string(layout.genotypesPerRow) + " allele codes, where the settings (" +
                       ColumnSwitches(s) + ") call for " + std::to_string(layout.leadingTokens),
                   ColumnFix(s, scan, shape, columns, layout.leadingTokens));
    return false;
  }

  void Rows() const {
    // With 2 rows per individual and NUMINDS 100, 200 rows are wanted. 190 rows divide evenly and
    // lead to the advice NUMINDS 95; 191 do not, so some individual lacks a row or has one too
    // many.
    const std::int64_t wanted = std::int64_t{layout.rows} * s.NUMINDS;
    if (shape.rows == wanted) return;
    const bool whole = shape.rows % layout.rows == 0;
    findings.Error(s.DATAFILE,
                   "the file holds " + std::to_string(shape.rows) + " rows of individuals where NUMINDS " +
                       std::to_string(s.NUMINDS) + " calls for " + std::to_string(wanted) + " (" +
                       std::to_string(layout.rows) + " per individual)",
                   whole ? "set NUMINDS " + std::to_string(shape.rows / layout.rows)
                         : "give every individual " + std::to_string(layout.rows) + " rows");
  }

  void RaggedRows() const {
    // Measured against the commonest width, not the one the settings want: a file whose rows are
    // all equally wrong is left to the other checks, and only the odd rows are named here.
    if (shape.otherRows == 0) return;
    findings.Error(s.DATAFILE,
                   Count(shape.otherRows, "row holds", "rows hold") + " another number of entries than the " +
                       std::to_string(shape.width) + " of the others (first: line " +
                       std::to_string(shape.firstOtherLine) + ", " + std::to_string(shape.firstOtherEntries) +
                       " entries)",
                   "give every row of individuals the same entries");
  }
};

// The layout problems the lines show; false when there was none to name.
bool CheckShape(const Settings& s, const DataScan& scan, Findings& findings) {
  const RowLayout layout = RowLayoutOf(s);
  const ShapeCheck check{s, scan, layout, ShapeOf(scan, layout), findings};
  const std::size_t before = findings.list.size();
  // Width is tried only when Loci found no shared value, since a wrong NUMLOCI would show in the
  // width again. A true result from Width explains the row count as well, and Rows would then give
  // conflicting advice about NUMINDS.
  const bool oneRowPer = !check.Loci() && check.Width();
  if (!oneRowPer) check.Rows();
  check.RaggedRows();
  return findings.list.size() > before;
}

// Whether the file holds the entries the settings call for; if not, says
// where the lines differ from the layout, or else how many entries it holds.
bool CheckLayout(const Settings& s, const DataScan& scan, Findings& findings) {
  const std::int64_t expected = ExpectedEntries(s);
  // The total decides: when it fits, the lengths of the lines are not looked at.
  if (scan.tokens == expected) return true;
  // Shape knows only header rows and rows of individuals of one width. Phase rows and the extra
  // entries at the end of the file do not fit that picture, so such files get the total alone.
  const bool byLines = s.PHASEINFO == 0 && s.NONPOLYMORPHICMARKERS <= 0;
  if (byLines && CheckShape(s, scan, findings)) return false;
  findings.Error(s.DATAFILE,
                 "the file holds " + std::to_string(scan.tokens) + " entries where the settings call for " +
                     std::to_string(expected),
                 "check NUMINDS, NUMLOCI, PLOIDY and the column switches against the file");
  return false;
}

void CheckLineEnds(const Settings& s, const DataScan& scan, Findings& findings) {
  // Runs before the layout check, so these findings appear even when the entry count is off.
  if (scan.byteOrderMark) {
    findings.Error(s.DATAFILE, "the file begins with a byte-order mark, which becomes part of its first entry",
                   "save the file without a byte-order mark (plain ASCII or UTF-8 without BOM)");
  }
  if (scan.carriageReturnLines > 0) {
    findings.Error(s.DATAFILE,
                   Count(scan.carriageReturnLines, "line ends", "lines end") +
                       " with a carriage return (Windows line ends); it becomes part of the last entry of the line",
                   "convert the file to Unix line ends, for example: sed -i 's/\\r$//' " + s.DATAFILE);
  }
}

void CheckFields(const Settings& s, const DataScan& scan, Findings& findings) {
  // The tallies are tested independently, so one file can yield a finding for each.
  if (scan.letterAlleles.count > 0) {
    findings.Error(s.DATAFILE,
                   Count(scan.letterAlleles.count, "allele code is", "allele codes are") + " written with letters " +
                       FirstOf(scan.letterAlleles) + "; they would all read as 0",
                   "recode the alleles to integers (for example A C G T as 1 2 3 4)");
  }
  if (scan.otherNonIntegers.count > 0) {
    findings.Error(s.DATAFILE,
                   Count(scan.otherNonIntegers.count, "integer field holds", "integer fields hold") +
                       " other characters " + FirstOf(scan.otherNonIntegers),
                   "write whole numbers there (digits and '-' only)");
  }
  if (scan.phaseOutOfRange.count > 0) {
    findings.Error(s.DATAFILE,
                   Count(scan.phaseOutOfRange.count, "phase value lies", "phase values lie") + " outside [0, 1] " +
                       FirstOf(scan.phaseOutOfRange),
                   "write each phase value as a probability from 0 to 1");
  }
}

void CheckMap(const Settings& s, const DataScan& scan, Findings& findings) {
  if (s.MAPDISTANCES == 0) return;
  if (scan.wordDistances.count > 0) {
    // Swapped rows show on both sides: words among the distances, and numbers in place of all
    // NUMLOCI marker names. If only some names are numeric, the words are reported as bad
    // distances instead.
    const bool swapped = s.MARKERNAMES != 0 && scan.numericMarkerNames == s.NUMLOCI;
    if (swapped) {
      findings.Error(s.DATAFILE,
                     "the first row holds numbers and the second " + Count(scan.wordDistances.count, "word", "words") +
                         " " + FirstOf(scan.wordDistances) + ": the marker-name and map-distance rows are swapped",
                     "put the row of marker names first and the row of map distances second");
    } else {
      findings.Error(s.DATAFILE,
                     Count(scan.wordDistances.count, "map distance is not a number", "map distances are not numbers") +
                         " " + FirstOf(scan.wordDistances),
                     "write each distance in Morgans from the marker before (negative to start a chromosome)");
    }
    return;
  }
  // Lengths of the chromosomes: a negative distance starts a new one.
  double longest = 0.0;
  std::int64_t longestChromosome = 0;
  std::int64_t chromosome = 1;
  double length = 0.0;
  for (std::size_t l = 0; l < scan.distances.size(); ++l) {
    const double d = scan.distances[l];
    // The first distance neither starts a chromosome nor adds length. Distances -1, 0.1, 0.2, -1,
    // 3, 2.5 give chromosome 1 a length of 0.3 and chromosome 2 one of 5.5, which is over the
    // limit below and is reported as 5.50.
    if (d < 0.0 && l > 0) {
      ++chromosome;
      length = 0.0;
    } else if (l > 0 && d > 0.0) {
      length += d;
    }
    if (length > longest) {
      longest = length;
      longestChromosome = chromosome;
    }
  }
  constexpr double kLongestChromosome = 5.0;  // Morgans; far beyond any real chromosome
  if (longest > kLongestChromosome) {
    findings.Error(s.DATAFILE,
                   "chromosome " + std::to_string(longestChromosome) + " is " + Number(longest) +
                       " Morgans long: the map distances look like centimorgans",
                   "write the distances in Morgans (divide them by 100)");
  }
}

void CheckPhenotypes(const Settings& s, const DataScan& scan, bool prepared, Findings& findings) {
  // The tally of other codes includes the -9 ones, which have a meaning only in a prepared folder
  // and are taken out there: 7 others with 5 neither leave 2. Elsewhere -9 stays among the others.
  const std::int64_t neither = prepared ? scan.neither : 0;
  const std::int64_t other = scan.otherPhenotypes.count - neither;
  const std::string counts = "phenotype codes: " + std::to_string(scan.cases) + " cases (1), " +
                             std::to_string(scan.controls) + " controls (0), " +
                             (prepared ? std::to_string(neither) + " neither (-9), " : "") + std::to_string(other) +
                             " other";
  if (s.PHENOTYPE == 0) {
    findings.Error(s.DATAFILE, "there is no phenotype column, so there are no cases",
                   "add a phenotype column (1 case, 0 control) and set PHENOTYPE 1");
    return;
  }
  // The chain gives at most one finding. Missing cases come first because they matter to every
  // test, missing controls only to WHICHTEST 2, and stray codes are no more than a warning.
  if (scan.cases == 0) {
    findings.Error(s.DATAFILE, counts + ": no cases", "code the cases 1 (and the controls 0)");
  } else if (s.WHICHTEST == 2 && scan.controls == 0) {
    findings.Error(s.DATAFILE, counts + ": no controls for the case-control test (WHICHTEST 2)",
                   "code the controls 0, or set WHICHTEST 1 for a cases-only analysis");
  } else if (other > 0) {
    // When -9 codes are present the first one tallied may be one of them, so no example is quoted.
    findings.Warning(s.DATAFILE, counts + (neither > 0 ? "" : " " + FirstOf(scan.otherPhenotypes)) +
                                     ", which belong to neither group",
                     "code the cases 1 and the controls 0");
  }
}

}  // namespace

// True means the entry count fits the settings, not that there are no findings: wrong codes,
// distances or phenotypes still return true. Those checks wait for a fitting count because their
// tallies name individuals and loci, which mean little when entries are missing or extra.
bool CheckDataFile(const Settings& s, const DataScan& scan, bool prepared, Findings& findings) {
  if (!scan.opened) {
    findings.Error(s.DATAFILE, "the data file cannot be opened", "set INFILE (or -i) to the data file's name");
    return false;
  }
  CheckLineEnds(s, scan, findings);
  if (!CheckLayout(s, scan, findings)) return false;
  CheckFields(s, scan, findings);
  CheckMap(s, scan, findings);
  CheckPhenotypes(s, scan, prepared, findings);
  return true;
}

}  // namespace veltro::check
