#!/usr/bin/env python3
"""Family-wise error and power of the locus regression on simulated cohorts.

Each cohort is written by veltro-sim as a PLINK fileset with its .Q and .P,
given a trait and two covariates by this script, prepared by `veltro
prepare --pheno --covar` and analysed by `veltro --regression traits.tsv`.
The covariates are a principal-component-like score pc = Q + N(0, 0.1^2)
(correlated with the global ancestry Q) and an age uniform on 20..70. Three
conditions:

  null-quantitative  y = 2 Q + 0.5 pc + 0.02 age + N(0, 1): no locus effect;
  null-binary        case with probability logistic(-0.5 + 3 (Q - 0.5) +
                     0.5 pc + 0.02 (age - 45)): cases and controls differ in
                     admixture, no locus effect;
  power-binary       the simulator's cases and controls (a disease locus of
                     risk ratio 2.5 per copy of first-population ancestry) as
                     the binary trait, with the same covariates.

A cohort rejects the genome-wide null at level 0.05 when its largest
|score| (the statistic the maxima are built from: t for a quantitative
trait, the score statistic for a binary one, not the Wald z) has a
genome-wide p-value (1 + #{maxima >= it}) / (K + 1) of at most 0.05, over
the K = 99 null data sets (EXTREMES, ancestry simulated under the model) or
the K = 999 permutations of the covariate-model residuals (Freedman-Lane).
Under power-binary a rejection counts only when its locus lies within 10 cM
of the disease locus, and the case-control statistic of the same run (its
null data sets, same rule) is shown beside it. lambda is the median over
cohorts of the genomic inflation median(z^2) / 0.455 of the regression.

    python3 sim/studies/regression_calibration.py [--cohorts N] [--power-cohorts N] [--first-seed S]
        [--conditions A,B] [--jobs J]

runs it from the top of a built tree (build/release) and prints a table.
"""

import argparse
import concurrent.futures
import math
import os
import random
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LEVEL = 0.05
EXTREMES = 99
PERMUTATIONS = 999
WINDOW_CM = 10.0

COHORT = ["--cases", "200", "--controls", "200", "--chromosomes", "10", "--markers", "60",
          "--admixture-mean", "0.5", "--admixture-sd", "0.15", "--generations", "6",
          "--mcreps", "30", "--extremes", str(EXTREMES), "--plink", "--ancestry-files", "--sorted-alleles"]
CONDITIONS = {
    "null-quantitative": ["--risk-ratio", "1"],
    "null-binary": ["--risk-ratio", "1"],
    "power-binary": ["--risk-ratio", "2.5", "--disease-chromosome", "4"],
}


def rows(path):
    with open(path) as f:
        return [line.split() for line in f if line.strip()]


def series(path):
    with open(path) as f:
        return [float(x) for x in f.read().split()]


def write_traits(folder, condition, seed):
    """pheno.txt (trait T) and covar.txt (pc, age) for the cohort's samples."""
    generator = random.Random(seed * 7919 + len(condition))
    fam = rows(os.path.join(folder, "cohort.fam"))
    q = [float(r[0]) for r in rows(os.path.join(folder, "cohort.Q"))]
    with open(os.path.join(folder, "pheno.txt"), "w") as pheno, open(os.path.join(folder, "covar.txt"), "w") as covar:
        pheno.write("#FID IID T\n")
        covar.write("#FID IID pc age\n")
        for sample, ancestry in zip(fam, q):
            pc = ancestry + generator.gauss(0.0, 0.1)
            age = generator.uniform(20.0, 70.0)
            if condition == "null-quantitative":
                trait = "%.6f" % (2 * ancestry + 0.5 * pc + 0.02 * age + generator.gauss(0.0, 1.0))
            elif condition == "null-binary":
                eta = -0.5 + 3 * (ancestry - 0.5) + 0.5 * pc + 0.02 * (age - 45)
                trait = "2" if generator.random() < 1 / (1 + math.exp(-eta)) else "1"
            else:
                trait = sample[5]
            pheno.write("%s %s %s\n" % (sample[0], sample[1], trait))
            covar.write("%s %s %.6f %.3f\n" % (sample[0], sample[1], pc, age))


def genome_wide_p(z, maxima):
    return (1 + sum(m >= abs(z) for m in maxima)) / (len(maxima) + 1)


def top_rejects(results, column, maxima):
    """(rejects, chromosome, cM) of the locus with the largest |value| in column."""
    header = results[0]
    at, chromosome, cm = header.index(column), header.index("chromosome"), header.index("position_cm")
    finite = [r for r in results[1:] if r[at] != "NA"]
    top = max(finite, key=lambda r: abs(float(r[at])))
    return genome_wide_p(float(top[at]), maxima) <= LEVEL, top[chromosome], float(top[cm])


def near_disease(folder, chromosome, cm):
    truth = dict(r for r in rows(os.path.join(folder, "truth")) if len(r) == 2)
    return chromosome == truth["disease_chromosome"] and abs(cm - 100 * float(truth["disease_position"])) <= WINDOW_CM


def one_cohort(args):
    veltro, sim, condition, seed = args
    with tempfile.TemporaryDirectory(prefix="veltro-regression-study-") as folder:
        subprocess.run([sim, "--out", folder, "--seed", str(seed)] + COHORT + CONDITIONS[condition],
                       check=True, stdout=subprocess.DEVNULL)
        write_traits(folder, condition, seed)
        with open(os.path.join(folder, "cohort_f")) as f:
            rate = next(line.split("= ")[1].strip() for line in f if line.startswith("Mean value of r = "))
        trait = "quantitative" if condition == "null-quantitative" else "binary"
        run = os.path.join(folder, "run")
        subprocess.run([veltro, "prepare", "--bfile", os.path.join(folder, "cohort"),
                        "--q", os.path.join(folder, "cohort.Q"), "--p", os.path.join(folder, "cohort.P"),
                        "--generations", rate, "--mcreps", "30", "--extremes", str(EXTREMES),
                        "--pheno", os.path.join(folder, "pheno.txt"), "--trait", trait,
                        "--covar", os.path.join(folder, "covar.txt"), "--out", run],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run([veltro, "--threads", "1", "--seed", str(seed), "--regression", "traits.tsv",
                        "--regression-permutations", str(PERMUTATIONS)], cwd=run, check=True,
                       stdout=subprocess.DEVNULL)
        results = rows(os.path.join(run, "output_results.tsv"))
        z = [float(r[results[0].index("regression_z")]) for r in results[1:] if r[results[0].index("regression_z")] != "NA"]
        inflation = statistics.median(v * v for v in z) / 0.455
        outcomes = [top_rejects(results, "regression_score", series(os.path.join(run, "output_reg_extrs"))),
                    top_rejects(results, "regression_score", series(os.path.join(run, "output_reg_perm")))]
        if condition == "power-binary":
            outcomes.append(top_rejects(results, "casecontrol_z", [abs(v) for v in series(os.path.join(run, "output_extrs2"))]))
            return [rejects and near_disease(folder, chromosome, cm) for rejects, chromosome, cm in outcomes], inflation
        return [rejects for rejects, _, _ in outcomes], inflation


def cell(hits, n):
    r = hits / n
    return "%5.1f%% +- %.1f" % (100 * r, 100 * math.sqrt(r * (1 - r) / n))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cohorts", type=int, default=200, help="cohorts per null condition (200)")
    parser.add_argument("--power-cohorts", type=int, default=60, help="cohorts of the power condition (60)")
    parser.add_argument("--first-seed", type=int, default=1, help="seed of the first cohort (1)")
    parser.add_argument("--conditions", default=",".join(CONDITIONS), help="conditions to run, comma-separated")
    parser.add_argument("--jobs", type=int, default=os.cpu_count(), help="cohorts analysed at once")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"), help="build folder")
    options = parser.parse_args()
    veltro = os.path.join(options.build, "veltro")
    sim = os.path.join(options.build, "sim", "veltro-sim")
    print("condition          cohorts  regression (null data sets)  regression (permutations)  "
          "case-control (null data sets)  median lambda")
    with concurrent.futures.ProcessPoolExecutor(max_workers=options.jobs) as pool:
        for condition in options.conditions.split(","):
            count = options.power_cohorts if condition == "power-binary" else options.cohorts
            seeds = range(options.first_seed, options.first_seed + count)
            outcomes = list(pool.map(one_cohort, [(veltro, sim, condition, seed) for seed in seeds]))
            cells = [cell(sum(o[0][i] for o in outcomes), count) for i in range(len(outcomes[0][0]))]
            if len(cells) == 2:
                cells.append("-")
            print("%-17s  %7d  %27s  %25s  %29s  %13.3f" % (condition, count, cells[0], cells[1], cells[2],
                                                             statistics.median(o[1] for o in outcomes)))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
