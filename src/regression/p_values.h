// Two-sided p-values of the regression statistics.
#pragma once

namespace veltro {

// P(|Z| >= |z|) for a standard normal Z; NaN for a z that is not a number.
double TwoSidedNormalPValue(double z);

// P(|T| >= |t|) for Student's t with df degrees of freedom (df > 0), from the
// regularised incomplete beta function: I_{df/(df+t^2)}(df/2, 1/2). NaN for a
// t that is not a number or df <= 0.
double TwoSidedStudentPValue(double t, double df);

}  // namespace veltro
