// `veltro check` on the small fixture with one mistake per folder: the line
// that names the mistake, and the exit status.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::RunProgram;
using testing_support::ScratchDir;

// The fixture is read from the source tree through a path set at build time. The tests copy its
// files into a scratch folder and change only the copies, so one test cannot spoil the input of
// another.
const std::filesystem::path kSmall = std::filesystem::path(VELTRO_FIXTURES) / "small";

// The data file in three pieces, so that a case can spoil one and join it with the other two. The
// names row and the distances row each hold one entry for each of the 3 loci, and they stand in
// this order above the individuals.
const std::string kNames = "m1 m2 m3\n";
// A -1 opens a chromosome and is not a length, so this is one chromosome of three loci. The
// centimorgans case writes -1 5 40 and gets 5 + 40 = 45.00 Morgans, while -1 -1 0.4 makes two
// chromosomes of 1 and 2 loci.
const std::string kDistances = "-1 0.05 0.4\n";
// Two rows for each of 4 individuals: label, population, phenotype, then 3 allele codes, so 6
// entries a row. Phenotype 1 is a case and 0 a control, two of each. Two of the 24 allele codes
// are the missing code -9. The counts in the expected lines below rest on these numbers, so a
// change here changes them too.
const std::string kRows =
    "ind1 3 1 1 2 1\n"
    "ind1 3 1 2 2 -9\n"
    "ind2 3 1 2 1 2\n"
    "ind2 3 1 2 2 1\n"
    "ind3 3 0 1 1 1\n"
    "ind3 3 0 2 1 2\n"
    "ind4 3 0 1 -9 2\n"
    "ind4 3 0 1 2 2\n";

// Replaces each occurrence from left to right and returns the changed copy. The text comes back
// unchanged when the pattern is absent, so a pattern that no longer fits the fixture leaves a case
// without its mistake. The pattern must not be empty, since an empty one is found at every
// position and the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text. Turning "\n" into "\r\n" depends on this: a
  // search from the same position would find the new "\n" again and never finish.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// One row of the table: a change to a good folder, the arguments that follow "check" on the
// command line, and what the program must answer. An empty argument list runs the check on the
// settings files alone.
struct CheckCase {
  // Names the case in the trace of a failed expectation; it is not compared with the output.
  const char* mistake;
  std::function<void(const ScratchDir&)> make;  // turns the fixture's folder into the mistake
  std::vector<std::string> args;
  // 1 goes with the cases that expect an error. A warning alone leaves it at 0, so a case of that
  // kind is told from a clean one by its line.
  int status;
  // Given without its line end, but with any leading spaces, as the "  fix:" lines have them.
  std::string line;  // a whole line of the output
};

// WriteData supplies the whole data file, while WriteResults edits the results file as it stands.
// Calls of WriteResults therefore add up, which the case of differing marker names uses.
void WriteData(const ScratchDir& dir, const std::string& text) { dir.Write("smalldata", text); }
void WriteResults(const ScratchDir& dir, const std::string& from, const std::string& to) {
  dir.Write("smalldata_f", Replaced(dir.Read("smalldata_f"), from, to));
}

// The table is built on the first call and kept until the program ends, so the reference stays
// valid. The cases do not depend on their order, because each one starts from its own fresh
// folder.
const std::vector<CheckCase>& Cases() {
  static const std::vector<CheckCase> cases = {
      {"nothing wrong",
       [](const ScratchDir&) {},
       {},
       0,
       "veltro check: 0 errors, 0 warnings; the run would start cleanly."},
      {"Windows line ends in the data file",
       [](const ScratchDir& d) { WriteData(d, Replaced(kNames + kDistances + kRows, "\n", "\r\n")); },
       {},
       1,
       "error: smalldata: 10 lines end with a carriage return (Windows line ends); it becomes part of the last "
       "entry of the line"},
      {"byte-order mark",
       [](const ScratchDir& d) { WriteData(d, "\xEF\xBB\xBF" + kNames + kDistances + kRows); },
       {},
       1,
       "error: smalldata: the file begins with a byte-order mark, which becomes part of its first entry"},
      {"letters as alleles",
       [](const ScratchDir& d) {
         // A stands for 1 and C for 2, and the two missing codes stay -9. That leaves 24 - 2 = 22
         // codes written with letters, the count in the expected line.
         WriteData(d, kNames + kDistances +
                          "ind1 3 1 A C A\nind1 3 1 C C -9\nind2 3 1 C A C\nind2 3 1 C C A\n"
                          "ind3 3 0 A A A\nind3 3 0 C A C\nind4 3 0 A -9 C\nind4 3 0 A C C\n");
       },
       {},
       1,
       "error: smalldata: 22 allele codes are written with letters (first: individual 1, locus 1, \"A\"); they "
       "would all read as 0"},
      {"NUMINDS above the rows", [](const ScratchDir&) {}, {"-N", "5"}, 1, "  fix: set NUMINDS 4"},
      {"NUMLOCI above the entries",
       [](const ScratchDir&) {},
       {"-L", "4"},
       1,
       "error: smalldata: lines 1 and 2 (the marker names and map distances) and the rows of individuals hold 3 "
       "loci where NUMLOCI is 4"},
      {"a names row short of NUMLOCI",
       [](const ScratchDir& d) { WriteData(d, "m1 m2\n" + kDistances + kRows); },
       {},
       1,
       "error: smalldata: line 1 (the marker names) holds 2 entries where NUMLOCI is 3"},
      {"no phenotype column",
       [](const ScratchDir& d) {
         // The third column is taken out of each row, which leaves label, population and 3 codes:
         // 5 entries where 3 + 3 = 6 are called for.
         WriteData(d, kNames + kDistances +
                          "ind1 3 1 2 1\nind1 3 2 2 -9\nind2 3 2 1 2\nind2 3 2 2 1\n"
                          "ind3 3 1 1 1\nind3 3 2 1 2\nind4 3 1 -9 2\nind4 3 1 2 2\n");
       },
       {},
       1,
       "error: smalldata: the rows of individuals hold 5 entries where the settings call for 6: 2 columns before "
       "the 3 allele codes, where the settings (LABEL 1, POPDATA 1, POPFLAG 0, PHENOTYPE 1, EXTRACOLS 0) call for 3"},
      {"no label column",
       [](const ScratchDir& d) {
         // Each label stands on two rows, and Replaced takes out both. The rows then have 5
         // entries, as in the case before, but begin with a number; that is why this case looks
         // for the fix line, which tells the two apart.
         std::string rows = kRows;
         for (const char* label : {"ind1 ", "ind2 ", "ind3 ", "ind4 "}) rows = Replaced(rows, label, "");
         WriteData(d, kNames + kDistances + rows);
       },
       {},
       1,
       "  fix: the rows begin with a number, not a label: set LABEL 0 (or add a label to each row)"},
      {"each individual on one row",
       [](const ScratchDir& d) {
         // The two rows of an individual are woven together locus by locus: 1 2 1 and 2 2 -9
         // become 1 2 2 2 1 -9. With the three leading columns that makes 3 + 2 x 3 = 9 entries.
         WriteData(d, kNames + kDistances +
                          "ind1 3 1 1 2 2 2 1 -9\nind2 3 1 2 2 1 2 2 1\nind3 3 0 1 2 1 1 1 2\n"
                          "ind4 3 0 1 1 -9 2 2 2\n");
       },
       {},
       1,
       "error: smalldata: the rows of individuals hold 9 entries where the settings call for 6: each individual "
       "stands on one row"},
      {"marker names and distances swapped",
       [](const ScratchDir& d) { WriteData(d, kDistances + kNames + kRows); },
       {},
       1,
       "error: smalldata: the first row holds numbers and the second 3 words (first: locus 1, \"m1\"): the "
       "marker-name and map-distance rows are swapped"},
      {"centimorgans",
       [](const ScratchDir& d) { WriteData(d, kNames + "-1 5 40\n" + kRows); },
       {},
       1,
       "error: smalldata: chromosome 1 is 45.00 Morgans long: the map distances look like centimorgans"},
      {"phenotypes coded 2 and 1, no controls",
       [](const ScratchDir& d) {
         // The inner replacement must come first. In the other order the controls would turn from
         // 0 to 1 and then, with the cases, to 2. As written, ind1 and ind2 end as 2 and ind3 and
         // ind4 as 1, hence 2 cases, 0 controls and 2 other. The population 3 in the pattern keeps
         // the allele codes out of it.
         WriteData(d, kNames + kDistances + Replaced(Replaced(kRows, " 3 1 ", " 3 2 "), " 3 0 ", " 3 1 "));
       },
       {},
       1,
       "error: smalldata: phenotype codes: 2 cases (1), 0 controls (0), 2 other: no controls for the case-control "
       "test (WHICHTEST 2)"},
      // -9 is how `veltro prepare` writes a sample of neither group; elsewhere
      // it is a code like any other than 1 and 0.
      {"phenotype -9 outside a prepared folder",
       [](const ScratchDir& d) { WriteData(d, kNames + kDistances + Replaced(kRows, "ind4 3 0 ", "ind4 3 -9 ")); },
       {},
       0,
       "warning: smalldata: phenotype codes: 2 cases (1), 1 controls (0), 1 other (first: individual 4, \"-9\"), "
       "which belong to neither group"},
      {"phenotype -9 in a prepared folder",
       [](const ScratchDir& d) {
         // The same data as in the case before. Only the two files written next to it differ, and
         // with them the -9 no longer brings a warning.
         WriteData(d, kNames + kDistances + Replaced(kRows, "ind4 3 0 ", "ind4 3 -9 "));
         d.Write("prepare.log", "veltro prepare\nGenotypes: set.bed\n");
         d.Write("markers.tsv", "name\tchromosome\tbp\tcM\tid\tallele1\tallele2\n");
       },
       {},
       0,
       "veltro check: 0 errors, 0 warnings; the run would start cleanly."},
      {"phenotypes -9 and 5 in a prepared folder",
       [](const ScratchDir& d) {
         // Both controls are gone, one to -9 and one to 5. The case of phenotypes coded 2 and 1
         // gets an error for having no controls; this one passes -T 1 and expects status 0. The -9
         // is counted apart from the 5, which is still worth a warning.
         WriteData(d, kNames + kDistances +
                          Replaced(Replaced(kRows, "ind4 3 0 ", "ind4 3 -9 "), "ind3 3 0 ", "ind3 3 5 "));
         d.Write("prepare.log", "veltro prepare\n");
         d.Write("markers.tsv", "name\n");
       },
       {"-T", "1"},
       0,
       "warning: smalldata: phenotype codes: 2 cases (1), 0 controls (0), 1 neither (-9), 1 other, which belong to "
       "neither group"},
      {"an allele code the results file lacks",
       [](const ScratchDir& d) { WriteResults(d, "   2   0.800 0.300", "   3   0.800 0.300"); },
       {},
       1,
       "error: smalldata_f: 1 mismatch with the data file, first: Locus 1 (marker m1): the results file smalldata_f "
       "gives the allele codes 1 3, the data file smalldata has 1 2; code 3 is not in the data file; code 2 is "
       "missing from the results file."},
      {"allele codes in another order",
       [](const ScratchDir& d) {
         // Both lines are swapped in one pattern, so each code keeps its own frequencies and only
         // the order changes. That is a warning, where the unknown code of the case before is an
         // error.
         WriteResults(d, "   1   0.200 0.700\n   2   0.800 0.300", "   2   0.800 0.300\n   1   0.200 0.700");
       },
       {},
       0,
       "warning: smalldata_f: 1 locus lists its alleles in another order than their first appearance in the data "
       "file (first: locus 1 lists 2 1, the data file has 1 2); the run matches them by code"},
      {"marker names that differ",
       [](const ScratchDir& d) {
         // Locus 1 gets the name the data file has and locus 2 a different one. The expected count
         // of 1 mismatch thus also shows that a matching name is accepted and that locus 3, left
         // without a name, is not counted.
         WriteResults(d, "Locus 1 :", "Locus 1 : m1");
         WriteResults(d, "Locus 2 :", "Locus 2 : mX");
       },
       {},
       1,
       "error: smalldata_f: 1 mismatch with the data file, first: Locus 2 (marker m2): the results file smalldata_f "
       "names the marker \"mX\", the data file smalldata \"m2\"."},
      {"a proportion above 1",
       [](const ScratchDir& d) { WriteResults(d, ":  0.300 0.700", ":  1.050 -0.050"); },
       {},
       1,
       "error: smalldata_f: 1 estimate lies outside its range, first the ancestry proportion of individual 1: 1.05 "
       "(valid between 0 and 1)"},
      {"a frequency that is not a number",
       [](const ScratchDir& d) { WriteResults(d, "   2   0.500 0.850", "   2   0.500 n/a"); },
       {},
       1,
       "error: smalldata_f: 1 allele frequency is not a number, first \"n/a\" (locus 3, allele 2, population 2)"},
      {"a negative rate",
       [](const ScratchDir& d) { WriteResults(d, "r = 2.0000", "r = -0.1"); },
       {},
       1,
       "error: smalldata_f: 1 estimate lies outside its range, first the rate: -0.1 (valid between 0 and 1000000)"},
      // The run reads these two as it reads the file without them.
      {"Windows line ends in the results file",
       [](const ScratchDir& d) { d.Write("smalldata_f", Replaced(d.Read("smalldata_f"), "\n", "\r\n")); },
       {},
       0,
       "veltro check: 0 errors, 0 warnings; the run would start cleanly."},
      {"tabs in the ancestry table",
       [](const ScratchDir& d) { WriteResults(d, "    3 :  ", "\t3\t:\t"); },
       {},
       0,
       "veltro check: 0 errors, 0 warnings; the run would start cleanly."},
      {"an output that is an input",
       [](const ScratchDir& d) {
         // The results file is looked for under the data file's name with "_f" added, so both are
         // renamed together. With -o x the run would write x_acas, now the name of its own input.
         std::filesystem::rename(d.path() / "smalldata", d.path() / "x_acas");
         std::filesystem::rename(d.path() / "smalldata_f", d.path() / "x_acas_f");
       },
       {"-i", "x_acas", "-o", "x"},
       1,
       "error: OUTFILE x: The output file \"x_acas\" is the same file as the data file \"x_acas\", which the run "
       "would overwrite."},
      {"a run log that is the data file",
       [](const ScratchDir& d) {
         // Here the clash is with the run log, the output name with ".log" added: -o study gives
         // study.log, which -i names as the data file. The results file needs the matching name
         // study.log_f.
         d.Write("study.log", d.Read("smalldata"));
         d.Write("study.log_f", d.Read("smalldata_f"));
       },
       {"-i", "study.log", "-o", "study"},
       1,
       "error: OUTFILE study: The output file \"study.log\" is the same file as the data file \"study.log\", which "
       "the run would overwrite."},
      {"a report file linked to the results file",
       [](const ScratchDir& d) {
         // The two names differ, so comparing them as text would not find the clash; the link has
         // to be followed to the file behind it. The link's target is relative and resolves inside
         // the scratch folder.
         std::filesystem::create_symlink("smalldata_f", d.path() / "small_summary.txt");
       },
       {},
       1,
       "error: OUTFILE small: The output file \"small_summary.txt\" is the same file as the results file "
       "\"smalldata_f\", which the run would overwrite."},
      {"a run log over the preparation's log",
       [](const ScratchDir& d) { d.Write("prepare.log", "veltro prepare\n"); },
       {"-o", "prepare"},
       1,
       "error: OUTFILE prepare: The output file \"prepare.log\" is the same file as the log of the preparation "
       "\"prepare.log\", which the run would overwrite."},
      {"the output lock linked to the marker table",
       [](const ScratchDir& d) {
         // The table is written first so that the link points to a file that exists. The lock
         // counts as an output too, since writing through the link would destroy the marker table.
         d.Write("markers.tsv", "id\n");
         std::filesystem::create_symlink("markers.tsv", d.path() / "small.lock");
       },
       {},
       1,
       "error: OUTFILE small: The output file \"small.lock\" is the same file as the marker table \"markers.tsv\", "
       "which the run would overwrite."},
      {"series files of an earlier run",
       [](const ScratchDir& d) {
         // "small" is the output name the fixture's settings give, as the other expected lines
         // show, so these two names look like results of an earlier run under the same name.
         d.Write("small_actr", "0.5 \n");
         d.Write("small_test2", "0.5 \n");
       },
       {"-T", "1"},
       0,
       "warning: small_actr, small_test2: 2 result files of an earlier run that this run would not rewrite would "
       "stand beside its own"},
      {"files of an earlier run's long options",
       [](const ScratchDir& d) {
         // The expected line names the files in another order than they are written here, so its
         // order does not come from their creation.
         for (const char* name : {"small_perm_z", "small_perm_gw", "small_rate.tsv"}) d.Write(name, "0.5 \n");
       },
       {},
       0,
       "warning: small_rate.tsv, small_perm_z, small_perm_gw: 3 result files of an earlier run that this run would "
       "not rewrite would stand beside its own"},
      {"files of the same long options",
       [](const ScratchDir& d) {
         // The same three files as in the case before. With the two options that produce them, the
         // run would rewrite them, so nothing old would be left beside its results and no warning
         // is due.
         for (const char* name : {"small_perm_z", "small_perm_gw", "small_rate.tsv"}) d.Write(name, "0.5 \n");
       },
       {"--permutations", "9", "--estimate-rate"},
       0,
       "veltro check: 0 errors, 0 warnings; the run would start cleanly."},
      {"no data file", [](const ScratchDir& d) { std::filesystem::remove(d.path() / "smalldata"); }, {}, 1,
       "error: smalldata: the data file cannot be opened"},
      {"no results file", [](const ScratchDir& d) { std::filesystem::remove(d.path() / "smalldata_f"); }, {}, 1,
       "error: smalldata_f: the clustering results file cannot be opened"},
      {"a setting refused",
       [](const ScratchDir&) {},
       {"-N", "0"},
       1,
       "error: mainparams: the settings are refused (see the message above)"},
      {"more shards than chromosomes",
       [](const ScratchDir&) {},
       {"--shards", "2"},
       1,
       "error: smalldata: --shards 2: the data file holds 1 chromosome"},
      {"fewer planned loci than chromosomes",
       [](const ScratchDir& d) { WriteData(d, kNames + "-1 -1 -1\n" + kRows); },
       {"--plan-loci", "2"},
       1,
       "error: smalldata: --plan-loci 2: the data file holds 3 chromosomes"},
  };
  return cases;
}

// Runs the program once for each row of the table, in a new folder each time. A failed expectation
// does not stop the loop, so one run of the test reports every case that is off.
TEST(CheckCommand, NamesEachMistakeOnceWithItsFix) {
  for (const CheckCase& c : Cases()) {
    SCOPED_TRACE(c.mistake);
    ScratchDir dir;
    // The four files come first, because the step that makes the mistake edits, renames or removes
    // what is already there.
    for (const char* name : {"mainparams", "extraparams", "smalldata", "smalldata_f"}) dir.CopyIn(kSmall / name, name);
    c.make(dir);
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = RunProgram(dir.path(), VELTRO_BINARY, args);
    EXPECT_EQ(result.status, c.status) << result.output;
    // The newline put in front lets the very first line match like any other, and the one behind
    // the text rejects a longer line that merely begins with it. Other lines may stand around it.
    EXPECT_NE(("\n" + result.output).find("\n" + c.line + "\n"), std::string::npos) << result.output;
  }
}

// A pre-flight writes nothing: not the estimates, not the dump, no series.
TEST(CheckCommand, LeavesTheFolderAsItWas) {
  ScratchDir dir;
  for (const char* name : {"mainparams", "extraparams", "smalldata", "smalldata_f"}) dir.CopyIn(kSmall / name, name);
  // A check that failed early could leave the folder alone for the wrong reason, so the count
  // below is only reached after a clean one.
  ASSERT_EQ(RunProgram(dir.path(), VELTRO_BINARY, {"check"}).status, 0);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
  // The four files copied in; one more file written by the check would make it 5.
  EXPECT_EQ(files, 4u);
}

// The plan of two chromosomes (m1 | m2 m3) in two shards: the table the
// workflow reads, its rows and chromosome lists by hand, and the plan's
// lines before the findings; a plan table is the one file check writes.
TEST(CheckCommand, PlansShardsAndWritesTheirTable) {
  ScratchDir dir;
  for (const char* name : {"mainparams", "extraparams", "smalldata", "smalldata_f"}) dir.CopyIn(kSmall / name, name);
  dir.Write("smalldata", kNames + "-1 -1 0.4\n" + kRows);
  const auto result =
      RunProgram(dir.path(), VELTRO_BINARY, {"check", "--shards", "2", "--cores", "1", "--plan-table", "plan.tsv"});
  EXPECT_EQ(result.status, 0) << result.output;
  const std::size_t plan = result.output.find("Plan: 4 individuals (4 cases and controls), 3 loci on 2 chromosomes");
  // Position 0, not just found: the plan must open the output, with nothing printed before it.
  EXPECT_EQ(plan, 0u) << result.output;
  EXPECT_NE(result.output.find("\n  2 shards, each on 1 thread:\n"), std::string::npos) << result.output;
  EXPECT_GT(result.output.find("veltro check: 0 errors"), result.output.find("  merge: memory"));
  std::vector<std::vector<std::string>> rows;
  std::istringstream table(dir.Read("plan.tsv"));
  // Splits the table into rows and tab-separated fields. Tabs are the only separator, so a field
  // may hold spaces.
  for (std::string line; std::getline(table, line);) {
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    rows.push_back(fields);
  }
  // The header, the whole run, two shards and the merge. The fixed indexes below need all five
  // rows, so the test stops here if one is missing.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"shard", "chromosomes", "loci", "memory_bytes", "seconds", "threads"}));
  // Only the first three columns can be worked out by hand. The memory is an estimate and is
  // merely required to be above zero, and the thread count follows from --cores 1.
  const std::vector<std::vector<std::string>> expected = {
      {"all", "1-2", "3"}, {"1", "1", "1"}, {"2", "2", "2"}, {"merge", "1-2", "3"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Must stop the test on a short row, since taking the first three fields and reading the sixth
    // would otherwise run past its end.
    ASSERT_EQ(rows[i + 1].size(), 6u);
    EXPECT_EQ(std::vector<std::string>(rows[i + 1].begin(), rows[i + 1].begin() + 3), expected[i]);
    EXPECT_GT(std::stoll(rows[i + 1][3]), 0);
    EXPECT_EQ(rows[i + 1][5], "1");
  }
}

// With a marker table that names the chromosomes (m1 on 7, m2 m3 on X), the
// plan's lists name them as a shard's --chromosomes does, and a shard run
// with the list the plan gives it is accepted.
TEST(CheckCommand, PlansShardsByTheNamesTheMarkerTableGives) {
  ScratchDir dir;
  for (const char* name : {"mainparams", "extraparams", "smalldata", "smalldata_f"}) dir.CopyIn(kSmall / name, name);
  dir.Write("smalldata", kNames + "-1 -1 0.4\n" + kRows);
  dir.Write("markers.tsv",
            "chromosome\tbp\tid\tallele1\tallele2\n7\t100\tm1\t1\t2\nX\t100\tm2\t1\t2\nX\t200\tm3\t1\t2\n");
  const auto result =
      RunProgram(dir.path(), VELTRO_BINARY, {"check", "--shards", "2", "--cores", "1", "--plan-table", "plan.tsv"});
  EXPECT_EQ(result.status, 0) << result.output;
  std::vector<std::string> lists;
  std::istringstream table(dir.Read("plan.tsv"));
  // Takes the text between the first and second tab. In a line that starts "all", tab, "7-X", tab,
  // the tabs are at 3 and 7, which gives 7 - 3 - 1 = 3 characters, "7-X".
  for (std::string line; std::getline(table, line);) {
    const std::size_t tab = line.find('\t');
    lists.push_back(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
  }
  // The first entry is the column's heading. The rows for the whole run and the merge span both
  // chromosomes, so they show the range 7-X where the table without names shows 1-2.
  EXPECT_EQ(lists, (std::vector<std::string>{"chromosomes", "7-X", "7", "X", "7-X"}));
  const auto shard = RunProgram(dir.path(), VELTRO_BINARY,
                                {"--stream", "counter", "--seed", "1", "--chromosomes", "X", "--shard-out", "shard"});
  EXPECT_EQ(shard.status, 0) << shard.output;
}

// A biobank's plan from the small folder's shape, without a data file of
// that size:
// the genotypes alone are 230,000 x 2 copies x 100,000 loci at a byte each,
// and the chromosomes of 1 and 2 loci scaled to 100,000 are 1 + 33,332.67
// and 1 + 66,665.33, the odd locus to the larger remainder.
TEST(CheckCommand, PlansACohortOfOtherDimensionsFromTheFoldersShape) {
  ScratchDir dir;
  for (const char* name : {"mainparams", "extraparams", "smalldata", "smalldata_f"}) dir.CopyIn(kSmall / name, name);
  dir.Write("smalldata", kNames + "-1 -1 0.4\n" + kRows);
  // The two --plan options replace the folder's 4 individuals and 3 loci; the folder still
  // supplies the number of chromosomes and their proportions.
  const auto result = RunProgram(dir.path(), VELTRO_BINARY,
                                 {"check", "--plan-individuals", "230000", "--plan-loci", "100000", "--shards", "2",
                                  "--cores", "15", "--plan-table", "plan.tsv"});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output.find("Plan: 230000 individuals (230000 cases and controls), 100000 loci on 2 chromosomes"),
            0u)
      << result.output;
  std::istringstream table(dir.Read("plan.tsv"));
  std::string line, shard, chromosomes;
  // 64 bits, because the byte counts here pass what 32 bits can hold: 230,000 x 100,000 x 4 bits
  // is 11,500,000,000 bytes for the genotypes alone.
  std::int64_t loci = 0, bytes = 0;
  std::getline(table, line);
  std::vector<std::int64_t> lociOf, bytesOf;
  // Reads the six columns of a row by white space. The last two, seconds and threads, are not
  // needed and go into the same string one after the other. The header was taken off before, as
  // its words would not read as numbers.
  while (table >> shard >> chromosomes >> loci >> bytes >> line >> line) {
    lociOf.push_back(loci);
    bytesOf.push_back(bytes);
  }
  // After one locus each, the other 99,998 are shared 1 to 2. Rounded down, that gives 33,333 and
  // 66,666, one short of 100,000, and the remainder .67 beats .33, so the first chromosome gets
  // 33,334. The test stops here on a mismatch, since the lines below index these rows.
  ASSERT_EQ(lociOf, (std::vector<std::int64_t>{100000, 33334, 66666, 100000}));
  // Two copies of two bits per individual and locus: the packed table.
  EXPECT_GE(bytesOf[0], std::int64_t{11'500'000'000});
  // A shard holds its loci's genotypes and, for its partial file, each
  // member's ancestry there as a float: 0.5 + 4 bytes per individual and
  // locus.
  EXPECT_GE(bytesOf[2], std::int64_t{230000} * 66666 * 9 / 2);
  EXPECT_LT(bytesOf[1], bytesOf[2]);
}

// NUMLOCI far beyond the file: what the check keeps is sized from the file,
// so it ends within a small address-space limit, naming the loci the file
// holds and the memory the run would stop on. (The sanitizers reserve more
// address space than the limit.)
TEST(CheckCommand, AHugeNumlociIsCheckedWithinASmallMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds need more address space than the limit";
#endif
  // Kept as text because the value goes into both the command line and the expected messages. The
  // larger one still fits a signed 32-bit integer, but twice that, for two copies, does not.
  for (const std::string loci : {"500000000", "2000000000"}) {
    SCOPED_TRACE(loci);
    ScratchDir dir;
    for (const char* name : {"mainparams", "extraparams", "smalldata", "smalldata_f"}) dir.CopyIn(kSmall / name, name);
    // prlimit starts the check with 300,000,000 bytes of address space. Even one byte per locus
    // would need 500,000,000 for the smaller value, so an array sized from NUMLOCI could not be
    // allocated.
    const auto result = RunProgram(dir.path(), "prlimit", {"--as=300000000", VELTRO_BINARY, "check", "-L", loci});
    EXPECT_EQ(result.status, 1) << result.output;
    const std::string output = "\n" + result.output;
    // The error and its fix are matched as one text, so the fix must follow directly and name the
    // 3 loci of the file, not the number asked for.
    const std::string file =
        "\nerror: smalldata: lines 1 and 2 (the marker names and map distances) and the rows of individuals hold 3 "
        "loci where NUMLOCI is " + loci + "\n  fix: set NUMLOCI 3\n";
    EXPECT_NE(output.find(file), std::string::npos) << result.output;
    // Matches only the start of the line, up to the comma after NUMLOCI; what follows is left
    // open.
    EXPECT_NE(output.find("\nerror: mainparams: the run's arrays (NUMINDS 4, NUMLOCI " + loci + ", "), std::string::npos)
        << result.output;
  }
}

}  // namespace
}  // namespace veltro
