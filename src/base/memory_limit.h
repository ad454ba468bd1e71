// How much memory this process may use. A run that asks for more than its
// container allows is not refused by the allocator: the kernel kills it later,
// with no message and its console text lost. So the limits are read and the
// run measured against them before anything is allocated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace veltro {

inline constexpr std::int64_t kNoLimit = -1;

// The memory limit of the cgroup named in the text of /proc/self/cgroup and
// of every cgroup above it, the smallest one: a cgroup v2 path ("0::PATH")
// reads ROOT/PATH/memory.max, a v1 memory controller ("N:...memory...:PATH")
// ROOT/memory/PATH/memory.limit_in_bytes, from PATH up to ROOT. "max", a file
// that cannot be read and a value that is not a number set no limit; kNoLimit
// when nothing sets one.
std::int64_t CgroupMemoryLimit(const std::string& procSelfCgroup, const std::filesystem::path& cgroupRoot);

// The bytes this process may still allocate while it holds held bytes of its
// own (already allocated, so already in the address space it maps): the
// machine's physical memory and the limit of this process's cgroups, each
// less held, and what RLIMIT_AS leaves beside the address space mapped now.
// A limit that cannot be read does not count; kNoLimit when none does.
std::int64_t MemoryLeft(std::int64_t held);

// Whether more bytes can be had beside the held bytes already allocated:
// at most MemoryLeft(held).
bool FitsInMemory(std::int64_t held, std::int64_t more);

// Whether more bytes of address space can be mapped beside what is mapped
// now under RLIMIT_AS; true without a limit (then it costs one getrlimit).
// Stacks of threads are reserved, not used: this limit is the one they meet.
bool FitsInAddressSpace(std::int64_t more);

// The address space the stack of one thread started with the default
// attributes takes: its size and its guard.
std::int64_t ThreadStackBytes();

// The stacks of ended threads that the C library keeps mapped for reuse, at
// most (its default bound): a run counts them once, beside the stacks of
// the threads it runs at once.
inline constexpr std::int64_t kCachedStackBytes = std::int64_t{40} << 20;

// Under an address-space limit (ulimit -v, which batch systems set as a
// memory limit), makes every thread allocate from the process's one heap:
// the C library would otherwise reserve 64 MB of address space for the heap
// of each thread that allocates, which the limit counts though it is never
// used, so that a run that passed the check above could fail later.
void ShareHeapsUnderAddressLimit();

}  // namespace veltro
