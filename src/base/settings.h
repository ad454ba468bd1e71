// Run settings: one field per parameter key, named exactly as the key. Every
// folder reads them; only the configuration step (config/) fills them.
#pragma once

#include <cstdint>
#include <string>

namespace veltro {

struct Settings {
  // Text settings. Parameter-file values hold at most 199 characters;
  // command-line values are taken whole.
  std::string DATAFILE;  // key INFILE: data file name and stem of "_f"/"_ests"; empty = not given
  std::string OUTFILE;   // stem of every series file name

  // Keys the analysis uses.
  int NUMINDS = 0;                // individuals in the data file, >= 1
  int NUMLOCI = 0;                // loci, >= 1
  int LINES = 0;                  // key PLOIDY: allele copies per individual and locus
  int MAXPOPS = 0;                // ancestral populations; must be 2
  int MISSING = 0;                // missing allele code (file code, then recoded code)
  int LABEL = 0;                  // 1: rows begin with a label; -1: not set
  int POPDATA = 0;                // 1: rows carry a population number; -1: not set
  int POPFLAG = 0;                // 1: rows carry a population flag; -1: not set
  int PHENOTYPE = 0;              // 1: rows carry a phenotype; -1: not set
  int EXTRACOLS = 0;              // further columns skipped by the reader; < 0: not set
  int MARKERNAMES = 0;            // nonzero: a row of marker names opens the file
  int MAPDISTANCES = 0;           // nonzero: a row of map distances follows
  int PHASEINFO = 0;              // nonzero: a phase row follows each individual (PLOIDY 2)
  int ONEROWPERIND = 0;           // nonzero: one row per individual; 0: one row per copy
  int NONPOLYMORPHICMARKERS = 0;  // extra names and fixed alleles at the end of the file
  int ECHODATA = 0;               // nonzero: print an extract of the data read
  int PHASED = 0;                 // 1: phased copies; 0: unphased diploid genotypes
  int MARKOVPHASE = 0;            // 0: per-locus phase mixture; otherwise Markov phase model
  int LINKAGE = 0;                // with PHASED 0: PhaseInfo reset to 0.5
  int USEPOPINFO = 0;             // nonzero: individuals with a valid given population are skipped
  int STARTATPOPINFO = 0;         // nonzero: initial ancestry from the population numbers
  double MIGRPRIOR = 0.0;         // must lie in [0, 1] with USEPOPINFO
  int RANDOMIZE = 0;              // nonzero: seed the generator from the clock
  std::int8_t WHICHTEST = 0;      // 2: cases and controls; other values: cases only (low 8 bits)
  int MCREPS = 0;                 // parametric bootstrap replicates
  int EXTREMES = 0;               // simulated data sets for the genome-wide extreme; 0: none
  int NOADMIX = 0;                // only in the checks
  int BURNIN = 0;                 // only in the checks
  int ADMBURNIN = 0;              // only in the checks; default BURNIN / 4
  int INFERLAMBDA = 0;            // only in a warning
  int FREQSCORR = 0;              // only in a warning
  int SITEBYSITE = 0;             // only in the checks, reset to 0 without LINKAGE

  // Keys accepted and stored with no further effect.
  int NUMREPS = 0;
  int PFROMPOPFLAGONLY = 0;
  int INFERALPHA = 0;
  int POPSPECIFICLAMBDA = 0;
  int POPALPHAS = 0;
  int COMPUTEPROB = 0;
  int PRINTQHAT = 0;
  int PRINTQSUM = 0;
  int PRINTLIKES = 0;
  int INTERMEDSAVE = 0;
  int PRINTKLD = 0;
  int PRINTLAMBDA = 0;
  int ANCESTDIST = 0;
  int NUMBOXES = 0;
  double ANCESTPINT = 0.0;
  int GENSBACK = 0;
  double ALPHA = 0.0;
  double LOG10RPROPSD = 0.0;
  double LOG10RMIN = 0.0;
  double LOG10RMAX = 0.0;
  double LOG10RSTART = 0.0;
  double FPRIORMEAN = 0.0;
  double FPRIORSD = 0.0;
  double LAMBDA = 0.0;
  int UNIFPRIORALPHA = 0;
  double ALPHAMAX = 0.0;
  double ALPHAPRIORA = 0.0;
  double ALPHAPRIORB = 0.0;
  double ALPHAPROPSD = 0.0;
  int METROFREQ = 0;
  int REPORTHITRATE = 0;
  int NOQS = 0;
  int POSTERIOR = 0;
  int PICTUREFILE = 0;
  int SINGLER = 0;
  int NUMSIMSTATS = 0;
  double EMERROR = 0.0;
  int NUMPHENS = 0;
  int POOLFREQ = 0;
  int LOCUSxONLY = 0;
  int ONEFST = 0;
  int UPDATEFREQ = 0;

  // Values no key sets.
  std::int8_t WHICHPARS = 0;  // 1 in every run: estimates come from the clustering results file
  int MAXALLELES = 0;         // most distinct alleles at any locus, set after the data file is read
};

}  // namespace veltro
