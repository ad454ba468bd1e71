// Who the locus regression covers: the members the genome scan analyses
// (the cases, and the controls when WHICHTEST is 2, in file order) whose
// row of traits.tsv is complete, with the intercept, their global ancestry
// proportion from the first population (the estimates' Q) and the table's
// covariates as the covariate model.
#pragma once

#include <string>
#include <vector>

#include "base/arrays.h"
#include "base/settings.h"
#include "regression/genome_regression.h"
#include "regression/traits_table.h"

namespace veltro {

// The individuals the scan analyses, in file order.
std::vector<int> ScannedMembers(const Settings& settings, const InputData& data);

// The places among ScannedMembers of the scanned individuals whose row of
// table (read from the file name) is complete, into rows. Returns "" or a
// message naming the file: a row count or a label that differs from the
// data file's (individuals: its records, label and phenotype read).
std::string MatchRegressionMembers(const Settings& settings, const std::vector<IndividualInfo>& individuals,
                                   const TraitsTable& table, const std::string& name, std::vector<std::size_t>& rows);

// Fills regression from table (read from the file name) and fits its
// covariate model. Returns "" or a message naming the file: one of
// MatchRegressionMembers, or a model that cannot be fitted.
std::string BuildGenomeRegression(const Settings& settings, const InputData& data, const Estimates& estimates,
                                  const TraitsTable& table, const std::string& name, GenomeRegression& regression);

// The same with the global proportions of the listed populations (columns
// of the estimates' Q, each 0 .. MAXPOPS - 1) in place of the first
// population's, in the order listed, before the table's covariates.
std::string BuildGenomeRegression(const Settings& settings, const InputData& data, const Estimates& estimates,
                                  const TraitsTable& table, const std::string& name,
                                  const std::vector<int>& proportions, GenomeRegression& regression);

}  // namespace veltro
