// Estimates-file reader: the first bytes give the individuals, the loci and
// each locus's allele count; the rest is the file. A refused file ends
// through Kill and leaves R, Q and P as they were; an accepted one holds
// single-precision values, with Q's second element 1 minus its first.
#include <cstdlib>
#include <vector>

#include "estimates/parser.h"
#include "fuzz_support.h"

namespace {

constexpr double kUntouched = -12345.0;

bool IsSingle(double value) { return value != value || static_cast<double>(static_cast<float>(value)) == value; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veltro::fuzzing::Prefix prefix(data, size);
  veltro::Settings s;
  veltro::PresetValues(s);
  s.MAXPOPS = 2;
  s.NUMINDS = prefix.Pick(1, 6);
  s.NUMLOCI = prefix.Pick(1, 6);
  s.USEPOPINFO = prefix.Pick(0, 2);
  veltro::AlleleCoding coding;
  for (int l = 0; l < s.NUMLOCI; ++l) coding.NumAlleles.push_back(prefix.Pick(0, 5));
  for (int alleles : coding.NumAlleles) s.MAXALLELES = std::max(s.MAXALLELES, alleles);
  for (int l = 0; l < s.NUMLOCI; ++l) {
    for (int a = 0; a < s.MAXALLELES; ++a) coding.Translation.push_back(10 + a);  // the file codes, for messages
  }
  std::vector<veltro::IndividualInfo> individuals(static_cast<std::size_t>(s.NUMINDS));
  for (veltro::IndividualInfo& individual : individuals) individual.popflag = prefix.Pick(0, 2);

  veltro::Estimates estimates;
  estimates.R.assign(static_cast<std::size_t>(s.NUMINDS), kUntouched);
  estimates.Q.assign(static_cast<std::size_t>(s.NUMINDS * s.MAXPOPS), kUntouched);
  estimates.P.assign(static_cast<std::size_t>(s.NUMLOCI * s.MAXPOPS * veltro::AlleleSlots(s)), kUntouched);
  const veltro::Estimates before = estimates;

  std::FILE* file = veltro::fuzzing::StreamOf(data, size);
  bool accepted = false;
  veltro::fuzzing::ExpectCleanEnd([&] {
    veltro::ReadEstimates(file, "fuzz_ests", s, coding, individuals, estimates);
    accepted = true;
  });
  std::fclose(file);

  if (!accepted) {
    if (estimates.R != before.R || estimates.Q != before.Q || estimates.P != before.P) std::abort();
    return 0;
  }
  for (double r : estimates.R) {
    if (!IsSingle(r)) std::abort();
  }
  for (int n = 0; n < s.NUMINDS; ++n) {
    const double q = estimates.Q[static_cast<std::size_t>(2 * n)];
    const double rest = estimates.Q[static_cast<std::size_t>(2 * n + 1)];
    if (!IsSingle(q) || (q == q && rest != static_cast<double>(1.0f - static_cast<float>(q)))) std::abort();
  }
  return 0;
}
