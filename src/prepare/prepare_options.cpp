#include "prepare/prepare_options.h"

#include <cstdio>
#include <cstring>

#include "estimates/ranges.h"
#include "prepare/prepare_error.h"
#include "prepare/results_file_writer.h"
#include "prepare/text_table.h"

namespace veltro::prepare {
namespace {

void SetWhole(const std::string& name, const std::string& value, long long low, long long high, int& target) {
  long long number = 0;
  if (!ParseInteger(value, number) || number < low || number > high) {
    throw PrepareError("option --" + name + " needs a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not " + Quoted(value));
  }
  target = static_cast<int>(number);
}

void SetText(const std::string& name, const std::string& value, std::string& target) {
  if (value.empty()) throw PrepareError("option --" + name + " needs a value");
  target = value;
}

void SetShare(const std::string& name, const std::string& value, double& target) {
  if (!ParseReal(value, target) || target < 0.0 || target > 1.0) {
    throw PrepareError("option --" + name + " needs a share from 0 to 1, not " + Quoted(value));
  }
}

// A number the results file carries as the analysis will read it, or "auto".
void SetGenerations(const std::string& value, PrepareOptions& o) {
  o.estimate_generations = value == "auto";
  if (o.estimate_generations || (ParseReal(value, o.generations) && RateCarried(o.generations))) return;
  char range[128];
  std::snprintf(range, sizeof range, "above 0 (0.000001 or more to six decimals, as the analysis reads it) and at most %.0f",
                kLargestRate);
  throw PrepareError("option --generations needs a number " + std::string(range) + ", or \"auto\"; not " + Quoted(value));
}

void SetValue(const std::string& name, const std::string& value, PrepareOptions& o) {
  std::string* const texts[] = {&o.bfile, &o.vcf, &o.q_file, &o.p_file, &o.map_file, &o.pheno_file, &o.pheno_name, &o.out};
  const char* const text_names[] = {"bfile", "vcf", "q", "p", "map", "pheno", "pheno-name", "out"};
  for (size_t i = 0; i < std::size(text_names); ++i) {
    if (name == text_names[i]) {
      if (value.empty()) throw PrepareError("option --" + name + " needs a value");
      *texts[i] = value;
      return;
    }
  }
  if (name == "generations") {
    SetGenerations(value, o);
  } else if (name == "first-population") {
    SetWhole(name, value, 1, 2, o.first_population);
  } else if (name == "mcreps") {
    SetWhole(name, value, 0, 2147483647LL, o.mcreps);
  } else if (name == "extremes") {
    SetWhole(name, value, 0, 2147483647LL, o.extremes);
  } else if (name == "keep") {
    SetText(name, value, o.keep_file);
  } else if (name == "remove") {
    SetText(name, value, o.remove_file);
  } else if (name == "chr") {
    AddChromosomes(value, o.region);
  } else if (name == "region") {
    SetRegion(value, o.region);
  } else if (name == "max-missing") {
    SetShare(name, value, o.max_missing);
  } else if (name == "threads") {
    SetWhole(name, value, 1, 4096, o.threads);
  } else {
    throw PrepareError("unknown option --" + name);
  }
}

bool SetFlag(const std::string& name, PrepareOptions& o) {
  if (name == "flip-p") return o.flip_p = true;
  if (name == "force") return o.force = true;
  if (name == "unphased") return o.unphased = true;
  if (name == "help") return o.help = true;
  return false;
}

void CheckRequired(const PrepareOptions& o) {
  if (o.bfile.empty() == o.vcf.empty()) throw PrepareError("give exactly one of --bfile PREFIX and --vcf FILE");
  if (o.q_file.empty() || o.p_file.empty()) {
    throw PrepareError("--q FILE and --p FILE are required: the ancestry proportions and allele frequencies of a "
                       "clustering run with two populations on the same data");
  }
  if (o.generations == 0.0 && !o.estimate_generations) {
    throw PrepareError("--generations G is required: the number of generations since admixture, which sets the rate "
                       "of ancestry switches per Morgan (typical values: about 6 for African Americans, 10 to 15 "
                       "for Latin Americans), or auto to estimate it from the data");
  }
  if (o.out.empty()) throw PrepareError("--out DIR is required: the run folder to write");
  if (!o.pheno_name.empty() && o.pheno_file.empty()) throw PrepareError("--pheno-name needs --pheno FILE");
  if (o.unphased && o.vcf.empty()) throw PrepareError("--unphased is for --vcf (a PLINK fileset holds no phase)");
}

}  // namespace

PrepareOptions ParsePrepareOptions(int argc, const char* const* argv, int first) {
  PrepareOptions options;
  for (int i = first; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.compare(0, 2, "--") != 0) throw PrepareError("unexpected argument " + Quoted(argument));
    std::string name = argument.substr(2);
    const size_t equals = name.find('=');
    if (equals == std::string::npos && SetFlag(name, options)) continue;
    if (equals != std::string::npos) {
      SetValue(name.substr(0, equals), name.substr(equals + 1), options);
    } else if (i + 1 < argc) {
      SetValue(name, argv[++i], options);
    } else {
      throw PrepareError("option --" + name + " needs a value");
    }
  }
  if (!options.help) CheckRequired(options);
  return options;
}

const char* PrepareUsage() {
  return "Usage: veltro prepare (--bfile PREFIX | --vcf FILE) --q FILE --p FILE --generations G --out DIR [options]\n"
         "\n"
         "Writes a run folder in which a plain `veltro` runs: the data file, its results\n"
         "file, mainparams, extraparams, samples.tsv, markers.tsv and prepare.log.\n"
         "\n"
         "Inputs:\n"
         "  --bfile PREFIX      PLINK 1 binary fileset PREFIX.bed/.bim/.fam (SNP-major);\n"
         "                      phenotypes from the .fam (2 case, 1 control, 0/-9 neither)\n"
         "  --vcf FILE          VCF or BCF, plain or bgzipped (or gzipped once more);\n"
         "                      genotypes from GT, phased (|) or unphased (/), biallelic\n"
         "                      records only (split multi-allelic ones: each is a marker)\n"
         "  --q FILE            .Q: two ancestry proportions per sample, in sample order\n"
         "  --p FILE            .P: two frequencies per marker, in marker order, of the\n"
         "                      .bim's fifth-column allele (A1) or the VCF's ALT allele;\n"
         "                      a row for every marker, or for those on autosomes\n"
         "  --generations G     generations since admixture (the rate r per Morgan);\n"
         "                      about 6 for African Americans, 10 to 15 for Latin Americans;\n"
         "                      auto: the rate of largest likelihood under the ancestry\n"
         "                      model, searched from 1 to 100 (the profile goes to\n"
         "                      prepare.log); an uncertain rate should rather err low\n"
         "  --first-population 1|2  the .Q/.P column of the first ancestral population\n"
         "                      (default 1)\n"
         "  --flip-p            the .P frequencies are of the other allele (.bim sixth\n"
         "                      column, VCF REF); without it such a .P is refused\n"
         "  --map FILE          genetic map (chr bp cM; chr bp rate cM under a header;\n"
         "                      PLINK .map), interpolated in bp; needed unless the .bim\n"
         "                      has cM positions\n"
         "  --pheno FILE        phenotypes: header FID IID NAME..., #FID IID NAME... or\n"
         "                      #IID NAME...; values 2/1/0/-9/NA; matched by IID where\n"
         "                      the FIDs are 0 or absent\n"
         "  --pheno-name NAME   its column (default the first after the IDs)\n"
         "  --unphased          read every VCF call as unphased (for files that mix\n"
         "                      phased and unphased calls)\n"
         "\n"
         "Selection:\n"
         "  --keep FILE         keep only the samples listed (IID, or FID IID, per line)\n"
         "  --remove FILE       leave out the samples listed\n"
         "  --chr LIST          keep these autosomes (\"20\", \"1-4,22\")\n"
         "  --region C:S-E      keep the markers of chromosome C from bp S to E\n"
         "  --max-missing F     drop markers with more than a share F of missing genotypes\n"
         "  --threads N         threads for --generations auto (default every core)\n"
         "\n"
         "Output:\n"
         "  --out DIR           the run folder (refused if it exists, unless --force)\n"
         "  --mcreps N          MCREPS of the analysis (default 100)\n"
         "  --extremes N        EXTREMES of the analysis (default 100)\n"
         "  --force             replace an existing DIR\n"
         "  --help              this text\n"
         "\n"
         "Only autosomes (1-22, or chr1-chr22) are kept. Markers must be sorted by\n"
         "chromosome and position; a marker whose ID is \".\" or shared (the records of\n"
         "a split multi-allelic site) is named CHROM:POS:REF:ALT. The .P may have a\n"
         "row for every marker or only for those on autosomes. The counts of\n"
         "genotypes predicted from the .Q and the .P are compared with the observed\n"
         "ones: a .P that fits only with its alleles or its columns swapped is refused.\n";
}

}  // namespace veltro::prepare
