// The block reader against the token reader: on clean files both fill the
// same arrays under every cut of the file into blocks and parts; on files
// the block reader does not take, the run prints and stores exactly what the
// token reader alone does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "input/block_reader.h"
#include "input/datain.h"
#include "input/reader.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::CallResult;
using testing_support::RunCaptured;
using testing_support::ScratchDir;

// Everything a read leaves behind, in comparable form.
struct Outcome {
  CallResult call;
  std::vector<std::string> labels;
  std::vector<int> columns;  // pop, popflag, phenotype of each individual
  std::vector<int> codes;    // the file code of every copy, or 999999 where missing
  std::vector<int> counts;   // codes numbered per locus
  std::vector<int> fixed;    // fixed alleles of the non-polymorphic markers
  int width = 0;

  // A read that ends the run leaves arrays nothing reads: only what it
  // printed and its status count then.
  bool operator==(const Outcome& o) const {
    const bool sameEnd = call.output == o.call.output && call.ended == o.call.ended && call.status == o.call.status;
    return sameEnd && (call.ended || (labels == o.labels && columns == o.columns && codes == o.codes &&
                                      counts == o.counts && fixed == o.fixed && width == o.width));
  }
};

// held, when not empty, are the only loci the table keeps (a shard's); the
// codes are then read through ExpandCopies, every individual's copies in
// the genome's layout.
Outcome Read(const Settings& s, const std::string& text, const BlockPlan& plan,
             const std::vector<LocusSpan>& held = {}) {
  ScratchDir dir;
  dir.Write("data", text);
  InputData data;
  data.MapDistances.assign(s.NUMLOCI, 0.0);
  data.MarkerNames.assign(s.NUMLOCI, MarkerName{});
  data.Individuals.assign(s.NUMINDS, IndividualInfo{});
  data.PhaseInfo.assign(static_cast<std::size_t>(s.NUMLOCI) * s.NUMINDS, 0.0);
  data.FixedAlleles.assign(s.NONPOLYMORPHICMARKERS, 0);
  data.NonPolymorphicNames.assign(s.NONPOLYMORPHICMARKERS, MarkerName{});
  GenotypeTable table;
  table.KeepLoci(s.NUMLOCI, held);
  table.TryAssignMissing(CountOf({s.LINES, s.NUMLOCI, s.NUMINDS}));
  AlleleNumbering numbering;
  Outcome out;
  out.call = RunCaptured([&] { ReadInputFile(s, (dir.path() / "data").string(), data, table, numbering, plan); });
  for (const IndividualInfo& individual : data.Individuals) {
    out.labels.push_back(individual.label);
    out.columns.insert(out.columns.end(), {individual.pop, individual.popflag, individual.phenotype});
  }
  if (numbering.Loci() == s.NUMLOCI) {
    Settings expanding = s;
    expanding.MISSING = -1;  // below every allele index, unlike the file's code
    std::vector<int> copies;
    for (int n = 0; n < s.NUMINDS; ++n) {
      const int* expanded = ExpandCopies(expanding, table, n, copies);
      for (int at = 0; at < s.LINES * s.NUMLOCI; ++at) {
        const int index = expanded[at];
        out.codes.push_back(index < 0 ? 999999 : numbering.CodeOf(at % s.NUMLOCI, index));
      }
    }
    for (int l = 0; l < s.NUMLOCI; ++l) out.counts.push_back(numbering.Count(l));
  }
  out.fixed = data.FixedAlleles;
  out.width = table.BitsPerCopy();
  return out;
}

// The cuts tried: a block of a few tokens split among up to 7 threads, and
// one block for the whole file.
const std::vector<BlockPlan> kPlans = {{1, 16, 1}, {3, 40, 1}, {7, 23, 1}, {2, 1 << 20, 1}, {7, 1 << 20, 1}};

struct Cohort {
  const char* name;
  Settings settings;
  std::string text;
};

Settings Layout(int inds, int loci, int lines, int label, int pop, int flag, int phenotype, int extra,
                int oneRow, int missing) {
  Settings s;
  s.NUMINDS = inds;
  s.NUMLOCI = loci;
  s.LINES = lines;
  s.LABEL = label;
  s.POPDATA = pop;
  s.POPFLAG = flag;
  s.PHENOTYPE = phenotype;
  s.EXTRACOLS = extra;
  s.ONEROWPERIND = oneRow;
  s.MISSING = missing;
  return s;
}

// A data file for the settings: codes from `alleles` (the missing code
// among them now and then), labels of up to 13 characters, separators of
// every kind and length.
std::string WriteCohort(const Settings& s, const std::vector<int>& alleles) {
  std::uint32_t state = 2027;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  const char* separators[] = {" ", "\t", "  ", "\n", " \n\t"};
  std::string text;
  const auto token = [&](const std::string& value) {
    text += value;
    text += separators[next(5)];
  };
  if (s.MARKERNAMES != 0) {
    for (int l = 0; l < s.NUMLOCI; ++l) token("marker" + std::to_string(l));
  }
  if (s.MAPDISTANCES != 0) {
    for (int l = 0; l < s.NUMLOCI; ++l) token(l == 0 ? "-1" : "0.05");
  }
  const int rows = s.ONEROWPERIND != 0 ? 1 : s.LINES;
  const int perRow = s.ONEROWPERIND != 0 ? s.NUMLOCI * s.LINES : s.NUMLOCI;
  for (int n = 0; n < s.NUMINDS; ++n) {
    const std::string label = std::string("individual", 1 + n % 10) + std::to_string(n);
    const std::string pop = std::to_string(1 + n % 3), flag = std::to_string(n % 2), phenotype = n % 4 == 0 ? "-1" : "1";
    for (int r = 0; r < rows; ++r) {
      if (s.LABEL != 0) token(label);
      if (s.POPDATA != 0) token(pop);
      if (s.POPFLAG != 0) token(flag);
      if (s.PHENOTYPE != 0) token(phenotype);
      for (int e = 0; e < s.EXTRACOLS; ++e) token(e == 0 ? "x.y" : "extra-column-text");
      for (int g = 0; g < perRow; ++g) {
        token(next(20) == 0 ? std::to_string(s.MISSING) : std::to_string(alleles[next(static_cast<std::uint32_t>(alleles.size()))]));
      }
      text += "\n";
    }
  }
  for (int k = 0; k < s.NONPOLYMORPHICMARKERS; ++k) token("fixed" + std::to_string(k));
  for (int k = 0; k < s.NONPOLYMORPHICMARKERS; ++k) token(std::to_string(k + 1));
  return text;
}

std::vector<Cohort> CleanCohorts() {
  std::vector<Cohort> cohorts;
  const auto add = [&](const char* name, Settings s, const std::vector<int>& alleles) {
    cohorts.push_back({name, s, WriteCohort(s, alleles)});
  };
  add("a row per copy with every column", Layout(9, 7, 2, 1, 1, 1, 1, 0, 0, -9), {1, 2});
  add("one row per individual, extra columns", Layout(8, 6, 2, 1, 1, 0, 1, 2, 1, -9), {101, 105, 110});
  add("haploid without columns", Layout(12, 5, 1, 0, 0, 0, 0, 0, 0, -9), {1, 2});
  add("missing code 0 among many codes", Layout(10, 4, 2, 1, 0, 0, 1, 0, 0, 0), {1, 2, 3, 4, 5, 6, 7, -3});
  Settings header = Layout(7, 6, 2, 1, 1, 0, 1, 1, 0, -9);
  header.MARKERNAMES = 1;
  header.MAPDISTANCES = 1;
  header.NONPOLYMORPHICMARKERS = 2;
  add("marker rows before and fixed markers after", header, {1, 2});
  add("triploid, one row per individual", Layout(6, 5, 3, 0, 1, 0, 1, 0, 1, -9), {-1, 1, 2});
  return cohorts;
}

TEST(BlockReader, CleanFilesGiveTheTokenReadersArraysUnderEveryCut) {
  for (const Cohort& cohort : CleanCohorts()) {
    const Outcome expected = Read(cohort.settings, cohort.text, BlockPlan{});
    ASSERT_FALSE(expected.call.ended) << cohort.name << ": " << expected.call.output;
    for (const BlockPlan& plan : kPlans) {
      EXPECT_TRUE(Read(cohort.settings, cohort.text, plan) == expected)
          << cohort.name << ", " << plan.threads << " threads, blocks of " << plan.blockBytes;
    }
  }
}

// A table that holds some loci only (a shard's) gets, under every cut, the
// whole read's copies at those loci and missing elsewhere; every locus's
// codes are numbered as in the whole read.
TEST(BlockReader, ATableOfSomeLociHoldsTheWholeReadsCopiesThere) {
  for (const Cohort& cohort : CleanCohorts()) {
    const Settings& s = cohort.settings;
    const std::vector<LocusSpan> held = {{1, 2}, {s.NUMLOCI - 1, 1}};
    Outcome expected = Read(s, cohort.text, BlockPlan{});
    for (std::size_t at = 0; at < expected.codes.size(); ++at) {
      const int l = static_cast<int>(at % static_cast<std::size_t>(s.NUMLOCI));
      if (l != 1 && l != 2 && l != s.NUMLOCI - 1) expected.codes[at] = 999999;
    }
    EXPECT_TRUE(Read(s, cohort.text, BlockPlan{}, held) == expected) << cohort.name << ", the token reader";
    for (const BlockPlan& plan : kPlans) {
      EXPECT_TRUE(Read(s, cohort.text, plan, held) == expected)
          << cohort.name << ", " << plan.threads << " threads, blocks of " << plan.blockBytes;
    }
  }
}

// Whether the block reader itself takes the file's individuals (with the
// header rows skipped), and the first token it leaves after them.
bool TakenByBlocks(const Settings& s, const std::string& text, const BlockPlan& plan, std::string& after) {
  ScratchDir dir;
  dir.Write("data", text + " after");
  std::FILE* stream = std::fopen((dir.path() / "data").c_str(), "r");
  std::string token;
  const int header = (s.MARKERNAMES != 0 ? s.NUMLOCI : 0) + (s.MAPDISTANCES != 0 ? s.NUMLOCI : 0);
  for (int k = 0; k < header; ++k) ReadField(stream, kNameWidth, token);
  InputData data;
  data.Individuals.assign(s.NUMINDS, IndividualInfo{});
  GenotypeTable table;
  table.TryAssignMissing(CountOf({s.LINES, s.NUMLOCI, s.NUMINDS}));
  AlleleNumbering numbering;
  numbering.Reset(s.NUMLOCI);
  const bool taken = ReadIndividualsInBlocks(s, stream, plan, data, table, numbering);
  after.clear();
  if (taken) ReadField(stream, kSkippedWidth, after);
  std::fclose(stream);
  return taken;
}

TEST(BlockReader, CleanFilesAreTakenAndTheStreamLeftAfterTheLastIndividual) {
  for (const Cohort& cohort : CleanCohorts()) {
    for (const BlockPlan& plan : kPlans) {
      std::string after;
      EXPECT_TRUE(TakenByBlocks(cohort.settings, cohort.text, plan, after)) << cohort.name;
      EXPECT_EQ(after, cohort.settings.NONPOLYMORPHICMARKERS > 0 ? "fixed0" : "after") << cohort.name;
    }
  }
}

// Files the block reader gives back to the token reader: each case edits a
// clean file; the whole outcome (console text, end of the run, arrays) must
// be the token reader's.
TEST(BlockReader, FilesItDoesNotTakeReadAsTheTokenReaderReadsThem) {
  const Settings base = Layout(6, 5, 2, 1, 1, 0, 1, 0, 0, -9);
  const std::string clean = WriteCohort(base, {1, 2});
  const auto replaceNth = [](std::string text, const std::string& from, const std::string& to, int nth) {
    std::size_t at = 0;
    for (int k = 0; k <= nth; ++k) at = text.find(from, k == 0 ? 0 : at + 1);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  std::string manyCodes;  // one locus with 300 codes: the table must widen
  Settings wide = Layout(150, 1, 2, 0, 0, 0, 0, 0, 0, -9);
  for (int copy = 0; copy < 300; ++copy) manyCodes += std::to_string(1000 + copy) + "\n";
  Settings phase = base;
  phase.PHASEINFO = 1;
  std::string withPhase;
  for (int n = 0; n < base.NUMINDS; ++n) {
    for (int r = 0; r < 2; ++r) withPhase += "i" + std::to_string(n) + " 3 1 1 2 1 2 1\n";
    withPhase += "0.5 0.5 0.5 0.5 0.5\n";
  }
  struct Case {
    const char* name;
    Settings settings;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a genotype written as a real", base, replaceNth(clean, " 2", " 2.0", 7)},
      {"a plus sign", base, replaceNth(clean, " 1", " +1", 3)},
      {"a code of ten digits", base, replaceNth(clean, " 2", " 2000000000", 5)},
      {"Windows line ends", base, replaceNth(clean, "\n", "\r\n", 4)},
      {"rows that disagree on the phenotype", base, replaceNth(clean, "individual0 1 -1", "individual0 1 1", 1)},
      {"a file that ends early", base, clean.substr(0, clean.size() / 2)},
      {"a token too many", base, clean + " 7\n"},
      {"a locus with more codes than a byte indexes", wide, manyCodes},
      {"phase rows", phase, withPhase},
  };
  for (const Case& c : cases) {
    const Outcome expected = Read(c.settings, c.text, BlockPlan{});
    for (const BlockPlan& plan : {BlockPlan{1, 1 << 20, 1}, BlockPlan{3, 32, 1}}) {
      EXPECT_TRUE(Read(c.settings, c.text, plan) == expected) << c.name << ", " << plan.threads << " threads";
    }
  }
}

}  // namespace
}  // namespace veltro
