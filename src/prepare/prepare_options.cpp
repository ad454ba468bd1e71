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
  std::string* const texts[] = {&o.bfile, &o.vcf, &o.q_file, &o.p_file, &o.pheno_file, &o.pheno_name, &o.out};
  const char* const text_names[] = {"bfile", "vcf", "q", "p", "pheno", "pheno-name", "out"};
  if (name == "map") {  // repeatable: each a map file or a folder of them
    if (value.empty()) throw PrepareError("option --map needs a value");
    o.map_files.push_back(value);
    return;
  }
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
  } else {
    throw PrepareError("unknown option --" + name);
  }
}

bool SetFlag(const std::string& name, PrepareOptions& o) {
  if (name == "flip-p") return o.flip_p = true;
  if (name == "force") return o.force = true;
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
         "  --vcf FILE          VCF or BCF, plain or bgzipped; genotypes from GT, phased\n"
         "                      (|) or unphased (/), biallelic records only\n"
         "  --q FILE            .Q: two ancestry proportions per sample, in sample order\n"
         "  --p FILE            .P: two frequencies per marker, in marker order, of the\n"
         "                      .bim's fifth-column allele (A1) or the VCF's ALT allele\n"
         "  --generations G     generations since admixture (the rate r per Morgan);\n"
         "                      about 6 for African Americans, 10 to 15 for Latin Americans;\n"
         "                      auto: the rate of largest likelihood under the ancestry\n"
         "                      model, searched from 1 to 100 (the profile goes to\n"
         "                      prepare.log); an uncertain rate should rather err low\n"
         "  --first-population 1|2  the .Q/.P column of the first ancestral population\n"
         "                      (default 1)\n"
         "  --flip-p            the .P frequencies are of the other allele (.bim sixth\n"
         "                      column, VCF REF); without it such a .P is refused\n"
         "  --map FILE|DIR      genetic map, plain or gzipped, interpolated in bp; needed\n"
         "                      unless the .bim has cM positions. Columns by their header\n"
         "                      names (chr, pos/bp, cM), or without a header chr bp cM,\n"
         "                      bp chr cM or a PLINK .map (chr ID cM bp). A folder: its\n"
         "                      *.map, *.gmap, *.txt, *.tsv files (per chromosome); give\n"
         "                      --map again for more files\n"
         "  --pheno FILE        phenotypes: header FID IID NAME..., values 2/1/0/-9/NA\n"
         "  --pheno-name NAME   its column (default the third)\n"
         "\n"
         "Output:\n"
         "  --out DIR           the run folder (refused if it exists, unless --force)\n"
         "  --mcreps N          MCREPS of the analysis (default 100)\n"
         "  --extremes N        EXTREMES of the analysis (default 100)\n"
         "  --force             replace an existing DIR\n"
         "  --help              this text\n"
         "\n"
         "Only autosomes (1-22, or chr1-chr22) are kept. Markers must be sorted by\n"
         "chromosome and position. The counts of genotypes predicted from the .Q and\n"
         "the .P are compared with the observed ones: a .P that fits only with its\n"
         "alleles or its columns swapped is refused.\n";
}

}  // namespace veltro::prepare
