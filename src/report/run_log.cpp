/*
 * Writes the run log as text and reads it back, and converts the settings to and from named
 * records. A record is one line of tab-separated fields whose first field names its kind; Escape
 * and Unescape keep tabs and line breaks inside a field from being taken for separators.
 * FormatRunLog and ParseRecord are two halves of one format, so a kind or field changed in one
 * needs the same change in the other. Numbers are written so that they read back to the same
 * value, except phase times, which are rounded to milliseconds. Readers return false or a message
 * instead of throwing.
 */
#include "report/run_log.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <type_traits>
#include <variant>

#include "config/key_table.h"

namespace veltro {
namespace {

constexpr const char* kMemoryUnit = "KiB";  // of the peak-memory record

// The backslash is escaped too; otherwise a field holding a real backslash followed by t would
// come back as a tab.
std::string Escape(const std::string& field) {
  std::string out;
  for (char c : field) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A backslash that ends the field has nothing to escape and is kept as it is.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char next = field[++i];
    // Any other escaped character stands for itself, which is also how a doubled backslash becomes
    // a single one.
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return out;
}

// Cuts at raw tabs first and unescapes afterwards; the other order would split fields at tabs that
// belong to them. The result has at least one field, "" for an empty line, so callers may read
// fields[0] freely.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(Unescape(line.substr(start, tab - start)));
  }
  fields.push_back(Unescape(line.substr(start)));
  return fields;
}

void Record(std::string& text, std::initializer_list<std::string> fields) {
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) text += '\t';
    text += Escape(field);
    first = false;
  }
  text += '\n';
}

// The fixed width of eight digits is what ReadHex insists on: 255 is written as 000000ff. The
// ninth char holds the terminating zero.
std::string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08" PRIx32, value);
  return text;
}

// Tries more and more digits until the text reads back to the same double: 0.1 stops at once,
// while 1234567 needs seven digits because six give 1.23457e+06. Seventeen digits are enough for
// any finite IEEE double. NaN equals nothing, so its loop runs to the end and leaves "nan".
std::string ShortestDouble(double value) {
  char text[32];
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

bool ReadLong(const std::string& text, long long& value) {
  // strtoll would take an empty text as 0 with nothing left over, so it has to be refused
  // beforehand.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno when the number is out of range but never clears it; without the reset an
  // older error would fail a good number.
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 10);
  return *end == '\0' && errno == 0;
}

bool ReadHex(const std::string& text, std::uint32_t& value) {
  if (text.size() != 8) return false;
  char* end = nullptr;
  value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), &end, 16));
  return *end == '\0';
}

bool ReadDouble(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod also reads "nan" and "inf", so what ShortestDouble writes for such values is accepted.
  value = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

// One record into log; false when its fields do not read.
bool ParseRecord(const std::vector<std::string>& f, RunLog& log) {
  const std::string& kind = f[0];
  const std::size_t n = f.size();
  long long number = 0;
  // For kinds with exactly one value. The count is checked before f[1] is read, so a record with
  // no value clears the field and fails.
  auto text = [&](std::string& field) {
    field = n >= 2 ? f[1] : "";
    return n == 2;
  };
  auto integer = [&](auto& field) {
    if (n != 2 || !ReadLong(f[1], number)) return false;
    // The cast takes its type from the field, so one lambda serves members of different integer
    // types.
    field = static_cast<std::remove_reference_t<decltype(field)>>(number);
    return true;
  };
  if (kind == "version") return text(log.version);
  if (kind == "folder") return text(log.folder);
  if (kind == "started") return text(log.started);
  if (kind == "ended") return text(log.ended);
  if (kind == "report-error") return text(log.reportError);
  if (kind == "ending") return text(log.ending);
  if (kind == "stream") return text(log.stream);
  if (kind == "message") return text(log.message);
  if (kind == "command") {
    // A command may have any number of words, even none: f holds at least the kind, so begin() + 1
    // is valid.
    log.command.assign(f.begin() + 1, f.end());
    return true;
  }
  if (kind == "genotypes") {
    // FormatRunLog writes the note only for text genotypes, so both three and four fields are
    // correct.
    if (n != 3 && n != 4) return false;
    log.genotypesFrom = f[1];
    log.genotypesFile = f[2];
    log.genotypesNote = n == 4 ? f[3] : "";
    return true;
  }
  if (kind == "setting") {
    if (n != 3) return false;
    // Kinds that may occur several times are appended, here as for files, phases, inflation and
    // shards; for the others a later record replaces an earlier one.
    log.settings.emplace_back(f[1], f[2]);
    return true;
  }
  if (kind == "input" || kind == "output") {
    // Built before the field count is known, hence the guard on the name.
    FileRecord file{n > 1 ? f[1] : "", 0, 0};
    // Negative sizes are refused before the cast, which would turn -1 into a huge unsigned number.
    if (n != 4 || !ReadLong(f[2], number) || number < 0 || !ReadHex(f[3], file.crc32)) return false;
    file.bytes = static_cast<std::uint64_t>(number);
    (kind == "input" ? log.inputs : log.outputs).push_back(file);
    return true;
  }
  if (kind == "seed") {
    // The seed has 32 bits: 4294967295 is the largest accepted, and 4294967296 would become 0 in
    // the cast.
    if (n != 3 || !ReadLong(f[1], number) || number < 0 || number > 0xFFFFFFFFLL) return false;
    log.seed = static_cast<std::uint32_t>(number);
    log.seedSource = f[2];
    return true;
  }
  if (kind == "phase") {
    PhaseRecord phase{f.size() > 1 ? f[1] : "", 0.0};
    if (n != 3 || !ReadDouble(f[2], phase.seconds)) return false;
    log.phases.push_back(phase);
    return true;
  }
  if (kind == "inflation") {
    double value = 0.0;
    if (n != 3 || !ReadDouble(f[2], value)) return false;
    log.inflation.emplace_back(f[1], value);
    return true;
  }
  if (kind == "rate") {
    if (n != 3 || !ReadDouble(f[1], log.rate)) return false;
    log.rateSource = f[2];
    return true;
  }
  if (kind == "peak-memory") {
    // The unit may be absent, but a unit other than KiB is refused, since the number is stored
    // without conversion.
    if ((n != 2 && !(n == 3 && f[2] == kMemoryUnit)) || !ReadLong(f[1], number)) return false;
    log.peakMemoryKib = static_cast<long>(number);
    return true;
  }
  if (kind == "shard") {
    if (n != 3) return false;
    log.shards.emplace_back(f[1], f[2]);
    return true;
  }
  if (kind == "threads") return integer(log.threads);
  if (kind == "cases") return integer(log.cases);
  if (kind == "controls") return integer(log.controls);
  if (kind == "status") return integer(log.status);
  return true;  // a record of a later version
}

}  // namespace

std::vector<std::pair<std::string, std::string>> SettingRecords(const Settings& settings) {
  std::vector<std::pair<std::string, std::string>> records;
  for (const ParamKey& key : ParamKeys()) {
    // Each key holds a pointer to a member of Settings in a variant; the visit picks the
    // conversion from the member's type. What is neither text nor double is written as an int.
    std::string value = std::visit(
        [&](auto member) -> std::string {
          const auto& field = settings.*member;
          using Field = std::decay_t<decltype(field)>;
          if constexpr (std::is_same_v<Field, std::string>) return field;
          else if constexpr (std::is_same_v<Field, double>) return ShortestDouble(field);
          else return std::to_string(static_cast<int>(field));
        },
        key.field);
    records.emplace_back(key.name, value);
  }
  return records;
}

std::string ApplySettingRecords(const std::vector<std::pair<std::string, std::string>>& records,
                                Settings& settings) {
  // Stops at the first record with an unknown name or unreadable value and returns that name.
  // Records before it stay applied, and settings without a record keep their values.
  for (const auto& record : records) {
    // Named apart: a lambda may not capture a structured binding in C++17.
    const std::string& name = record.first;
    const std::string& value = record.second;
    const ParamKey* key = FindParamKey(name);
    if (key == nullptr) return name;
    const bool applied = std::visit(
        [&](auto member) {
          auto& field = settings.*member;
          using Field = std::decay_t<decltype(field)>;
          long long number = 0;
          if constexpr (std::is_same_v<Field, std::string>) {
            field = value;
            return true;
          } else if constexpr (std::is_same_v<Field, double>) {
            return ReadDouble(value, field);
          } else {
            if (!ReadLong(value, number)) return false;
            field = static_cast<Field>(number);
            // Converts back to see whether the value fitted: 2 put into a bool returns as 1 and is
            // refused instead of being silently changed.
            return static_cast<long long>(field) == number;
          }
        },
        key->field);
    if (!applied) return name;
  }
  return "";
}

std::string FormatRunLog(const RunLog& log) {
  std::string text;
  Record(text, {kRunLogMagic, "1"});
  Record(text, {"version", log.version});
  std::string command = "command";
  // Record takes a list fixed when the code is written, so the command, whose length varies, is
  // joined by hand with the same escaping.
  for (const std::string& word : log.command) command += '\t' + Escape(word);
  text += command + '\n';
  Record(text, {"folder", log.folder});
  Record(text, {"started", log.started});
  Record(text, {"ended", log.ended});
  for (const auto& [key, value] : log.settings) Record(text, {"setting", key, value});
  for (const FileRecord& file : log.inputs) {
    Record(text, {"input", file.name, std::to_string(file.bytes), Hex8(file.crc32)});
  }
  Record(text, {"seed", std::to_string(log.seed), log.seedSource});
  // Records with nothing to say are left out, so after reading such a log the field keeps the
  // value it had.
  if (!log.stream.empty()) Record(text, {"stream", log.stream});
  if (!log.rateSource.empty()) Record(text, {"rate", ShortestDouble(log.rate), log.rateSource});
  if (log.genotypesFrom == "binary") Record(text, {"genotypes", log.genotypesFrom, log.genotypesFile});
  if (log.genotypesFrom == "text") Record(text, {"genotypes", log.genotypesFrom, log.genotypesFile, log.genotypesNote});
  Record(text, {"threads", std::to_string(log.threads)});
  // A negative count means not known and is not written; 0 is a real count and is.
  if (log.cases >= 0) Record(text, {"cases", std::to_string(log.cases)});
  if (log.controls >= 0) Record(text, {"controls", std::to_string(log.controls)});
  for (const PhaseRecord& phase : log.phases) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", phase.seconds);
    Record(text, {"phase", phase.name, seconds});
  }
  for (const auto& [key, value] : log.inflation) Record(text, {"inflation", key, ShortestDouble(value)});
  Record(text, {"peak-memory", std::to_string(log.peakMemoryKib), kMemoryUnit});
  for (const auto& [folder, chromosomes] : log.shards) Record(text, {"shard", folder, chromosomes});
  for (const FileRecord& file : log.outputs) {
    Record(text, {"output", file.name, std::to_string(file.bytes), Hex8(file.crc32)});
  }
  if (!log.reportError.empty()) Record(text, {"report-error", log.reportError});
  Record(text, {"status", std::to_string(log.status)});
  // Comes near the end because ParseRunLog takes its presence as proof that the log was not cut
  // short; new records belong above it.
  Record(text, {"ending", log.ending});
  Record(text, {"message", log.message});
  return text;
}

// Adds to log without clearing it, so pass a fresh one; after a failure it holds the records read
// before the bad line.
std::string ParseRunLog(const std::string& text, RunLog& log) {
  std::istringstream lines(text);
  std::string line;
  // Only the magic and its tab are compared; the rest of the first line is not looked at.
  if (!std::getline(lines, line) || line.rfind(std::string(kRunLogMagic) + '\t', 0) != 0) {
    return "line 1: expected \"" + std::string(kRunLogMagic) + "\", found \"" + line.substr(0, 40) + "\"";
  }
  bool ended = false;
  // Counting starts at 2 because the first line is already consumed, so messages give the line an
  // editor shows.
  for (int number = 2; std::getline(lines, line); ++number) {
    const std::vector<std::string> fields = SplitFields(line);
    if (!ParseRecord(fields, log)) {
      return "line " + std::to_string(number) + ": malformed \"" + fields[0] + "\" record";
    }
    // Reading goes on after this record, since the message follows it.
    ended = ended || fields[0] == "ending";
  }
  if (!ended) return "the log ends before its \"ending\" record (truncated?)";
  return "";
}

}  // namespace veltro
