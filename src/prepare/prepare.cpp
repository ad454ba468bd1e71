#include "prepare/prepare.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/cores.h"
#include "prepare/ancestry_files.h"
#include "prepare/genetic_map.h"
#include "prepare/marker_checks.h"
#include "prepare/orientation.h"
#include "prepare/phenotype_file.h"
#include "prepare/plink_fileset.h"
#include "prepare/prepare_error.h"
#include "prepare/prepare_options.h"
#include "prepare/prepared_run.h"
#include "prepare/rate_estimate.h"
#include "prepare/results_file_writer.h"
#include "prepare/run_folder.h"
#include "prepare/text_table.h"
#include "prepare/vcf_file.h"

namespace veltro::prepare {
namespace {

// Lines for prepare.log; Say also prints them.
struct Log {
  std::string text;
  void Line(const std::string& line) { text += line + "\n"; }
  void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    Line(line);
  }
};

std::string Count(long long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

InputData ReadGenotypes(const PrepareOptions& o, Log& log) {
  InputData data = o.bfile.empty() ? ReadVcf(o.vcf) : ReadPlinkFileset(o.bfile);
  log.Line("Genotypes: " + data.genotype_file + ": " + Count(static_cast<long long>(data.samples.size()), "sample", "samples") +
           ", " + Count(data.input_markers, "marker", "markers") + ", " + (data.phased ? "phased" : "unphased") +
           (data.phased ? "" : " (mixture phase model, MARKOVPHASE 0)"));
  for (const auto& [chromosome, count] : data.skipped) {
    log.Line("Skipped: " + Count(count, "marker", "markers") + " on chromosome " + chromosome + " (not an autosome)");
  }
  RefuseDuplicateSamples(data.samples, o.bfile.empty() ? o.vcf : o.bfile + ".fam");
  RefuseUnsortedMarkers(data.markers, o.bfile.empty() ? o.vcf : o.bfile + ".bim");
  return data;
}

void ReadPhenotypes(const PrepareOptions& o, InputData& data, Log& log) {
  if (o.pheno_file.empty()) {
    log.Line(o.bfile.empty() ? "Phenotypes: none given (every sample is neither case nor control)"
                             : "Phenotypes: " + o.bfile + ".fam, sixth column");
    return;
  }
  std::ifstream in = OpenTextFile(o.pheno_file);
  const long long unlisted = ApplyPhenotypes(in, o.pheno_file, o.pheno_name, o.vcf.empty(), data.samples);
  log.Line("Phenotypes: " + o.pheno_file + ", column " + (o.pheno_name.empty() ? "3" : o.pheno_name) + "; " +
           Count(unlisted, "sample", "samples") + " not listed (neither case nor control)");
}

void ReportPhenotypes(const std::vector<Sample>& samples, Log& log) {
  long long counts[3] = {0, 0, 0};
  for (const Sample& s : samples) ++counts[s.phenotype == kCase ? 0 : (s.phenotype == kControl ? 1 : 2)];
  log.Say(Count(counts[0], "case", "cases") + ", " + Count(counts[1], "control", "controls") + ", " +
          std::to_string(counts[2]) + " neither");
  if (counts[0] == 0) throw PrepareError("no cases: the analysis needs at least one sample with phenotype 2 (case)");
}

// The .Q proportions per sample, the first population first.
std::vector<ColumnPair> ReadProportions(const PrepareOptions& o, const InputData& data, Log& log) {
  ColumnPairTable q = ReadQFile(o.q_file);
  if (q.rows.size() != data.samples.size()) {
    throw PrepareError(o.q_file + ": " + RowCount(q.lines) + ", but " + data.genotype_file + " has " +
                       Count(static_cast<long long>(data.samples.size()), "sample", "samples"));
  }
  if (o.first_population == 2) {
    for (ColumnPair& pair : q.rows) std::swap(pair.first, pair.second);
  }
  log.Line("Proportions: " + o.q_file + "; the first ancestral population is column " +
           std::to_string(o.first_population));
  return std::move(q.rows);
}

// The .P frequencies of allele 2 per kept marker, the first population first.
std::vector<ColumnPair> ReadFrequencies(const PrepareOptions& o, const InputData& data, Log& log) {
  const ColumnPairTable table = ReadPFile(o.p_file);
  const std::vector<ColumnPair>& rows = table.rows;
  if (static_cast<long long>(rows.size()) != data.input_markers) {
    throw PrepareError(o.p_file + ": " + RowCount(table.lines) + ", but " + data.genotype_file + " has " +
                       Count(data.input_markers, "marker", "markers"));
  }
  std::vector<ColumnPair> p;
  for (const Marker& m : data.markers) {
    ColumnPair pair = rows[static_cast<size_t>(m.input_row)];
    if (o.flip_p) pair = {1.0 - pair.first, 1.0 - pair.second};
    if (o.first_population == 2) std::swap(pair.first, pair.second);
    p.push_back(pair);
  }
  log.Line("Frequencies: " + o.p_file + ", of " +
           (o.flip_p ? "allele 1 (.bim sixth column, VCF REF; --flip-p)" : "allele 2 (.bim fifth column, VCF ALT)") +
           "; the first ancestral population is column " + std::to_string(o.first_population));
  return p;
}

void SetPositions(const PrepareOptions& o, InputData& data, Log& log) {
  std::string source = o.map_file;
  if (!o.map_file.empty()) {
    const long long beyond = PlaceMarkers(ReadGeneticMapFile(o.map_file), data.markers);
    log.Line("Positions: " + o.map_file + ", interpolated in bp; " + Count(beyond, "marker", "markers") +
             " beyond the map's ends took the cM of the nearest end");
  } else if (data.genetic_positions) {
    source = o.bfile + ".bim";
    log.Line("Positions: the cM column of " + source);
  } else {
    throw PrepareError(data.genotype_file + ": no genetic positions (" +
                       (o.bfile.empty() ? std::string("a VCF has none") : "the .bim's cM column is 0 throughout") +
                       "); give a genetic map with --map FILE");
  }
  RefuseDecreasingPositions(data.markers, source);
  for (const std::string& warning : UnusualChromosomeSpans(data.markers, source)) log.Say("Warning: " + warning);
}

void CheckOrientationOnData(const PrepareOptions& o, const PreparedRun& run, Log& log) {
  const OrientationCheck check = CheckOrientation(run.data, run.q, run.p);
  char line[256];
  std::snprintf(line, sizeof line, "Orientation check over %lld markers: genotypes with 0, 1, 2 copies of allele 2",
                check.markers);
  log.Line(line);
  std::snprintf(line, sizeof line, "  observed               %.0f %.0f %.0f", check.observed[0], check.observed[1],
                check.observed[2]);
  log.Line(line);
  std::snprintf(line, sizeof line, "  predicted              %.1f %.1f %.1f", check.predicted[0], check.predicted[1],
                check.predicted[2]);
  log.Line(line);
  std::snprintf(line, sizeof line, "  predicted, flipped .P  %.1f %.1f %.1f", check.predicted_flipped[0],
                check.predicted_flipped[1], check.predicted_flipped[2]);
  log.Line(line);
  std::snprintf(line, sizeof line, "  log-likelihood: as read %.1f, alleles flipped %.1f, columns swapped %.1f, both %.1f",
                check.log_likelihood[0], check.log_likelihood[1], check.log_likelihood[2], check.log_likelihood[3]);
  log.Line(line);
  RefuseMisfit(check, o.p_file, o.flip_p);
}

// The data file's names for samples and markers, and the allele tallies.
void NameAndTally(PreparedRun& run, Log& log) {
  run.labels = SampleLabels(run.data.samples);
  run.marker_names = MarkerNames(run.data.markers);
  const std::string labels_numbered = WhySamplesNumbered(run.data.samples);
  const std::string names_numbered = WhyMarkersNumbered(run.data.markers);
  log.Line(std::string("Labels: ") +
           (labels_numbered.empty() ? "the sample IDs" : "i1, i2, ... (see samples.tsv; " + labels_numbered + ")") +
           "; marker names: " +
           (names_numbered.empty() ? "the marker IDs" : "m1, m2, ... (see markers.tsv; " + names_numbered + ")"));
  run.tallies = TallyAlleles(run.data);
  long long single = 0;
  for (const LocusTally& tally : run.tallies.loci) single += tally.observed == 1;
  if (single > 0) {
    log.Line("Monomorphic: " + Count(single, "marker", "markers") +
             " with one observed allele, written with that allele at frequency 1 in both populations");
  }
}

// --generations auto: the profile goes to the log, the rate and any doubt about
// it to the console as well.
double EstimatedGenerations(const PreparedRun& run, Log& log) {
  const RateEstimate estimate = EstimatePreparedRate(run, UsableCores());
  log.Line("Rate profile (generations, log-likelihood of the cases and controls under the ancestry model):");
  char line[128];
  for (const RatePoint& point : estimate.profile) {
    std::snprintf(line, sizeof line, "  %.6f %.6f", point.rate, point.logLikelihood);
    log.Line(line);
  }
  std::snprintf(line, sizeof line, "Estimated rate r: %f generations (of largest likelihood)", estimate.rate);
  log.Say(line);
  for (const std::string& warning : RateWarnings(estimate)) log.Say(warning);
  return estimate.rate;
}

PreparedRun Prepare(const PrepareOptions& o) {
  Log log;
  log.Line("veltro prepare");
  PreparedRun run;
  run.data = ReadGenotypes(o, log);
  ReadPhenotypes(o, run.data, log);
  run.q = ReadProportions(o, run.data, log);
  run.p = ReadFrequencies(o, run.data, log);
  SetPositions(o, run.data, log);
  const long long unobserved = DropUnobservedMarkers(run.data, run.p);
  if (unobserved > 0) log.Line("Dropped: " + Count(unobserved, "marker", "markers") + " with no observed allele");
  if (run.data.markers.empty()) throw PrepareError(run.data.genotype_file + ": no markers on autosomes");
  log.Say("Kept " + Count(static_cast<long long>(run.data.markers.size()), "marker", "markers") + " of " +
          std::to_string(run.data.input_markers) + ", " +
          Count(static_cast<long long>(run.data.samples.size()), "sample", "samples"));
  ReportPhenotypes(run.data.samples, log);
  CheckOrientationOnData(o, run, log);
  NameAndTally(run, log);
  run.generations = o.estimate_generations ? EstimatedGenerations(run, log) : o.generations;
  char settings[160];
  std::snprintf(settings, sizeof settings, "Settings: rate r %g (generations), MCREPS %d, EXTREMES %d", run.generations,
                o.mcreps, o.extremes);
  log.Line(settings);
  run.mcreps = o.mcreps;
  run.extremes = o.extremes;
  run.log = log.text;
  return run;
}

// Every file the options name as input.
std::vector<std::string> InputFiles(const PrepareOptions& o) {
  std::vector<std::string> files;
  if (!o.bfile.empty()) files.insert(files.end(), {o.bfile + ".bed", o.bfile + ".bim", o.bfile + ".fam"});
  for (const std::string* file : {&o.vcf, &o.q_file, &o.p_file, &o.map_file, &o.pheno_file}) {
    if (!file->empty()) files.push_back(*file);
  }
  return files;
}

}  // namespace

int RunPrepare(int argc, const char* const* argv, OutputRegistry& outputs) {
  PrepareOptions options;
  try {
    options = ParsePrepareOptions(argc, argv, 2);
  } catch (const PrepareError& error) {
    std::printf("veltro prepare: %s\nRun 'veltro prepare --help' for the options.\n", error.what());
    return 1;
  }
  if (options.help) {
    std::fputs(PrepareUsage(), stdout);
    return 0;
  }
  try {
    const OutputFolder target = ClaimOutputFolder(options.out, options.force, InputFiles(options));
    const PreparedRun run = Prepare(options);
    WriteRunFolder(run, target, outputs);
    std::printf("Wrote %s; run veltro inside it.\n", options.out.c_str());
    return 0;
  } catch (const std::exception& error) {
    // PrepareError for bad input; a failing file system or allocation too.
    std::printf("veltro prepare: %s\n", error.what());
    std::fflush(stdout);
    return 1;
  }
}

}  // namespace veltro::prepare
