/*
 * Checks the built-in settings against a table written out here, so the expected types and
 * defaults don't depend on the key table under test. Each row's key goes through FindParamKey to
 * an entry whose field is a variant of member pointers, and std::visit uses that pointer to read
 * the setting. The second test closes the comparison from the other side by counting the keys, so
 * an extra key fails as a lacking one does. The remaining tests cover the settings that
 * PresetValues leaves alone and the narrowing of an int to a signed byte.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>

#include "config/key_table.h"
#include "config/params.h"

namespace veltro {
namespace {

// The enumerators are cast to variant indexes, so kText must stay 2 for as long as the string
// pointer is the third alternative. Reordering either side makes the type check fail.
enum Kind { kInt, kDouble, kText, kByte };  // in the order of SettingField's alternatives

struct DefaultRow {
  const char* key;
  Kind kind;
  // Compared after the setting is converted to double, which is exact for int and byte settings.
  // Text rows hold a 0 here that is not read.
  double number;     // default of a numeric key
  // Null in numeric rows, where the numeric branch never reads it.
  const char* text;  // default of a text key
};

// Every key with its type and default; the keys marked as not preset start at 0.
const DefaultRow kDefaults[] = {
    {"INFILE", kText, 0, ""}, {"OUTFILE", kText, 0, "output"},
    {"NUMINDS", kInt, 0, nullptr}, {"NUMLOCI", kInt, 0, nullptr},
    {"PLOIDY", kInt, 2, nullptr}, {"MAXPOPS", kInt, -1, nullptr},
    {"MISSING", kInt, -9, nullptr}, {"LABEL", kInt, -1, nullptr},
    {"POPDATA", kInt, -1, nullptr}, {"POPFLAG", kInt, -1, nullptr},
    {"PHENOTYPE", kInt, -1, nullptr}, {"EXTRACOLS", kInt, -1, nullptr},
    {"MARKERNAMES", kInt, 0, nullptr}, {"MAPDISTANCES", kInt, 0, nullptr},
    {"PHASEINFO", kInt, 0, nullptr}, {"ONEROWPERIND", kInt, 0, nullptr},
    {"NONPOLYMORPHICMARKERS", kInt, 0, nullptr}, {"ECHODATA", kInt, 0, nullptr},
    {"PHASED", kInt, 1, nullptr}, {"MARKOVPHASE", kInt, -1, nullptr},
    {"LINKAGE", kInt, 0, nullptr}, {"USEPOPINFO", kInt, 0, nullptr},
    {"STARTATPOPINFO", kInt, 0, nullptr}, {"MIGRPRIOR", kDouble, 0.05, nullptr},
    {"RANDOMIZE", kInt, 1, nullptr}, {"WHICHTEST", kByte, 0, nullptr},
    {"MCREPS", kInt, 100, nullptr}, {"EXTREMES", kInt, 0, nullptr},
    {"NOADMIX", kInt, 0, nullptr}, {"BURNIN", kInt, 10000, nullptr},
    {"ADMBURNIN", kInt, 2500, nullptr}, {"INFERLAMBDA", kInt, 1, nullptr},
    {"FREQSCORR", kInt, 0, nullptr}, {"SITEBYSITE", kInt, 0, nullptr},
    {"NUMREPS", kInt, 20000, nullptr}, {"FPRIORMEAN", kDouble, 0.1, nullptr},
    {"PFROMPOPFLAGONLY", kInt, 0, nullptr}, {"FPRIORSD", kDouble, 0.1, nullptr},
    {"INFERALPHA", kInt, 1, nullptr}, {"LAMBDA", kDouble, 1.0, nullptr},
    {"POPSPECIFICLAMBDA", kInt, 0, nullptr}, {"UNIFPRIORALPHA", kInt, 1, nullptr},
    {"POPALPHAS", kInt, 0, nullptr}, {"ALPHAMAX", kDouble, 10.0, nullptr},
    {"COMPUTEPROB", kInt, 1, nullptr}, {"ALPHAPRIORA", kDouble, 1.0, nullptr},
    {"PRINTQHAT", kInt, 0, nullptr}, {"ALPHAPRIORB", kDouble, 2.0, nullptr},
    {"PRINTQSUM", kInt, 0, nullptr}, {"ALPHAPROPSD", kDouble, 0.05, nullptr},
    {"PRINTLIKES", kInt, 0, nullptr}, {"METROFREQ", kInt, 20, nullptr},
    {"INTERMEDSAVE", kInt, 0, nullptr}, {"REPORTHITRATE", kInt, 0, nullptr},
    {"PRINTKLD", kInt, 0, nullptr}, {"NOQS", kInt, 0, nullptr},
    {"PRINTLAMBDA", kInt, 0, nullptr}, {"POSTERIOR", kInt, 1, nullptr},
    {"ANCESTDIST", kInt, 0, nullptr}, {"PICTUREFILE", kInt, 0, nullptr},
    {"NUMBOXES", kInt, 1000, nullptr}, {"SINGLER", kInt, 1, nullptr},
    {"ANCESTPINT", kDouble, 0.9, nullptr}, {"NUMSIMSTATS", kInt, 0, nullptr},
    {"GENSBACK", kInt, 2, nullptr}, {"EMERROR", kDouble, 0.0, nullptr},
    {"ALPHA", kDouble, 1.0, nullptr}, {"NUMPHENS", kInt, 0, nullptr},
    {"LOG10RPROPSD", kDouble, 0.1, nullptr}, {"POOLFREQ", kInt, 0, nullptr},
    {"LOG10RMIN", kDouble, -8.0, nullptr}, {"LOCUSxONLY", kInt, 0, nullptr},
    {"LOG10RMAX", kDouble, 2.0, nullptr}, {"ONEFST", kInt, 0, nullptr},
    {"LOG10RSTART", kDouble, -4.0, nullptr}, {"UPDATEFREQ", kInt, 200, nullptr},
};

TEST(PresetValues, EveryKeyHasItsTypeAndDefault) {
  Settings settings;
  PresetValues(settings);
  for (const DefaultRow& row : kDefaults) {
    const ParamKey* entry = FindParamKey(row.key);
    // Stops the test here, since the next lines dereference entry.
    ASSERT_NE(entry, nullptr) << row.key;
    // The kind must match before the visit: a string setting paired with a numeric row would be
    // compared with a null text.
    ASSERT_EQ(entry->field.index(), static_cast<std::size_t>(row.kind)) << row.key;
    std::visit(
        [&](auto field) {
          const auto& value = settings.*field;
          // The value is a const reference, so it is decayed before the comparison with
          // std::string. The branch must be if constexpr because the lambda is instantiated for
          // every alternative, and a string can't be cast to double.
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
            EXPECT_EQ(value, row.text) << row.key;
          } else {
            EXPECT_EQ(static_cast<double>(value), row.number) << row.key;
          }
        },
        entry->field);
  }
  // WHICHPARS has no row in the table, so the loop above doesn't cover it.
  EXPECT_EQ(settings.WHICHPARS, 1);
  EXPECT_EQ(settings.LINES, 2);  // PLOIDY's setting
  EXPECT_EQ(settings.ADMBURNIN, 2500);
}

// The first test finds every row's key in the key table. Unique names and an equal count here then
// leave no room for a key without a row. No two entries may share a field, or one key would
// overwrite the other's setting.
TEST(PresetValues, KeyTableHoldsExactlyTheKnownKeysEachWithItsOwnSetting) {
  std::set<std::string> names;
  for (const ParamKey& entry : ParamKeys()) {
    EXPECT_TRUE(names.insert(entry.name).second) << "duplicate key " << entry.name;
    for (const ParamKey& other : ParamKeys()) {
      // Entries are told apart by address, so two identical entries would still be compared and
      // reported.
      if (&other == &entry) continue;
      EXPECT_FALSE(other.field == entry.field) << entry.name << " and " << other.name;
    }
  }
  EXPECT_EQ(names.size(), std::size(kDefaults));
  EXPECT_EQ(FindParamKey("DATAFILE"), nullptr);  // the data file name is set by INFILE
  EXPECT_EQ(FindParamKey("LINES"), nullptr);     // and the ploidy by PLOIDY
  EXPECT_EQ(FindParamKey("locusxonly"), nullptr);
}

// The table expects 0 for these settings, so 7 would reveal a write by PresetValues. It also
// follows that their 0 in the first test comes from constructing Settings.
TEST(PresetValues, LeavesTheUnpresetSettingsAsTheyWere) {
  Settings settings;
  settings.ECHODATA = settings.PFROMPOPFLAGONLY = settings.NUMSIMSTATS = 7;
  settings.NUMPHENS = settings.POOLFREQ = settings.LOCUSxONLY = 7;
  settings.WHICHTEST = 7;
  settings.EMERROR = 7.0;
  PresetValues(settings);
  EXPECT_EQ(settings.ECHODATA, 7);
  EXPECT_EQ(settings.PFROMPOPFLAGONLY, 7);
  EXPECT_EQ(settings.NUMSIMSTATS, 7);
  EXPECT_EQ(settings.NUMPHENS, 7);
  EXPECT_EQ(settings.POOLFREQ, 7);
  EXPECT_EQ(settings.LOCUSxONLY, 7);
  EXPECT_EQ(settings.WHICHTEST, 7);
  EXPECT_EQ(settings.EMERROR, 7.0);
}

// The result is the value modulo 256, moved into -128 to 127: 200 - 256 = -56, 258 - 256 = 2 and
// -129 + 256 = 127.
TEST(LowByte, KeepsTheLowEightBitsAsASignedByte) {
  const struct {
    int value;
    int low;
  } rows[] = {{2, 2}, {127, 127}, {128, -128}, {200, -56}, {255, -1}, {256, 0}, {258, 2}, {-1, -1}, {-129, 127}};
  for (const auto& row : rows) EXPECT_EQ(LowByte(row.value), row.low) << row.value;
}

}  // namespace
}  // namespace veltro
