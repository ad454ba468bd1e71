// The marker and sample tables that `veltro prepare` writes into a run
// folder, read for what the local-ancestry files need: where each marker
// lies and what its alleles are, and which sample each data-file row is.
//
// markers.tsv: tab-separated, a header row naming at least the columns
// chromosome, bp, id, allele1 and allele2 (others are ignored), then one row
// per marker in data-file order. samples.tsv: tab-separated, a header row
// naming at least label and sample_id, then one row per data-file row.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "config/prepared_folder.h"  // the tables' names

namespace veltro {

struct MarkerRow {
  std::string chromosome;
  long long position = 0;  // base pairs
  std::string id;
  std::string allele1, allele2;  // the data file's codes 1 and 2: REF and ALT
};

struct SampleRow {
  std::string label;     // the data file's label
  std::string sampleId;  // the input's sample ID
};

// Read the table from in; fileName names it in messages. A missing column,
// a row with fewer fields than the header, a position that is not a whole
// number or an empty ID throws LocalAncestryError naming the file and line.
std::vector<MarkerRow> ReadMarkerRows(std::istream& in, const std::string& fileName);
std::vector<SampleRow> ReadSampleRows(std::istream& in, const std::string& fileName);

struct PreparedTables {
  std::vector<MarkerRow> markers;
  std::vector<SampleRow> samples;
};

// Both tables of the working folder, for a run of numLoci markers and
// numInds samples. A table that cannot be opened throws LocalAncestryError
// saying that it comes from `veltro prepare`; so does one that describes
// another number of markers (samples) than the run's.
PreparedTables ReadPreparedTables(int numLoci, int numInds);

}  // namespace veltro
