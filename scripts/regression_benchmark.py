#!/usr/bin/env python3
"""Cost of the locus regression beside the HMM, from the phase times of runs.

A cohort is simulated with veltro-sim (unphased, half cases), given a trait
and three covariates, prepared with `veltro prepare --pheno --covar` and
analysed on one thread with `veltro --regression traits.tsv` for a
quantitative and a binary trait, and once without the option. From each run
log's phase times:
  - observed data: the "regression" phase (every locus fitted once) against
    the "genome scan" phase (the HMM of every member);
  - null data sets: the "null data sets" phase with the regression less the
    one without it (the regression of every data set, by its score), against
    the phase without it (its simulation and HMM);
  - the whole run: every regression phase (observed, null data sets,
    residual permutations) against every HMM phase of the run without it
    (genome scan, bootstrap, null data sets).
The target is a regression below 20 % of the HMM time.

Usage: regression_benchmark.py --build BUILD_DIR [--individuals N] [--loci N] [--mcreps N] [--extremes N]
                               [--permutations N]
"""
import argparse
import os
import random
import subprocess
import tempfile


def phases(log):
    times = {}
    with open(log) as f:
        for line in f:
            words = line.rstrip("\n").split("\t")
            if words[0] == "phase":
                times[words[1]] = float(words[2])
    return times


def write_traits(folder, kind):
    generator = random.Random(1)
    with open(os.path.join(folder, "cohort.fam")) as f:
        fam = [line.split() for line in f]
    with open(os.path.join(folder, "cohort.Q")) as f:
        q = [float(line.split()[0]) for line in f]
    with open(os.path.join(folder, kind + ".pheno"), "w") as pheno, open(os.path.join(folder, "covar.txt"), "w") as covar:
        pheno.write("#FID IID T\n")
        covar.write("#FID IID pc1 pc2 age\n")
        for sample, ancestry in zip(fam, q):
            pc1, pc2, age = ancestry + generator.gauss(0, 0.1), generator.gauss(0, 1), generator.uniform(20, 70)
            if kind == "quantitative":
                trait = "%.6f" % (ancestry + 0.02 * age + generator.gauss(0, 1))
            else:
                trait = sample[5]
            pheno.write("%s %s %s\n" % (sample[0], sample[1], trait))
            covar.write("%s %s %.6f %.6f %.2f\n" % (sample[0], sample[1], pc1, pc2, age))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="build folder with veltro and sim/veltro-sim")
    parser.add_argument("--individuals", type=int, default=2000)
    parser.add_argument("--loci", type=int, default=2000)
    parser.add_argument("--mcreps", type=int, default=20)
    parser.add_argument("--extremes", type=int, default=20)
    parser.add_argument("--permutations", type=int, default=1000)
    o = parser.parse_args()
    veltro = os.path.join(os.path.abspath(o.build), "veltro")
    sim = os.path.join(os.path.abspath(o.build), "sim", "veltro-sim")
    with tempfile.TemporaryDirectory(prefix="veltro-regression-bench-") as folder:
        subprocess.run([sim, "--out", folder, "--cases", str(o.individuals // 2), "--controls",
                        str(o.individuals - o.individuals // 2), "--chromosomes", "5", "--markers",
                        str(o.loci // 5), "--plink", "--ancestry-files", "--sorted-alleles"],
                       check=True, stdout=subprocess.DEVNULL)
        print("Locus regression against the HMM: %d individuals, %d loci, 3 covariates, one thread, MCREPS %d, "
              "%d null data sets, %d residual permutations" % (o.individuals, o.loci, o.mcreps, o.extremes,
                                                               o.permutations))
        print("trait          regression  genome scan  share   null-set regression  null data sets  share   "
              "all regression  all HMM   share")
        for kind in ("quantitative", "binary"):
            write_traits(folder, kind)
            run = os.path.join(folder, kind)
            subprocess.run([veltro, "prepare", "--bfile", os.path.join(folder, "cohort"), "--q",
                            os.path.join(folder, "cohort.Q"), "--p", os.path.join(folder, "cohort.P"),
                            "--generations", "10", "--mcreps", str(o.mcreps), "--extremes", str(o.extremes), "--pheno",
                            os.path.join(folder, kind + ".pheno"), "--trait", kind, "--covar",
                            os.path.join(folder, "covar.txt"), "--out", run], check=True, stdout=subprocess.DEVNULL)
            subprocess.run([veltro, "--threads", "1", "--regression", "traits.tsv", "--regression-permutations", str(o.permutations)],
                           cwd=run, check=True, stdout=subprocess.DEVNULL)
            with_regression = phases(os.path.join(run, "output.log"))
            subprocess.run([veltro, "--threads", "1", "-o", "plain"], cwd=run, check=True, stdout=subprocess.DEVNULL)
            without = phases(os.path.join(run, "plain.log"))
            scan, regression = with_regression["genome scan"], with_regression["regression"]
            null_plain = without.get("null data sets", 0.0)
            null_regression = with_regression.get("null data sets", 0.0) - null_plain
            all_regression = regression + null_regression + with_regression.get("residual permutations", 0.0)
            all_hmm = without["genome scan"] + without["bootstrap and tests"] + null_plain
            print("%-13s  %9.3fs  %10.3fs  %4.1f%%  %18.3fs  %13.3fs  %4.1f%%  %13.3fs  %7.3fs  %4.1f%%" % (
                kind, regression, scan, 100 * regression / scan, null_regression, null_plain,
                100 * null_regression / null_plain if null_plain > 0 else float("nan"), all_regression, all_hmm,
                100 * all_regression / all_hmm))


if __name__ == "__main__":
    main()
