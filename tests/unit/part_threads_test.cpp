// Parts on threads: every part runs once whatever number of threads could be
// started, the calling thread takes the rest, and a failing part is reported
// once all have ended.
#include "base/part_threads.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace veltro {
namespace {

TEST(PartThreads, EveryPartRunsOnce) {
  for (const std::size_t parts : {0u, 1u, 2u, 7u, 64u}) {
    std::vector<std::atomic<int>> runs(parts);
    RunParts(parts, 0, [&runs](std::size_t p) { ++runs[p]; });
    for (std::size_t p = 0; p < parts; ++p) EXPECT_EQ(runs[p].load(), 1) << parts << " parts, part " << p;
  }
}

TEST(PartThreads, TheFirstFailureInPartOrderIsRethrownOnceAllHaveEnded) {
  std::vector<std::atomic<int>> runs(6);
  try {
    RunParts(runs.size(), 0, [&runs](std::size_t p) {
      ++runs[p];
      if (p == 2 || p == 4) throw std::runtime_error("part " + std::to_string(p));
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "part 2");
  }
  for (const std::atomic<int>& run : runs) EXPECT_EQ(run.load(), 1);
}

// Address space mapped now, in bytes.
long long MappedBytes() {
  long long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

// In a child held to a little more address space than it maps, so that no
// thread's stack fits: every part runs, all on the calling thread.
TEST(PartThreads, WithoutRoomForAThreadTheCallingThreadRunsEveryPart) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds need more address space than the limit";
#endif
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<int> runs(5, 0);
    std::vector<std::thread::id> where(5);
    const rlim_t limit = static_cast<rlim_t>(MappedBytes() + ThreadStackBytes() / 2);
    const rlimit tight{limit, limit};
    if (setrlimit(RLIMIT_AS, &tight) != 0) _exit(2);
    RunParts(runs.size(), 0, [&](std::size_t p) {
      ++runs[p];
      where[p] = std::this_thread::get_id();
    });
    for (std::size_t p = 0; p < runs.size(); ++p) {
      if (runs[p] != 1 || where[p] != std::this_thread::get_id()) _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace veltro
