// The memory limit of the process's cgroups, read from a cgroup tree laid out
// in a scratch folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/memory_limit.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ScratchDir;

struct LimitFile {
  std::string path;  // below the cgroup root
  std::string text;
};

TEST(CgroupMemoryLimit, TheSmallestLimitFromTheProcessCgroupUpToTheRoot) {
  struct Case {
    const char* name;
    std::vector<LimitFile> files;
    std::string procSelfCgroup;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"v2 limit of the process's own cgroup",
       {{"a/memory.max", "max\n"}, {"a/b/memory.max", "1073741824\n"}}, "0::/a/b\n", 1073741824},
      {"v2 limit of a parent", {{"a/memory.max", "500000000\n"}, {"a/b/memory.max", "max\n"}}, "0::/a/b\n",
       500000000},
      {"v2 limit at the root of a container", {{"memory.max", "2000000\n"}}, "0::/\n", 2000000},
      {"v1 memory controller among others",
       {{"memory/x/memory.limit_in_bytes", "2147483648\n"}, {"memory/memory.limit_in_bytes", "9223372036854771712\n"}},
       "5:cpu,cpuacct:/y\n4:memory:/x\n0::/\n", 2147483648},
      {"v2 without any limit", {{"a/memory.max", "max\n"}}, "0::/a\n", kNoLimit},
      {"a cgroup whose folder is not there", {}, "0::/gone\n4:memory:/gone\n", kNoLimit},
      {"text that is not a number", {{"memory.max", "lots\n"}}, "0::/\n", kNoLimit},
  };
  for (const Case& c : cases) {
    // A new root per case, so that the files of one case cannot limit the next.
    ScratchDir root;
    for (const LimitFile& file : c.files) {
      // For a file directly in the root the parent is the root itself, which create_directories
      // accepts as already there.
      std::filesystem::create_directories((root.path() / file.path).parent_path());
      root.Write(file.path, file.text);
    }
    EXPECT_EQ(CgroupMemoryLimit(c.procSelfCgroup, root.path()), c.expected) << c.name;
  }
}

// The last check cannot be met by plain addition: the largest std::int64_t plus 1 << 20 overflows.
TEST(FitsInMemory, NothingFitsBeyondTheLargestByteCount) {
  EXPECT_TRUE(FitsInMemory(0, 0));
  // This one depends on the machine: 1 MiB has to fit where the test runs.
  EXPECT_TRUE(FitsInMemory(0, 1 << 20));
  EXPECT_FALSE(FitsInMemory(0, std::numeric_limits<std::int64_t>::max()));
  // What is held counts against the machine's memory: held beyond it, nothing more fits.
  EXPECT_FALSE(FitsInMemory(std::numeric_limits<std::int64_t>::max(), 1 << 20));
}

}  // namespace
}  // namespace veltro
