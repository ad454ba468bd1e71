/*
 * Builds the names of a run's files and compares outputs with inputs, and with each other, before
 * anything is overwritten. BuildOutputNames feeds FilesTheRunWrites, which keeps the names that
 * the settings call for; InputsOfTheRun supplies the other side. RefuseOutputCollisions takes both
 * lists and stops the run if SameFile finds a match.
 */
#include "config/output_names.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/kill.h"
#include "config/prepared_folder.h"

namespace veltro {

// The order must match the fields of OutputNames, which are all strings and so give no type error
// when exchanged. The estimates hang on DATAFILE, the dump has a fixed name, and the rest hang on
// OUTFILE.
OutputNames BuildOutputNames(const Settings& s) {
  return OutputNames{s.DATAFILE + "_ests",  s.OUTFILE + "_acas",   s.OUTFILE + "_actr",
                     s.OUTFILE + "_test1",  s.OUTFILE + "_test_ctr", s.OUTFILE + "_test2",
                     s.OUTFILE + "_extrs1", s.OUTFILE + "_extrs2", "debugdatain"};
}

std::string RunLogName(const Settings& s) { return s.OUTFILE + ".log"; }

std::string OutputLockName(const Settings& s) { return s.OUTFILE + ".lock"; }

// WHICHTEST 1 with EXTREMES 50 gives five files: the estimates, the dump, "_acas", "_test1" and
// "_extrs1". WHICHTEST 2 with EXTREMES 0 gives seven, none of them extremes.
std::vector<std::string> FilesTheRunWrites(const Settings& s, const OutputNames& names) {
  const bool controls = s.WHICHTEST == 2;
  std::vector<std::string> files = {names.estimates, names.debugDump, names.caseAncestry};
  if (controls) files.push_back(names.controlAncestry);
  files.push_back(names.caseTest);
  if (controls) {
    files.push_back(names.controlTest);
    files.push_back(names.caseControlTest);
  }
  if (s.EXTREMES > 0) files.push_back(names.caseExtremes);
  if (s.EXTREMES > 0 && controls) files.push_back(names.caseControlExtremes);
  return files;
}

std::vector<InputFile> InputsOfTheRun(const Settings& s, const std::string& mainParams,
                                      const std::string& extraParams) {
  std::vector<InputFile> inputs = {{"the data file", s.DATAFILE},
                                   {"the results file", s.DATAFILE + "_f"},
                                   {"the main parameter file", mainParams},
                                   {"the extra parameter file", extraParams}};
  const InputFile preparedFiles[] = {{"the marker table", kMarkerTableName},
                                     {"the sample table", kSampleTableName},
                                     {"the log of the preparation", kPrepareLogName}};
  // The four inputs above are listed whether or not they exist; these three only when found, and a
  // failed lookup counts as absent.
  for (const InputFile& file : preparedFiles) {
    std::error_code error;
    if (std::filesystem::exists(file.name, error)) inputs.push_back(file);
  }
  return inputs;
}

bool SameFile(const std::string& first, const std::string& second) {
  std::error_code error;
  if (std::filesystem::exists(first, error) && std::filesystem::exists(second, error)) {
    // This recognises one file under two names, such as a link and its target. If the query fails,
    // the comparison of paths below decides.
    const bool same = std::filesystem::equivalent(first, second, error);
    if (!error) return same;
  }
  const auto normal = [&error](const std::string& name) {
    // Works for outputs not yet created: "sub/../out" and "out" both become the same path under
    // the working directory.
    return std::filesystem::absolute(name, error).lexically_normal();
  };
  return normal(first) == normal(second);
}

// With DATAFILE "run_acas" and OUTFILE "run", for example, the case ancestry output "run_acas" is
// reported against the data file.
std::vector<std::string> OutputCollisions(const std::vector<std::string>& outputs,
                                          const std::vector<InputFile>& inputs) {
  std::vector<std::string> collisions;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (const InputFile& input : inputs) {
      if (!SameFile(outputs[i], input.name)) continue;
      collisions.push_back("The output file \"" + outputs[i] + "\" is the same file as " + input.role + " \"" +
                           input.name + "\", which the run would overwrite.");
    }
    // Starting at i + 1 reports each pair once and never compares an entry with itself.
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (!SameFile(outputs[i], outputs[j])) continue;
      collisions.push_back("The output files \"" + outputs[i] + "\" and \"" + outputs[j] +
                           "\" are the same file; one would overwrite the other.");
    }
  }
  return collisions;
}

void RefuseOutputCollisions(const std::vector<std::string>& outputs, const std::vector<InputFile>& inputs) {
  const std::vector<std::string> collisions = OutputCollisions(outputs, inputs);
  if (collisions.empty()) return;
  for (const std::string& collision : collisions) std::printf("%s\n", collision.c_str());
  Kill();
}

}  // namespace veltro
