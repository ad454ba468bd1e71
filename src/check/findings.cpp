/*
 * Prints findings in list order, each with its fix, then a summary line whose verdict depends on
 * errors alone.
 */
#include "check/findings.h"

namespace veltro::check {

// Only exactly 1 takes the singular: 0 gives "0 errors".
std::string Count(long long count, const char* noun, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? noun : plural);
}

int PrintFindings(const Findings& findings, std::FILE* out) {
  long long errors = 0;
  for (const Finding& finding : findings.list) {
    const bool error = finding.severity == Severity::kError;
    errors += error ? 1 : 0;
    std::fprintf(out, "%s: %s: %s\n  fix: %s\n", error ? "error" : "warning", finding.file.c_str(),
                 finding.what.c_str(), finding.fix.c_str());
  }
  // Whatever is not kError counts as a warning: 5 findings with 2 errors leave 3.
  const long long warnings = static_cast<long long>(findings.list.size()) - errors;
  std::fprintf(out, "veltro check: %s, %s; the run would %s.\n", Count(errors, "error", "errors").c_str(),
               Count(warnings, "warning", "warnings").c_str(), errors == 0 ? "start cleanly" : "not start cleanly");
  // Warnings alone still return 0.
  return errors == 0 ? 0 : 1;
}

}  // namespace veltro::check
