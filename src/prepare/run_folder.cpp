/*
 * Writes the files of a prepared run into a staging folder and moves it into place as the last
 * step. Each file goes through one helper that opens it, runs a writing callback and turns a
 * failure of the callback or of the close into an exception, which ends the run before the move.
 * The optional files depend on the run's settings.
 */
#include "prepare/run_folder.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "config/prepared_folder.h"
#include "input/genotype_file.h"
#include "prepare/data_file_writer.h"
#include "base/file_handle.h"
#include "prepare/folder_texts.h"
#include "prepare/prepare_error.h"
#include "prepare/results_file_writer.h"

namespace veltro::prepare {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::function<bool(std::FILE*)>& write) {
  FileHandle file(std::fopen(path.c_str(), "wb"));
  if (!file) throw PrepareError("cannot create " + path.string() + SystemReason(errno));
  std::vector<char> buffer(1 << 20);
  std::setvbuf(file.get(), buffer.data(), _IOFBF, buffer.size());
  // Cleared so that a failure which sets no errno is not reported with the reason of some earlier
  // call.
  errno = 0;
  const bool written = write(file.get());
  // The stream is closed here, not left to the handle, because buffered bytes may reach the disk
  // only at the close, and a full disk may show only in its result.
  if (!written || std::fclose(file.release()) != 0) {
    throw PrepareError("cannot write " + path.string() + (errno != 0 ? SystemReason(errno) : ""));
  }
}

void WriteText(const fs::path& path, const std::string& text) {
  WriteFile(path, [&text](std::FILE* out) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); });
}

}  // namespace

void WriteRunFolder(const PreparedRun& run, const OutputFolder& target, OutputRegistry& outputs) {
  StagedFolder staged(target, outputs);
  const fs::path& dir = staged.path();
  WriteFile(dir / kDataFileName, [&run](std::FILE* out) { return WriteDataFile(out, run); });
  if (run.binaryGenotypes) {
    const std::string text = (dir / kDataFileName).string();
    WriteFile(GenotypeFilePath(text), [&](std::FILE* out) { return WriteBinaryGenotypes(out, run, text); });
  }
  WriteFile(dir / kResultsFileName, [&run](std::FILE* out) { return WriteResultsFile(out, run); });
  WriteText(dir / "mainparams", MainParamsText(run));
  WriteText(dir / "extraparams", ExtraParamsText(run));
  WriteText(dir / kSampleTableName, SamplesTableText(run));
  WriteText(dir / kMarkerTableName, MarkersTableText(run));
  // With two populations this table is not written, so its presence depends on the run.
  if (run.Populations() > 2) WriteText(dir / kPopulationTableName, PopulationsTableText(run));
  if (run.regression) WriteText(dir / kTraitsFileName, FormatTraitsTable(run.traits));
  WriteText(dir / kPrepareLogName, run.log);
  // Sets the mode to rwxr-xr-x while the folder is still staged, so that it already has these
  // permissions when it appears under its final name.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  staged.MoveIntoPlace();
}

}  // namespace veltro::prepare
