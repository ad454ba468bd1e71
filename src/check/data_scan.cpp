// The data file is read in large blocks, a large file in parts of whole
// lines on threads of their own: each part is counted first, so that it
// knows where in the layout it begins, then scanned (entry_scanner.h), and
// the scans are joined in file order.
#include "check/data_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/arrays.h"
#include "base/file_handle.h"
#include "base/part_threads.h"
#include "check/entry_scanner.h"
#include "input/entry_split.h"
#include "input/row_layout.h"

namespace veltro::check {

std::int64_t ExpectedEntries(const Settings& s) {
  const RowLayout layout = RowLayoutOf(s);
  return SumOfBytes(SumOfBytes(layout.headerTokens, layout.total), CountOf({2, std::max(s.NONPOLYMORPHICMARKERS, 0)}));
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

// Hands the bytes of a part to use, block by block.
template <class Use>
void ForEachBlock(std::FILE* file, const Part& part, Use use) {
  std::vector<char> block(BlockSize(part));
  std::fseek(file, static_cast<long>(part.begin), SEEK_SET);
  for (std::int64_t left = part.end - part.begin; left > 0;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    const std::size_t got = std::fread(block.data(), 1, want, file);
    if (got == 0) break;
    left -= static_cast<std::int64_t>(got);
    use(block.data(), got);
  }
}

// Entries of a part, and its lines that hold some, counted up to
// enoughLines: beyond the header rows their number does not matter.
void CountPart(std::FILE* file, Part& part, std::int64_t enoughLines, std::int64_t& entries,
               std::int64_t& nonEmptyLines) {
  bool afterSeparator = true;  // a part begins at a line start
  bool lineHasEntry = false;
  ForEachBlock(file, part, [&](const char* block, std::size_t got) {
    entries += CountEntryStarts(block, block + got, afterSeparator);
    for (std::size_t i = 0; i < got && nonEmptyLines < enoughLines; ++i) {
      lineHasEntry = lineHasEntry || !IsSeparator(block[i]);
      if (block[i] == '\n') {
        nonEmptyLines += lineHasEntry;
        lineHasEntry = false;
      }
    }
  });
  if (nonEmptyLines < enoughLines) nonEmptyLines += lineHasEntry;
}

void ScanPart(const Settings& settings, std::FILE* file, Part& part, bool last, std::int64_t codedLoci) {
  Scanner scanner(settings, part.scan, part.entries, part.nonEmptyLines, codedLoci);
  ForEachBlock(file, part, [&scanner](const char* block, std::size_t got) { scanner.Block(block, got); });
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

// What one part allocates while it is read, at most: its block and the
// file's buffer (2 MB between them), and per locus its allele codes, with the
// marker names and distances in the part that holds the header rows.
std::int64_t PartBytes(const Settings& s) {
  constexpr std::int64_t kPerLocus = 128;
  return SumOfBytes(std::int64_t{2} << 20, CountOf({std::max(s.NUMLOCI, 0), kPerLocus}));
}

// Runs work(file, k) for every part, one thread each (base/part_threads.h),
// each on the file opened afresh; a part whose file cannot be opened is left
// as it is.
template <class Work>
void InParallel(const Settings& settings, std::vector<Part>& parts, const std::string& path, Work work) {
  RunParts(parts.size(), PartBytes(settings), [&](std::size_t k) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (file) work(file.get(), k);
  });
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
  into.neither += from.neither;
  AddTally(into.letterAlleles, from.letterAlleles);
  AddTally(into.otherNonIntegers, from.otherNonIntegers);
  AddTally(into.phaseOutOfRange, from.phaseOutOfRange);
  into.individuals.insert(into.individuals.end(), from.individuals.begin(), from.individuals.end());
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
  FileHandle file(error ? nullptr : std::fopen(path.c_str(), "rb"));
  if (!file) return scan;
  scan.opened = true;
  unsigned char mark[3] = {};
  scan.byteOrderMark = std::fread(mark, 1, 3, file.get()) == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF;
  std::vector<Part> parts = PartsOf(file.get(), scan.byteOrderMark ? 3 : 0, size, std::max(count, 1));
  // Each entry takes a character and a separator but the last: a file too
  // small for the entries the settings call for cannot place its fields
  // where they say, and its codes are not kept (nor sized by NUMLOCI).
  const bool canHold = ExpectedEntries(settings) <= size / 2 + 1;
  const std::int64_t codedLoci = canHold ? std::max(settings.NUMLOCI, 0) : 0;
  if (parts.empty()) {
    Scanner(settings, scan, 0, 0, codedLoci).Finish(true);
    return scan;
  }
  // Each part is counted first, so that it knows where in the layout it begins.
  std::vector<std::int64_t> entries(parts.size()), lines(parts.size());
  if (parts.size() > 1) {
    const std::int64_t enough = RowLayoutOf(settings).headerRows + 1;
    InParallel(settings, parts, path, [&](std::FILE* f, std::size_t k) { CountPart(f, parts[k], enough, entries[k], lines[k]); });
  }
  for (std::size_t k = 1; k < parts.size(); ++k) {
    parts[k].entries = parts[k - 1].entries + entries[k - 1];
    parts[k].nonEmptyLines = parts[k - 1].nonEmptyLines + lines[k - 1];
  }
  InParallel(settings, parts, path, [&](std::FILE* f, std::size_t k) {
    ScanPart(settings, f, parts[k], k + 1 == parts.size(), codedLoci);
  });
  scan.alleleCodes.resize(static_cast<std::size_t>(codedLoci));
  for (Part& part : parts) Merge(scan, part.scan);
  return scan;
}

}  // namespace veltro::check
