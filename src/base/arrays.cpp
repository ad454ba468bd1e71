/*
 * Compares a byte count with physical memory; where sysconf reports neither figure, any count
 * passes.
 */
#include "base/arrays.h"

#include <unistd.h>

namespace veltro {

bool FitsInMemory(std::int64_t bytes) {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return true;
  return bytes <= CountOf({pages, pageSize});
}

}  // namespace veltro
