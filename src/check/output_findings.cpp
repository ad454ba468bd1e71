#include "check/output_findings.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace veltro::check {
namespace {

struct Output {
  std::string name;
  bool written;  // by a run with these settings
};

std::vector<Output> OutputsOf(const Settings& s) {
  const bool controls = s.WHICHTEST == 2;
  const bool extremes = s.EXTREMES > 0;
  return {{s.DATAFILE + "_ests", true},
          {"debugdatain", true},
          {s.OUTFILE + "_acas", true},
          {s.OUTFILE + "_actr", controls},
          {s.OUTFILE + "_test1", true},
          {s.OUTFILE + "_test_ctr", controls},
          {s.OUTFILE + "_test2", controls},
          {s.OUTFILE + "_extrs1", extremes},
          {s.OUTFILE + "_extrs2", extremes && controls}};
}

// Whether two names are the same file: the same path once made absolute,
// or, when both exist, the same file reached through a link.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(a, error);
  if (error) return a == b;
  const std::filesystem::path pb = std::filesystem::weakly_canonical(b, error);
  if (error) return a == b;
  return pa == pb;
}

bool Exists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

}  // namespace

void CheckOutputs(const Settings& s, const std::string& mainParams, const std::string& extraParams,
                  Findings& findings) {
  const std::vector<std::pair<std::string, const char*>> inputs = {{s.DATAFILE, "the data file"},
                                                                    {s.DATAFILE + "_f", "the results file"},
                                                                    {mainParams, "the main parameter file"},
                                                                    {extraParams, "the extra parameter file"}};
  std::string stale;
  std::int64_t staleCount = 0;
  for (const Output& output : OutputsOf(s)) {
    if (output.written) {
      for (const auto& [input, role] : inputs) {
        if (!SameFile(output.name, input)) continue;
        findings.Error(output.name, std::string("the run would write this file, which is ") + role + " " + input,
                       "choose an OUTFILE (-o) and a data file name whose outputs do not fall on an input");
      }
    } else if (Exists(output.name)) {
      stale += (stale.empty() ? "" : ", ") + output.name;
      ++staleCount;
    }
  }
  if (staleCount > 0) {
    findings.Warning(stale,
                     Count(staleCount, "series file", "series files") +
                         " of an earlier run that this run would not rewrite would stand beside its own",
                     "move or delete them before the run");
  }
}

}  // namespace veltro::check
