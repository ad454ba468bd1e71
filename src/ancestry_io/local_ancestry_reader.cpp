/*
 * Turns a local ancestry file into one dosage per requested sample and marker: the expected number
 * of allele copies from a chosen population. ReadLocalAncestry lets htslib detect the format, then
 * hands VCF and BCF to VcfAncestry and anything else to TableAncestry, which ReadAncestryTable
 * also feeds from a stream. The VCF path matches records to markers by exact place, while the
 * table path interpolates between rows that must be grouped by chromosome and sorted by position.
 * Both fill a zeroed sample-by-locus array and throw LocalAncestryError if a marker ends up with
 * no data, so a returned array holds no leftover zeros.
 */
#include "ancestry_io/local_ancestry_reader.h"

#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "ancestry_io/local_ancestry.h"
#include "ancestry_io/tab_fields.h"

namespace veltro {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Where(const std::string& fileName, long long line) {
  return Quoted(fileName) + " line " + std::to_string(line) + ": ";
}

// Each marker's loci by "CHROM:POS", in map order, and which have a value.
class MarkerPlaces {
 public:
  // Keeps a reference to markers, so the vector must outlive this object. Loci are pushed in
  // ascending order, which is what makes Take hand out markers sharing a place in map order.
  explicit MarkerPlaces(const std::vector<MarkerRow>& markers) : markers_(markers), filled_(markers.size(), 0) {
    for (std::size_t l = 0; l < markers.size(); ++l) {
      loci_[Key(markers[l].chromosome, markers[l].position)].push_back(static_cast<int>(l));
    }
  }
  // The chromosome name is compared as text, so "chr1:500" and "1:500" are different places.
  static std::string Key(const std::string& chromosome, long long position) {
    return chromosome + ":" + std::to_string(position);
  }
  // The next locus at this place without a value, -1 when the place is no
  // marker's; throws when every marker there has one.
  int Take(const std::string& chromosome, long long position, const std::string& where) {
    const auto found = loci_.find(Key(chromosome, position));
    if (found == loci_.end()) return -1;
    // Several markers may share a place, and each record there fills the next one. With loci 4 and
    // 5 both at 1:500, the first record gets 4, the second 5, and a third falls through to the
    // throw.
    for (int l : found->second) {
      if (filled_[static_cast<std::size_t>(l)] == 0) {
        filled_[static_cast<std::size_t>(l)] = 1;
        return l;
      }
    }
    throw LocalAncestryError(where + "a second record for marker " + markers_[static_cast<std::size_t>(found->second[0])].id +
                             " at " + Key(chromosome, position) + "; expected one per marker");
  }
  // Call after the last record. It reports the first marker in map order that Take never handed
  // out.
  void RequireAll(const std::string& fileName) const {
    for (std::size_t l = 0; l < markers_.size(); ++l) {
      if (filled_[l] != 0) continue;
      throw LocalAncestryError(Quoted(fileName) + ": no record for marker " + markers_[l].id + " at " +
                               Key(markers_[l].chromosome, markers_[l].position) + " (" + kMarkerTableName + " line " +
                               std::to_string(l + 2) + ")");
    }
  }

 private:
  const std::vector<MarkerRow>& markers_;
  std::map<std::string, std::vector<int>> loci_;
  std::vector<char> filled_;
};

// The zeros are only placeholders. The readers check that every marker was covered before the
// array is returned, because a leftover zero would look like a real dosage.
AncestryDosages EmptyDosages(const std::vector<MarkerRow>& markers, const std::vector<std::string>& samples) {
  AncestryDosages dosages;
  dosages.samples = static_cast<int>(samples.size());
  dosages.loci = static_cast<int>(markers.size());
  dosages.values.assign(samples.size() * markers.size(), 0.0f);
  return dosages;
}

// Values are laid out sample by sample, loci side by side: with 3 loci, sample 2 at locus 1 is
// element 2 * 3 + 1 = 7.
float& DosageAt(AncestryDosages& dosages, std::size_t sample, int locus) {
  return dosages.values[sample * static_cast<std::size_t>(dosages.loci) + static_cast<std::size_t>(locus)];
}

// ---- The VCF layouts --------------------------------------------------------

struct HtsCloser {
  void operator()(htsFile* file) const { hts_close(file); }
  void operator()(bcf_hdr_t* header) const { bcf_hdr_destroy(header); }
  void operator()(bcf1_t* record) const { bcf_destroy(record); }
};

bool DefinesFormat(const bcf_hdr_t* header, const char* id) {
  const int at = bcf_hdr_id2int(header, BCF_DT_ID, id);
  // INFO, FILTER and FORMAT names share one dictionary in htslib, so finding the id is not enough:
  // a DS declared only under INFO has to be turned down here.
  return at >= 0 && bcf_hdr_idinfo_exists(header, BCF_HL_FMT, at);
}

// The populations of the "##ancestry=<NAME=INDEX,...>" line, by index.
std::vector<std::string> AncestryList(const bcf_hdr_t* header, const std::string& fileName) {
  std::vector<std::string> names;
  for (int r = 0; r < header->nhrec; ++r) {
    // htslib keeps a header line it does not parse as a structure in value, and a structured one
    // as parallel keys and vals. Both forms are reduced to name and index pairs so that one check
    // below covers them.
    const bcf_hrec_t* record = header->hrec[r];
    if (record->key == nullptr || std::string(record->key) != "ancestry") continue;
    std::vector<std::pair<std::string, std::string>> pairs;
    if (record->value != nullptr) {  // kept as text
      std::string text = record->value;
      // Strips the angle brackets, so that "<A=0,B=1>" splits into A=0 and B=1.
      if (text.size() >= 2 && text.front() == '<' && text.back() == '>') text = text.substr(1, text.size() - 2);
      std::istringstream items(text);
      for (std::string item; std::getline(items, item, ',');) {
        const std::size_t equals = item.find('=');
        // An item without '=' becomes a name with an empty index, which the check below rejects
        // with the item quoted.
        pairs.emplace_back(item.substr(0, equals), equals == std::string::npos ? "" : item.substr(equals + 1));
      }
    } else {
      for (int k = 0; k < record->nkeys; ++k) pairs.emplace_back(record->keys[k], record->vals[k]);
    }
    for (const auto& [name, index] : pairs) {
      char* end = nullptr;
      const long at = std::strtol(index.c_str(), &end, 10);
      // The upper bound of 1000 keeps a stray large index from growing the vector without limit.
      if (name.empty() || index.empty() || *end != '\0' || at < 0 || at > 1000) {
        throw LocalAncestryError(Quoted(fileName) + ": the ancestry list's entry \"" + name + "=" + index +
                                 "\" is not NAME=INDEX with a whole index from 0");
      }
      // Entries may come in any order. An index that is skipped leaves an empty name: A=0 and C=2
      // give "A", "", "C".
      if (names.size() <= static_cast<std::size_t>(at)) names.resize(static_cast<std::size_t>(at) + 1);
      names[static_cast<std::size_t>(at)] = name;
    }
  }
  return names;
}

int PopulationIndex(const std::vector<std::string>& names, const std::string& population, const std::string& fileName) {
  // With no population asked for, index 0 is used and the file need not carry an ancestry list at
  // all.
  if (population.empty()) return 0;
  const auto found = std::find(names.begin(), names.end(), population);
  if (found == names.end()) {
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
    throw LocalAncestryError(Quoted(fileName) + ": population " + Quoted(population) +
                             " is not among the file's populations (" + (listed.empty() ? "none named" : listed) + ")");
  }
  return static_cast<int>(found - names.begin());
}

// The header lines of a text VCF, so that its records are named by line.
long long HeaderLines(const std::string& path) {
  // Opens the file a second time, so the position of the htsFile the records are read from is not
  // disturbed. If it cannot be opened the count is 0, which affects only the line numbers in
  // messages.
  BGZF* text = bgzf_open(path.c_str(), "r");
  if (text == nullptr) return 0;
  kstring_t line = KS_INITIALIZE;
  long long lines = 0;
  while (bgzf_getline(text, '\n', &line) >= 0 && line.l > 0 && line.s[0] == '#') ++lines;
  ks_free(&line);
  bgzf_close(text);
  return lines;
}

class VcfAncestry {
 public:
  // Borrows file, path and samples, which must outlive the object; the caller closes file. The
  // constructor consumes the header, so Read starts at the first record, and it settles the
  // layout, population and sample columns before any record is touched.
  VcfAncestry(const std::string& path, htsFile* file, const std::vector<MarkerRow>& markers,
              const std::vector<std::string>& samples, const std::string& population)
      : path_(path), file_(file), samples_(samples), places_(markers) {
    header_.reset(bcf_hdr_read(file_));
    if (!header_) throw LocalAncestryError(Quoted(path) + ": the VCF header cannot be read");
    const bool binary = hts_get_format(file_)->format == bcf;
    unit_ = binary ? " record " : " line ";
    line_ = binary ? 0 : HeaderLines(path);
    calls_ = DefinesFormat(header_.get(), "AN1") && DefinesFormat(header_.get(), "AN2");
    // The posteriors count only beside AN1 and AN2. A header with ANP1 and ANP2 alone is treated
    // as if it had neither.
    posteriors_ = calls_ && DefinesFormat(header_.get(), "ANP1") && DefinesFormat(header_.get(), "ANP2");
    if (!calls_ && !DefinesFormat(header_.get(), "DS")) {
      throw LocalAncestryError(Quoted(path) +
                               ": the header defines neither FORMAT DS (a dosage of first-population ancestry) nor "
                               "AN1 and AN2 (each haplotype's ancestry)");
    }
    // Haplotype calls win over DS when the header defines both, since they allow a population to
    // be chosen.
    if (calls_) {
      first_ = PopulationIndex(AncestryList(header_.get(), path), population, path);
    } else if (!population.empty()) {
      throw LocalAncestryError(Quoted(path) + ": a DS dosage has one population; population " + Quoted(population) +
                               " cannot be chosen");
    }
    // Columns are stored in the order of the samples asked for, which need not be the file's;
    // other samples in the file are ignored.
    for (const std::string& sample : samples_) {
      const int column = bcf_hdr_id2int(header_.get(), BCF_DT_SAMPLE, sample.c_str());
      if (column < 0) throw LocalAncestryError(Quoted(path) + ": sample " + Quoted(sample) + " is not in the file");
      columns_.push_back(column);
    }
  }

  // Meant to be called once, with the same markers the constructor got: the file is consumed and
  // the places filled as it goes.
  AncestryDosages Read(const std::vector<MarkerRow>& markers) {
    AncestryDosages dosages = EmptyDosages(markers, samples_);
    std::unique_ptr<bcf1_t, HtsCloser> record(bcf_init());
    for (;;) {
      const int status = bcf_read(file_, header_.get(), record.get());
      ++line_;
      // bcf_read returns -1 at the regular end of the file and lower values on errors, so the end
      // has to be told apart before the error test.
      if (status == -1) break;
      const std::string where = Quoted(path_) + unit_ + std::to_string(line_) + ": ";
      // A record can come back with errcode set although the read itself succeeded, so both are
      // tested. pos is 0-based, hence a POS of 0 arrives as -1 and is refused.
      if (status < -1 || record->errcode != 0 || record->pos < 0) {
        throw LocalAncestryError(where + "not a VCF record that can be read");
      }
      // The + 1 turns htslib's 0-based position into the 1-based one of the marker table.
      const int locus = places_.Take(bcf_seqname(header_.get(), record.get()), record->pos + 1, where);
      // Records away from the markers are skipped before their FORMAT fields are looked at, so
      // they may lack the ancestry fields altogether.
      if (locus < 0) continue;
      if (calls_) {
        ReadCalls(record.get(), where, dosages, locus);
      } else {
        ReadDosages(record.get(), where, dosages, locus);
      }
    }
    places_.RequireAll(path_);
    return dosages;
  }

  ~VcfAncestry() {
    // htslib grows these buffers with the C allocator, so they go back through free. Those never
    // used are still null, which free accepts.
    std::free(floats_);
    std::free(floats2_);
    std::free(ints_);
    std::free(ints2_);
  }

 private:
  // Values of one FORMAT field per sample; throws unless it is there.
  int Floats(bcf1_t* record, const char* field, float** values, int* capacity, const std::string& where) {
    const int count = bcf_get_format_float(header_.get(), record, field, values, capacity);
    if (count <= 0) throw LocalAncestryError(where + "no FORMAT " + field + " in the record");
    // The count covers all samples of the file, so dividing gives the values per sample: 400
    // values for 100 samples means 4 each. Callers use it as the stride to a sample's column.
    return count / bcf_hdr_nsamples(header_.get());
  }

  std::string MissingValue(const std::string& where, const char* field, std::size_t s) const {
    return where + "sample " + Quoted(samples_[s]) + " has no number in " + field;
  }

  void ReadDosages(bcf1_t* record, const std::string& where, AncestryDosages& dosages, int locus) {
    const int each = Floats(record, "DS", &floats_, &floatCapacity_, where);
    for (std::size_t s = 0; s < columns_.size(); ++s) {
      // Only the first DS value of a sample is read; each is the stride, not a number of values to
      // sum.
      const float value = floats_[static_cast<std::size_t>(columns_[s]) * static_cast<std::size_t>(each)];
      if (bcf_float_is_missing(value) || bcf_float_is_vector_end(value) || !std::isfinite(value)) {
        throw LocalAncestryError(MissingValue(where, "DS", s));
      }
      DosageAt(dosages, s, locus) = value;
    }
  }

  void ReadCalls(bcf1_t* record, const std::string& where, AncestryDosages& dosages, int locus) {
    int each1 = 0, each2 = 0;
    if (posteriors_) {
      each1 = Floats(record, "ANP1", &floats_, &floatCapacity_, where);
      each2 = Floats(record, "ANP2", &floats2_, &floatCapacity2_, where);
      // The population's index must fall inside each haplotype's list: index 2 needs at least
      // three posteriors. Without this check the reads below would run into the next sample's
      // values.
      if (each1 <= first_ || each2 <= first_) {
        throw LocalAncestryError(where + "ANP1/ANP2 hold " + std::to_string(std::min(each1, each2)) +
                                 " posteriors per haplotype; population index " + std::to_string(first_) +
                                 " needs more");
      }
    }
    // htslib gives a negative count both when the field is absent and when the header declares
    // another type, so either case ends in the same message.
    const int count1 = bcf_get_format_int32(header_.get(), record, "AN1", &ints_, &intCapacity_);
    const int count2 = bcf_get_format_int32(header_.get(), record, "AN2", &ints2_, &intCapacity2_);
    if (count1 <= 0 || count2 <= 0) throw LocalAncestryError(where + "no FORMAT AN1 and AN2 (as integers) in the record");
    const std::size_t calls1 = static_cast<std::size_t>(count1 / bcf_hdr_nsamples(header_.get()));
    const std::size_t calls2 = static_cast<std::size_t>(count2 / bcf_hdr_nsamples(header_.get()));
    for (std::size_t s = 0; s < columns_.size(); ++s) {
      const std::size_t column = static_cast<std::size_t>(columns_[s]);
      const std::int32_t call1 = ints_[column * calls1], call2 = ints2_[column * calls2];
      // The calls must be present even when the posteriors supply the dosage.
      if (call1 == bcf_int32_missing || call1 == bcf_int32_vector_end) throw LocalAncestryError(MissingValue(where, "AN1", s));
      if (call2 == bcf_int32_missing || call2 == bcf_int32_vector_end) throw LocalAncestryError(MissingValue(where, "AN2", s));
      double dosage = 0.0;
      if (posteriors_) {
        const float p1 = floats_[column * static_cast<std::size_t>(each1) + static_cast<std::size_t>(first_)];
        const float p2 = floats2_[column * static_cast<std::size_t>(each2) + static_cast<std::size_t>(first_)];
        // The marker that pads short lists is a NaN, so isfinite catches it along with real NaN
        // values.
        if (bcf_float_is_missing(p1) || !std::isfinite(p1)) throw LocalAncestryError(MissingValue(where, "ANP1", s));
        if (bcf_float_is_missing(p2) || !std::isfinite(p2)) throw LocalAncestryError(MissingValue(where, "ANP2", s));
        // Summed in double and rounded once to float, in the same way as DosageOf. Posteriors 0.75
        // and 0.5 for the population give 1.25.
        dosage = static_cast<double>(p1) + static_cast<double>(p2);
      } else {
        // Without posteriors each haplotype counts fully or not at all: calls 0 and 1 with
        // population index 0 give a dosage of 1.
        dosage = (call1 == first_ ? 1.0 : 0.0) + (call2 == first_ ? 1.0 : 0.0);
      }
      DosageAt(dosages, s, locus) = static_cast<float>(dosage);
    }
  }

  const std::string& path_;
  htsFile* file_;
  const std::vector<std::string>& samples_;
  MarkerPlaces places_;
  std::unique_ptr<bcf_hdr_t, HtsCloser> header_;
  const char* unit_ = " line ";  // how records are counted: lines of a text VCF, records of a BCF
  long long line_ = 0;           // the line (record) last read
  bool calls_ = false, posteriors_ = false;
  int first_ = 0;
  std::vector<int> columns_;  // each sample asked for: its column in the file
  // Buffers and capacities are passed back to htslib for each record and reused, growing when
  // needed. There are two of each kind because both haplotypes' values are needed at once.
  float* floats_ = nullptr;
  float* floats2_ = nullptr;
  std::int32_t* ints_ = nullptr;
  std::int32_t* ints2_ = nullptr;
  int floatCapacity_ = 0, floatCapacity2_ = 0, intCapacity_ = 0, intCapacity2_ = 0;
};

// ---- The forward-backward table ---------------------------------------------

const char* const kTableColumns[] = {"chromosome", "physical_position", "genetic_position", "genetic_marker_index"};
constexpr std::size_t kPlaceColumns = 4;
constexpr const char* kColumnSeparator = ":::";

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A comment "#...population...: NAME NAME ...", or nothing.
bool PopulationLine(const std::string& line, std::vector<std::string>& names) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  // The caller passes only lines starting with '#', so the colon is at 1 or later and the key
  // leaves out the '#'.
  std::string key = line.substr(1, colon - 1);
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (key.find("population") == std::string::npos) return false;
  names = Words(line.substr(colon + 1));
  return !names.empty();
}

struct HaplotypeColumn {
  std::string sample, haplotype, population;
};

// Splits "S1:::hap1:::A" at offsets 2 and 9 into "S1", "hap1" and "A". The 3 added each time is
// the length of the separator. Anything after the second separator belongs to the population.
bool SplitColumn(const std::string& name, HaplotypeColumn& column) {
  const std::size_t first = name.find(kColumnSeparator);
  if (first == std::string::npos) return false;
  const std::size_t second = name.find(kColumnSeparator, first + 3);
  if (second == std::string::npos) return false;
  column = {name.substr(0, first), name.substr(first + 3, second - first - 3), name.substr(second + 3)};
  return !column.sample.empty() && column.haplotype.rfind("hap", 0) == 0 && !column.population.empty();
}

double Number(const std::string& text, const std::string& where, const std::string& column) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // strtod accepts "nan" and "inf" and stops quietly at trailing text, so all of these are refused
  // here. The empty string needs its own test because its end pointer also sits on a terminator.
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
    throw LocalAncestryError(where + "column " + Quoted(column) + ": \"" + text + "\" is not a number");
  }
  return value;
}

class TableAncestry {
 public:
  // Keeps references to all four arguments, so they must live until Read returns.
  TableAncestry(const std::string& fileName, const std::vector<MarkerRow>& markers,
                const std::vector<std::string>& samples, const std::string& population)
      : fileName_(fileName), markers_(markers), samples_(samples), population_(population),
        dosages_(EmptyDosages(markers, samples)) {
    for (std::size_t l = 0; l < markers.size(); ++l) lociOf_[markers[l].chromosome].push_back(static_cast<int>(l));
    for (auto& [chromosome, loci] : lociOf_) {
      // ReadRow walks each chromosome's markers once, in step with the rows, which only works if
      // they ascend by position. The stable sort keeps markers at equal positions in map order.
      std::stable_sort(loci.begin(), loci.end(), [&](int a, int b) {
        return markers[static_cast<std::size_t>(a)].position < markers[static_cast<std::size_t>(b)].position;
      });
    }
  }

  // The line source is a callback that returns false at the end, so a stream and a compressed file
  // share this parser. Lines come without their LF; a CR left by Windows line ends is removed
  // here.
  AncestryDosages Read(const std::function<bool(std::string&)>& nextLine) {
    std::string line;
    long long number = 0;
    std::vector<std::string> named;
    for (;;) {
      if (!nextLine(line)) throw LocalAncestryError(Quoted(fileName_) + ": no header row after the comment lines");
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] != '#') break;
      std::vector<std::string> names;
      // If several comment lines list populations, the last one counts.
      if (PopulationLine(line, names)) named = names;
    }
    ReadHeader(SplitTabs(line), number, named);
    while (nextLine(line)) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Blank and comment lines between rows are skipped but still counted, so messages keep the
      // file's own line numbers.
      if (line.empty() || line[0] == '#') continue;
      ReadRow(SplitTabs(line), number);
    }
    // The last chromosome has no following row to trigger this, so its trailing markers are filled
    // here.
    FinishChromosome();
    // A check by chromosome is enough: once a chromosome has a row, ReadRow and FinishChromosome
    // between them give all its markers a value.
    for (std::size_t l = 0; l < markers_.size(); ++l) {
      if (seen_.count(markers_[l].chromosome) == 0) {
        throw LocalAncestryError(Quoted(fileName_) + ": no rows for chromosome " + Quoted(markers_[l].chromosome) +
                                 " of marker " + markers_[l].id + " (" + kMarkerTableName + " line " +
                                 std::to_string(l + 2) + ")");
      }
    }
    // Moves the result out, so Read can be used only once per object.
    return std::move(dosages_);
  }

 private:
  // named: the populations the comment lines list, or none.
  void ReadHeader(const std::vector<std::string>& header, long long number, const std::vector<std::string>& named) {
    const std::string where = Where(fileName_, number);
    for (std::size_t c = 0; c < kPlaceColumns; ++c) {
      if (header.size() <= c || header[c] != kTableColumns[c]) {
        throw LocalAncestryError(where + "expected column " + std::to_string(c + 1) + " to be " +
                                 Quoted(kTableColumns[c]) + ", found " +
                                 Quoted(header.size() > c ? header[c] : std::string()));
      }
    }
    // With a list from the comment lines, the columns may name only populations in it. Without
    // one, the list is built from the columns in order of first appearance, and its first entry
    // becomes the default population.
    std::vector<std::string> populations = named;
    std::vector<HaplotypeColumn> columns(header.size());
    for (std::size_t c = kPlaceColumns; c < header.size(); ++c) {
      if (!SplitColumn(header[c], columns[c])) {
        throw LocalAncestryError(where + "column " + std::to_string(c + 1) + " is " + Quoted(header[c]) +
                                 ", expected SAMPLE:::hapH:::POPULATION");
      }
      if (std::find(populations.begin(), populations.end(), columns[c].population) != populations.end()) continue;
      if (!named.empty()) {
        throw LocalAncestryError(where + "column " + Quoted(header[c]) + " names population " +
                                 Quoted(columns[c].population) + ", which the comment lines do not list");
      }
      populations.push_back(columns[c].population);
    }
    const std::string first = population_.empty() && !populations.empty() ? populations[0] : population_;
    // Also catches a header with no haplotype columns and no list, where first is still empty.
    if (std::find(populations.begin(), populations.end(), first) == populations.end()) {
      throw LocalAncestryError(Quoted(fileName_) + ": population " + Quoted(first) + " is not among the file's");
    }
    header_ = header;
    sampleOfColumn_.assign(header.size(), -1);
    std::vector<int> haplotypes(samples_.size(), 0);
    for (std::size_t s = 0; s < samples_.size(); ++s) {
      for (std::size_t c = kPlaceColumns; c < header.size(); ++c) {
        // A sample normally matches one column per haplotype, and all matching columns are later
        // added up. Columns of other populations keep -1 and are never parsed.
        if (columns[c].sample == samples_[s] && columns[c].population == first) {
          sampleOfColumn_[c] = static_cast<int>(s);
          ++haplotypes[s];
        }
      }
      if (haplotypes[s] == 0) {
        throw LocalAncestryError(where + "no column " + Quoted(samples_[s] + kColumnSeparator + "hapH" +
                                                                kColumnSeparator + first) +
                                 " for sample " + Quoted(samples_[s]));
      }
    }
    previous_.assign(header.size(), 0.0);
    current_.assign(header.size(), 0.0);
  }

  void ReadRow(const std::vector<std::string>& fields, long long number) {
    const std::string where = Where(fileName_, number);
    if (fields.size() != header_.size()) {
      throw LocalAncestryError(where + "expected " + std::to_string(header_.size()) + " tab-separated fields, found " +
                               std::to_string(fields.size()));
    }
    const std::string& chromosome = fields[0];
    const double position = Number(fields[1], where, kTableColumns[1]);
    if (chromosome != chromosome_) {
      // Must run before chromosome_ changes, since it fills the old chromosome's remaining markers
      // from previous_ and next_.
      FinishChromosome();
      if (!seen_.insert(chromosome).second) {
        throw LocalAncestryError(where + "chromosome " + Quoted(chromosome) +
                                 " again after other rows; the rows of a chromosome must be together");
      }
      chromosome_ = chromosome;
      // Needed even after FinishChromosome, which leaves rows_ alone for a chromosome that has no
      // markers.
      rows_ = 0;
      next_ = 0;
    } else if (position <= previousPosition_) {
      throw LocalAncestryError(where + "physical position " + fields[1] + " after " +
                               std::to_string(static_cast<long long>(previousPosition_)) +
                               "; expected increasing positions within a chromosome");
    }
    for (std::size_t c = kPlaceColumns; c < fields.size(); ++c) {
      if (sampleOfColumn_[c] >= 0) current_[c] = Number(fields[c], where, header_[c]);
    }
    const auto found = lociOf_.find(chromosome_);
    if (found != lociOf_.end()) {
      const std::vector<int>& loci = found->second;
      // next_ carries over from row to row, so each marker is assigned once, by the first row at
      // or beyond it.
      for (; next_ < loci.size(); ++next_) {
        const double bp = static_cast<double>(markers_[static_cast<std::size_t>(loci[next_])].position);
        if (bp > position) break;
        // Before the first row: its values; between rows: the straight line.
        if (rows_ == 0) {
          Assign(loci[next_], current_, current_, 0.0);
        } else {
          // For rows at 1000 and 2000 and a marker at 1250 the weight is 0.25, so column values
          // 0.8 and 0.4 give 0.7. A marker exactly on the row has weight 1 and takes that row's
          // values.
          Assign(loci[next_], previous_, current_, (bp - previousPosition_) / (position - previousPosition_));
        }
      }
    }
    // The row just read becomes the one before. The swap reuses the old storage, whose stale
    // values are overwritten by the next row before use.
    std::swap(previous_, current_);
    previousPosition_ = position;
    ++rows_;
  }

  // The markers of the chromosome beyond its last row take that row's values.
  void FinishChromosome() {
    // Nothing has been read yet when the first row calls this, so there are no values to extend.
    if (rows_ == 0) return;
    const auto found = lociOf_.find(chromosome_);
    if (found == lociOf_.end()) return;
    for (; next_ < found->second.size(); ++next_) Assign(found->second[next_], previous_, previous_, 0.0);
    rows_ = 0;
  }

  // The dosage at locus: per column before + weight (after - before),
  // summed in double over the sample's haplotypes in column order.
  void Assign(int locus, const std::vector<double>& before, const std::vector<double>& after, double weight) {
    std::vector<double> sums(samples_.size(), 0.0);
    for (std::size_t c = kPlaceColumns; c < header_.size(); ++c) {
      const int s = sampleOfColumn_[c];
      if (s >= 0) sums[static_cast<std::size_t>(s)] += before[c] + weight * (after[c] - before[c]);
    }
    for (std::size_t s = 0; s < samples_.size(); ++s) DosageAt(dosages_, s, locus) = static_cast<float>(sums[s]);
  }

  const std::string& fileName_;
  const std::vector<MarkerRow>& markers_;
  const std::vector<std::string>& samples_;
  const std::string& population_;
  AncestryDosages dosages_;
  std::map<std::string, std::vector<int>> lociOf_;  // each chromosome's loci by position
  std::vector<std::string> header_;
  std::vector<int> sampleOfColumn_;  // the sample asked for whose haplotype of the population a column holds, or -1
  std::set<std::string> seen_;
  std::string chromosome_;
  std::size_t next_ = 0;       // the chromosome's next marker without a value
  long long rows_ = 0;         // rows read of the chromosome
  double previousPosition_ = 0.0;
  std::vector<double> previous_, current_;  // by column: the row before, the row read
};

}  // namespace

AncestryDosages ReadAncestryTable(std::istream& in, const std::string& fileName, const std::vector<MarkerRow>& markers,
                                  const std::vector<std::string>& samples, const std::string& population) {
  TableAncestry table(fileName, markers, samples, population);
  // Errors name fileName only as a label; the stream is read from wherever it stands.
  return table.Read([&in](std::string& line) { return static_cast<bool>(std::getline(in, line)); });
}

AncestryDosages ReadLocalAncestry(const std::string& path, const std::vector<MarkerRow>& markers,
                                  const std::vector<std::string>& samples, const std::string& population) {
  // This setting is global to htslib and stays in force after the function returns.
  hts_set_log_level(HTS_LOG_OFF);  // standard error carries progress only; every fault is thrown
  {
    // The inner scope closes this handle before the table branch opens the path again from its
    // start. The VcfAncestry object is declared later and so is destroyed first, while the file it
    // borrows is still open.
    std::unique_ptr<htsFile, HtsCloser> file(hts_open(path.c_str(), "r"));
    if (!file) throw LocalAncestryError("cannot open " + Quoted(path) + ": " + std::strerror(errno));
    const htsExactFormat format = hts_get_format(file.get())->format;
    if (format == vcf || format == bcf) {
      VcfAncestry vcf(path, file.get(), markers, samples, population);
      return vcf.Read(markers);
    }
  }
  // Anything else is read as the table, plain or compressed.
  BGZF* text = bgzf_open(path.c_str(), "r");
  if (text == nullptr) throw LocalAncestryError("cannot open " + Quoted(path));
  kstring_t line = KS_INITIALIZE;
  // The line buffer and the BGZF handle are plain C resources, so both the normal return and the
  // catch block have to call this exactly once.
  const auto close = [&] {
    ks_free(&line);
    bgzf_close(text);
  };
  try {
    TableAncestry table(path, markers, samples, population);
    AncestryDosages dosages = table.Read([&](std::string& next) {
      const int got = bgzf_getline(text, '\n', &line);
      // bgzf_getline returns -1 at the end of the file and less on a read or decompression error.
      // Keeping them apart stops a damaged file from passing as a shorter one.
      if (got < -1) throw LocalAncestryError(Quoted(path) + ": the compressed text cannot be read");
      if (got == -1) return false;
      next.assign(line.s, line.l);
      return true;
    });
    close();
    return dosages;
  } catch (...) {
    close();
    throw;
  }
}

std::vector<std::string> MemberSampleIds(const std::vector<SampleRow>& table, const std::vector<char>& isMember) {
  // The two vectors are matched by index alone, so differing lengths would pair samples with the
  // wrong flags or read past the end.
  if (table.size() != isMember.size()) {
    throw LocalAncestryError(Quoted(kSampleTableName) + " describes " + std::to_string(table.size()) +
                             " samples, expected one per individual of the data file (" +
                             std::to_string(isMember.size()) + ")");
  }
  std::vector<std::string> ids;
  for (std::size_t n = 0; n < table.size(); ++n) {
    // Ids keep the table's order: flags 1, 0, 1 return the first and third sample.
    if (isMember[n] != 0) ids.push_back(table[n].sampleId);
  }
  return ids;
}

}  // namespace veltro
