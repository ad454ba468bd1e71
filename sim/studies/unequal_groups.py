#!/usr/bin/env python3
"""Calibration of the case-control tests when cases and controls differ in admixture and number.

Each null cohort joins two veltro-sim cohorts of the same map and allele
frequencies (the same seed draws the same markers): the cases of one, of mean
ancestry CASE_MEAN, and the controls of another, of mean CONTROL_MEAN, drawn
far enough along the second cohort's stream that they share no draws with the
first. Their VCFs, .Q rows and phenotypes are merged, `veltro prepare` makes
the run folder and `veltro --permutations` analyses it. There is no disease
locus, so every genome-wide rejection is a false one.

Per cohort it records, at level 0.05: whether the permutation test rejects
(some locus with _perm_gw at most 0.05), whether the bootstrap case-control
test rejects (rank rule over the EXTREMES null maxima), and for the
bootstrap case-control statistic (_test2), the spread-based one (_results.tsv
column casecontrol_spread_z), the permutation one (_perm_z) and the
cases-only one (_test1) the genomic inflation (median z^2 / 0.4549) and the
mean z^2 over the loci (1 for a calibrated statistic; unlike the median, its
mean over cohorts is not pulled up by the few independent stretches of a
short map). It prints, per design, each rate and mean with its standard error.

Two maps: "short" (5 chromosomes of 1 Morgan, 60 markers each: the family-wise
error, quickly) and "genome" (22 chromosomes of 1.5 Morgans, 20 markers each:
enough independent stretches for the inflation of one cohort to mean much).

    python3 sim/studies/unequal_groups.py [--cohorts N] [--map short|genome] [--noise SD] [--jobs J]

runs it from the top of a built tree (build/release).
"""

import argparse
import concurrent.futures
import math
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LEVEL = 0.05
EXTREMES = 99
PERMUTATIONS = 999
CHI2_MEDIAN = 0.4549364
CASES, CONTROLS = 300, 100
COHORT = ["--generations", "6", "--admixture-sd", "0.1", "--risk-ratio", "1"]
MAPS = {"short": ["--chromosomes", "5", "--markers", "60"],
        "genome": ["--chromosomes", "22", "--chromosome-length", "1.5", "--markers", "20"]}
DESIGNS = {"0.85/0.78": (0.85, 0.78), "0.90/0.70": (0.90, 0.70), "0.80/0.80": (0.80, 0.80)}


def simulate(sim, folder, seed, mean, cases, controls, noise, chart):
    subprocess.run([sim, "--out", folder, "--seed", str(seed), "--cases", str(cases), "--controls", str(controls),
                    "--admixture-mean", str(mean), "--estimation-noise", str(noise), "--vcf", "--ancestry-files",
                    "--genetic-map", "--mcreps", "20"] + COHORT + MAPS[chart], check=True, stdout=subprocess.DEVNULL)


def read_lines(path):
    with open(path) as f:
        return f.read().splitlines()


def merge(case_folder, control_folder, out):
    """The first folder's cases and the second's controls as one VCF, .Q and phenotype file."""
    case_vcf = read_lines(os.path.join(case_folder, "cohort.vcf"))
    control_vcf = read_lines(os.path.join(control_folder, "cohort.vcf"))
    control_pheno = read_lines(os.path.join(control_folder, "cohort.pheno"))
    control_q = read_lines(os.path.join(control_folder, "cohort.Q"))
    header = [line for line in control_vcf if line.startswith("#CHROM")][0].split("\t")
    keep = [i for i, name in enumerate(header) if name.startswith("ctrl")]
    rows = [line for line in control_vcf if not line.startswith("#")]
    with open(os.path.join(out, "cohort.vcf"), "w") as f:
        at = 0
        for line in case_vcf:
            if line.startswith("##"):
                f.write(line + "\n")
                continue
            fields = line.split("\t")
            other = (header if line.startswith("#") else rows[at].split("\t"))
            if not line.startswith("#"):
                if other[:5] != fields[:5]:
                    raise SystemExit("the two cohorts' markers differ at " + fields[2])
                at += 1
            f.write("\t".join(fields + [other[i] for i in keep]) + "\n")
    pheno = read_lines(os.path.join(case_folder, "cohort.pheno"))
    with open(os.path.join(out, "cohort.pheno"), "w") as f:
        f.write("\n".join(pheno + [line for line in control_pheno[1:] if line.startswith("ctrl")]) + "\n")
    # .Q rows in sample order: the second cohort's controls follow its cases.
    with open(os.path.join(out, "cohort.Q"), "w") as f:
        f.write("\n".join(read_lines(os.path.join(case_folder, "cohort.Q")) + control_q[-len(keep):]) + "\n")


def series(folder, name):
    with open(os.path.join(folder, name)) as f:
        return [float(x) for x in f.read().split()]


def column(folder, name):
    lines = read_lines(os.path.join(folder, "output_results.tsv"))
    at = lines[0].split("\t").index(name)
    values = []
    for line in lines[1:]:
        word = line.split("\t")[at]
        if word != "NA":
            values.append(float(word))
    return values


def inflation(z):
    return statistics.median(v * v for v in z) / CHI2_MEDIAN


def mean_square(z):
    return statistics.mean(v * v for v in z)


def rank_rejects(observed, maxima):
    top = max(abs(v) for v in observed)
    reached = sum(abs(m) >= top for m in maxima)
    return reached <= int(LEVEL * (len(maxima) + 1)) - 1


def one_cohort(args):
    veltro, sim, case_mean, control_mean, seed, noise, chart = args
    with tempfile.TemporaryDirectory(prefix="veltro-unequal-") as scratch:
        a, b, merged, run = (os.path.join(scratch, x) for x in ("a", "b", "merged", "run"))
        os.mkdir(merged)
        simulate(sim, a, seed, case_mean, CASES, 0, noise, chart)
        # 4 x CASES cases before the controls keep their draws clear of the first cohort's.
        simulate(sim, b, seed, control_mean, 4 * CASES, CONTROLS, noise, chart)
        merge(a, b, merged)
        subprocess.run([veltro, "prepare", "--vcf", os.path.join(merged, "cohort.vcf"),
                        "--pheno", os.path.join(merged, "cohort.pheno"), "--map", os.path.join(a, "cohort.map"),
                        "--q", os.path.join(merged, "cohort.Q"), "--p", os.path.join(a, "cohort.P"),
                        "--generations", "6", "--mcreps", "20", "--extremes", str(EXTREMES), "--out", run],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run([veltro, "--threads", "1", "--permutations", str(PERMUTATIONS), "--seed", str(seed)],
                       cwd=run, check=True, stdout=subprocess.DEVNULL)
        permutation = min(series(run, "output_perm_gw")) <= LEVEL
        bootstrap = rank_rejects(series(run, "output_test2"), series(run, "output_extrs2"))
        z = [series(run, "output_test2"), column(run, "casecontrol_spread_z"), series(run, "output_perm_z"),
             series(run, "output_test1")]
        return [permutation, bootstrap] + [inflation(x) for x in z] + [mean_square(x) for x in z]


def rate_cell(hits):
    n = len(hits)
    r = sum(hits) / n
    return "%5.1f%% +- %.1f" % (100 * r, 100 * math.sqrt(r * (1 - r) / n))


def mean_cell(values):
    return "%.3f +- %.3f" % (statistics.mean(values), statistics.stdev(values) / math.sqrt(len(values)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cohorts", type=int, default=100, help="null cohorts per design (100)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count(), help="cohorts analysed at once")
    parser.add_argument("--noise", type=float, default=0.0, help="sd of the noise on the written estimates (0)")
    parser.add_argument("--map", default="short", choices=sorted(MAPS), help="short (default) or genome")
    parser.add_argument("--designs", default=",".join(DESIGNS), help="case/control mean ancestries, comma-separated")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"), help="build folder")
    options = parser.parse_args()
    veltro = os.path.join(options.build, "veltro")
    sim = os.path.join(options.build, "sim", "veltro-sim")
    print("map %s, estimates noise sd %g; per statistic: lambda (mean z^2)" % (options.map, options.noise))
    print("design     cohorts  FWER permutation  FWER bootstrap  %s" %
          "  ".join("%-34s" % name for name in ("case-control (bootstrap)", "case-control (observed spread)",
                                                 "case-control (permutation)", "cases-only")))
    with concurrent.futures.ProcessPoolExecutor(max_workers=options.jobs) as pool:
        for design in options.designs.split(","):
            case_mean, control_mean = DESIGNS[design]
            work = [(veltro, sim, case_mean, control_mean, seed, options.noise, options.map)
                    for seed in range(1, options.cohorts + 1)]
            outcomes = list(pool.map(one_cohort, work))
            cells = [rate_cell([o[0] for o in outcomes]), rate_cell([o[1] for o in outcomes])]
            cells += ["%s (%s)" % (mean_cell([o[2 + i] for o in outcomes]), mean_cell([o[6 + i] for o in outcomes]))
                      for i in range(4)]
            print("%-9s  %7d  %16s  %14s  %s" % (design, len(outcomes), cells[0], cells[1],
                                                 "  ".join("%-34s" % c for c in cells[2:])))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
