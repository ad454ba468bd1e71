// The data file of a prepared run: a row of marker names, a row of map
// distances in Morgans (-1 at the first marker of each chromosome), then two
// rows per sample, one per allele copy: label, population 3 (admixed),
// phenotype (1 case, 0 control, -9 neither), then one allele code per marker
// (1 allele 1, 2 allele 2, -9 missing). Blanks between fields, LF line ends.
#pragma once

#include <cstdio>
#include <string>

#include "prepare/prepared_run.h"

namespace veltro::prepare {

// Why text cannot stand as one field of the data file, or "" when it can.
// Fields are separated by blanks, tabs and line feeds, so a field holds
// none of them, nor another control character; it is not empty.
std::string DataFieldProblem(const std::string& text);

// The distance text of marker l: "-1" or the cM step over 100 with "%.6f".
std::string MapDistanceText(const std::vector<Marker>& markers, std::size_t l);

// Writes the whole file, transposing the marker-major genotypes in blocks of
// samples. Returns false when a write fails.
bool WriteDataFile(std::FILE* out, const PreparedRun& run);

// Writes the binary genotype file (input/genotype_file.h) of the data file
// WriteDataFile wrote at textPath, which it reads for its size, time and
// CRC-32. Returns false when textPath cannot be read or a write fails.
bool WriteBinaryGenotypes(std::FILE* out, const PreparedRun& run, const std::string& textPath);

}  // namespace veltro::prepare
