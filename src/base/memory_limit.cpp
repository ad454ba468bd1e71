/*
 * Turns several sources of a memory limit into one number of bytes, with kNoLimit standing for a
 * source that sets none. MemoryLeft folds physical memory, the cgroup files and RLIMIT_AS together
 * through Smaller, and FitsInMemory compares a request with the result. FitsInAddressSpace
 * consults RLIMIT_AS alone, which is what PartThreads::Start checks against ThreadStackBytes
 * before it starts a thread. Nothing is cached: every call reads the system again.
 */
#include "base/memory_limit.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "base/arrays.h"

namespace veltro {

namespace {

// kNoLimit is -1, so a plain minimum would let a missing limit win over a real one. Smaller(-1,
// 500) and Smaller(500, -1) both give 500; only two missing limits give -1.
std::int64_t Smaller(std::int64_t limit, std::int64_t other) {
  if (other == kNoLimit) return limit;
  return limit == kNoLimit ? other : std::min(limit, other);
}

// The number a limit file holds, or kNoLimit.
std::int64_t ReadLimit(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string word;
  if (!(in >> word)) return kNoLimit;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 10);
  // A number too large for long long comes back from strtoll as the largest one, so it stays a
  // limit, merely one too high to matter.
  return *end == '\0' && value >= 0 ? static_cast<std::int64_t>(value) : kNoLimit;
}

// The smallest limit of file in folder and every folder above it up to root.
std::int64_t LimitUpTo(const std::filesystem::path& root, const std::string& path, const char* file) {
  std::int64_t limit = ReadLimit(root / file);
  std::filesystem::path at = root;
  std::istringstream parts(path);
  for (std::string part; std::getline(parts, part, '/');) {
    // The leading slash yields an empty first part: "/a/b" reads the file in root, root/a and
    // root/a/b.
    if (part.empty()) continue;
    at /= part;
    limit = Smaller(limit, ReadLimit(at / file));
  }
  return limit;
}

bool HasMemoryController(const std::string& controllers) {
  std::istringstream names(controllers);
  for (std::string name; std::getline(names, name, ',');) {
    if (name == "memory") return true;
  }
  return false;
}

std::int64_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? CountOf({pages, pageSize}) : kNoLimit;
}

// What RLIMIT_AS leaves beside the address space already mapped.
std::int64_t AddressSpaceLeft() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoLimit;
  std::int64_t mappedPages = 0;
  std::ifstream("/proc/self/statm") >> mappedPages;
  const std::int64_t mapped = CountOf({mappedPages, sysconf(_SC_PAGESIZE)});
  // Clamped while still unsigned, since a huge limit cast directly could turn negative.
  const std::int64_t allowed = static_cast<std::int64_t>(std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<std::int64_t>::max()));
  // More may be mapped than the limit allows; without the floor at 0, an excess of one byte would
  // give -1 and read as kNoLimit.
  return std::max<std::int64_t>(allowed - mapped, 0);
}

std::string ReadWholeFile(const char* name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::int64_t CgroupMemoryLimit(const std::string& procSelfCgroup, const std::filesystem::path& cgroupRoot) {
  std::int64_t limit = kNoLimit;
  std::istringstream lines(procSelfCgroup);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find(':');
    // Only the first two colons separate fields, so a path may hold colons itself:
    // "5:cpu,memory:/a:b" gives the path "/a:b".
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string id = line.substr(0, first);
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (id == "0" && controllers.empty()) {
      limit = Smaller(limit, LimitUpTo(cgroupRoot, path, "memory.max"));
    } else if (HasMemoryController(controllers)) {
      limit = Smaller(limit, LimitUpTo(cgroupRoot / "memory", path, "memory.limit_in_bytes"));
    }
  }
  return limit;
}

std::int64_t MemoryLeft(std::int64_t held) {
  const auto less = [held](std::int64_t limit) {
    return limit == kNoLimit ? kNoLimit : std::max<std::int64_t>(limit - held, 0);
  };
  std::int64_t left = less(PhysicalMemory());
  left = Smaller(left, less(CgroupMemoryLimit(ReadWholeFile("/proc/self/cgroup"), "/sys/fs/cgroup")));
  // Not reduced by held, which the mapped size already includes.
  return Smaller(left, AddressSpaceLeft());
}

bool FitsInMemory(std::int64_t held, std::int64_t more) {
  const std::int64_t left = MemoryLeft(held);
  return left == kNoLimit || more <= left;
}

// Stacks of threads started earlier are already mapped, so the next call counts them without the
// caller adding them up.
bool FitsInAddressSpace(std::int64_t more) {
  const std::int64_t left = AddressSpaceLeft();
  return left == kNoLimit || more <= left;
}

std::int64_t ThreadStackBytes() {
  std::size_t size = 0;
  std::size_t guard = 0;
#if defined(__GLIBC__)
  pthread_attr_t defaults;
  if (pthread_getattr_default_np(&defaults) == 0) {
    pthread_attr_getstacksize(&defaults, &size);
    pthread_attr_getguardsize(&defaults, &guard);
    pthread_attr_destroy(&defaults);
  }
#endif
  // Still 0 when the defaults could not be read; guard is then 0 too, and counts as 4096 bytes
  // below.
  if (size == 0) {
    // Without the C library's defaults: the stack limit, as it takes it.
    rlimit limit{};
    constexpr std::size_t kFallback = std::size_t{8} << 20;
    size = getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : kFallback;
  }
  return SumOfBytes(static_cast<std::int64_t>(size), static_cast<std::int64_t>(std::max<std::size_t>(guard, 4096)));
}

// The cap stops new arenas but does not merge existing ones, so call this before threads begin to
// allocate.
void ShareHeapsUnderAddressLimit() {
#if defined(__GLIBC__)
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace veltro
