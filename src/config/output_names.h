// The files a run reads and writes, by name, and the guard that keeps an
// output from replacing an input.
#pragma once

#include <string>
#include <vector>

#include "base/settings.h"

namespace veltro {

// The output names of a run, from DATAFILE and OUTFILE.
struct OutputNames {
  std::string estimates;            // DATAFILE + "_ests", the converted results file
  std::string caseAncestry;         // OUTFILE + "_acas"
  std::string controlAncestry;      // OUTFILE + "_actr"
  std::string caseTest;             // OUTFILE + "_test1"
  std::string controlTest;          // OUTFILE + "_test_ctr"
  std::string caseControlTest;      // OUTFILE + "_test2"
  std::string caseExtremes;         // OUTFILE + "_extrs1"
  std::string caseControlExtremes;  // OUTFILE + "_extrs2"
  std::string debugDump;            // "debugdatain" in the working directory
};

OutputNames BuildOutputNames(const Settings& settings);

// OUTFILE + ".log", the run log (see report/run_log.h).
std::string RunLogName(const Settings& settings);
// OUTFILE + ".lock", held while the run writes (see base/output_lock.h).
std::string OutputLockName(const Settings& settings);

// The files the run writes with these settings, in the order it writes them:
// the estimates file, the dump, then the series files its WHICHTEST and
// EXTREMES call for.
std::vector<std::string> FilesTheRunWrites(const Settings& settings, const OutputNames& names);

// An input of the run and what it is ("the data file", ...).
struct InputFile {
  std::string role;
  std::string name;
};

// The inputs of the run: the data file, its results file and the two
// parameter files, named by mainParams and extraParams; and, when the folder
// has them, the tables and the log that `veltro prepare` wrote beside them.
std::vector<InputFile> InputsOfTheRun(const Settings& settings, const std::string& mainParams,
                                      const std::string& extraParams);

// Whether two names denote the same file: std::filesystem::equivalent when
// both exist, otherwise equal absolute paths after lexical normalisation.
bool SameFile(const std::string& first, const std::string& second);

// One message per output that is the same file as an input, and per pair of
// outputs that are the same file, naming both.
std::vector<std::string> OutputCollisions(const std::vector<std::string>& outputs,
                                          const std::vector<InputFile>& inputs);

// Prints every collision and Kill when there is one; the run has written
// nothing yet when this is called.
void RefuseOutputCollisions(const std::vector<std::string>& outputs, const std::vector<InputFile>& inputs);

}  // namespace veltro
