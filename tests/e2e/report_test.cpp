// End-to-end: the readable results of a run (log, table, summary, plots,
// page), "veltro report", --seed and the terminal progress, on the small
// hand-checked fixture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browser.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::Numbers;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;
using testing_support::ShellQuote;

const std::filesystem::path kSmall = std::filesystem::path(VELTRO_FIXTURES) / "small";
const std::vector<std::string> kReportFiles = {
    "small_results.tsv",        "small_summary.txt",           "small_manhattan_casecontrol.svg",
    "small_manhattan_controls.svg", "small_manhattan_cases.svg", "small_qq.svg", "small_report.html"};
const std::vector<std::string> kSeries = {"small_acas",   "small_actr",   "small_test1", "small_test_ctr",
                                          "small_test2", "small_extrs1", "small_extrs2", "small_test2_spread"};

// Copies the inputs alone. A result found later in the scratch folder was therefore written by the
// test's own run and not carried over from the fixture.
void CopySmallFixture(const ScratchDir& dir) {
  for (const char* name : {"mainparams", "extraparams", "smalldata", "smalldata_f"}) dir.CopyIn(kSmall / name, name);
}

// Without arguments this is a plain analysis that takes its settings from the parameter files in
// the folder.
ProgramResult Veltro(const ScratchDir& dir, const std::vector<std::string>& args = {}) {
  return RunProgram(dir.path(), VELTRO_BINARY, args);
}

// Empty fields in the middle are kept, while a separator at the end adds none: "a,,b" split at
// commas gives three fields, and "a," gives one. Empty text gives no fields.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  return fields;
}

// A blank line becomes a row without fields, so callers must check before they read the first
// field.
std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Split(text, '\n')) rows.push_back(Split(line, '\t'));
  return rows;
}

// The records of a run log whose first field is kind, without that field.
std::vector<std::vector<std::string>> LogRecords(const std::string& log, const std::string& kind) {
  std::vector<std::vector<std::string>> records;
  for (std::vector<std::string> row : Rows(log)) {
    // The test for an empty row has to come first, because a blank line of the log has no first
    // field.
    if (row.empty() || row[0] != kind) continue;
    // With the kind removed, element 0 of a record is its first value, which is how the tests
    // index them.
    row.erase(row.begin());
    records.push_back(row);
  }
  return records;
}

// Gives the first value of the first record of that kind. A missing record and a record without a
// value both give an empty string, so an expected value fails to match in either case.
std::string LogValue(const std::string& log, const std::string& kind) {
  const auto records = LogRecords(log, kind);
  return records.empty() || records[0].empty() ? "" : records[0][0];
}

TEST(Report, TableHoldsEveryLocusWithPositionsAndHandCheckedPValues) {
  ScratchDir dir;
  CopySmallFixture(dir);
  ASSERT_EQ(Veltro(dir).status, 0);
  const auto rows = Rows(dir.Read("small_results.tsv"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"locus", "chromosome", "position_cm", "marker", "case_ancestry",
                                              "control_ancestry", "cases_z", "cases_p", "cases_p_genome",
                                              "controls_z", "controls_p", "casecontrol_z", "casecontrol_p",
                                              "casecontrol_p_genome", "casecontrol_spread_z",
                                              "casecontrol_spread_p"}));
  // The distance row is -1 0.05 0.4 (Morgans): one chromosome, at 0, 5 and 45 cM.
  const std::vector<std::vector<std::string>> places = {{"1", "1", "0", "m1"}, {"2", "1", "5", "m2"},
                                                        {"3", "1", "45", "m3"}};
  std::map<std::string, std::vector<std::string>> series;
  for (const std::string& name : kSeries) series[name] = Split(dir.Read(name).substr(0, dir.Read(name).size() - 2), ' ');
  const std::vector<double> caseMaxima = Numbers(dir.Read("small_extrs1"));
  const std::vector<double> caseControlMaxima = Numbers(dir.Read("small_extrs2"));
  ASSERT_EQ(caseControlMaxima.size(), 3u);
  auto genomeWide = [](double z, const std::vector<double>& maxima) {
    int reached = 0;
    for (double m : maxima) reached += std::fabs(m) >= std::fabs(z) ? 1 : 0;
    return (1.0 + reached) / (1.0 + static_cast<double>(maxima.size()));
  };
  for (std::size_t l = 0; l < 3; ++l) {
    const std::vector<std::string>& row = rows[l + 1];
    ASSERT_EQ(row.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 4), places[l]);
    EXPECT_EQ(row[4], series["small_acas"][l]);
    EXPECT_EQ(row[5], series["small_actr"][l]);
    const struct {
      std::size_t column;
      const char* file;
      const std::vector<double>* maxima;
    } statistics[] = {{6, "small_test1", &caseMaxima}, {9, "small_test_ctr", nullptr},
                      {11, "small_test2", &caseControlMaxima}, {14, "small_test2_spread", nullptr}};
    for (const auto& statistic : statistics) {
      EXPECT_EQ(row[statistic.column], series[statistic.file][l]);
      const double z = std::stod(row[statistic.column]);
      const double p = std::erfc(std::fabs(z) / std::sqrt(2.0));
      EXPECT_NEAR(std::stod(row[statistic.column + 1]), p, p * 1e-5) << statistic.file << " locus " << l + 1;
      if (statistic.maxima == nullptr) continue;
      const double adjusted = std::stod(row[statistic.column + 2]);
      EXPECT_NEAR(adjusted, genomeWide(z, *statistic.maxima), 1e-5) << statistic.file << " locus " << l + 1;
      EXPECT_GE(adjusted, 0.25);  // 1 / (1 + EXTREMES): never 0
    }
  }
}

TEST(Report, PermutationSeriesBecomeColumnsWhenTheRunWroteThem) {
  ScratchDir dir;
  CopySmallFixture(dir);
  ASSERT_EQ(Veltro(dir, {"--permutations", "20"}).status, 0);
  const auto rows = Rows(dir.Read("small_results.tsv"));
  ASSERT_EQ(rows.size(), 4u);
  ASSERT_EQ(rows[0].size(), 19u);
  const struct {
    std::size_t column;
    const char* header;
    const char* file;
  } columns[] = {{16, "casecontrol_perm_z", "small_perm_z"},
                 {17, "casecontrol_perm_p", "small_perm_p"},
                 {18, "casecontrol_perm_p_genome", "small_perm_gw"}};
  for (const auto& c : columns) {
    EXPECT_EQ(rows[0][c.column], c.header);
    const std::string text = dir.Read(c.file);
    const std::vector<std::string> values = Split(text.substr(0, text.size() - 2), ' ');
    for (std::size_t l = 0; l < 3; ++l) EXPECT_EQ(rows[l + 1][c.column], values[l]) << c.file;
  }
}

// The files are read and deleted before "veltro report" runs, so the comparison cannot succeed on
// leftovers. What the command writes must then match byte for byte, which rules out contents that
// depend on when or from where it was started.
TEST(Report, TheAnalysisAndVeltroReportWriteTheSameFiles) {
  ScratchDir dir;
  CopySmallFixture(dir);
  const ProgramResult run = Veltro(dir);
  ASSERT_EQ(run.status, 0);
  // The console of the analysis announces only the series files.
  for (const char* word : {".log", "_results", "_summary", ".svg", ".html", "Report"}) {
    EXPECT_EQ(run.output.find(word), std::string::npos) << word;
  }
  std::map<std::string, std::string> atTheEnd;
  for (const std::string& name : kReportFiles) {
    atTheEnd[name] = dir.Read(name);
    std::filesystem::remove(dir.path() / name);
  }
  // From the parent folder, naming the run folder.
  const ProgramResult report =
      RunProgram(dir.path().parent_path(), VELTRO_BINARY, {"report", dir.path().filename().string()});
  EXPECT_EQ(report.status, 0) << report.output;
  for (const std::string& name : kReportFiles) EXPECT_EQ(dir.Read(name), atTheEnd[name]) << name;
  EXPECT_NE(atTheEnd["small_report.html"].find("<svg"), std::string::npos);
  EXPECT_NE(atTheEnd["small_summary.txt"].find("case-control statistic is the robust one"), std::string::npos);
}

// Run logs are known by their first line: a large unrelated log beside them
// (sparse, so it takes no disk) is not read, and a report under an
// address-space limit far below its size completes.
TEST(Report, FindsTheRunLogWithoutReadingOtherLogs) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds need more address space than the limit";
#endif
  ScratchDir dir;
  CopySmallFixture(dir);
  ASSERT_EQ(Veltro(dir).status, 0);
  dir.Write("other.log", "");
  std::filesystem::resize_file(dir.path() / "other.log", std::uintmax_t{1536} << 20);
  const ProgramResult report =
      RunProgram(dir.path(), "/bin/sh", {"-c", "ulimit -v 1000000; exec \"$0\" report", VELTRO_BINARY});
  EXPECT_EQ(report.status, 0) << report.output;
  EXPECT_NE(report.output.find("Report \"small_report.html\" written.\n"), std::string::npos) << report.output;
}

// The report is rebuilt from the files in the folder, so it must first establish that they belong
// to the run in the log. Each case breaks that link in one way and expects a message that names
// the cause.
TEST(Report, RefusesAFolderWhoseFilesAreNotThoseOfTheLoggedRun) {
  // The second run rewrites the series and the log. Putting the first log back leaves files that
  // are complete and well formed but come from other settings.
  const std::function<void(const ScratchDir&)> rewriteTest1WithOtherSettings = [](const ScratchDir& dir) {
    const std::string kept = dir.Read("small.log");
    ASSERT_EQ(Veltro(dir, {"-R", "5"}).status, 0);
    dir.Write("small.log", kept);
  };
  const struct {
    const char* what;
    std::function<void(const ScratchDir&)> spoil;
    const char* named;
  } cases[] = {
      {"missing series", [](const ScratchDir& dir) { std::filesystem::remove(dir.path() / "small_test2"); },
       "\"small_test2\" is missing"},
      {"truncated series", [](const ScratchDir& dir) { dir.Write("small_acas", "0.51902 0.50396 "); },
       "\"small_acas\" holds 2 values and no final line feed, expected 3"},
      {"same length, other bytes",
       [](const ScratchDir& dir) {
         std::string text = dir.Read("small_test1");
         // Exchanges one character for a different digit, 8 for a 9 and 9 for anything else. The
         // size stays the same, so a check of the length alone would miss it.
         text[1] = text[1] == '9' ? '8' : '9';
         dir.Write("small_test1", text);
       },
       "\"small_test1\" is not the file the logged run wrote"},
      {"series of a run with other settings", rewriteTest1WithOtherSettings,
       "\"small_test1\" is not the file the logged run wrote (the same size, other bytes)"},
      {"leftovers beside a failed run", [](const ScratchDir& dir) { ASSERT_EQ(Veltro(dir, {"-N", "5"}).status, 1); },
       "\"small.log\": the logged run did not complete (failed, status 1"},
      {"data file changed", [](const ScratchDir& dir) { dir.Write("smalldata", dir.Read("smalldata") + "\n"); },
       "\"smalldata\" has changed since the logged run read it"},
      {"no run log", [](const ScratchDir& dir) { std::filesystem::remove(dir.path() / "small.log"); },
       "No run log (OUTFILE.log)"},
  };
  for (const auto& c : cases) {
    // A new folder with a complete run for each case, so the damage done by one does not reach the
    // next.
    ScratchDir dir;
    CopySmallFixture(dir);
    ASSERT_EQ(Veltro(dir).status, 0);
    c.spoil(dir);
    const ProgramResult report = Veltro(dir, {"report"});
    EXPECT_EQ(report.status, 1) << c.what;
    EXPECT_NE(report.output.find(c.named), std::string::npos) << c.what << ": " << report.output;
  }
}

// A report file that cannot be written (here a link to a full device) is
// named on the console after "All done", the run ends with status 2 and logs
// why, and the earlier run's report files it did not rewrite are gone: they
// described the earlier series. Once the file can be written, "veltro
// report" completes the report from the same run.
TEST(Report, AReportFileThatCannotBeWrittenIsNamedAndNoEarlierReportIsLeft) {
  ScratchDir earlier;
  CopySmallFixture(earlier);
  const ProgramResult normal = Veltro(earlier, {"-R", "4"});
  ASSERT_EQ(normal.status, 0);
  ScratchDir dir;
  CopySmallFixture(dir);
  ASSERT_EQ(Veltro(dir).status, 0);
  std::filesystem::remove(dir.path() / "small_qq.svg");
  std::filesystem::create_symlink("/dev/full", dir.path() / "small_qq.svg");
  const ProgramResult run = Veltro(dir, {"-R", "4"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, normal.output + "Unable to write the report file \"small_qq.svg\".\n");
  for (const std::string& name : kReportFiles) {
    if (name == "small_qq.svg") continue;
    if (name == "small_report.html") {
      EXPECT_FALSE(dir.Exists(name)) << "the earlier run's page";
    } else {
      EXPECT_EQ(dir.Read(name), earlier.Read(name)) << name;
    }
  }
  const std::string log = dir.Read("small.log");
  EXPECT_EQ(LogValue(log, "status"), "2");
  EXPECT_EQ(LogValue(log, "report-error"), "Unable to write the report file \"small_qq.svg\".");
  std::filesystem::remove(dir.path() / "small_qq.svg");
  const ProgramResult report = Veltro(dir, {"report"});
  EXPECT_EQ(report.status, 0) << report.output;
  for (const std::string& name : kReportFiles) EXPECT_EQ(dir.Read(name), earlier.Read(name)) << name;
}

// A run that stops after writing series leaves no report of an earlier run
// beside them.
TEST(Report, ARunThatStopsRemovesTheEarlierReport) {
  ScratchDir dir;
  CopySmallFixture(dir);
  ASSERT_EQ(Veltro(dir).status, 0);
  std::filesystem::remove(dir.path() / "small_test1");
  std::filesystem::create_symlink("/dev/full", dir.path() / "small_test1");
  EXPECT_EQ(Veltro(dir, {"-R", "4"}).status, 1);
  for (const std::string& name : kReportFiles) EXPECT_FALSE(dir.Exists(name)) << name;
  EXPECT_EQ(LogValue(dir.Read("small.log"), "ending"), "failed");
}

TEST(Report, MarkerTableGivesFullIdsChromosomeNamesAndPositions) {
  const std::string header = "name\tchromosome\tbp\tcM\tid\tallele1\tallele2\n";
  ScratchDir dir;
  CopySmallFixture(dir);
  dir.Write("markers.tsv", header +
                               "m1\tchr7\t1000\t0.000000\tchr7:1000:rs_with_a_long_id\t1\t2\n"
                               "m2\tchr7\t2000\t5.000000\trs2\t1\t2\n"
                               "m3\tchrX\t500\t0.000000\trs3\t1\t2\n");
  ASSERT_EQ(Veltro(dir).status, 0);
  const auto rows = Rows(dir.Read("small_results.tsv"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 5),
            (std::vector<std::string>{"locus", "chromosome", "position_cm", "position_bp", "marker"}));
  const std::vector<std::vector<std::string>> places = {{"1", "chr7", "0", "1000", "chr7:1000:rs_with_a_long_id"},
                                                        {"2", "chr7", "5", "2000", "rs2"},
                                                        {"3", "chrX", "0", "500", "rs3"}};
  for (std::size_t l = 0; l < 3; ++l) {
    EXPECT_EQ(std::vector<std::string>(rows[l + 1].begin(), rows[l + 1].begin() + 5), places[l]);
  }
  EXPECT_NE(dir.Read("small_summary.txt").find("3 loci on 2 chromosomes"), std::string::npos);

  // A table that does not describe the run's markers: the analysis still ends
  // with "All done", and its log says why there is no report.
  ScratchDir shortTable;
  CopySmallFixture(shortTable);
  shortTable.Write("markers.tsv", header + "m1\tchr7\t1000\t0.000000\trs1\t1\t2\n");
  const ProgramResult run = Veltro(shortTable);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Veltro(dir).output);
  EXPECT_FALSE(shortTable.Exists("small_results.tsv"));
  EXPECT_EQ(LogValue(shortTable.Read("small.log"), "report-error"),
            "\"markers.tsv\" describes 1 markers, expected 3 (NUMLOCI)");
}

TEST(Report, LogSaysWhatTheRunReadWroteAndHowItEnded) {
  ScratchDir dir;
  CopySmallFixture(dir);
  ASSERT_EQ(Veltro(dir, {"-R", "4", "--threads", "2"}).status, 0);
  std::string log = dir.Read("small.log");
  EXPECT_EQ(LogRecords(log, "command")[0], (std::vector<std::string>{VELTRO_BINARY, "-R", "4", "--threads", "2"}));
  EXPECT_EQ(LogValue(log, "folder"), std::filesystem::canonical(dir.path()).string());
  EXPECT_EQ(LogValue(log, "threads"), "2");
  EXPECT_EQ(LogValue(log, "cases"), "2");
  EXPECT_EQ(LogValue(log, "controls"), "2");
  EXPECT_EQ(LogValue(log, "status"), "0");
  EXPECT_EQ(LogValue(log, "ending"), "complete");
  const auto settings = LogRecords(log, "setting");
  EXPECT_NE(std::find(settings.begin(), settings.end(), std::vector<std::string>{"MCREPS", "4"}), settings.end());
  for (const auto& input : LogRecords(log, "input")) {
    EXPECT_EQ(std::stoull(input[1]), std::filesystem::file_size(dir.path() / input[0])) << input[0];
  }
  std::vector<std::string> outputs;
  for (const auto& output : LogRecords(log, "output")) {
    outputs.push_back(output[0]);
    EXPECT_EQ(std::stoull(output[1]), std::filesystem::file_size(dir.path() / output[0])) << output[0];
  }
  for (const std::string& name : kSeries) {
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), name), outputs.end()) << name;
  }
  EXPECT_FALSE(LogRecords(log, "phase").empty());
  EXPECT_GT(std::stol(LogValue(log, "peak-memory")), 0);
  EXPECT_EQ(LogRecords(log, "peak-memory")[0][1], "KiB");
  // The results file's rate, "Mean value of r = 2.0000".
  EXPECT_EQ(LogRecords(log, "rate"), (std::vector<std::vector<std::string>>{{"2", "results-file"}}));
  // Each statistic's inflation: the middle of its three z^2 over 0.4549,
  // from the series file (five decimals, so to about 1e-4).
  const std::map<std::string, std::string> statisticFiles = {{"cases", "small_test1"},
                                                             {"controls", "small_test_ctr"},
                                                             {"casecontrol", "small_test2"},
                                                             {"casecontrol_spread", "small_test2_spread"}};
  const auto inflation = LogRecords(log, "inflation");
  ASSERT_EQ(inflation.size(), statisticFiles.size());
  for (const auto& record : inflation) {
    ASSERT_EQ(record.size(), 2u);
    std::vector<double> squares;
    for (double z : Numbers(dir.Read(statisticFiles.at(record[0])))) squares.push_back(z * z);
    std::sort(squares.begin(), squares.end());
    const double expected = squares[1] / 0.4549;
    EXPECT_NEAR(std::stod(record[1]), expected, 1e-4 * (1.0 + expected)) << record[0];
  }

  // Too few individuals for the data file: the run fails reading it, and says so.
  ASSERT_EQ(Veltro(dir, {"-N", "5"}).status, 1);
  log = dir.Read("small.log");
  EXPECT_EQ(LogValue(log, "status"), "1");
  EXPECT_EQ(LogValue(log, "ending"), "failed");
  EXPECT_NE(LogValue(log, "message").find("during \"data file\""), std::string::npos);
}

TEST(Report, AnInterruptedRunLogsThatItWasInterrupted) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    ScratchDir dir;
    CopySmallFixture(dir);
    // Far more null data sets than the test waits for.
    const std::string command = "cd " + ShellQuote(dir.path().string()) + " && exec " + ShellQuote(VELTRO_BINARY) +
                                " -X 100000000 >console 2>/dev/null </dev/null";
    const pid_t pid = testing_support::StartShell(command);
    ASSERT_GT(pid, 0);
    // The spread statistic is the last file before the null data sets; the
    // phase begins a moment after it is renamed into place (longer under the
    // sanitizers on a loaded machine).
    for (int waited = 0; waited < 600 && !dir.Exists("small_test2_spread"); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    const std::string log = dir.Read("small.log");
    EXPECT_EQ(LogValue(log, "status"), std::to_string(128 + signal));
    EXPECT_EQ(LogValue(log, "ending"), "interrupted");
    EXPECT_EQ(LogValue(log, "message"), std::string("interrupted by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                            " during \"null data sets\"");
    EXPECT_FALSE(dir.Exists("small_results.tsv"));
    // Nothing to report on: the run did not complete.
    EXPECT_EQ(Veltro(dir, {"report"}).status, 1);
  }
}

// "veltro report" stopped while it writes a file removes the temporary, as
// the analysis does. The temporary is made a pipe beforehand (the shell's
// process id is the report's after exec), so that the report waits in its
// open until the test has interrupted it.
TEST(Report, AnInterruptedReportLeavesNoTemporary) {
  ScratchDir dir;
  CopySmallFixture(dir);
  ASSERT_EQ(Veltro(dir, {"--threads", "1"}).status, 0);
  const std::string command = "cd " + ShellQuote(dir.path().string()) + " && mkfifo small_results.tsv.tmp.$$ && exec " +
                              ShellQuote(VELTRO_BINARY) + " report >console 2>/dev/null </dev/null";
  const pid_t pid = testing_support::StartShell(command);
  ASSERT_GT(pid, 0);
  // The kernel names where a thread waits: a writer's open of a pipe waits
  // for a reader.
  const std::filesystem::path wchan = "/proc/" + std::to_string(pid) + "/wchan";
  for (int waited = 0; waited < 400 && ScratchDir::ReadFile(wchan) != "wait_for_partner"; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  kill(pid, SIGINT);
  const std::string pipe = (dir.path() / ("small_results.tsv.tmp." + std::to_string(pid))).string();
  for (int waited = 0; waited < 200 && dir.Read("console").find("interrupted") == std::string::npos; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // lets the report's open return
  int status = 0;
  waitpid(pid, &status, 0);
  if (reader >= 0) close(reader);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(dir.Read("console"), "\nThe run was interrupted by SIGINT and did not complete.\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
  }
}

TEST(Report, AnInputNamedLikeAReportFileIsRefusedBeforeAnythingIsWritten) {
  ScratchDir dir;
  CopySmallFixture(dir);
  dir.CopyIn(kSmall / "smalldata", "small_report.html");
  // The results file is found by adding _f to the data file's name, so it needs the matching name.
  // Otherwise the run could fail for a missing file instead of for the clash.
  dir.CopyIn(kSmall / "smalldata_f", "small_report.html_f");
  const ProgramResult run = Veltro(dir, {"-i", "small_report.html"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("\"small_report.html\" is the same file as the data file"), std::string::npos)
      << run.output;
  // The page of the report would have overwritten the data file. Its bytes must still be those of
  // the fixture.
  EXPECT_EQ(dir.Read("small_report.html"), ScratchDir::ReadFile(kSmall / "smalldata"));
  // The clash has to be noticed before the analysis starts, not when the report is about to be
  // written.
  EXPECT_FALSE(dir.Exists("small_acas"));
}

TEST(Report, SeedRepeatsARun) {
  // Does one run in a folder of its own and returns all series joined together with the log. It
  // uses EXPECT because ASSERT cannot be used in a function that returns a value.
  auto seriesOf = [](const std::vector<std::string>& args, const std::string& extra) {
    ScratchDir dir;
    CopySmallFixture(dir);
    dir.Write("extraparams", dir.Read("extraparams") + extra);
    EXPECT_EQ(Veltro(dir, args).status, 0);
    std::string files;
    for (const std::string& name : kSeries) files += dir.Read(name);
    return std::make_pair(files, dir.Read("small.log"));
  };
  // A clock-seeded run logs its seed; that seed repeats it byte for byte.
  const auto clock = seriesOf({}, "#define RANDOMIZE 1\n");
  // A seed record holds the number and then where it came from: "clock", "option" or "default".
  const auto seed = LogRecords(clock.second, "seed");
  ASSERT_EQ(seed.size(), 1u);
  EXPECT_EQ(seed[0][1], "clock");
  const auto repeated = seriesOf({"--seed", seed[0][0]}, "#define RANDOMIZE 1\n");
  EXPECT_EQ(repeated.first, clock.first);
  // RANDOMIZE is still 1 in this run, so the option on the command line takes precedence over the
  // clock.
  EXPECT_EQ(LogRecords(repeated.second, "seed")[0], (std::vector<std::string>{seed[0][0], "option"}));
  // Unseeded, the generator starts from its default seed 5489.
  const auto unseeded = seriesOf({}, "");
  EXPECT_EQ(LogRecords(unseeded.second, "seed")[0], (std::vector<std::string>{"5489", "default"}));
  EXPECT_EQ(seriesOf({"--seed", "5489"}, "").first, unseeded.first);
  // Shows that the series do depend on the seed. Without this check, the equalities above would
  // also hold for a program that ignores it.
  EXPECT_NE(seriesOf({"--seed", "1"}, "").first, unseeded.first);
}

// The same analysis runs twice, with standard error going to a file and then to a terminal.
// Progress may appear in the second alone, and neither the console output nor the series may
// change with it.
TEST(Report, ProgressGoesToStandardErrorOnlyWhenItIsATerminal) {
  ScratchDir batch;
  CopySmallFixture(batch);
  const std::string redirected = "cd " + ShellQuote(batch.path().string()) + " && " + ShellQuote(VELTRO_BINARY) +
                                 " >stdout.txt 2>stderr.txt </dev/null";
  ASSERT_EQ(std::system(redirected.c_str()), 0);
  EXPECT_EQ(batch.Read("stderr.txt"), "");

  ScratchDir terminal;
  CopySmallFixture(terminal);
  // Standard error on a pseudo-terminal, standard output to a file.
  const std::string script =
      "import os, pty, subprocess, sys\n"
      "master, slave = pty.openpty()\n"
      "with open('stdout.txt', 'wb') as out:\n"
      "    child = subprocess.Popen([sys.argv[1]], stdout=out, stderr=slave, stdin=subprocess.DEVNULL)\n"
      "    os.close(slave)\n"
      "    seen = b''\n"
      "    while True:\n"
      "        try:\n"
      "            chunk = os.read(master, 4096)\n"
      "        except OSError:\n"
      "            break\n"
      "        if not chunk:\n"
      "            break\n"
      "        seen += chunk\n"
      "    child.wait()\n"
      "open('stderr.txt', 'wb').write(seen)\n"
      "sys.exit(child.returncode)\n";
  // The script closes its own copy of the terminal's slave end, so reading ends once the child has
  // exited. On Linux that end shows up as an OSError, which the script takes as the end of the
  // output. It then exits with the child's status.
  terminal.Write("on_terminal.py", script);
  const std::string command = "cd " + ShellQuote(terminal.path().string()) + " && python3 on_terminal.py " +
                              ShellQuote(VELTRO_BINARY) + " </dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string progress = terminal.Read("stderr.txt");
  for (const char* phase : {"Bootstrap of the cases: ", "Bootstrap of the controls: ", "Null data sets: "}) {
    EXPECT_NE(progress.find(phase), std::string::npos) << phase << " in " << progress;
  }
  // Progress must not leak into standard output, so the two captured files have to be identical.
  EXPECT_EQ(terminal.Read("stdout.txt"), batch.Read("stdout.txt"));
  for (const std::string& name : kSeries) EXPECT_EQ(terminal.Read(name), batch.Read(name)) << name;
}

TEST(Report, PlotsAreWellFormedSvgWithADotPerLocus) {
  ScratchDir dir;
  CopySmallFixture(dir);
  ASSERT_EQ(Veltro(dir).status, 0);
  // Python's XML parser refuses what a browser would show as a broken image.
  const std::string script =
      "import sys, xml.etree.ElementTree as tree\n"
      "for name in sys.argv[1:]:\n"
      "    root = tree.parse(name).getroot()\n"
      "    assert root.tag == '{http://www.w3.org/2000/svg}svg', name\n"
      "    paths = root.iter('{http://www.w3.org/2000/svg}path')\n"
      "    print(name, sum(p.get('d').count('h0') for p in paths if p.get('class') == 'dots'))\n";
  dir.Write("dots.py", script);
  const std::string command = "cd " + ShellQuote(dir.path().string()) +
                              " && python3 dots.py small_manhattan_casecontrol.svg small_manhattan_controls.svg"
                              " small_manhattan_cases.svg small_qq.svg >dots.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << dir.Read("dots.txt");
  // Three loci; the QQ plot holds a panel of three for each statistic.
  EXPECT_EQ(dir.Read("dots.txt"),
            "small_manhattan_casecontrol.svg 3\nsmall_manhattan_controls.svg 3\nsmall_manhattan_cases.svg 3\n"
            "small_qq.svg 9\n");
}

// CRC-32 (the zlib polynomial), as run logs record each file.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A standard normal value from a fixed stream (splitmix64 and Box-Muller),
// so that the fixture is the same on every machine.
class NormalStream {
 public:
  double Next() {
    const double u = (static_cast<double>(Bits() >> 11) + 0.5) / 9007199254740992.0;
    const double v = static_cast<double>(Bits() >> 11) / 9007199254740992.0;
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  std::uint64_t Bits() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  std::uint64_t state_ = 1;
};

std::string SeriesText(const std::vector<double>& values) {
  std::string text;
  char word[32];
  for (double value : values) {
    std::snprintf(word, sizeof word, "%.5f ", value);
    text += word;
  }
  return text + "\n";
}

// The folder of a completed case-control run over loci markers on 22
// chromosomes, written directly as the report reads it: the run log with the
// size and CRC of each series file, the series, markers.tsv (names,
// chromosomes, base pairs, centimorgans) and a data file without rows of
// names or distances. The case-control statistic has a peak on chromosomes
// 3 and 11 over null noise, the control-only one too narrow a spread; 99
// null data sets.
void WriteLargeRun(const ScratchDir& dir, int loci) {
  const int chromosomes = 22, nullSets = 99;
  NormalStream normal;
  std::string markers = "id\tchrom\tbp\tcm\n";
  std::vector<double> peak(static_cast<std::size_t>(loci));
  char row[96];
  for (int l = 0; l < loci; ++l) {
    const int chromosome = 1 + static_cast<int>(static_cast<long long>(l) * chromosomes / loci);
    const int first = static_cast<int>((static_cast<long long>(chromosome - 1) * loci + chromosomes - 1) / chromosomes);
    const double cm = 200.0 * chromosomes / loci * (l - first);  // chromosomes of 200 cM, 1 cM a megabase
    std::snprintf(row, sizeof row, "rs%d\t%d\t%lld\t%.4f\n", l + 1, chromosome, 10000 + std::llround(1e6 * cm), cm);
    markers += row;
    if (chromosome == 3 || chromosome == 11) {
      peak[static_cast<std::size_t>(l)] = 7.0 * std::exp(-std::fabs(cm - 80.0) / 8.0);
    }
  }
  dir.Write("markers.tsv", markers);
  dir.Write("bigdata", "");
  std::map<std::string, std::vector<double>> series;
  for (const char* name : {"big_acas", "big_actr"}) {
    for (int l = 0; l < loci; ++l) series[name].push_back(0.5 + 0.01 * normal.Next());
  }
  for (const char* name : {"big_test1", "big_test_ctr", "big_test2", "big_test2_spread"}) {
    const bool caseControl = std::string(name).rfind("big_test2", 0) == 0;
    const double spread = std::string(name) == "big_test_ctr" ? 0.5 : 1.0;  // warned of as too narrow
    for (int l = 0; l < loci; ++l) {
      series[name].push_back(spread * normal.Next() + (caseControl ? peak[static_cast<std::size_t>(l)] : 0.0));
    }
  }
  for (const char* name : {"big_extrs1", "big_extrs2"}) {
    for (int k = 0; k < nullSets; ++k) series[name].push_back(4.6 + std::fabs(normal.Next()) * 0.4);
  }
  std::string log = "veltro-run-log\t1\nversion\ttest\n";
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"INFILE", "bigdata"}, {"OUTFILE", "big"}, {"NUMINDS", "1000"}, {"NUMLOCI", std::to_string(loci)},
           {"MARKERNAMES", "0"}, {"MAPDISTANCES", "0"}, {"WHICHTEST", "2"}, {"MCREPS", "100"},
           {"EXTREMES", std::to_string(nullSets)}}) {
    log += "setting\t" + key + "\t" + value + "\n";
  }
  log += "seed\t5489\tdefault\nthreads\t4\ncases\t500\ncontrols\t500\n";
  for (const auto& [name, values] : series) {
    const std::string text = SeriesText(values);
    dir.Write(name, text);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Crc32(text)));
    log += "output\t" + name + "\t" + std::to_string(text.size()) + "\t" + crc + "\n";
  }
  dir.Write("big.log", log + "status\t0\nending\tcomplete\nmessage\tAll done.\n");
}

double SecondsOf(const std::function<int()>& run, int& status) {
  const auto start = std::chrono::steady_clock::now();
  status = run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The top loci of a summary: chromosome, bp and cM of each row.
std::vector<std::vector<std::string>> TopLociRows(const std::string& summary) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(summary.substr(summary.find("  rank  chromosome")));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line) && !line.empty()) {
    std::istringstream words(line);
    std::vector<std::string> row(4);
    for (std::string& word : row) words >> word;
    rows.push_back({row[1], row[2], row[3]});
  }
  return rows;
}

// The page of a million markers in a real browser: under 3 MB, it loads
// without a console message in under a second more than an empty page,
// holds its four plots and the top loci, and its summary wraps inside its
// box (a copy of the page with a script that measures it says so). A
// screenshot is left beside the test binary. Skips where chromium is not
// installed (scripts/install-build-deps.sh --browser installs it).
TEST(ReportPage, LoadsInAHeadlessBrowserWithItsPlots) {
  if (!testing_support::HaveChromium()) {
    GTEST_SKIP() << "chromium is not installed; scripts/install-build-deps.sh --browser installs it";
  }
  constexpr int kLoci = 1000000;
  ScratchDir dir;
  WriteLargeRun(dir, kLoci);
  int status = 0;
  ProgramResult report;
  const double reportSeconds = SecondsOf([&] { report = Veltro(dir, {"report"}); return report.status; }, status);
  ASSERT_EQ(status, 0) << report.output;
  const std::uintmax_t bytes = std::filesystem::file_size(dir.path() / "big_report.html");
  EXPECT_LT(bytes, 3u << 20);

  dir.Write("empty.html", "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>empty</title></head>"
                          "<body></body></html>\n");
  const std::filesystem::path screenshot =
      std::filesystem::current_path() / ("report_page_" + std::to_string(kLoci) + "_markers.png");
  auto chromium = [&](const std::string& page, const std::string& mode, const std::string& output) {
    return testing_support::RunChromium(dir.path(), page, mode, output);
  };
  chromium("empty.html", "--dump-dom", "empty.txt");  // warms the profile and the disk cache
  const double emptySeconds = SecondsOf([&] { return chromium("empty.html", "--dump-dom", "empty.txt"); }, status);
  ASSERT_EQ(status, 0) << dir.Read("browser.txt");
  const double pageSeconds = SecondsOf([&] { return chromium("big_report.html", "--dump-dom", "dom.html"); }, status);
  ASSERT_EQ(status, 0) << dir.Read("browser.txt");
  EXPECT_LT(pageSeconds - emptySeconds, 1.0);
  EXPECT_EQ(chromium("big_report.html",
                     "--hide-scrollbars --window-size=1000,3600 --screenshot=" + ShellQuote(screenshot.string()),
                     "/dev/null"),
            0);
  std::printf("%d markers: page %.2f MB, report written in %.2f s, loaded in %.2f s (an empty page %.2f s); "
              "screenshot %s\n",
              kLoci, static_cast<double>(bytes) / (1 << 20), reportSeconds, pageSeconds - emptySeconds, emptySeconds,
              screenshot.c_str());
  RecordProperty("screenshot", screenshot.string());

  const std::string page = dir.Read("big_report.html");
  dir.Write("probe.html", page.substr(0, page.rfind("</body>")) +
                              "<script>const box = document.getElementById('summary');\n"
                              "document.title = box.scrollWidth <= box.clientWidth ? 'fits' : 'overflows';</script>\n"
                              "</body>\n</html>\n");
  ASSERT_EQ(chromium("probe.html", "--dump-dom", "probe.txt"), 0) << dir.Read("browser.txt");
  EXPECT_NE(dir.Read("probe.txt").find("<title>fits</title>"), std::string::npos);
  EXPECT_NE(page.find("The control-only statistic has a spread"), std::string::npos);

  // One row per region: the peaks of chromosomes 3 and 11 first, no two
  // rows on one chromosome within 20 cM, each bp the one of markers.tsv
  // (10,000 + 1,000,000 per cM there, the cM rounded to 0.01).
  const auto top = TopLociRows(dir.Read("big_summary.txt"));
  ASSERT_EQ(top.size(), 10u);
  EXPECT_EQ(std::vector<std::string>({top[0][0], top[1][0]}), std::vector<std::string>({"11", "3"}));
  for (std::size_t i = 0; i < top.size(); ++i) {
    EXPECT_NEAR(std::stod(top[i][1]), 10000 + 1e6 * std::stod(top[i][2]), 5000.0) << i;
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(top[i][0] == top[j][0] && std::fabs(std::stod(top[i][2]) - std::stod(top[j][2])) <= 20.0)
          << i << " " << j;
    }
  }

  const std::string dom = dir.Read("dom.html");
  int plots = 0;
  for (std::size_t at = dom.find("<svg"); at != std::string::npos; at = dom.find("<svg", at + 1)) ++plots;
  EXPECT_EQ(plots, 4);
  EXPECT_NE(dom.find("id=\"top-loci\""), std::string::npos);
  EXPECT_NE(dom.find("Manhattan plot: case-control statistic"), std::string::npos);
  const std::string browser = dir.Read("browser.txt");
  EXPECT_EQ(browser.find(":CONSOLE"), std::string::npos) << browser;
}

}  // namespace
}  // namespace veltro
