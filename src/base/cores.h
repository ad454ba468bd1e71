// The processor cores this process may run on.
#pragma once

namespace veltro {

// The cores in the process's affinity mask (what taskset, cgroup cpusets and
// batch systems leave it); the machine's count where the mask cannot be read;
// at least 1.
int UsableCores();

}  // namespace veltro
