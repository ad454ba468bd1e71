// veltro: admixture mapping of disease genes from the ancestry of cases and
// controls. Usage: see --help.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/kill.h"
#include "base/memory_limit.h"
#include "base/output_file.h"
#include "check/check.h"
#include "driver/interruption.h"
#include "driver/pipeline.h"
#include "driver/run_recorder.h"
#include "driver/veltro.h"
#include "prepare/prepare.h"
#include "report/report.h"

namespace {

void PrintUsage() {
  std::printf(
      "Usage: veltro [options]\n"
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
      "  -o STEM    stem of the output file names (OUTFILE)\n"
      "  -K N       MAXPOPS      -L N  NUMLOCI    -N N  NUMINDS\n"
      "  -T N       WHICHTEST (2: cases and controls)\n"
      "  -R N       MCREPS       -H N  PHASED     -X N  EXTREMES\n"
      "  --threads N  worker threads (default: every core the process may use;\n"
      "             also from the VELTRO_THREADS environment variable)\n"
      "  --seed N   seed of the random generator (0 to 4294967295), over RANDOMIZE\n"
      "  --permutations N  also a case-control permutation test with N labellings,\n"
      "             shuffled within strata of similar ancestry: OUTFILE_perm_z,\n"
      "             _perm_p and _perm_gw (WHICHTEST 2)\n"
      "  --permutation-seed N  seed of the labellings (default 1)\n"
      "  --estimate-rate  the rate of largest likelihood (1 to 100) for the whole\n"
      "             run instead of the results file's; profile in OUTFILE_rate.tsv\n"
      "  --help, -h this text    --version  the version\n"
      "\n"
      "A completed run also writes OUTFILE.log, OUTFILE_results.tsv, OUTFILE_summary.txt,\n"
      "Manhattan and QQ plots (OUTFILE_manhattan_*.svg, OUTFILE_qq.svg) and OUTFILE_report.html.\n"
      "\n"
      "Other commands:\n"
      "  veltro prepare ...  writes a run folder from PLINK or VCF genotypes and\n"
      "                      .Q/.P estimates (veltro prepare --help)\n"
      "  veltro check [options]  reads the run folder as the analysis would, without\n"
      "                      running it or writing anything, and prints each problem\n"
      "                      once with its count and a fix; exit status 0 when the\n"
      "                      run would start cleanly, 1 otherwise\n"
      "  veltro report [DIR [OUTFILE]]  writes those readable results again from the\n"
      "                      files of the run logged in DIR (default: here)\n");
}

}  // namespace

int main(int argc, char** argv) {
  veltro::ShareHeapsUnderAddressLimit();
  // -h is the short form: taken as no option at all it would run a whole
  // analysis and overwrite the folder's outputs.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage();
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Veltro %s\n", veltro::kVersionText);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "prepare") == 0) {
    // An interruption removes the run folder being written. Prepare keeps its
    // own log, not a run log.
    veltro::OutputRegistry folder;
    const veltro::InterruptionWatch watch(folder, nullptr);
    return veltro::prepare::RunPrepare(argc, argv, folder);
  }
  if (argc > 1 && std::strcmp(argv[1], "check") == 0) return veltro::check::RunCheck(argc - 1, argv + 1);
  if (argc > 1 && std::strcmp(argv[1], "report") == 0) {
    veltro::OutputRegistry report;
    const veltro::InterruptionWatch watch(report, nullptr);
    return veltro::ReportCommand(argc - 1, argv + 1, report);
  }
  veltro::OutputRegistry outputs;
  veltro::RunRecorder recorder(argc, argv, outputs);
  const veltro::InterruptionWatch watch(outputs, &recorder);
  try {
    return veltro::RunAnalysis(argc, argv, outputs, recorder);
  } catch (const veltro::RunExit& exit) {
    std::fflush(stdout);
    return exit.status;
  } catch (const veltro::DeferredFailure& failure) {
    try {
      veltro::Kill(failure);
    } catch (const veltro::RunExit& exit) {
      return exit.status;
    }
  } catch (const std::bad_alloc&) {
    // An allocation inside a phase rather than in the pipeline's own groups.
    try {
      veltro::OutOfMemory();
    } catch (const veltro::RunExit& exit) {
      return exit.status;
    }
  }
}
