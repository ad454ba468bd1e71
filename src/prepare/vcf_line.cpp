/*
 * Splits a text VCF line at its tabs and puts the first fault found in its layout into words.
 * SplitVcfLine copies nothing: its fields are views into the caller's line, which must outlive
 * them. VcfLineProblem judges by those views and the column count alone.
 */
#include "prepare/vcf_line.h"

#include <algorithm>

#include "prepare/text_table.h"

namespace veltro::prepare {
namespace {

constexpr std::size_t kFixedColumns = 9;  // CHROM to FORMAT

// Digits alone are not enough: "007" passes, while "000" fails for want of a nonzero digit.
bool IsPosition(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         text.find_first_not_of('0') != std::string_view::npos;
}

}  // namespace

VcfLineFields SplitVcfLine(std::string_view line) {
  VcfLineFields fields;
  fields.columns = 1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t'));
  std::string_view* fixed[] = {&fields.chrom, &fields.pos, nullptr, nullptr, nullptr,
                               nullptr,       nullptr,     nullptr, &fields.format};
  std::size_t begin = 0;
  for (std::string_view* field : fixed) {
    // begin equal to the size still gives a field, the empty one after a trailing tab; one past it
    // means the columns have run out.
    if (begin > line.size()) break;
    const std::size_t end = std::min(line.find('\t', begin), line.size());
    if (field != nullptr) *field = line.substr(begin, end - begin);
    begin = end + 1;
  }
  return fields;
}

std::string VcfLineProblem(const VcfLineFields& fields, std::size_t samples) {
  if (fields.columns == 1 && fields.chrom.empty()) return "the line is empty (a VCF has no blank lines)";
  if (fields.columns != kFixedColumns + samples) {
    return std::to_string(fields.columns) + (fields.columns == 1 ? " column" : " columns") + ", expected " +
           std::to_string(kFixedColumns + samples) + " (CHROM POS ID REF ALT QUAL FILTER INFO FORMAT and " +
           std::to_string(samples) + " sample" + (samples == 1 ? "" : "s") + ", separated by tabs)";
  }
  if (fields.chrom.empty()) return "CHROM is empty";
  if (!IsPosition(fields.pos)) return "POS " + Quoted(std::string(fields.pos)) + " is not a position (a whole number from 1)";
  const std::string_view format = fields.format;
  // The <= catches a trailing colon: "GT:" brings begin to 3, its size, where end equals begin. An
  // empty FORMAT fails likewise on the first pass.
  for (std::size_t begin = 0; begin <= format.size();) {
    const std::size_t end = std::min(format.find(':', begin), format.size());
    if (end == begin) return "FORMAT " + Quoted(std::string(format)) + " has an empty key";
    begin = end + 1;
  }
  return "";
}

}  // namespace veltro::prepare
