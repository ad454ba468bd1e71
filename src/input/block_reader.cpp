#include "input/block_reader.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/part_threads.h"
#include "input/entry_split.h"
#include "input/known_codes.h"
#include "input/row_layout.h"

namespace veltro {
namespace {

// A leading column of a later row, checked against the first row's once
// every part has been read.
struct LaterColumn {
  std::int64_t individual;
  RowColumn column;
  int value;
  char label[12];
};

// One part of a block: its bytes and what the passes found in them.
struct Part {
  const char* begin = nullptr;
  const char* end = nullptr;
  std::int64_t tokens = 0;      // pass 1
  std::int64_t firstToken = 0;  // its first token's index among the individuals' tokens
  bool clean = true;
  std::vector<std::pair<int, int>> newCodes;  // (locus, code) the numbering lacks, in order of first occurrence
  std::unordered_set<std::uint64_t> newSeen;  // the same, for the search
  std::vector<LaterColumn> laterColumns;
};

// Marks the part unclean; false, to stop its pass.
bool GiveUp(Part& part) {
  part.clean = false;
  return false;
}

// What a part allocates while it runs, at most: its lists of new codes and
// of later rows' columns, which stay far below this on any part of a block.
constexpr std::int64_t kPartListBytes = std::int64_t{1} << 20;

// Runs work(p) for every part, one thread each (base/part_threads.h). An
// exception in a part makes it unclean.
template <class Work>
void ForEachPart(std::vector<Part>& parts, Work&& work) {
  RunParts(parts.size(), kPartListBytes, [&](std::size_t p) {
    try {
      work(parts[p]);
    } catch (...) {
      parts[p].clean = false;
    }
  });
}

class BlockReader {
 public:
  BlockReader(const Settings& s, InputData& data, GenotypeTable& table, AlleleNumbering& numbering)
      : s_(s), layout_(RowLayoutOf(s)), data_(data), table_(table), numbering_(numbering) {
    known_.CopyFrom(numbering_);
  }

  std::int64_t Total() const { return layout_.total; }

  // Reads the tokens of one block [begin, end), cut at a separator, in
  // parts; returns false when the block is not clean. done counts the
  // individuals' tokens read so far; last becomes the end of their last
  // token when it lies in the block, else null.
  bool ReadBlock(const char* begin, const char* end, const BlockPlan& plan, std::int64_t& done, const char*& last) {
    std::vector<Part> parts = CutIntoParts(begin, end, plan);
    ForEachPart(parts, [](Part& part) {
      bool afterSeparator = true;  // every part begins at a separator or at the rows' start
      part.tokens = CountEntryStarts(part.begin, part.end, afterSeparator);
    });
    std::int64_t first = done;
    for (Part& part : parts) {
      part.firstToken = first;
      first += part.tokens;
    }
    last = nullptr;
    if (first >= layout_.total) last = EndOfLastToken(parts);
    ForEachPart(parts, [this](Part& part) { CheckAndStore(part); });
    for (const Part& part : parts) {
      if (!part.clean || !LaterRowsRepeatTheFirst(part)) return false;
    }
    if (!NumberNewCodes(parts)) return false;
    // Mostly in the first blocks only: later ones meet codes numbered before.
    ForEachPart(parts, [this](Part& part) { StoreNewlyNumbered(part); });
    for (const Part& part : parts) {
      if (!part.clean) return false;
    }
    done = std::min(first, layout_.total);
    return true;
  }

 private:
  // A part a thread, but no part smaller than partBytes: a thread for a few
  // bytes costs more than it saves.
  std::vector<Part> CutIntoParts(const char* begin, const char* end, const BlockPlan& plan) const {
    std::vector<Part> parts;
    const std::size_t size = static_cast<std::size_t>(end - begin);
    const std::size_t count = std::clamp<std::size_t>(size / std::max<std::size_t>(plan.partBytes, 1), 1,
                                                      static_cast<std::size_t>(std::max(plan.threads, 1)));
    const char* from = begin;
    for (std::size_t k = 1; k <= count && from < end; ++k) {
      const char* to = k == count ? end : begin + size / count * k;
      to = EntryEnd(std::max(to, from), end);
      parts.push_back(Part{});
      parts.back().begin = from;
      parts.back().end = to;
      from = to;
    }
    return parts;
  }

  // The byte after the individuals' last token, in the part that holds it.
  const char* EndOfLastToken(const std::vector<Part>& parts) const {
    for (const Part& part : parts) {
      const std::int64_t wanted = layout_.total - part.firstToken;  // tokens of this part still wanted
      if (wanted > part.tokens) continue;
      const char* after = part.begin;
      std::int64_t seen = 0;
      ForEachEntry(part.begin, part.end, [&](const char* token, std::size_t length) {
        after = token + length;
        return ++seen < wanted;
      });
      return after;
    }
    return nullptr;
  }

  // The locus and copy of a genotype field.
  void LocusOf(const RowPlace& place, std::int64_t genotype, int& locus, int& line) const {
    if (layout_.oneRow) {
      locus = static_cast<int>(genotype / s_.LINES);
      line = static_cast<int>(genotype % s_.LINES);
    } else {
      locus = static_cast<int>(genotype);
      line = place.row;
    }
  }

  // Checks every token and stores the genotypes whose codes the numbering
  // has; the codes it lacks are collected for numbering. The loop keeps what
  // it reads in locals, since a byte store may alias anything the compiler
  // would otherwise reload. A missing copy is left as the table starts.
  void CheckAndStore(Part& part) {
    if (part.firstToken >= layout_.total) return;
    const std::int64_t columns = static_cast<std::int64_t>(layout_.columns.size());
    const std::int64_t genotypesFrom = layout_.leadingTokens;
    const KnownCodes::Lookup known = known_.LookupIn(numbering_);
    const int missing = s_.MISSING;
    const bool oneRow = layout_.oneRow;
    RowPlace place = RowPlace::Of(layout_, part.firstToken);
    std::int64_t left = layout_.total - part.firstToken;  // the individuals' tokens still to come
    std::size_t rowStart = RowStart(place);               // the entry of the row's first locus (a row per copy)
    const char* at = part.begin;
    const char* const end = part.end;
    while (left > 0) {
      at = SkipSeparators(at, end);
      if (at == end) return;
      if (place.field >= genotypesFrom) {
        int code = 0;
        if (!ReadPlainInteger(at, end, code)) {
          GiveUp(part);
          return;
        }
        int locus = 0, line = 0;
        LocusOf(place, place.field - genotypesFrom, locus, line);
        const std::ptrdiff_t offset = table_.LocusOffset(locus);  // < 0: a locus the table does not hold
        const int index = code == missing ? kMissingCopy : known.Find(locus, code);
        if (index >= 0) {
          if (offset >= 0 && index != kMissingCopy) {
            const std::size_t entry = oneRow ? table_.Entry(s_, place.individual * s_.LINES + line, offset)
                                             : rowStart + static_cast<std::size_t>(offset);
            table_.StoreBesideOthers(entry, index);
          }
        } else {
          NoteNewCode(part, locus, code);
        }
      } else {
        const char* const token = at;
        at = EntryEnd(at, end);
        if (place.field < columns && !TakeColumn(part, place, token, static_cast<std::size_t>(at - token))) return;
      }
      --left;
      if (place.Advance(layout_)) rowStart = RowStart(place);
    }
  }

  // A code the numbering lacks, noted once per part in order of first
  // occurrence.
  static void NoteNewCode(Part& part, int locus, int code) {
    const std::uint64_t key = static_cast<std::uint64_t>(locus) << 32 | static_cast<std::uint32_t>(code);
    if (part.newSeen.insert(key).second) part.newCodes.emplace_back(locus, code);
  }

  // The entry of the first locus of the place's row, for rows of one copy.
  std::size_t RowStart(const RowPlace& place) const {
    return layout_.oneRow ? 0 : table_.Entry(s_, std::int64_t{place.individual} * s_.LINES + place.row, 0);
  }

  // A leading column: kept from an individual's first row (each field is
  // written by one part only), held for the check from a later one.
  bool TakeColumn(Part& part, const RowPlace& place, const char* token, std::size_t length) {
    const RowColumn column = layout_.columns[static_cast<std::size_t>(place.field)];
    LaterColumn taken{place.individual, column, 0, {}};
    if (column == RowColumn::kLabel) {
      std::memcpy(taken.label, token, std::min<std::size_t>(length, sizeof taken.label - 1));
    } else if (!PlainInteger(token, length, taken.value)) {
      return GiveUp(part);
    }
    if (place.row > 0) {
      part.laterColumns.push_back(taken);
      return true;
    }
    IndividualInfo& record = data_.Individuals[static_cast<std::size_t>(place.individual)];
    switch (column) {
      case RowColumn::kLabel: std::memcpy(record.label, taken.label, sizeof record.label); break;
      case RowColumn::kPop: record.pop = taken.value; break;
      case RowColumn::kPopflag: record.popflag = taken.value; break;
      case RowColumn::kPhenotype: record.phenotype = taken.value; break;
    }
    return true;
  }

  bool LaterRowsRepeatTheFirst(const Part& part) const {
    for (const LaterColumn& later : part.laterColumns) {
      const IndividualInfo& record = data_.Individuals[static_cast<std::size_t>(later.individual)];
      bool same = true;
      switch (later.column) {
        case RowColumn::kLabel: same = std::strcmp(later.label, record.label) == 0; break;
        case RowColumn::kPop: same = later.value == record.pop; break;
        case RowColumn::kPopflag: same = later.value == record.popflag; break;
        case RowColumn::kPhenotype: same = later.value == record.phenotype; break;
      }
      if (!same) return false;
    }
    return true;
  }

  // Numbers the parts' new codes part after part, which is file order, and
  // widens a packed table for an index it cannot hold.
  bool NumberNewCodes(const std::vector<Part>& parts) {
    bool numbered = false;
    for (const Part& part : parts) {
      for (const auto& [locus, code] : part.newCodes) {
        const int index = numbering_.IndexOf(locus, code);
        if (index >= kMostCodes) return false;
        table_.WidenFor(index);
        numbered = true;
      }
    }
    if (numbered) known_.CopyFrom(numbering_);
    return true;
  }

  // A part that met new codes, now numbered, is read once more: every code
  // it holds is known this time, so the pass stores the rest.
  void StoreNewlyNumbered(Part& part) {
    if (part.newCodes.empty()) return;
    part.newCodes.clear();
    part.laterColumns.clear();  // checked already
    CheckAndStore(part);
  }

  // Indices a one-byte table holds: widening further is left to the token
  // reader.
  static constexpr int kMostCodes = GenotypeTable::kNarrowMissing;
  // Stands for a missing copy among the indices: none reaches it.
  static constexpr int kMissingCopy = std::numeric_limits<int>::max();

  const Settings& s_;
  const RowLayout layout_;
  InputData& data_;
  GenotypeTable& table_;
  AlleleNumbering& numbering_;
  KnownCodes known_;
};

constexpr std::size_t kFirstBlockBytes = std::size_t{1} << 20;

// The largest block: no more than the rest of the file (and one byte to see
// its end).
std::size_t BufferBytes(std::FILE* stream, off_t start, const BlockPlan& plan) {
  std::size_t bytes = std::max<std::size_t>(plan.blockBytes, 16);
  struct stat file {};
  if (fstat(fileno(stream), &file) == 0 && S_ISREG(file.st_mode) && file.st_size >= start) {
    bytes = std::min(bytes, static_cast<std::size_t>(file.st_size - start) + 1);
  }
  return bytes;
}

}  // namespace

std::int64_t BlockBufferBytes(const BlockPlan& plan, std::int64_t fileBytes) {
  const auto block = std::min(static_cast<std::int64_t>(std::max<std::size_t>(plan.blockBytes, 16)),
                              SumOfBytes(std::max<std::int64_t>(fileBytes, 0), 1));
  return SumOfBytes(block, block / 2);
}

bool ReadIndividualsInBlocks(const Settings& s, std::FILE* stream, const BlockPlan& plan, InputData& data,
                             GenotypeTable& Genotypes, AlleleNumbering& numbering) {
  if (s.PHASEINFO != 0 || Genotypes.NarrowIndices() == 0) return false;
  const off_t start = ftello(stream);
  if (start < 0 || fseeko(stream, start, SEEK_SET) != 0) return false;
  BlockReader reader(s, data, Genotypes, numbering);
  // The first blocks are small and grow: a code new to the numbering costs
  // a search of its own, and most codes are met in the first rows. The
  // buffer grows with them, and its pages serve every later block.
  const std::size_t largest = BufferBytes(stream, start, plan);
  std::size_t wanted = std::min(kFirstBlockBytes, largest);  // bytes held before a block is read
  std::vector<char> buffer(wanted);
  std::size_t held = 0;    // bytes in buffer not yet read as tokens
  off_t heldFrom = start;  // the file position of buffer[0]
  std::int64_t done = 0;   // individuals' tokens read
  bool atEnd = false;
  while (done < reader.Total()) {
    if (!atEnd && held < wanted) {
      const std::size_t got = std::fread(buffer.data() + held, 1, wanted - held, stream);
      if (std::ferror(stream) != 0) return false;
      atEnd = got < wanted - held;
      held += got;
    }
    if (atEnd && held == 0) return false;  // the file ends early: the token reader says where
    // The block ends at its last separator, unless the file ends with it.
    const std::size_t cut =
        atEnd ? held : static_cast<std::size_t>(AfterLastSeparator(buffer.data(), buffer.data() + held) - buffer.data());
    if (cut == 0) {  // one token fills what is held
      wanted = held * 2;
      if (wanted > buffer.size()) buffer.resize(wanted);
      continue;
    }
    const char* last = nullptr;
    if (!reader.ReadBlock(buffer.data(), buffer.data() + cut, plan, done, last)) return false;
    if (last != nullptr) return fseeko(stream, heldFrom + static_cast<off_t>(last - buffer.data()), SEEK_SET) == 0;
    std::memmove(buffer.data(), buffer.data() + cut, held - cut);
    heldFrom += static_cast<off_t>(cut);
    held -= cut;
    wanted = std::max(std::min(wanted * 2, largest), buffer.size());
    buffer.resize(wanted);
  }
  return fseeko(stream, heldFrom, SEEK_SET) == 0;  // no individual tokens at all
}

}  // namespace veltro
