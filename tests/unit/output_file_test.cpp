/*
 * Checks that text written through an OutputFile reaches its final name only through a successful
 * Commit, and that the OutputRegistry passed to it reports the finished file with its name, byte
 * count and CRC-32. The usual path is to open a full path in a fresh scratch folder, write to the
 * stdio stream the object hands out, commit, then compare the folder and the registry with what is
 * expected. A null stream means the name was refused at opening; a false Commit means the output
 * failed later. Devices and files in a folder closed to new entries take another path, being
 * written in place.
 */
#include "base/output_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ScratchDir;

// Sorted because directory iteration has no fixed order. Only the top level is listed, so a
// leftover temporary beside an output shows up here as an extra name, but one inside a subfolder
// does not.
std::vector<std::string> Entries(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFile, AppearsUnderItsNameOnlyWhenCommitted) {
  ScratchDir dir;
  OutputRegistry registry;
  const std::string name = (dir.path() / "run_acas").string();
  dir.Write("run_acas", "old\n");
  {
    // The block ends this object's life without a Commit, so the checks after it see what the
    // destructor leaves behind.
    OutputFile file(name, registry);
    ASSERT_NE(file.stream(), nullptr);
    std::fputs("new\n", file.stream());
    // Without the flush the text could still be sitting in the stdio buffer, and finding the old
    // contents below would prove nothing about where the bytes go.
    std::fflush(file.stream());
    EXPECT_EQ(dir.Read("run_acas"), "old\n") << "written beside it, not over it";
    // The old file and the temporary being written.
    EXPECT_EQ(Entries(dir).size(), 2u);
  }
  EXPECT_EQ(dir.Read("run_acas"), "old\n") << "dropped without a commit";
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"run_acas"});
  EXPECT_TRUE(registry.Written().empty());

  OutputFile file(name, registry);
  std::fputs("new\n", file.stream());
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(dir.Read("run_acas"), "new\n");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"run_acas"});
  ASSERT_EQ(registry.Written().size(), 1u);
  EXPECT_EQ(registry.Written()[0].name, name);
}

// The digest is that of the bytes the writer sent, whatever the file holds
// once another process has replaced it. CRC-32 of "123456789" is the
// algorithm's published check value.
TEST(OutputFile, DigestsTheBytesItWroteNotTheFileOnDisk) {
  ScratchDir dir;
  OutputRegistry registry;
  const std::string name = (dir.path() / "run_test1").string();
  OutputFile file(name, registry);
  std::fputs("1234", file.stream());
  // Forces the nine bytes out in two pieces, four and then five, so the digest has to carry on
  // from one write to the next; one restarted at the second piece would cover only "56789".
  std::fflush(file.stream());
  std::fputs("56789", file.stream());
  ASSERT_TRUE(file.Commit());
  // This text is 21 bytes long, so a size or digest taken from the disk at this point would not
  // match the nine bytes expected below.
  dir.Write("run_test1", "another run's series\n");
  ASSERT_EQ(registry.Written().size(), 1u);
  EXPECT_EQ(registry.Written()[0].bytes, 9u);
  EXPECT_EQ(registry.Written()[0].crc32, 0xCBF43926U);
}

TEST(OutputFile, ANameOfTheLongestLengthStillGetsItsTemporary) {
  ScratchDir dir;
  OutputRegistry registry;
  // 255 bytes is the usual limit for one file name on Linux, so a temporary named by adding
  // anything to this name could not be created.
  const std::string longest(255, 'n');
  OutputFile file((dir.path() / longest).string(), registry);
  ASSERT_NE(file.stream(), nullptr);
  std::fputs("text\n", file.stream());
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(dir.Read(longest), "text\n");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{longest});
}

TEST(OutputFile, RefusesWhatCannotBeReplaced) {
  ScratchDir dir;
  OutputRegistry registry;
  std::filesystem::create_directory(dir.path() / "folder");
  EXPECT_EQ(OutputFile((dir.path() / "folder").string(), registry).stream(), nullptr);
  // The parent folder "no" does not exist, so there is no place for a temporary either.
  EXPECT_EQ(OutputFile((dir.path() / "no" / "file").string(), registry).stream(), nullptr);
  if (geteuid() != 0) {  // the superuser may write a read-only file
    dir.Write("locked", "kept\n");
    // The folder stays writable, so a rename over this file would succeed; the refusal has to come
    // from the file's own mode.
    std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_read);
    EXPECT_EQ(OutputFile((dir.path() / "locked").string(), registry).stream(), nullptr);
    EXPECT_EQ(dir.Read("locked"), "kept\n");
  }
}

TEST(OutputFile, AFailedRenameLeavesNothing) {
  ScratchDir dir;
  OutputRegistry registry;
  std::filesystem::create_directory(dir.path() / "sub");
  // Nothing is called "out" yet, so opening succeeds and the failure can only come at Commit.
  OutputFile file((dir.path() / "sub" / "out").string(), registry);
  ASSERT_NE(file.stream(), nullptr);
  std::fputs("text\n", file.stream());
  // The target becomes a non-empty folder: rename cannot replace it.
  std::filesystem::create_directories(dir.path() / "sub" / "out" / "inside");
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(Entries(dir).size(), 1u);
  // The one entry is the folder "out" itself, which shows that the temporary beside it is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "sub"), {}), 1);
  EXPECT_TRUE(registry.Written().empty());
}

// A link in the folder is replaced by the new file; the file it points to,
// here outside the folder and read-only, keeps its bytes, and a dangling link
// creates nothing where it points.
TEST(OutputFile, ReplacesALinkNotWhatItPointsTo) {
  ScratchDir dir;
  OutputRegistry registry;
  namespace fs = std::filesystem;
  fs::create_directory(dir.path() / "run");
  fs::create_directory(dir.path() / "elsewhere");
  dir.Write("elsewhere/target", "old\n");
  const fs::perms mode = fs::perms::owner_read | fs::perms::group_read;
  fs::permissions(dir.path() / "elsewhere" / "target", mode);
  // A relative link is resolved from the folder that holds it, here "run", so both targets lie in
  // "elsewhere" whatever the current folder is.
  fs::create_symlink("../elsewhere/target", dir.path() / "run" / "link");
  fs::create_symlink("../elsewhere/missing", dir.path() / "run" / "dangling");
  for (const char* name : {"link", "dangling"}) {
    OutputFile file((dir.path() / "run" / name).string(), registry);
    ASSERT_NE(file.stream(), nullptr) << name;
    std::fputs("new\n", file.stream());
    ASSERT_TRUE(file.Commit()) << name;
    EXPECT_FALSE(fs::is_symlink(dir.path() / "run" / name)) << name;
    EXPECT_EQ(dir.Read(std::string("run/") + name), "new\n") << name;
  }
  EXPECT_EQ(dir.Read("elsewhere/target"), "old\n");
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere" / "missing"));
  // The mask keeps only the read, write and execute bits for the comparison.
  EXPECT_EQ(fs::status(dir.path() / "run" / "link").permissions() & fs::perms::all, mode)
      << "the mode of the file it pointed to";
  fs::permissions(dir.path() / "elsewhere" / "target", fs::perms::owner_all);
}

// Renaming a file over a device would replace the device: it is written in
// place, and its write errors still show.
TEST(OutputFile, ADeviceIsWrittenInPlace) {
  ScratchDir dir;
  OutputRegistry registry;
  for (const char* device : {"/dev/null", "/dev/full"}) {
    // Skipping the five characters of "/dev/" gives the links "tonull" and "tofull".
    std::filesystem::create_symlink(device, dir.path() / (std::string("to") + (device + 5)));
  }
  OutputFile null((dir.path() / "tonull").string(), registry);
  std::fputs("gone\n", null.stream());
  EXPECT_TRUE(null.Commit());
  OutputFile full((dir.path() / "tofull").string(), registry);
  ASSERT_NE(full.stream(), nullptr);
  // Writes to /dev/full fail for lack of space, but so short a text may wait in the stream's
  // buffer, so the error can surface as late as the flush or close and Commit has to report it.
  std::fputs("never\n", full.stream());
  EXPECT_FALSE(full.Commit());
  for (const char* device : {"/dev/null", "/dev/full"}) {
    EXPECT_TRUE(std::filesystem::is_character_file(device)) << device;
  }
}

TEST(OutputFile, AWritableFileInAClosedFolderIsRewrittenInPlace) {
  if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  ScratchDir dir;
  OutputRegistry registry;
  std::filesystem::create_directory(dir.path() / "closed");
  dir.Write("closed/out", "old\n");
  // Read and execute without write lets existing files be opened but none be created, renamed or
  // removed, which rules out a temporary and leaves only writing over the old file.
  std::filesystem::permissions(dir.path() / "closed",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  OutputFile file((dir.path() / "closed" / "out").string(), registry);
  ASSERT_NE(file.stream(), nullptr);
  std::fputs("new\n", file.stream());
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(dir.Read("closed/out"), "new\n");
  // A name that does not exist yet cannot be created here, so there is nothing to rewrite in
  // place.
  EXPECT_EQ(OutputFile((dir.path() / "closed" / "other").string(), registry).stream(), nullptr);
  // Until the folder is writable again, nothing inside it can be deleted.
  std::filesystem::permissions(dir.path() / "closed", std::filesystem::perms::owner_all);
}

TEST(OutputRegistry, RemovesTheTemporariesInProgress) {
  ScratchDir dir;
  OutputRegistry registry;
  OutputFile first((dir.path() / "a").string(), registry);
  OutputFile second((dir.path() / "b").string(), registry);
  ASSERT_TRUE(first.Commit());
  // Called while the second file is still open and uncommitted: its temporary goes, the committed
  // "a" stays, and from then on the registry lets no new output open.
  registry.RemoveUnfinished();
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"a"});
  EXPECT_EQ(OutputFile((dir.path() / "c").string(), registry).stream(), nullptr) << "none after";
}

}  // namespace
}  // namespace veltro
