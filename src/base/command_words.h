// What every command does alike with the words of its command line: the
// request for its help text or its version, the error for a command line it
// cannot take, and the closest known option named beside an unknown one.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace veltro {

// The words after the program name, or after the command word of a command
// beside the analysis ("prepare", "check", "report").
using CommandWords = std::vector<std::string>;

// A command line that a command cannot take: an unknown option, a missing or
// malformed value, a missing required option. Thrown before the command
// reads or writes any file; main prints "COMMAND: MESSAGE" and
// "Run 'COMMAND --help' for the options." and ends with kUsageStatus.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr int kUsageStatus = 1;

enum class CommandRequest {
  kRun,
  kHelp,     // "--help" anywhere, or "-h" first
  kVersion,  // "--version" anywhere (and no help asked)
};

// What words ask for. Help and version are answered before anything else is
// read, whatever else the words hold.
CommandRequest WhatIsAsked(const CommandWords& words);

// Throws the UsageError for word, an argument beginning with "--" whose name
// (up to an '=') is none of known (option names without their dashes): it
// names the option and the known one of smallest edit distance to it, the
// first of a tie. known must not be empty.
[[noreturn]] void RefuseUnknownOption(const std::string& word, const std::vector<std::string>& known);

}  // namespace veltro
