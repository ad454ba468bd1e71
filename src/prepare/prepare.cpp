/*
 * Drives the preparation from the options to the run folder. RunPrepare claims the output folder,
 * has Prepare build a PreparedRun in memory, writes it, and turns an exception into a message and
 * status 1. Prepare passes the run from step to step, and the order matters: .Q and .P rows carry
 * no IDs here and are attached by position before samples or markers are dropped, and the later
 * steps work on what is left. A Log travels along and its text becomes part of the run.
 */
#include "prepare/prepare.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/cores.h"
#include "config/prepared_folder.h"
#include "prepare/ancestry_files.h"
#include "prepare/genetic_map.h"
#include "prepare/marker_checks.h"
#include "prepare/marker_selection.h"
#include "prepare/marker_ids.h"
#include "prepare/orientation.h"
#include "prepare/phenotype_file.h"
#include "prepare/plink_fileset.h"
#include "prepare/prepare_error.h"
#include "prepare/prepare_options.h"
#include "prepare/prepared_run.h"
#include "prepare/rate_estimate.h"
#include "prepare/regression_traits.h"
#include "prepare/results_file_writer.h"
#include "prepare/run_folder.h"
#include "prepare/sample_id_table.h"
#include "prepare/sample_lists.h"
#include "prepare/text_table.h"
#include "prepare/vcf_file.h"

namespace veltro::prepare {
namespace {

// Lines for prepare.log; Say also prints them.
struct Log {
  // Held in memory until Prepare hands it to the run, so a run that is refused leaves its log
  // unwritten.
  std::string text;
  void Line(const std::string& line) { text += line + "\n"; }
  void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    Line(line);
  }
};

// Takes the singular for exactly 1, so that 0 reads "0 markers".
std::string Count(long long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

InputData ReadGenotypes(const PrepareOptions& o, Log& log) {
  // CheckRequired has made sure that exactly one of bfile and vcf is set, so an empty bfile means
  // a VCF here and in the functions below.
  InputData data = o.bfile.empty() ? ReadVcf(o.vcf, {o.region, o.unphased}) : ReadPlinkFileset(o.bfile, o.region);
  log.Line("Genotypes: " + data.genotypeFile + ": " + Count(static_cast<long long>(data.samples.size()), "sample", "samples") +
           ", " + Count(data.inputMarkers, "marker", "markers") + ", " + (data.phased ? "phased" : "unphased") +
           (data.phased ? "" : " (mixture phase model, MARKOVPHASE 0)") + (o.unphased ? " (--unphased)" : "") +
           (data.unwrapped ? "; read from inside its outer gzip layer" : ""));
  for (const auto& [chromosome, count] : data.skipped) {
    log.Line("Skipped: " + Count(count, "marker", "markers") + " on chromosome " + chromosome + " (not an autosome)");
  }
  if (!o.region.Everything()) {
    log.Line("Skipped: " + Count(data.outsideRegion, "marker", "markers") + " outside " + o.region.text);
  }
  // Both checks come before any .Q or .P row is attached. For a fileset they name the .fam or the
  // .bim, where the user can find the offending line, and not the .bed that data.genotypeFile
  // holds.
  RefuseDuplicateSamples(data.samples, o.bfile.empty() ? o.vcf : o.bfile + ".fam");
  RefuseUnsortedMarkers(data.markers, o.bfile.empty() ? o.vcf : o.bfile + ".bim");
  return data;
}

// True when the --pheno column is read as the regression's trait: asked for
// with --trait or --covar, or a column that is not PLINK's case/control
// coding. A file the column cannot be read from is left to ApplyPhenotypes
// and its message.
bool RegressionAsked(const PrepareOptions& o, const InputData& data) {
  // Either option settles the question without opening the phenotype file.
  if (!o.trait.empty() || !o.covarFile.empty()) return true;
  try {
    // A trial read on its own stream: the result only picks the route, and ApplyPhenotypes later
    // gets a freshly opened stream.
    std::ifstream in = OpenTextFile(o.phenoFile);
    const std::vector<std::string> names = o.phenoName.empty() ? std::vector<std::string>{} : std::vector{o.phenoName};
    const SampleColumns column =
        ReadSampleColumns(in, o.phenoFile, names, UnnamedColumns::kFirst, o.vcf.empty(), data.samples);
    std::vector<std::string> texts;
    // A single column is read, so its value is at index 0 of the row.
    for (const std::vector<std::string>& row : column.texts) texts.push_back(row[0]);
    const TraitCoding coding = DetectTraitCoding(texts);
    return coding == TraitCoding::kZeroOne || coding == TraitCoding::kQuantitative;
  } catch (const PrepareError&) {
    // Other exceptions, such as a failed allocation, pass through and end the run in RunPrepare.
    return false;
  }
}

// Also sets run.regression, on which Prepare later hands the sample labels to the traits and
// RunPrepare prints the command for the regression.
void ReadTraits(const PrepareOptions& o, PreparedRun& run, Log& log) {
  RegressionInputs inputs{o.phenoFile, o.phenoName, o.trait, o.covarFile, {}, o.vcf.empty()};
  if (!o.covarNames.empty()) inputs.covarNames = SplitNames("covar-name", o.covarNames);
  std::vector<std::string> lines, warnings;
  run.traits = ReadRegressionTraits(inputs, run.data.samples, lines, warnings);
  run.regression = true;
  for (const std::string& line : lines) log.Line(line);
  for (const std::string& warning : warnings) log.Say(warning);
}

// Chooses between three sources: a regression trait, the case/control column of --pheno, or what
// the genotype reader has already stored. As it runs after SelectSamples, the number of samples
// not listed counts kept samples only.
void ReadPhenotypes(const PrepareOptions& o, PreparedRun& run, Log& log) {
  InputData& data = run.data;
  if (!o.phenoFile.empty() && RegressionAsked(o, data)) {
    ReadTraits(o, run, log);
    return;
  }
  // For a fileset there is nothing left to do, since ReadFam has stored the sixth column in the
  // samples.
  if (o.phenoFile.empty()) {
    log.Line(o.bfile.empty() ? "Phenotypes: none given (every sample is neither case nor control)"
                             : "Phenotypes: " + o.bfile + ".fam, sixth column");
    return;
  }
  std::ifstream in = OpenTextFile(o.phenoFile);
  const PhenotypeMatch match = ApplyPhenotypes(in, o.phenoFile, o.phenoName, o.vcf.empty(), data.samples);
  log.Line("Phenotypes: " + o.phenoFile + ", column " + (o.phenoName.empty() ? "after the IDs" : o.phenoName) +
           "; " + Count(match.unlisted, "sample", "samples") + " not listed (neither case nor control)");
  if (!match.mismatch.empty()) log.Say("Warning: " + match.mismatch);
}

// --keep and --remove: the samples left, with their .Q rows.
void SelectSamples(const PrepareOptions& o, InputData& data, std::vector<PopulationValues>& q, Log& log) {
  std::vector<bool> keep(data.samples.size(), true);
  for (const bool keeping : {true, false}) {
    const std::string& file = keeping ? o.keepFile : o.removeFile;
    if (file.empty()) continue;
    std::ifstream in = OpenTextFile(file);
    const SampleList list = ReadSampleList(in, file, data.samples, o.vcf.empty());
    // With --keep a sample stays when it is listed (true == true), with --remove when it is not
    // (false == false). A sample named in both files is left out: the first pass leaves its flag
    // true and the second clears it.
    for (size_t n = 0; n < keep.size(); ++n) keep[n] = keep[n] && list.listed[n] == keeping;
    log.Line(std::string(keeping ? "Keep: " : "Remove: ") + file + "; " + Count(list.unmatchedLines, "line", "lines") +
             " naming no sample of " + data.genotypeFile);
    // For --remove the mismatch text is dropped; the log line above still counts the lines that
    // name no sample.
    if (keeping && !list.mismatch.empty()) log.Say("Warning: " + list.mismatch);
  }
  // Called once, after both lists, because keep and list.listed are indexed by the full sample
  // list. The .Q rows go along so that row n still belongs to sample n.
  const long long removed = KeepSamples(keep, data, q);
  if (!o.keepFile.empty() || !o.removeFile.empty()) {
    log.Line("Samples: " + Count(removed, "sample", "samples") + " left out by --keep/--remove");
  }
  if (data.samples.empty()) throw PrepareError("no samples are left after --keep/--remove");
}

void ReportPhenotypes(const std::vector<Sample>& samples, Log& log) {
  long long counts[3] = {0, 0, 0};
  // Slot 0 counts cases, slot 1 controls, and slot 2 every other code.
  for (const Sample& s : samples) ++counts[s.phenotype == kCase ? 0 : (s.phenotype == kControl ? 1 : 2)];
  // Printed ahead of the refusal below, so the user sees the counts even when there are no cases.
  log.Say(Count(counts[0], "case", "cases") + ", " + Count(counts[1], "control", "controls") + ", " +
          std::to_string(counts[2]) + " neither");
  if (counts[0] == 0) throw PrepareError("no cases: the analysis needs at least one sample with phenotype 2 (case)");
}

// A row's values in the run's order of the populations.
PopulationValues InRunOrder(const PopulationValues& row, const std::vector<int>& columns) {
  PopulationValues ordered;
  // The columns count from 0: with columns {2, 0, 1} the row 0.5 0.3 0.2 becomes 0.2 0.5 0.3.
  for (int column : columns) ordered.push_back(row[static_cast<size_t>(column)]);
  return ordered;
}

// "the first ancestral population is column 2", or for more populations
// "the populations are columns 3, 1, 2".
std::string ColumnsText(const PrepareOptions& o) {
  const std::vector<int> columns = PopulationColumns(o);
  // With two populations the first column fixes the other, so naming one is enough. Columns count
  // from 0 in the code and from 1 in the text, hence the + 1.
  if (o.ancestries == 2) return "the first ancestral population is column " + std::to_string(columns[0] + 1);
  std::string text = "populations 1 to " + std::to_string(o.ancestries) + " are columns ";
  for (size_t k = 0; k < columns.size(); ++k) text += (k == 0 ? "" : ", ") + std::to_string(columns[k] + 1);
  return text;
}

// The .Q proportions per sample, in the run's order of the populations.
std::vector<PopulationValues> ReadProportions(const PrepareOptions& o, const InputData& data, Log& log) {
  PopulationTable q = ReadQFile(o.qFile, o.ancestries);
  // Rows are matched to samples by order alone, so the count is the one thing that can be checked.
  // It must be compared with the full genotype file, before --keep and --remove shorten the sample
  // list.
  if (q.rows.size() != data.samples.size()) {
    throw PrepareError(o.qFile + ": " + RowCount(q.lines) + ", but " + data.genotypeFile + " has " +
                       Count(static_cast<long long>(data.samples.size()), "sample", "samples"));
  }
  const std::vector<int> columns = PopulationColumns(o);
  // From here on index 0 is the run's first population, in these rows as in those of
  // ReadFrequencies.
  for (PopulationValues& row : q.rows) row = InRunOrder(row, columns);
  log.Line("Proportions: " + o.qFile + "; " + ColumnsText(o));
  // A member of a local variable is not moved by a plain return, so std::move saves a copy of
  // every row.
  return std::move(q.rows);
}

// The .P frequencies of allele 2 per kept marker, in the run's order of the
// populations.
std::vector<PopulationValues> ReadFrequencies(const PrepareOptions& o, const InputData& data, Log& log) {
  const PopulationTable table = ReadPFile(o.pFile, o.ancestries);
  const std::vector<PopulationValues>& rows = table.rows;
  const long long count = static_cast<long long>(rows.size());
  // A .P made before the other chromosomes were dropped has a row for every
  // marker; one made on the autosomes alone, a row for each of those.
  const bool everyMarker = count == data.inputMarkers;
  if (!everyMarker && count != data.autosomeMarkers) {
    throw PrepareError(o.pFile + ": " + RowCount(table.lines) + ", but " + data.genotypeFile + " has " +
                       Count(data.inputMarkers, "marker", "markers") +
                       (data.autosomeMarkers != data.inputMarkers
                            ? ", " + std::to_string(data.autosomeMarkers) + " of them on autosomes"
                            : std::string()));
  }
  log.Line("Frequency rows: " + std::to_string(count) + ", matched in order to " +
           (everyMarker ? "every marker of " + data.genotypeFile
                         : "the markers on autosomes of " + data.genotypeFile + " (" +
                               Count(data.inputMarkers - data.autosomeMarkers, "marker", "markers") +
                               " on other chromosomes have no row)"));
  const std::vector<int> columns = PopulationColumns(o);
  // Filled in the order of data.markers, one row per kept marker; later steps that drop markers
  // must drop the same rows here.
  std::vector<PopulationValues> p;
  for (const Marker& m : data.markers) {
    // Uses the row numbers stored by the reader, so rows of markers outside the region are passed
    // over instead of shifting the rest. If the first two .bim rows are on other chromosomes, the
    // third marker has inputRow 2 and autosomeRow 0.
    PopulationValues row = InRunOrder(rows[static_cast<size_t>(everyMarker ? m.inputRow : m.autosomeRow)], columns);
    if (o.flipP) {
      // With two alleles the frequencies add up to 1, so 0.3 for allele 1 becomes 0.7 for allele
      // 2, the allele the later steps expect.
      for (double& f : row) f = 1.0 - f;
    }
    p.push_back(std::move(row));
  }
  log.Line("Frequencies: " + o.pFile + ", of " +
           (o.flipP ? "allele 1 (.bim sixth column, VCF REF; --flip-p)" : "allele 2 (.bim fifth column, VCF ALT)") +
           "; " + ColumnsText(o));
  return p;
}

// The maps of every --map as one, a line per file in the log; console gets
// a line per file or folder given.
GeneticMap ReadMaps(const std::vector<std::string>& arguments, std::vector<std::string>& console, Log& log) {
  std::vector<GeneticMap> maps;
  std::string names;
  for (const std::string& argument : arguments) {
    const MapFiles files = MapFilesOf(argument);
    // Holds the maps of this argument alone, so that a folder can be summed up by itself before
    // its maps join the others.
    std::vector<GeneticMap> read;
    for (const std::string& path : files.maps) {
      read.push_back(ReadGeneticMapFile(path));
      log.Line("Map: " + MapSummary(read.back()));
    }
    if (!files.folder) {
      // The loop above has already logged a single file, so this line is for the console only; a
      // folder's summary goes to both.
      console.push_back("Map: " + MapSummary(read[0]));
    } else {
      const std::string others = files.others.empty() ? "" : "; " + Count(static_cast<long long>(files.others.size()),
                                                                        "other file", "other files") + " left out";
      console.push_back("Map folder " + argument + ": " + FolderSummary(read) + others);
      log.Line(console.back());
    }
    // Leaves the maps in read moved from, so the summaries have to be built before this.
    std::move(read.begin(), read.end(), std::back_inserter(maps));
    names += (names.empty() ? "" : ", ") + argument;
  }
  return JoinMaps(std::move(maps), names);
}

// The map lines reach the console once the map is placed, so that a refusal
// stays the first line there.
void SetPositions(const PrepareOptions& o, InputData& data, Log& log) {
  std::string source;
  // A map given with --map takes precedence, even when the .bim has cM positions of its own.
  if (!o.mapFiles.empty()) {
    std::vector<std::string> console;
    const GeneticMap map = ReadMaps(o.mapFiles, console, log);
    source = map.name;
    const long long beyond = PlaceMarkers(map, data.markers);
    for (const std::string& line : console) std::printf("%s\n", line.c_str());
    log.Line("Positions: " + source + ", interpolated in bp; " + Count(beyond, "marker", "markers") +
             " beyond the map's ends took the cM of the nearest end");
  } else if (data.geneticPositions) {
    source = o.bfile + ".bim";
    log.Line("Positions: the cM column of " + source);
  } else {
    throw PrepareError(data.genotypeFile + ": no genetic positions (" +
                       (o.bfile.empty() ? std::string("a VCF has none") : "the .bim's cM column is 0 throughout") +
                       "); give a genetic map with --map FILE");
  }
  // Placed after both branches so that interpolated positions and those of the .bim pass the same
  // check; source names the file they came from.
  RefuseDecreasingPositions(data.markers, source);
  for (const std::string& warning : UnusualChromosomeSpans(data.markers, source)) log.Say("Warning: " + warning);
}

// Called after the samples and markers have been selected, so the counts and likelihoods describe
// the data that will be written. The figures go to the log, and RefuseMisfit then judges them.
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
  std::snprintf(line, sizeof line, "  predicted, flipped .P  %.1f %.1f %.1f", check.predictedFlipped[0],
                check.predictedFlipped[1], check.predictedFlipped[2]);
  log.Line(line);
  // Two populations have just one other order, the swap; with more, the order that was compared
  // has to be spelled out.
  const std::string reordered =
      o.ancestries == 2 ? "columns swapped" : "columns in the order " + OrderText(check.otherOrder);
  // snprintf cuts a text that is longer than the buffer instead of writing past its end.
  std::snprintf(line, sizeof line, "  log-likelihood: as read %.1f, alleles flipped %.1f, %s %.1f, both %.1f",
                check.logLikelihood[0], check.logLikelihood[1], reordered.c_str(), check.logLikelihood[2],
                check.logLikelihood[3]);
  log.Line(line);
  RefuseMisfit(check, o.pFile, o.flipP);
}

// The data file's names for samples and markers, and the allele tallies.
void NameAndTally(PreparedRun& run, Log& log) {
  // Comes first because MarkerNames and WhyMarkersNumbered below look at the IDs after this
  // renaming.
  const long long renamed = AssignUniqueIds(run.data.markers, run.data.genotypeFile);
  log.Line("Marker IDs: " + Count(renamed, "marker", "markers") +
           " renamed CHROM:POS:REF:ALT for an ID that is \".\" or shared (markers.tsv: id as read, unique_id as used)");
  run.labels = SampleLabels(run.data.samples);
  run.markerNames = MarkerNames(run.data.markers);
  // An empty reason means that the IDs serve as they are; otherwise the text tells the user why
  // numbers replace them.
  const std::string labelsNumbered = WhySamplesNumbered(run.data.samples);
  const std::string namesNumbered = WhyMarkersNumbered(run.data.markers);
  log.Line(std::string("Labels: ") +
           (labelsNumbered.empty() ? "the sample IDs" : "i1, i2, ... (see samples.tsv; " + labelsNumbered + ")") +
           "; marker names: " +
           (namesNumbered.empty() ? "the marker IDs" : "m1, m2, ... (see markers.tsv; " + namesNumbered + ")"));
  run.tallies = TallyAlleles(run.data);
  long long single = 0;
  // The comparison adds 1 for a marker with exactly one observed allele and 0 for any other.
  for (const LocusTally& tally : run.tallies.loci) single += tally.observed == 1;
  if (single > 0) {
    log.Line("Monomorphic: " + Count(single, "marker", "markers") +
             " with one observed allele, written with that allele at frequency 1 in both populations");
  }
}

// --generations auto: the profile goes to the log, the rate and any doubt about
// it to the console as well.
double EstimatedGenerations(const PreparedRun& run, int threads, Log& log) {
  // A thread count above 0 is used as given; otherwise every usable core is taken.
  const RateEstimate estimate = EstimatePreparedRate(run, threads > 0 ? threads : UsableCores());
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

// Each step throws on bad input, which leaves this function without a result and discards the log
// gathered so far. Moving a step means checking which fields of run it reads and which it
// shortens.
PreparedRun Prepare(const PrepareOptions& o) {
  Log log;
  log.Line(kPrepareLogTitle);
  PreparedRun run;
  run.qColumns = PopulationColumns(o);
  run.data = ReadGenotypes(o, log);
  run.q = ReadProportions(o, run.data, log);
  run.p = ReadFrequencies(o, run.data, log);
  // Must precede DropUnobservedMarkers, since leaving samples out can leave a marker without any
  // observed allele.
  SelectSamples(o, run.data, run.q, log);
  // After the selection: the traits are the kept samples'.
  ReadPhenotypes(o, run, log);
  // Must precede SelectMarkers, because --min-gap is a distance in cM.
  SetPositions(o, run.data, log);
  // Takes the frequencies as well, since run.p is matched to the markers by index.
  const long long unobserved = DropUnobservedMarkers(run.data, run.p);
  if (unobserved > 0) log.Line("Dropped: " + Count(unobserved, "marker", "markers") + " with no observed allele");
  // No share of missing genotypes exceeds 1, so at 1.0 the step has nothing to drop and is passed
  // over.
  if (o.maxMissing < 1.0) {
    char share[64];
    std::snprintf(share, sizeof share, "%g", o.maxMissing);
    log.Line("Dropped: " + Count(DropMissingMarkers(run.data, run.p, o.maxMissing), "marker", "markers") +
             " with more than a share " + share + " of missing genotypes (--max-missing)");
  }
  // Tested ahead of the selection, so that SelectMarkers starts with at least one marker.
  if (run.data.markers.empty()) {
    throw PrepareError(run.data.genotypeFile + ": no markers left on autosomes" +
                       (o.region.Everything() ? "" : " within " + o.region.text));
  }
  run.selection = o.allMarkers ? KeepAllMarkers(run.data) : SelectMarkers(o.selection, run.data, run.p);
  for (const std::string& line : SelectionLog(run.selection)) log.Line(line);
  log.Say("Kept " + Count(static_cast<long long>(run.data.markers.size()), "marker", "markers") + " of " +
          std::to_string(run.data.inputMarkers) + ", " +
          Count(static_cast<long long>(run.data.samples.size()), "sample", "samples"));
  ReportPhenotypes(run.data.samples, log);
  CheckOrientationOnData(o, run, log);
  NameAndTally(run, log);
  // The labels exist only once NameAndTally has run, so ReadTraits could not set them.
  if (run.regression) run.traits.labels = run.labels;
  // Estimated on the samples and markers that remain after every drop, the same ones that are
  // written.
  run.generations = o.estimateGenerations ? EstimatedGenerations(run, o.threads, log) : o.generations;
  char settings[160];
  std::snprintf(settings, sizeof settings, "Settings: rate r %g (generations), MCREPS %d, EXTREMES %d", run.generations,
                o.mcreps, o.extremes);
  log.Line(settings);
  run.mcreps = o.mcreps;
  run.binaryGenotypes = o.binaryGenotypes;
  run.extremes = o.extremes;
  // A line logged after this copy would not reach the run.
  run.log = log.text;
  return run;
}

// Every file the options name as input.
std::vector<std::string> InputFiles(const PrepareOptions& o) {
  std::vector<std::string> files;
  // The option holds only a prefix, so the three file names are spelled out.
  if (!o.bfile.empty()) files.insert(files.end(), {o.bfile + ".bed", o.bfile + ".bim", o.bfile + ".fam"});
  for (const std::string* file :
       {&o.vcf, &o.qFile, &o.pFile, &o.phenoFile, &o.covarFile, &o.keepFile, &o.removeFile}) {
    // An option that was not given is an empty string and names no file.
    if (!file->empty()) files.push_back(*file);
  }
  files.insert(files.end(), o.mapFiles.begin(), o.mapFiles.end());
  return files;
}

}  // namespace

int RunPrepare(const PrepareOptions& options, OutputRegistry& outputs) {
  try {
    // Claimed before any input is read, so a refusal of --out comes before the long work.
    const OutputFolder target = ClaimOutputFolder(options.out, options.force, InputFiles(options));
    const PreparedRun run = Prepare(options);
    WriteRunFolder(run, target, outputs);
    std::printf("Wrote %s; run veltro inside it.\n", options.out.c_str());
    if (run.regression) std::printf("For the regression on local ancestry: veltro --regression %s\n", kTraitsFileName);
    return 0;
  } catch (const std::exception& error) {
    // PrepareError for bad input; a failing file system or allocation too.
    std::printf("veltro prepare: %s\n", error.what());
    // Standard output may be buffered when it is not a terminal; flushing hands the message over
    // before the status is returned.
    std::fflush(stdout);
    return 1;
  }
}

}  // namespace veltro::prepare
