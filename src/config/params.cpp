// Defaults of the run settings and the table of parameter keys.

#include <iterator>

#include "config/key_table.h"
#include "config/params.h"

namespace veltro {
namespace {

// Keys that change what the program does, then keys that are only stored.
const ParamKey kParamKeys[] = {
    {"INFILE", &Settings::DATAFILE},
    {"OUTFILE", &Settings::OUTFILE},
    {"NUMINDS", &Settings::NUMINDS},
    {"NUMLOCI", &Settings::NUMLOCI},
    {"PLOIDY", &Settings::LINES},
    {"MAXPOPS", &Settings::MAXPOPS},
    {"MISSING", &Settings::MISSING},
    {"LABEL", &Settings::LABEL},
    {"POPDATA", &Settings::POPDATA},
    {"POPFLAG", &Settings::POPFLAG},
    {"PHENOTYPE", &Settings::PHENOTYPE},
    {"EXTRACOLS", &Settings::EXTRACOLS},
    {"MARKERNAMES", &Settings::MARKERNAMES},
    {"MAPDISTANCES", &Settings::MAPDISTANCES},
    {"PHASEINFO", &Settings::PHASEINFO},
    {"ONEROWPERIND", &Settings::ONEROWPERIND},
    {"NONPOLYMORPHICMARKERS", &Settings::NONPOLYMORPHICMARKERS},
    {"ECHODATA", &Settings::ECHODATA},
    {"PHASED", &Settings::PHASED},
    {"MARKOVPHASE", &Settings::MARKOVPHASE},
    {"LINKAGE", &Settings::LINKAGE},
    {"USEPOPINFO", &Settings::USEPOPINFO},
    {"STARTATPOPINFO", &Settings::STARTATPOPINFO},
    {"MIGRPRIOR", &Settings::MIGRPRIOR},
    {"RANDOMIZE", &Settings::RANDOMIZE},
    {"WHICHTEST", &Settings::WHICHTEST},
    {"MCREPS", &Settings::MCREPS},
    {"EXTREMES", &Settings::EXTREMES},
    {"NOADMIX", &Settings::NOADMIX},
    {"BURNIN", &Settings::BURNIN},
    {"ADMBURNIN", &Settings::ADMBURNIN},
    {"INFERLAMBDA", &Settings::INFERLAMBDA},
    {"FREQSCORR", &Settings::FREQSCORR},
    {"SITEBYSITE", &Settings::SITEBYSITE},

    {"NUMREPS", &Settings::NUMREPS},
    {"PFROMPOPFLAGONLY", &Settings::PFROMPOPFLAGONLY},
    {"INFERALPHA", &Settings::INFERALPHA},
    {"POPSPECIFICLAMBDA", &Settings::POPSPECIFICLAMBDA},
    {"POPALPHAS", &Settings::POPALPHAS},
    {"COMPUTEPROB", &Settings::COMPUTEPROB},
    {"PRINTQHAT", &Settings::PRINTQHAT},
    {"PRINTQSUM", &Settings::PRINTQSUM},
    {"PRINTLIKES", &Settings::PRINTLIKES},
    {"INTERMEDSAVE", &Settings::INTERMEDSAVE},
    {"PRINTKLD", &Settings::PRINTKLD},
    {"PRINTLAMBDA", &Settings::PRINTLAMBDA},
    {"ANCESTDIST", &Settings::ANCESTDIST},
    {"NUMBOXES", &Settings::NUMBOXES},
    {"ANCESTPINT", &Settings::ANCESTPINT},
    {"GENSBACK", &Settings::GENSBACK},
    {"ALPHA", &Settings::ALPHA},
    {"LOG10RPROPSD", &Settings::LOG10RPROPSD},
    {"LOG10RMIN", &Settings::LOG10RMIN},
    {"LOG10RMAX", &Settings::LOG10RMAX},
    {"LOG10RSTART", &Settings::LOG10RSTART},
    {"FPRIORMEAN", &Settings::FPRIORMEAN},
    {"FPRIORSD", &Settings::FPRIORSD},
    {"LAMBDA", &Settings::LAMBDA},
    {"UNIFPRIORALPHA", &Settings::UNIFPRIORALPHA},
    {"ALPHAMAX", &Settings::ALPHAMAX},
    {"ALPHAPRIORA", &Settings::ALPHAPRIORA},
    {"ALPHAPRIORB", &Settings::ALPHAPRIORB},
    {"ALPHAPROPSD", &Settings::ALPHAPROPSD},
    {"METROFREQ", &Settings::METROFREQ},
    {"REPORTHITRATE", &Settings::REPORTHITRATE},
    {"NOQS", &Settings::NOQS},
    {"POSTERIOR", &Settings::POSTERIOR},
    {"PICTUREFILE", &Settings::PICTUREFILE},
    {"SINGLER", &Settings::SINGLER},
    {"NUMSIMSTATS", &Settings::NUMSIMSTATS},
    {"EMERROR", &Settings::EMERROR},
    {"NUMPHENS", &Settings::NUMPHENS},
    {"POOLFREQ", &Settings::POOLFREQ},
    {"LOCUSxONLY", &Settings::LOCUSxONLY},
    {"ONEFST", &Settings::ONEFST},
    {"UPDATEFREQ", &Settings::UPDATEFREQ},
};

// Defaults of the settings the analysis uses. ECHODATA and WHICHTEST keep
// their zero start.
void PresetAnalysisValues(Settings& s) {
  s.DATAFILE.clear();
  // With this stem the case ancestry file, for example, is output_acas.
  s.OUTFILE = "output";
  // Zero stands for unset in NUMINDS and NUMLOCI; CheckIfMissing reports them if no later stage
  // fills them in.
  s.NUMINDS = 0;
  s.NUMLOCI = 0;
  // The parameter key for LINES is PLOIDY, so a file that sets PLOIDY replaces this 2.
  s.LINES = 2;
  // MAXPOPS has to be given: CheckParamCombinations refuses any value other than 2, and so this
  // default too.
  s.MAXPOPS = -1;
  s.MISSING = -9;
  // From here to EXTRACOLS, -1 means that the user has not chosen yet. Zero could not serve as the
  // mark, since a file may set it on purpose.
  s.LABEL = -1;
  s.POPDATA = -1;
  s.POPFLAG = -1;
  s.PHENOTYPE = -1;
  s.EXTRACOLS = -1;
  s.MARKERNAMES = 0;
  s.MAPDISTANCES = 0;
  s.PHASEINFO = 0;
  s.ONEROWPERIND = 0;
  s.NONPOLYMORPHICMARKERS = 0;
  s.PHASED = 1;
  s.MARKOVPHASE = -1;
  s.LINKAGE = 0;
  s.USEPOPINFO = 0;
  s.STARTATPOPINFO = 0;
  s.MIGRPRIOR = 0.05;
  s.RANDOMIZE = 1;
  s.MCREPS = 100;
  // At 0, FilesTheRunWrites lists neither of the two extremes files.
  s.EXTREMES = 0;
  s.NOADMIX = 0;
  s.BURNIN = 10000;
  // This gives 10000 / 4 = 2500. A file that sets BURNIN to 20000 still runs with ADMBURNIN 2500
  // unless it sets that key as well.
  s.ADMBURNIN = s.BURNIN / 4;  // fixed here: a BURNIN read later does not move it
  s.INFERLAMBDA = 1;
  s.FREQSCORR = 0;
  s.SITEBYSITE = 0;
}

// Defaults of the keys that are only stored. PFROMPOPFLAGONLY, NUMSIMSTATS,
// EMERROR, NUMPHENS, POOLFREQ and LOCUSxONLY keep their zero start.
void PresetStoredValues(Settings& s) {
  s.NUMREPS = 20000;
  s.INFERALPHA = 1;
  s.POPSPECIFICLAMBDA = 0;
  s.POPALPHAS = 0;
  s.COMPUTEPROB = 1;
  s.PRINTQHAT = 0;
  s.PRINTQSUM = 0;
  s.PRINTLIKES = 0;
  s.INTERMEDSAVE = 0;
  s.PRINTKLD = 0;
  s.PRINTLAMBDA = 0;
  s.ANCESTDIST = 0;
  s.NUMBOXES = 1000;
  s.ANCESTPINT = 0.9;
  s.GENSBACK = 2;
  s.ALPHA = 1.0;
  s.LOG10RPROPSD = 0.1;
  s.LOG10RMIN = -8.0;
  s.LOG10RMAX = 2.0;
  s.LOG10RSTART = -4.0;
  s.FPRIORMEAN = 0.1;
  s.FPRIORSD = 0.1;
  s.LAMBDA = 1.0;
  s.UNIFPRIORALPHA = 1;
  s.ALPHAMAX = 10.0;
  s.ALPHAPRIORA = 1.0;
  s.ALPHAPRIORB = 2.0;
  s.ALPHAPROPSD = 0.05;
  s.METROFREQ = 20;
  s.REPORTHITRATE = 0;
  s.NOQS = 0;
  s.POSTERIOR = 1;
  s.PICTUREFILE = 0;
  s.SINGLER = 1;
  s.ONEFST = 0;
  s.UPDATEFREQ = 200;
}

}  // namespace

// Must come before the parameter files and the command line, because it overwrites whatever the
// fields hold. The fields named above as keeping their zero start are not touched, so settings
// must be a fresh object: on a used one, an old WHICHTEST would survive.
void PresetValues(Settings& settings) {
  PresetAnalysisValues(settings);
  PresetStoredValues(settings);
  // WHICHPARS has no entry in kParamKeys, so no parameter file can change it.
  settings.WHICHPARS = 1;
}

// A half-open range over the static table, in table order; its pointers stay valid for the whole
// run.
ParamKeyRange ParamKeys() { return {std::begin(kParamKeys), std::end(kParamKeys)}; }

// Compares the whole key, case included, so "numinds" is not found and LOCUSxONLY needs its small
// x. The result points into the static table and must not be freed. On nullptr, SetValue warns and
// leaves the value unread, and ReadFile then passes over it as free text.
const ParamKey* FindParamKey(const std::string& key) {
  for (const ParamKey& entry : kParamKeys) {
    if (key == entry.name) return &entry;
  }
  return nullptr;
}

// Keeps the low eight bits of value and reads them as a signed byte, which is how a number from a
// parameter file reaches an std::int8_t setting. Values from -128 to 127 come through unchanged;
// others wrap without a message: 200 becomes -56 and 300 becomes 44.
std::int8_t LowByte(int value) {
  // Going through unsigned gives a negative value a fixed bit pattern: -9 leaves 247 here, and the
  // next line turns that back into -9.
  const int low = static_cast<int>(static_cast<unsigned>(value) & 0xFFu);
  // Subtracting 256 first brings the number into the range of std::int8_t, so the cast never has
  // to narrow a value that does not fit.
  return static_cast<std::int8_t>(low >= 128 ? low - 256 : low);
}

}  // namespace veltro
