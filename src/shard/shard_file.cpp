/*
 * Writes and reads a shard's partial file without copying its series. ShardFileBody lists the
 * series as byte views in a fixed order, and ShardFileHead adds up their sizes to write the text
 * in front of them. ParseShardFile goes the other way: ReadHead walks the head line by line
 * through HeadLines and finds the identity and the body, then TakeValues lays typed views over the
 * body. The order and counts in ShardFileBody and ParseShardFile must change together, since the
 * body carries no marks between its series.
 */
#include "shard/shard_file.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace veltro {
namespace {

// The body is the raw memory of these types, so their sizes are part of the format.
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE single and double precision");

// Looks at the byte of a 32-bit 1 that lies first in memory, which is 1 only when the low byte
// comes first.
bool LittleEndian() {
  const std::uint32_t one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

template <class T>
std::string_view BytesOf(const ValuesView<T>& values) {
  return std::string_view(reinterpret_cast<const char*>(values.values), values.count * sizeof(T));
}

// Views count values of T in bytes at `at`, advancing it; false when the
// body ends first.
template <class T>
bool TakeValues(std::string_view bytes, std::size_t& at, std::int64_t count, ValuesView<T>& values) {
  // A negative count wraps to a huge size here, but the test of count below refuses it. The
  // subtraction there cannot wrap, because at moves only by sizes already found to fit.
  const std::size_t size = static_cast<std::size_t>(count) * sizeof(T);
  if (count < 0 || bytes.size() - at < size) return false;
  values = ValuesView<T>(reinterpret_cast<const T*>(bytes.data() + at), static_cast<std::size_t>(count));
  at += size;
  return true;
}

// getline yields no field for nothing after a last tab, so "pad" and a tab give one field, not
// two, and an empty line gives none.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  std::istringstream in{std::string(line)};
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

bool ReadCount(const std::string& text, long long low, long long& number) {
  char* end = nullptr;
  number = std::strtoll(text.c_str(), &end, 10);
  // strtoll stops at the first character it cannot use, so the end must be the terminator: "12x"
  // is refused. Empty text would pass that test, hence its own.
  return !text.empty() && *end == '\0' && number >= low;
}

// The head's lines in turn, from bytes at `at`.
class HeadLines {
 public:
  // The bytes are viewed and the name is held by reference, so both must outlive this object.
  HeadLines(std::string_view bytes, const std::string& name) : bytes_(bytes), name_(name) {}
  // The next line's fields, which must number `count` and begin with key;
  // else problem() tells why.
  bool Next(const char* key, std::size_t count, std::vector<std::string>& fields) {
    ++line_;
    const std::size_t end = bytes_.find('\n', at_);
    if (end == std::string::npos) return Fail(std::string("ends before its \"") + key + "\" line");
    fields = Fields(bytes_.substr(at_, end - at_));
    // The line is consumed and its fields are handed over before they are checked. ReadHead relies
    // on this: it asks for "body" and, when that fails, examines the same fields as a pad or
    // chromosome line.
    at_ = end + 1;
    if (fields.size() != count || fields[0] != key) {
      return Fail(std::string("expected a \"") + key + "\" line of " + std::to_string(count) + " fields, found \"" +
                  (fields.empty() ? std::string() : fields[0]) + "\" with " + std::to_string(fields.size()));
    }
    return true;
  }
  // A count in field `index` of fields, at least low.
  bool Count(const std::vector<std::string>& fields, std::size_t index, long long low, long long& number) {
    if (ReadCount(fields[index], low, number)) return true;
    return Fail("\"" + fields[0] + "\" needs a whole number of at least " + std::to_string(low) + ", not \"" +
                fields[index] + "\"");
  }
  // The `size` bytes after the line just read.
  bool Block(long long size, std::string_view& block) {
    if (size < 0 || bytes_.size() - at_ < static_cast<std::size_t>(size)) return Fail("is shorter than its head says (truncated?)");
    block = bytes_.substr(at_, static_cast<std::size_t>(size));
    at_ += static_cast<std::size_t>(size);
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }
  const std::string& problem() const { return problem_; }
  bool Fail(const std::string& what) {
    problem_ = "\"" + name_ + "\" line " + std::to_string(line_) + ": " + what;
    return false;
  }

 private:
  std::string_view bytes_;
  const std::string& name_;
  std::size_t at_ = 0;
  // Counts the lines Next has asked for; line breaks inside a block taken by Block do not add to
  // it.
  int line_ = 0;
  std::string problem_;
};

// Fills part as the lines come, so after a failure part holds whatever was read up to then.
std::string ReadHead(HeadLines& head, ShardPart& part, std::string_view& identity, std::string_view& body) {
  std::vector<std::string> f;
  long long number = 0, second = 0;
  if (!head.Next(kShardFileMagic, 2, f)) return head.problem();
  // Fail returns false, not the message, so the comma discards its result and returns the text it
  // has just stored.
  if (f[1] != "1") return head.Fail("version " + f[1] + " of the format; this program reads version 1"), head.problem();
  if (!head.Next("genome-loci", 2, f) || !head.Count(f, 1, 1, number)) return head.problem();
  part.genomeLoci = static_cast<int>(number);
  if (!head.Next("chromosomes", 2, f)) return head.problem();
  part.chromosomeList = f[1];
  if (!head.Next("groups", 2, f) || !head.Count(f, 1, 1, number)) return head.problem();
  part.controls = number == 2;
  if (!head.Next("members", 3, f) || !head.Count(f, 1, 0, number) || !head.Count(f, 2, 0, second)) {
    return head.problem();
  }
  part.caseMembers = number;
  part.controlMembers = second;
  if (!head.Next("data-sets", 2, f) || !head.Count(f, 1, 0, number)) return head.problem();
  part.dataSets = static_cast<int>(number);
  // The identity is itself text of several lines, so it is taken by its byte count rather than
  // searched for an end.
  if (!head.Next("identity", 2, f) || !head.Count(f, 1, 0, number) || !head.Block(number, identity)) {
    return head.problem();
  }
  // The chromosome lines follow the identity, up to the body.
  part.chromosomes.clear();
  while (true) {
    std::vector<std::string> line;
    // On failure problem() already says that a "body" line was expected. That message is returned
    // when the line turns out to be neither pad nor chromosome, or when the bytes ran out and line
    // stayed empty.
    if (head.Next("body", 2, line)) {
      if (!head.Count(line, 1, 0, number) || !head.Block(number, body)) return head.problem();
      break;
    }
    // A pad of no spaces arrives as a single field, because Fields drops the empty one after the
    // tab.
    const bool pad = !line.empty() && line[0] == "pad" &&
                     (line.size() == 1 || (line.size() == 2 && line[1].find_first_not_of(' ') == std::string::npos));
    if (pad) continue;
    if (line.size() != 4 || line[0] != "chromosome") return head.problem();
    long long first = 0, loci = 0;
    if (!head.Count(line, 2, 0, first) || !head.Count(line, 3, 1, loci)) return head.problem();
    // The end may equal the genome's count: of 100 loci, first 60 with 40 loci fits and with 41
    // does not.
    if (first + loci > part.genomeLoci) return head.Fail("chromosome " + line[1] + " ends past the genome's loci"), head.problem();
    part.chromosomes.push_back(Chromosome{line[1], LocusSpan{static_cast<int>(first), static_cast<int>(loci)}});
  }
  if (!head.AtEnd()) return head.Fail("has bytes after its body"), head.problem();
  // Not head.problem(), which still holds the message of the last failed try for "body".
  return "";
}

}  // namespace

std::int64_t ShardLoci(const ShardPart& part) {
  std::int64_t loci = 0;
  for (const Chromosome& chromosome : part.chromosomes) loci += chromosome.loci.loci;
  return loci;
}

std::string IdentityText(const RunLog& identity) { return FormatRunLog(identity); }

std::vector<std::string_view> ShardFileBody(const ShardPart& part) {
  std::vector<std::string_view> body = {BytesOf(part.caseAncestry), BytesOf(part.caseNullVariance)};
  // Each member's ancestry is written only with controls; the data sets' sums always have a place,
  // an empty one when there are no data sets.
  if (part.controls) {
    body.insert(body.end(), {BytesOf(part.controlAncestry), BytesOf(part.controlNullVariance),
                             BytesOf(part.memberAncestry)});
  }
  body.push_back(BytesOf(part.dataSetSums));
  return body;
}

std::string ShardFileHead(const ShardPart& part) {
  std::size_t bodyBytes = 0;
  for (const std::string_view piece : ShardFileBody(part)) bodyBytes += piece.size();
  const std::string identity = IdentityText(part.identity);
  std::string text = std::string(kShardFileMagic) + "\t1\n";
  text += "genome-loci\t" + std::to_string(part.genomeLoci) + "\n";
  text += "chromosomes\t" + part.chromosomeList + "\n";
  text += "groups\t" + std::string(part.controls ? "2" : "1") + "\n";
  text += "members\t" + std::to_string(part.caseMembers) + "\t" + std::to_string(part.controlMembers) + "\n";
  text += "data-sets\t" + std::to_string(part.dataSets) + "\n";
  // Nothing separates the identity from the line after it; its byte count alone tells the reader
  // where that line begins.
  text += "identity\t" + std::to_string(identity.size()) + "\n" + identity;
  for (const Chromosome& chromosome : part.chromosomes) {
    text += "chromosome\t" + chromosome.name + "\t" + std::to_string(chromosome.loci.first) + "\t" +
            std::to_string(chromosome.loci.loci) + "\n";
  }
  // Formed before the padding, because its length depends on the digits of the count. With 300
  // bytes of text, 5 for an empty pad line and 10 for this line, the sum 315 leaves 3 over 8, so 5
  // spaces bring the head to 320. The outer remainder turns 8 spaces into 0.
  const std::string bodyLine = "body\t" + std::to_string(bodyBytes) + "\n";
  const std::size_t padLine = std::string("pad\t\n").size();
  const std::size_t spaces = (8 - (text.size() + padLine + bodyLine.size()) % 8) % 8;
  return text + "pad\t" + std::string(spaces, ' ') + "\n" + bodyLine;
}

std::string ParseShardFile(std::string_view bytes, const std::string& name, ShardPart& part) {
  part = ShardPart{};
  // The values are viewed in place, never converted, so the machine's byte order must be the
  // file's.
  if (!LittleEndian()) return "\"" + name + "\": shard files are read on little-endian machines only";
  HeadLines head(bytes, name);
  std::string_view identity, body;
  std::string problem = ReadHead(head, part, identity, body);
  if (!problem.empty()) return problem;
  // In the body the doubles come before the floats, so a start at a multiple of 8 aligns every
  // value of both types.
  if (reinterpret_cast<std::uintptr_t>(body.data()) % alignof(double) != 0) {
    return "\"" + name + "\": its body does not start at a multiple of 8 bytes (a head without its pad line?)";
  }
  problem = ParseRunLog(std::string(identity), part.identity);
  if (!problem.empty()) return "\"" + name + "\" identity, " + problem;
  const std::int64_t loci = ShardLoci(part);
  const std::int64_t groups = part.controls ? 2 : 1;
  std::size_t at = 0;
  // Each step runs only if those before it succeeded, since at is the start of the next series
  // only then.
  bool whole = TakeValues(body, at, loci, part.caseAncestry) && TakeValues(body, at, loci, part.caseNullVariance);
  if (part.controls) {
    whole = whole && TakeValues(body, at, loci, part.controlAncestry) &&
            TakeValues(body, at, loci, part.controlNullVariance) &&
            TakeValues(body, at, (part.caseMembers + part.controlMembers) * loci, part.memberAncestry);
  }
  // With 100 loci, controls, 3 cases, 2 controls and 2 data sets, the four double series take 3200
  // bytes, the members 5 x 100 floats or 2000, and the sums 2 x 2 x 100 floats or 1600: 6800 in
  // all.
  whole = whole && TakeValues(body, at, part.dataSets * groups * loci, part.dataSetSums);
  // Bytes left over are refused like missing ones, as either means that the counts in the head do
  // not match the body.
  if (!whole || at != body.size()) {
    return "\"" + name + "\": its body holds " + std::to_string(body.size()) +
           " bytes, not the series its head describes";
  }
  return "";
}

}  // namespace veltro
