/*
 * Asks the scheduler first and the standard library second.
 */
#include "base/cores.h"

#include <sched.h>

#include <thread>

namespace veltro {

int UsableCores() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    if (count > 0) return count;
  }
  // Reached when the kernel's mask outgrows cpu_set_t; hardware_concurrency may return 0.
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? static_cast<int>(machine) : 1;
}

}  // namespace veltro
