#include "prepare/run_folder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "prepare/data_file_writer.h"
#include "prepare/file_handle.h"
#include "prepare/folder_texts.h"
#include "prepare/prepare_error.h"
#include "prepare/results_file_writer.h"

namespace veltro::prepare {
namespace {

namespace fs = std::filesystem;

// Removes the temporary folder unless the rename took it.
struct TemporaryFolder {
  fs::path path;
  OutputRegistry& outputs;
  ~TemporaryFolder() {
    if (path.empty()) return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
    outputs.Abandon(path.string());
  }
};

void WriteFile(const fs::path& path, const std::function<bool(std::FILE*)>& write) {
  FileHandle file(std::fopen(path.c_str(), "wb"));
  if (!file) throw PrepareError("cannot create " + path.string());
  std::vector<char> buffer(1 << 20);
  std::setvbuf(file.get(), buffer.data(), _IOFBF, buffer.size());
  const bool written = write(file.get());
  if (!written || std::fclose(file.release()) != 0) throw PrepareError("cannot write " + path.string());
}

void WriteText(const fs::path& path, const std::string& text) {
  WriteFile(path, [&text](std::FILE* out) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); });
}

}  // namespace

void CheckFolderFree(const std::string& folder, bool force, const std::vector<std::string>& inputs) {
  const fs::path target = fs::weakly_canonical(fs::absolute(folder));
  for (const std::string& input : inputs) {
    const fs::path path = fs::weakly_canonical(fs::absolute(input));
    const auto mismatch = std::mismatch(target.begin(), target.end(), path.begin(), path.end());
    if (mismatch.first == target.end()) {
      throw PrepareError("--out " + folder + " is or holds the input " + input + "; choose another folder");
    }
  }
  if (!fs::exists(folder)) return;
  if (!fs::is_directory(folder)) throw PrepareError(folder + " exists and is not a folder");
  if (!force) throw PrepareError(folder + " exists; give --force to replace it");
}

void WriteRunFolder(const PreparedRun& run, const std::string& folder, OutputRegistry& outputs) {
  const fs::path target = fs::absolute(folder).lexically_normal();
  const fs::path parent = target.parent_path();
  std::error_code error;
  fs::create_directories(parent, error);
  std::string pattern = (parent / ("." + target.filename().string() + ".prepare-XXXXXX")).string();
  if (!outputs.CreateFolder(pattern)) throw PrepareError("cannot create a folder in " + parent.string());
  TemporaryFolder temporary{pattern, outputs};
  const fs::path& dir = temporary.path;
  WriteFile(dir / kDataFileName, [&run](std::FILE* out) { return WriteDataFile(out, run); });
  WriteFile(dir / kResultsFileName, [&run](std::FILE* out) { return WriteResultsFile(out, run); });
  WriteText(dir / "mainparams", MainParamsText(run));
  WriteText(dir / "extraparams", ExtraParamsText(run));
  WriteText(dir / "samples.tsv", SamplesTableText(run));
  WriteText(dir / "markers.tsv", MarkersTableText(run));
  if (run.regression) WriteText(dir / kTraitsFileName, FormatTraitsTable(run.traits));
  WriteText(dir / "prepare.log", run.log);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  if (fs::exists(target)) fs::remove_all(target, error);
  fs::rename(dir, target, error);
  if (error) throw PrepareError("cannot rename " + dir.string() + " to " + target.string() + ": " + error.message());
  outputs.Complete(dir.string(), WrittenFile{target.string()});
  temporary.path.clear();
}

}  // namespace veltro::prepare
