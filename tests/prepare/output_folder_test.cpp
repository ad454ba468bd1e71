// The run folder of `veltro prepare` taking its place at the end of a run,
// with the file system changed between the start and the end the way
// another run or the user changes it: nothing the run did not find at its
// start is removed, and a folder that cannot take its place is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "prepare/output_folder.h"
#include "prepare/prepare_error.h"
#include "scratch.h"

namespace veltro::prepare {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// The names in a folder.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The names of the files the registry holds as completed.
std::vector<std::string> WrittenNames(const OutputRegistry& outputs) {
  std::vector<std::string> names;
  for (const WrittenFile& file : outputs.Written()) names.push_back(file.name);
  return names;
}

// A staged folder holding one file, moved into place; the refusal's message,
// or "" when it took its place.
std::string Place(const OutputFolder& target, OutputRegistry& outputs, const std::string& file,
                  fs::path* stagedPath = nullptr) {
  StagedFolder staged(target, outputs);
  std::ofstream(staged.path() / file) << file;
  if (stagedPath != nullptr) *stagedPath = staged.path();
  try {
    staged.MoveIntoPlace();
  } catch (const PrepareError& error) {
    return error.what();
  }
  return "";
}

TEST(OutputFolder, ANewFolderNeverReplacesOneThatAppearedMeanwhile) {
  ScratchDir dir;
  const std::string out = (dir.path() / "out").string();
  OutputRegistry outputs;
  // Two runs start while there is no folder; the second one to finish finds the first's.
  const OutputFolder first = ClaimOutputFolder(out, false, {});
  const OutputFolder second = ClaimOutputFolder(out, false, {});
  EXPECT_EQ(Place(first, outputs, "first"), "");
  fs::path kept;
  const std::string refusal = Place(second, outputs, "second", &kept);
  EXPECT_EQ(refusal, out + " appeared while prepare ran (another run writing there?) and was left as it is; the new "
                           "folder is kept as " + kept.string());
  EXPECT_EQ(Names(out), std::vector<std::string>{"first"});
  // Kept, and no longer the registry's to remove on an interruption.
  outputs.RemoveUnfinished();
  EXPECT_EQ(Names(kept), std::vector<std::string>{"second"});
  EXPECT_EQ(WrittenNames(outputs), std::vector<std::string>{out});
}

TEST(OutputFolder, ForceReplacesTheFolderFoundAtTheStartAndLeavesNothingBeside) {
  ScratchDir dir;
  const fs::path out = dir.path() / "out";
  fs::create_directories(out / "inner");
  std::ofstream(out / "inner" / "old") << "old";
  OutputRegistry outputs;
  const OutputFolder target = ClaimOutputFolder(out.string(), true, {});
  EXPECT_EQ(Place(target, outputs, "new"), "");
  EXPECT_EQ(Names(out), std::vector<std::string>{"new"});
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out"});
  EXPECT_EQ(WrittenNames(outputs), std::vector<std::string>{out.string()});
}

TEST(OutputFolder, ForceNeverRemovesAFolderItDidNotFind) {
  ScratchDir dir;
  const fs::path out = dir.path() / "out";
  fs::create_directory(out);
  OutputRegistry outputs;
  const OutputFolder target = ClaimOutputFolder(out.string(), true, {});
  // Another folder takes the name while the run goes on (made before the
  // first is removed, so that it cannot reuse its inode).
  fs::create_directory(dir.path() / "other");
  std::ofstream(dir.path() / "other" / "theirs") << "theirs";
  fs::remove(out);
  fs::rename(dir.path() / "other", out);
  fs::path kept;
  const std::string refusal = Place(target, outputs, "new", &kept);
  EXPECT_EQ(refusal, out.string() + " is not the folder found at the start (it was replaced while prepare ran) and "
                                    "was left as it is; the new folder is kept as " + kept.string());
  EXPECT_EQ(Names(out), std::vector<std::string>{"theirs"});
  EXPECT_EQ(Names(kept), std::vector<std::string>{"new"});
  EXPECT_EQ(Names(dir.path()).size(), 2u);

  // The folder found at the start removed meanwhile: nothing to replace.
  fs::remove_all(kept);
  const OutputFolder again = ClaimOutputFolder(out.string(), true, {});
  fs::remove_all(out);
  EXPECT_EQ(Place(again, outputs, "new"), "");
  EXPECT_EQ(Names(out), std::vector<std::string>{"new"});
}

TEST(OutputFolder, ALinkAtTheNameIsReplacedItselfNotWhatItPointsTo) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "real");
  std::ofstream(dir.path() / "real" / "kept") << "kept";
  const fs::path out = dir.path() / "out";
  fs::create_directory_symlink(dir.path() / "real", out);
  OutputRegistry outputs;
  EXPECT_EQ(Place(ClaimOutputFolder(out.string(), true, {}), outputs, "new"), "");
  EXPECT_FALSE(fs::is_symlink(out));
  EXPECT_EQ(Names(out), std::vector<std::string>{"new"});
  EXPECT_EQ(Names(dir.path() / "real"), std::vector<std::string>{"kept"});
  // A link to a folder that holds an input is refused, as the folder itself is.
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"out", "real"}));
  fs::remove_all(out);
  fs::create_directory_symlink(dir.path() / "real", out);
  const std::string input = (dir.path() / "real" / "kept").string();
  try {
    ClaimOutputFolder(out.string(), true, {input});
    ADD_FAILURE() << "not refused";
  } catch (const PrepareError& error) {
    EXPECT_EQ(std::string(error.what()), "--out " + out.string() + " is or holds the input " + input +
                                             "; choose another folder");
  }
}

}  // namespace
}  // namespace veltro::prepare
