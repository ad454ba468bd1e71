/*
 * Recognises a run folder by its marker table and its log's title, without reading the table.
 */
#include "config/prepared_folder.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace veltro {

bool IsPreparedFolder(const std::string& folder) {
  const std::filesystem::path here(folder);
  std::error_code error;
  // With error passed, a failed lookup gives false instead of throwing.
  if (!std::filesystem::is_regular_file(here / kMarkerTableName, error)) return false;
  std::ifstream log(here / kPrepareLogName);
  std::string title;
  return std::getline(log, title) && title == kPrepareLogTitle;
}

}  // namespace veltro
