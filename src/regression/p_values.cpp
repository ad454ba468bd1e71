#include "regression/p_values.h"

#include <cmath>
#include <limits>

namespace veltro {
namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// The continued fraction of I_x(a, b), evaluated by the modified Lentz
// method; converges fast for x < (a + 1) / (a + b + 2).
double BetaContinuedFraction(double a, double b, double x) {
  constexpr double kTiny = 1e-300;
  constexpr double kEpsilon = 1e-16;
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1.0 / d;
  double fraction = d;
  for (int m = 1; m <= 10000; ++m) {
    const double m2 = 2.0 * m;
    for (int half = 0; half < 2; ++half) {
      const double numerator = half == 0 ? m * (b - m) * x / ((a + m2 - 1.0) * (a + m2))
                                         : -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
      d = 1.0 + numerator * d;
      if (std::fabs(d) < kTiny) d = kTiny;
      c = 1.0 + numerator / c;
      if (std::fabs(c) < kTiny) c = kTiny;
      d = 1.0 / d;
      fraction *= d * c;
      if (half == 1 && std::fabs(d * c - 1.0) < kEpsilon) return fraction;
    }
  }
  return fraction;
}

// The regularised incomplete beta function I_x(a, b), 0 <= x <= 1, given
// y = 1 - x as well (computed apart, so that neither loses digits).
// log Gamma(v) for v > 0. std::lgamma also stores the sign in a global of
// the C library, a race when loci are fitted on several threads; the
// reentrant form keeps it local.
double LogGamma(double v) {
  int sign = 0;
  return lgamma_r(v, &sign);
}

double RegularisedBeta(double a, double b, double x, double y) {
  if (x <= 0.0) return 0.0;
  if (y <= 0.0) return 1.0;
  const double logFront = LogGamma(a + b) - LogGamma(a) - LogGamma(b) + a * std::log(x) + b * std::log(y);
  if (x < (a + 1.0) / (a + b + 2.0)) return std::exp(logFront) * BetaContinuedFraction(a, b, x) / a;
  return 1.0 - std::exp(logFront) * BetaContinuedFraction(b, a, y) / b;
}

}  // namespace

double TwoSidedNormalPValue(double z) {
  if (std::isnan(z)) return kNotANumber;
  return std::erfc(std::fabs(z) / std::sqrt(2.0));
}

double TwoSidedStudentPValue(double t, double df) {
  if (std::isnan(t) || !(df > 0.0)) return kNotANumber;
  if (std::isinf(t)) return 0.0;
  return RegularisedBeta(0.5 * df, 0.5, df / (df + t * t), t * t / (df + t * t));
}

}  // namespace veltro
