/*
 * Reads the traits file and, if the data file was read too, matches it to the individuals,
 * reporting at most one error.
 */
#include "check/regression_findings.h"

#include <cstddef>
#include <vector>

#include "regression/regression_members.h"
#include "regression/traits_table.h"

namespace veltro::check {

void CheckRegressionTraits(const Settings& s, const std::string& path, const DataScan& data, bool dataRead,
                           Findings& findings) {
  TraitsTable table;
  std::string problem = ReadTraitsFile(path, table);
  std::vector<std::size_t> rows;
  // An empty problem means success, so matching runs only on a table that was read. The matched
  // rows are not used afterwards.
  if (problem.empty() && dataRead) problem = MatchRegressionMembers(s, data.individuals, table, path, rows);
  if (problem.empty()) return;
  findings.Error("--regression", problem,
                 "write the traits file with `veltro prepare --pheno` for this folder, or leave the option out");
}

}  // namespace veltro::check
