// Helpers for end-to-end tests: a scratch folder that is removed afterwards,
// and a program run inside it with its output and exit status.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace veltro::testing_support {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltro-test-XXXXXX").string();
    // A constructor that throws leaves no object, so the destructor never runs with an empty path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
  }
  ~ScratchDir() {
    // With an error code remove_all reports a failed removal instead of throwing, which in a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Two copies would both remove the same folder, the first while the other still used it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  void CopyIn(const std::filesystem::path& source, const std::string& name) const {
    std::filesystem::copy_file(source, path_ / name, std::filesystem::copy_options::overwrite_existing);
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
  std::string Read(const std::string& name) const { return ReadFile(path_ / name); }
  // A file that cannot be opened reads as an empty text; Exists tells the two apart.
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path path_;
};

// The blank-separated numbers of a text, such as a series file.
inline std::vector<double> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> values;
  // Reading stops at the first word that is not a number: "1 2.5 x 3" gives 1 and 2.5.
  for (double value; in >> value;) values.push_back(value);
  return values;
}

struct ProgramResult {
  std::string output;  // standard output
  // Stays -1 when the command could not be started or did not exit normally.
  int status = -1;     // exit status
};

// Inside single quotes the shell takes every character literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
inline std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

// Runs program with args in folder, standard error discarded.
inline ProgramResult RunProgram(const std::filesystem::path& folder, const std::string& program,
                                const std::vector<std::string>& args = {}) {
  std::string command = "cd " + ShellQuote(folder.string()) + " && " + ShellQuote(program);
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  // Empty standard input gives a program that reads it an end of file instead of a wait at the
  // terminal.
  command += " 2>/dev/null </dev/null";
  ProgramResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  // Output is read to its end before pclose; a program with more output than the pipe holds would
  // otherwise block.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, got);
  const int raw = pclose(pipe);
  // pclose returns a wait status, not the exit status, which has to be extracted from it.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

// Starts "/bin/sh -c command" without waiting for it. Returns its process id
// (the program's, when command ends in an exec), or -1 when it cannot start.
inline pid_t StartShell(const std::string& command) {
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0 ? pid : -1;
}

// Every file of a folder, by name, with its bytes; the file named except
// (a log that names folders or inputs) is left out.
inline std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder,
                                                         const std::string& except = "") {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != except) files[name] = ScratchDir::ReadFile(entry.path());
  }
  return files;
}

}  // namespace veltro::testing_support
