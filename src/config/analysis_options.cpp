/*
 * Turns the words of an analysis command line into one AnalysisOptions value and supplies the help
 * text for the same command. The long options are handled first, then the words are stored, and
 * the parameter file names are looked up in the stored words. The help text is a fixed string that
 * shares no constants with the parsing, so the two agree only as long as both are edited together.
 */
#include "config/analysis_options.h"

#include <utility>

#include "config/command_line.h"

namespace veltro {

// The words arrive as this function's own object, so it can hand them on by moving them without
// needing them back. The result keeps them beside the parsed values, which lets a caller go on to
// the short options without holding the original command line. No error is caught here: an
// exception thrown by one of the calls goes straight to the caller, and no partly filled result is
// returned.
AnalysisOptions ParseAnalysisOptions(CommandWords arguments) {
  AnalysisOptions options;
  // This call has to come before the move below, because arguments must still hold its words when
  // the long options are read from it.
  options.run = TakeRunOptions(arguments);
  // From here on arguments is in a moved-from state and its content must not be relied on. Code
  // added below should read options.words.
  options.words = std::move(arguments);
  // Both lookups use the stored words, so they depend on the move above but not on each other. The
  // help text gives mainparams and extraparams as the names used when -m or -e is absent.
  options.mainParams = InputFileNames(options.words, "-m");
  options.extraParams = InputFileNames(options.words, "-e");
  return options;
}

// Returns a string literal, which lives as long as the program, so the caller must neither free
// nor change it. The adjacent pieces are joined into one string by the language: a piece that
// lacks its \n runs into the next line, and a quotation mark inside the text needs a backslash.
// Defaults and limits, such as the seed range or the 1000 regression permutations, are typed in by
// hand, as is the list of options that --chromosomes refuses. Whoever changes one of these in the
// parsing must change the wording here as well.
const char* AnalysisUsage() {
  return "Usage: veltro [options]\n"
         "\n"
         "Runs one admixture-mapping analysis in the working directory, which must hold:\n"
         "  mainparams, extraparams  the parameter files (#define KEY value directives)\n"
         "  the data file            named by INFILE (or -i)\n"
         "  its results file         the data file name followed by \"_f\", with the\n"
         "                           rate, ancestry proportions and allele frequencies\n"
         "Results are written as series files named OUTFILE followed by _acas, _actr,\n"
         "_test1, _test_ctr, _test2, _extrs1 and _extrs2.\n"
         "\n"
         "Options (each replaces the value of the parameter files):\n"
         "  -m NAME    main parameter file (default mainparams)\n"
         "  -e NAME    extra parameter file (default extraparams)\n"
         "  -i FILE    data file (INFILE)\n"
         "  -o STEM    stem of the output file names (OUTFILE); also --out STEM\n"
         "  -K N       MAXPOPS      -L N  NUMLOCI    -N N  NUMINDS\n"
         "  -T N       WHICHTEST (2: cases and controls)\n"
         "  -R N       MCREPS       -H N  PHASED     -X N  EXTREMES\n"
         "  --threads N  worker threads (default: every core the process may use;\n"
         "             also from the VELTRO_THREADS environment variable)\n"
         "  --seed N   seed of the random generator (0 to 4294967295), over RANDOMIZE\n"
         "  --stream MODE  where the bootstrap and the null data sets draw from: mt (the\n"
         "             default, one Mersenne Twister sequence) or counter (each draw from\n"
         "             its place, keyed by the seed: other numbers, the same\n"
         "             distributions; each chromosome a chain of its own, so that\n"
         "             shards merge exactly)\n"
         "  --permutations N  also a case-control permutation test with N labellings,\n"
         "             shuffled within strata of similar ancestry: OUTFILE_perm_z,\n"
         "             _perm_p and _perm_gw (WHICHTEST 2)\n"
         "  --permutation-seed N  seed of the labellings (default 1)\n"
         "  --estimate-rate  the rate of largest likelihood (1 to 100) for the whole\n"
         "             run instead of the results file's; profile in OUTFILE_rate.tsv\n"
         "  --write-local-ancestry  every case's and control's posterior ancestry per\n"
         "             locus as OUTFILE_local_ancestry.vcf.gz, indexed (a prepared folder)\n"
         "  --regression FILE  the trait regressed on each member's local-ancestry dosage\n"
         "             per locus, with its covariates (FILE: the traits.tsv of veltro\n"
         "             prepare): OUTFILE_regression.tsv, and _reg_extrs with EXTREMES\n"
         "  --regression-permutations N  residual permutations of its genome-wide\n"
         "             threshold (default 1000; 0: none): OUTFILE_reg_perm\n"
         "  --local-ancestry FILE  the regression's dosages from this file (a VCF\n"
         "             with DS, or AN1/AN2 with ANP1/ANP2, or a forward-backward table)\n"
         "             in place of the run's own posteriors\n"
         "  --chromosomes LIST  run one shard of the run, on those chromosomes of the\n"
         "             map (named as the report names them: by markers.tsv, else\n"
         "             numbered from 1 in map order): names and ranges A-B in map\n"
         "             order separated by commas, as 1-5,7,X; needs --stream\n"
         "             counter and --shard-out, and refuses --estimate-rate,\n"
         "             --permutations, --regression, --local-ancestry and\n"
         "             --write-local-ancestry, which need the whole genome\n"
         "  --shard-out DIR  the shard's folder (made when missing), its only output:\n"
         "             its partial file, run log and lock; see veltro merge\n"
         "  --help, -h this text    --version  the version\n"
         "Any other word beginning with \"--\" is refused before anything is read.\n"
         "\n"
         "A completed run also writes OUTFILE.log, OUTFILE_results.tsv, OUTFILE_summary.txt,\n"
         "Manhattan and QQ plots (OUTFILE_manhattan_*.svg, OUTFILE_qq.svg) and OUTFILE_report.html.\n"
         "\n"
         "Other commands (each with --help):\n"
         "  veltro prepare ...  writes a run folder from PLINK or VCF genotypes and\n"
         "                      .Q/.P estimates\n"
         "  veltro check [options]  reads the run folder as the analysis would, without\n"
         "                      running it or writing anything, and prints each problem\n"
         "                      once with its count and a fix; exit status 0 when the\n"
         "                      run would start cleanly, 1 otherwise\n"
         "  veltro report [DIR [OUTFILE]]  writes those readable results again from the\n"
         "                      files of the run logged in DIR (default: here)\n"
         "  veltro merge DIR...  in the run folder, the results of a run cut by\n"
         "                      chromosome from its shards' folders, as the whole\n"
         "                      run with --stream counter writes them\n"
         "  veltro multiway [options]  the analysis of a folder of 2 to 8 ancestral\n"
         "                      populations (veltro prepare --ancestries K), each\n"
         "                      population against the others\n"
         "\n"
         "The manual, for every command: man veltro\n";
}

}  // namespace veltro
