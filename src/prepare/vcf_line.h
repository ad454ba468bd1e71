// A data line of a text VCF, checked before htslib parses it: htslib reads a
// short line as a record without alleles, takes "abc", "-5" or "0" for POS
// as position 0, ignores surplus sample columns, and ends the process on a
// FORMAT column with an empty key (":GT").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltro::prepare {

// The fixed columns of a data line as written, and how many columns (tab
// separated) it has.
struct VcfLineFields {
  std::string_view chrom, pos, format;
  std::size_t columns = 0;
};

// Splits line (without its line end) at tabs; fields beyond columns stay empty.
VcfLineFields SplitVcfLine(std::string_view line);

// What is wrong with a line of a file with the given number of samples, as
// a phrase for a message, or "" when it may be handed to htslib. A line is
// not empty and has 9 + samples columns (CHROM POS ID REF ALT QUAL FILTER
// INFO FORMAT, then one per sample), a CHROM, a POS from 1 written in
// digits, and FORMAT keys that are not empty.
std::string VcfLineProblem(const VcfLineFields& fields, std::size_t samples);

}  // namespace veltro::prepare
