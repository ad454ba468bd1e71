/*
 * Checks the list of files a run will write, derived from its settings, and the messages produced
 * when one of them is also an input or another output. Settings go through BuildOutputNames and
 * FilesTheRunWrites, or through EveryFileTheRunWrites with the run's options, to give the outputs;
 * InputsOfTheRun gives the inputs; OutputCollisions compares the two lists. Paths count as the
 * same when they lead to the same file, not only when they are spelled alike.
 */
#include "config/output_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "report/report.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ScratchDir;

// The base case of the tests: these values of WHICHTEST and EXTREMES give the longest test series
// list and no extremes file.
Settings Named(const std::string& data, const std::string& out) {
  Settings s;
  s.DATAFILE = data;
  s.OUTFILE = out;
  s.WHICHTEST = 2;
  s.EXTREMES = 0;
  return s;
}

TEST(FilesTheRunWrites, FollowWhichTestAndExtremes) {
  Settings s = Named("d", "o");
  // The order counts, since vectors are compared element by element. The "_ests" name is built on
  // DATAFILE, the others on OUTFILE, and "debugdatain" on neither.
  EXPECT_EQ(FilesTheRunWrites(s, BuildOutputNames(s)),
            (std::vector<std::string>{"d_ests", "debugdatain", "o_acas", "o_actr", "o_test1", "o_test_ctr", "o_test2"}));
  s.WHICHTEST = 1;
  s.EXTREMES = 5;
  EXPECT_EQ(FilesTheRunWrites(s, BuildOutputNames(s)),
            (std::vector<std::string>{"d_ests", "debugdatain", "o_acas", "o_test1", "o_extrs1"}));
}

TEST(OutputCollisions, AnOutputThatIsAnInputIsNamedWithIt) {
  ScratchDir dir;
  const std::filesystem::path here = std::filesystem::current_path();
  // The names in the cases are relative, so they must resolve inside the scratch folder. The
  // current folder belongs to the whole process, hence the return to the saved one at the end.
  std::filesystem::current_path(dir.path());
  dir.Write("x_acas", "data\n");
  std::filesystem::create_directory(dir.path() / "sub");
  std::filesystem::create_symlink("../x_acas", dir.path() / "sub" / "link");
  struct Case {
    Settings settings;
    std::string mainParams;
    std::vector<std::string> expected;
  };
  // Only x_acas exists on disk. The o_test2 case therefore has to match by path alone, and the
  // last case shows that sharing the prefix "x" is no collision, because every output adds a
  // suffix to it.
  const Case cases[] = {
      {Named("x_acas", "x"), "mainparams",
       {"The output file \"x_acas\" is the same file as the data file \"x_acas\", which the run would overwrite."}},
      // The same file by another path: normalised, or through a link.
      {Named("./sub/../x_acas", "x"), "mainparams",
       {"The output file \"x_acas\" is the same file as the data file \"./sub/../x_acas\", which the run would "
        "overwrite."}},
      {Named("sub/link", "x"), "mainparams",
       {"The output file \"x_acas\" is the same file as the data file \"sub/link\", which the run would "
        "overwrite."}},
      {Named("d", "o"), "o_test2",
       {"The output file \"o_test2\" is the same file as the main parameter file \"o_test2\", which the run would "
        "overwrite."}},
      {Named("d", "o"), "mainparams", {}},
      {Named("x", "x"), "mainparams", {}},
  };
  for (const Case& c : cases) {
    const Settings& s = c.settings;
    EXPECT_EQ(OutputCollisions(FilesTheRunWrites(s, BuildOutputNames(s)), InputsOfTheRun(s, c.mainParams, "extraparams")),
              c.expected)
        << s.DATAFILE << " " << s.OUTFILE;
  }
  // Outputs among themselves: a series file named like the dump.
  EXPECT_EQ(OutputCollisions({"d_ests", "debugdatain", "./debugdatain"}, {}),
            std::vector<std::string>{"The output files \"debugdatain\" and \"./debugdatain\" are the same file; one "
                                     "would overwrite the other."});
  std::filesystem::current_path(here);
}

// What the run and `veltro check` refuse to write over includes the export
// and its index once the option asks for them.
TEST(EveryFileTheRunWrites, IncludesTheLocalAncestryExportWhenAsked) {
  // The data file bears the name of the export, so the same inputs are free of collisions until
  // the option is switched on.
  const Settings s = Named("o_local_ancestry.vcf.gz", "o");
  RunOptions options;
  const std::vector<InputFile> inputs = InputsOfTheRun(s, "mainparams", "extraparams");
  EXPECT_TRUE(OutputCollisions(EveryFileTheRunWrites(s, options), inputs).empty());
  options.writeLocalAncestry = true;
  const std::vector<std::string> files = EveryFileTheRunWrites(s, options);
  for (const char* name : {"o_local_ancestry.vcf.gz", "o_local_ancestry.vcf.gz.tbi"}) {
    EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
  }
  // One message only: the index is written too, but no input has its name.
  EXPECT_EQ(OutputCollisions(files, inputs),
            std::vector<std::string>{"The output file \"o_local_ancestry.vcf.gz\" is the same file as the data file "
                                     "\"o_local_ancestry.vcf.gz\", which the run would overwrite."});
}

}  // namespace
}  // namespace veltro
