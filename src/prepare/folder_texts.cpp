/*
 * Builds the parameter files and tables of a run folder as strings; nothing is written to disk
 * here. The settings in mainparams must mirror the layout WriteDataFile produces, so a change to
 * one needs the same change in the other. The tables read the run's parallel vectors (labels,
 * marker names, selection values) at the same position as the sample or marker itself, so these
 * must agree in length and order.
 */
#include "prepare/folder_texts.h"

#include <algorithm>
#include <cstdio>

namespace veltro::prepare {
namespace {

std::string Define(const char* key, const std::string& value) {
  return std::string("#define ") + key + " " + value + "\n";
}

// Integer literals land here. Even a literal 0, which could become a string by way of a null char
// pointer, takes this overload, because an integer conversion ranks ahead of a user-defined one.
std::string Define(const char* key, long long value) { return Define(key, std::to_string(value)); }

}  // namespace

bool HasControls(const std::vector<Sample>& samples) {
  return std::any_of(samples.begin(), samples.end(), [](const Sample& s) { return s.phenotype == kControl; });
}

std::string MainParamsText(const PreparedRun& run) {
  std::string text =
      "Data layout written by veltro prepare. The data file holds a row of marker names,\n"
      "a row of map distances in Morgans, then two rows per individual: label,\n"
      "population (3: admixed), phenotype (1 case, 0 control, -9 neither), one allele\n"
      "code per marker.\n\n";
  text += Define("INFILE", kDataFileName);
  text += Define("OUTFILE", kOutputStem);
  text += Define("NUMINDS", static_cast<long long>(run.data.samples.size()));
  text += Define("NUMLOCI", static_cast<long long>(run.data.markers.size()));
  text += Define("PLOIDY", 2);
  text += Define("MAXPOPS", static_cast<long long>(run.Populations()));
  // The same -9 that WriteDataFile prints for a missing allele copy.
  text += Define("MISSING", -9);
  // LABEL, POPDATA and PHENOTYPE announce the three fields that start each sample row; EXTRACOLS 0
  // says that the allele codes follow directly.
  text += Define("LABEL", 1);
  text += Define("POPDATA", 1);
  text += Define("POPFLAG", 0);
  text += Define("PHENOTYPE", 1);
  text += Define("EXTRACOLS", 0);
  text += Define("MARKERNAMES", 1);
  text += Define("MAPDISTANCES", 1);
  text += Define("ONEROWPERIND", 0);
  text += Define("PHASEINFO", 0);
  text += Define("PHASED", run.data.phased ? 1 : 0);
  // The listed order of unphased alleles carries no phase: the mixture model.
  if (!run.data.phased) text += Define("MARKOVPHASE", 0);
  return text;
}

std::string ExtraParamsText(const PreparedRun& run) {
  std::string text =
      "Analysis settings written by veltro prepare. RANDOMIZE 0 makes the run reproducible;\n"
      "BURNIN and ADMBURNIN are only checked for order when LINKAGE is set.\n\n";
  text += Define("LINKAGE", 1);
  text += Define("NOADMIX", 0);
  text += Define("USEPOPINFO", 0);
  text += Define("STARTATPOPINFO", 0);
  text += Define("INFERLAMBDA", 0);
  text += Define("FREQSCORR", 0);
  text += Define("SITEBYSITE", 0);
  text += Define("BURNIN", 10000);
  text += Define("ADMBURNIN", 2500);
  text += Define("RANDOMIZE", 0);
  // With no samples at all, HasControls is false and the value is 1.
  text += Define("WHICHTEST", HasControls(run.data.samples) ? 2 : 1);
  text += Define("MCREPS", run.mcreps);
  text += Define("EXTREMES", run.extremes);
  return text;
}

std::string PopulationsTableText(const PreparedRun& run) {
  std::string text = "population\tcolumn\tmean_proportion\n";
  for (size_t k = 0; k < run.Populations(); ++k) {
    double sum = 0.0;
    for (const PopulationValues& q : run.q) sum += q[k];
    char mean[64];
    // A run without proportions gets a mean of 0 instead of a division by zero.
    std::snprintf(mean, sizeof mean, "%.6f", run.q.empty() ? 0.0 : sum / static_cast<double>(run.q.size()));
    // Both numbers are printed from 1. q is read at k, in the run's order, while qColumns gives
    // only the source column: qColumns {2, 0, 1} prints the pairs 1 and 3, 2 and 1, 3 and 2.
    text += std::to_string(k + 1) + "\t" + std::to_string(run.qColumns[k] + 1) + "\t" + mean + "\n";
  }
  return text;
}

std::string SamplesTableText(const PreparedRun& run) {
  std::string text = "label\tfamily_id\tsample_id\tphenotype\n";
  for (std::size_t n = 0; n < run.data.samples.size(); ++n) {
    const Sample& s = run.data.samples[n];
    text += run.labels[n] + "\t" + s.familyId + "\t" + s.sampleId + "\t" + std::to_string(s.phenotype) + "\n";
  }
  return text;
}

std::string MarkersTableText(const PreparedRun& run) {
  const bool thinned = run.selection.Thinned();
  std::string text = "name\tchromosome\tbp\tcM\tid\tallele1\tallele2\tunique_id";
  text += thinned ? "\tf_difference\tgap_cM\n" : "\n";
  for (std::size_t l = 0; l < run.data.markers.size(); ++l) {
    const Marker& m = run.data.markers[l];
    char cm[64];
    std::snprintf(cm, sizeof cm, "%.6f", m.cm);
    text += run.markerNames[l] + "\t" + m.chromosome + "\t" + std::to_string(m.bp) + "\t" + cm + "\t" + m.id + "\t" +
            m.allele1 + "\t" + m.allele2 + "\t" + m.uniqueId;
    if (thinned) {
      char difference[64], gap[64];
      // The tabs around the number separate it from unique_id before it and from the gap after it,
      // so the line needs no further separators.
      std::snprintf(difference, sizeof difference, "\t%.6f\t", run.selection.difference[l]);
      std::snprintf(gap, sizeof gap, "%.6f", run.selection.gapCm[l]);
      // A negative gap stands for no kept marker before this one on its chromosome; a gap of
      // exactly 0 is still printed as a number.
      text += difference + std::string(run.selection.gapCm[l] < 0.0 ? "-" : gap);
    }
    text += "\n";
  }
  return text;
}

}  // namespace veltro::prepare
