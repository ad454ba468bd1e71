// The command line and the choice of the two parameter files.
//
//   -m NAME...  main parameter file (default "mainparams")
//   -e NAME...  extra parameter file (default "extraparams")
//   -i VALUE    DATAFILE          -o VALUE  OUTFILE
//   -K -L -N -T -R -H -X INT      MAXPOPS NUMLOCI NUMINDS WHICHTEST MCREPS PHASED EXTREMES
//
// Every argument position but the last is compared with the option names,
// the values of other options included; other arguments are ignored. The
// words are the arguments after the program name, the long options already
// taken out (config/run_options.h).
#pragma once

#include <cstdio>
#include <string>

#include "base/command_words.h"
#include "base/settings.h"

namespace veltro {

// The file name given after option ("-m" or "-e"): the words after the
// first occurrence of option (the last word is never taken as one), up to
// the next argument that begins with '-', joined with single blanks; the
// first double quote is removed and the next one ends the name. Without the
// option, "mainparams" for "-m" and "extraparams" for "-e". No length limit.
std::string InputFileNames(const CommandWords& words, const std::string& option);

// True for the options -i to -X, whose next word is their value.
bool TakesValue(const std::string& word);

// Opens name for reading. If it cannot be opened or is a folder, prints
// "Can't open the file \"%s\".\n" and calls Kill.
std::FILE* OpenFile(const std::string& name);

// Applies the options -i to -X in the order they stand; an option given twice
// keeps the later value. A malformed integer value ends the run (see
// CommandLineInts).
void CommandLineValues(const CommandWords& words, Settings& settings);

// Validates an integer option value for the setting called name: every
// character must be a digit or '-'. Returns the leading signed number (0 when
// there is none, as for an empty value). On another character, or a number
// beyond the int range, prints "Error in command-line data entry for %s\n" and
// "Value input at command line is %s\n", then calls Kill.
int CommandLineInts(const std::string& value, const char* name);

}  // namespace veltro
