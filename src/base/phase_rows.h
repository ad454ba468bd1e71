// How InputData::PhaseInfo is held. Only the unphased model reads phase
// values, and it reads the data file's own values only when the file has
// phase rows and the linkage model does not reset them to 0.5. In every other
// run all individuals share one row (0 as allocated, or 0.5 after the reset),
// so one row of NUMLOCI values stands for all of them: a table of every
// individual would be 8 bytes per individual and locus of identical copies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/arrays.h"
#include "base/settings.h"

namespace veltro {

// Whether PhaseInfo holds a row per individual: the data file's phase rows,
// which the unphased model without linkage reads as they are.
inline bool PhaseRowsKept(const Settings& s) { return s.PHASED == 0 && s.PHASEINFO != 0 && s.LINKAGE == 0; }

// Elements of PhaseInfo: NUMINDS rows when the file's rows are kept, else one
// row for unphased data, none for phased data (never read).
inline std::int64_t PhaseInfoCount(const Settings& s) {
  if (PhaseRowsKept(s)) return CountOf({s.NUMLOCI, s.NUMINDS});
  return s.PHASED == 0 ? CountOf({s.NUMLOCI}) : 0;
}

// Individual n's NUMLOCI phase values.
inline const double* PhaseRow(const Settings& s, const InputData& data, std::int64_t n) {
  const std::int64_t row = PhaseRowsKept(s) ? n : 0;
  return data.PhaseInfo.data() + static_cast<std::size_t>(row * s.NUMLOCI);
}

}  // namespace veltro
