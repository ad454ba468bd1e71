// What the report holds per locus, from its formats:
// - the places and series read back (report/run_results.h), and the text of
//   markers.tsv or of a series file while it is read;
// - the results table, one line per locus, in a string that may hold twice
//   its length while it grows;
// - a dot per locus and statistic in its Manhattan plot and in the QQ plot,
//   each plot held as formed (up to twice its length), copied among the
//   texts to write, and again in the page (up to twice while it grows, and
//   once more as the piece being added), six times in all;
// - each Manhattan plot's two coordinates per locus, and the QQ plot's
//   sorted values, all plots being formed at once.
#include "report/report_memory.h"

#include "base/arrays.h"
#include "report/run_results.h"

namespace veltro {
namespace {

constexpr std::int64_t kPlaceBytes = sizeof(LocusPlace) + 64;  // and the heap of its longer names
constexpr std::int64_t kReadTextBytes = 2 * 64;                  // a line of a file read whole, and its copy
constexpr std::int64_t kTableLineBytes = 256;                    // the widest line of the results table
constexpr std::int64_t kDotBytes = 56;                           // <circle .../> of one point
constexpr std::int64_t kDotCopies = 6;
constexpr std::int64_t kSeriesValues = 2 + 3;  // the ancestry series and the permutation columns
constexpr std::int64_t kFixedBytes = std::int64_t{1} << 20;  // the log, the summary, the axes and the rest

}  // namespace

int ReportThreads(const Settings& settings) {
  // The table, the summary, a Manhattan plot per statistic and the QQ plot.
  return 3 + static_cast<int>(StatisticKeys(settings).size());
}

std::int64_t ReportBytes(const Settings& settings) {
  const std::int64_t statistics = static_cast<std::int64_t>(StatisticKeys(settings).size());
  // z, the Manhattan plot's two coordinates and the QQ plot's value, per statistic.
  const std::int64_t values = SumOfBytes(kSeriesValues, CountOf({statistics, 4}));
  const std::int64_t perLocus =
      SumOfBytes(SumOfBytes(kPlaceBytes + kReadTextBytes, CountOf({values, static_cast<std::int64_t>(sizeof(double))})),
                 SumOfBytes(2 * kTableLineBytes, CountOf({statistics, 2, kDotBytes, kDotCopies})));
  return SumOfBytes(kFixedBytes, CountOf({settings.NUMLOCI, perLocus}));
}

}  // namespace veltro
