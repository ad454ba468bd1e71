// Likelihood of one individual's genotypes under the ancestry HMM, from the
// scale factors of the forward pass (model/hmm.h).
#include <cmath>

#include "model/hmm.h"

namespace veltro {

double LogLikelihood(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
                     const int* copies, HmmWork& work) {
  MyForward(settings, n, data, estimates, copies, work);
  double sum = 0.0;
  for (double scale : work.ScaleFactors) sum -= std::log(scale);
  return sum;
}

}  // namespace veltro
