// Console texts that several tests expect word for word.
#pragma once

#include <string>

namespace veltro::testing_support {

// What every fatal error prints last.
inline const std::string kExitText = "\nExiting the program due to error(s) listed above.\n\n";

// The completeness report for parameter files that set nothing.
inline const std::string kEverySettingMissing =
    "Need to specify the name of the data file\n"
    "Need to set NUMINDS>0 in the file mainparams\n"
    "Need to set NUMLOCI>0 in the file mainparams\n"
    "Need to set LABEL=0 or 1 in the file mainparams\n"
    "Need to set POPDATA=0 or 1 in the file mainparams\n"
    "Need to set POPFLAG=0 or 1 in the file mainparams\n"
    "Need to set PHENOTYPE=0 or 1 in the file mainparams\n"
    "Need to set EXTRACOLS>=0 in the file mainparams\n";

}  // namespace veltro::testing_support
