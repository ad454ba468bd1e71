// Headless Chromium for the tests of the report pages: whether it is
// installed (scripts/install-build-deps.sh --browser installs it) and one
// run of it on a page of a folder.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "scratch.h"

namespace veltro::testing_support {

inline bool HaveChromium() { return std::system("command -v chromium >/dev/null 2>&1") == 0; }

// Opens folder/page with the mode's flags (--dump-dom, --screenshot=...),
// output (a name in folder) taking standard output and browser.txt the
// browser's log; the profile lives in folder/profile. Returns the shell's
// status, nonzero also when the browser took more than two minutes.
inline int RunChromium(const std::filesystem::path& folder, const std::string& page, const std::string& mode,
                       const std::string& output) {
  const std::string command =
      "cd " + ShellQuote(folder.string()) +
      " && timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update --disable-sync" +
      (geteuid() == 0 ? std::string(" --no-sandbox") : std::string()) +
      " --user-data-dir=" + ShellQuote((folder / "profile").string()) + " --enable-logging=stderr --v=0 " + mode +
      " " + ShellQuote("file://" + (std::filesystem::canonical(folder) / page).string()) + " >" + output +
      " 2>>browser.txt </dev/null";
  return std::system(command.c_str());
}

}  // namespace veltro::testing_support
