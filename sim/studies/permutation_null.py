#!/usr/bin/env python3
"""Family-wise error and power of the case-control tests on simulated cohorts.

Each cohort is written by veltro-sim and analysed by veltro twice over the
same data: the bootstrap statistic with its genome-wide threshold from the
null data sets (EXTREMES), and the permutation test (--permutations) of the
statistic from the observed spread. Five conditions:

  true           the estimates the cohort was simulated with;
  noisy          frequencies and proportions off by sd 0.05 (veltro-sim
                 --estimation-noise) and the rate in the results file doubled;
  power-true     true, with a disease locus of risk ratio 2.5 per copy of
                 first-population ancestry (the majority's: mean 0.8);
  power-noisy    noisy, with the same disease locus;
  power-inverse  true, with risk ratio 1 / 2.5 = 0.4: the risk comes with
                 the minority's ancestry.

A cohort rejects the genome-wide null at level 0.05 when, for the bootstrap,
at most 4 of the 99 null maxima reach its largest |case-control statistic|
(rank rule: exactly 5% when data and null data sets are exchangeable), and,
for the permutations, when some locus has a genome-wide permutation p-value of
at most 0.05 (999 labellings). For the cases-only statistic the same rank rule
over _extrs1. Under "power-..." a rejection counts only when the locus it rests on
lies within 10 cM of the disease locus.

    python3 sim/studies/permutation_null.py [--cohorts N] [--jobs J]

runs it from the top of a built tree (build/release) and prints a table.
"""

import argparse
import concurrent.futures
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LEVEL = 0.05
EXTREMES = 99
PERMUTATIONS = 999
WINDOW = 0.10  # Morgans around the disease locus

COHORT = ["--cases", "200", "--controls", "200", "--chromosomes", "10", "--markers", "60",
          "--admixture-mean", "0.8", "--admixture-sd", "0.1", "--generations", "6",
          "--mcreps", "30", "--extremes", str(EXTREMES)]
CONDITIONS = {
    "true": {"sim": ["--risk-ratio", "1"], "double_rate": False},
    "noisy": {"sim": ["--risk-ratio", "1", "--estimation-noise", "0.05"], "double_rate": True},
    "power-true": {"sim": ["--risk-ratio", "2.5", "--disease-chromosome", "4"], "double_rate": False},
    "power-noisy": {"sim": ["--risk-ratio", "2.5", "--disease-chromosome", "4", "--estimation-noise", "0.05"],
                    "double_rate": True},
    "power-inverse": {"sim": ["--risk-ratio", "0.4", "--disease-chromosome", "4"], "double_rate": False},
}


def series(folder, name):
    with open(os.path.join(folder, name)) as f:
        return [float(x) for x in f.read().split()]


def positions(folder):
    """(chromosome, Morgans) of every marker, from the data file's distance row."""
    with open(os.path.join(folder, "cohort")) as f:
        f.readline()
        distances = [float(x) for x in f.readline().split()]
    where = []
    for d in distances:
        if d < 0:
            where.append((where[-1][0] + 1 if where else 1, 0.0))
        else:
            where.append((where[-1][0], where[-1][1] + d))
    return where


def truth(folder):
    values = {}
    with open(os.path.join(folder, "truth")) as f:
        for line in f:
            words = line.split()
            if len(words) == 2:
                values[words[0]] = words[1]
    return values


def double_rate(folder):
    path = os.path.join(folder, "cohort_f")
    with open(path) as f:
        text = f.read()
    key = "Mean value of r = "
    at = text.index(key) + len(key)
    end = text.index("\n", at)
    text = text[:at] + "%.6f" % (2 * float(text[at:end])) + text[end:]
    with open(path, "w") as f:
        f.write(text)


def rank_rejects(observed, maxima):
    """Index of the locus that rejects by the rank rule, or None."""
    top = max(range(len(observed)), key=lambda l: abs(observed[l]))
    reached = sum(abs(m) >= abs(observed[top]) for m in maxima)
    allowed = int(LEVEL * (len(maxima) + 1)) - 1
    return top if reached <= allowed else None


def near_disease(folder, locus):
    if locus is None:
        return False
    t = truth(folder)
    chromosome, morgans = positions(folder)[locus]
    return chromosome == int(t["disease_chromosome"]) and abs(morgans - float(t["disease_position"])) <= WINDOW


def one_cohort(args):
    veltro, sim, condition, seed = args
    condition_settings = CONDITIONS[condition]
    with tempfile.TemporaryDirectory(prefix="veltro-study-") as folder:
        subprocess.run([sim, "--out", folder, "--seed", str(seed)] + COHORT + condition_settings["sim"],
                       check=True, stdout=subprocess.DEVNULL)
        if condition_settings["double_rate"]:
            double_rate(folder)
        subprocess.run([veltro, "--threads", "1", "--permutations", str(PERMUTATIONS)], cwd=folder,
                       check=True, stdout=subprocess.DEVNULL)
        test1, test2 = series(folder, "output_test1"), series(folder, "output_test2")
        cases_only = rank_rejects(test1, series(folder, "output_extrs1"))
        bootstrap = rank_rejects(test2, series(folder, "output_extrs2"))
        gw = series(folder, "output_perm_gw")
        best = min(range(len(gw)), key=lambda l: gw[l])
        permutation = best if gw[best] <= LEVEL else None
        if condition.startswith("power"):
            return tuple(near_disease(folder, x) for x in (cases_only, bootstrap, permutation))
        return tuple(x is not None for x in (cases_only, bootstrap, permutation))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cohorts", type=int, default=150, help="cohorts per condition (150)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count(), help="cohorts analysed at once")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"), help="build folder")
    parser.add_argument("--conditions", default=",".join(CONDITIONS), help="comma-separated (all)")
    options = parser.parse_args()
    veltro = os.path.join(options.build, "veltro")
    sim = os.path.join(options.build, "sim", "veltro-sim")
    print("condition      cohorts  cases-only  case-control (bootstrap)  case-control (permutation)")
    with concurrent.futures.ProcessPoolExecutor(max_workers=options.jobs) as pool:
        for condition in options.conditions.split(","):
            work = [(veltro, sim, condition, seed) for seed in range(1, options.cohorts + 1)]
            outcomes = list(pool.map(one_cohort, work))
            n = len(outcomes)
            rates = [sum(o[i] for o in outcomes) / n for i in range(3)]
            cells = ["%5.1f%% +- %.1f" % (100 * r, 100 * math.sqrt(r * (1 - r) / n)) for r in rates]
            print("%-13s  %7d  %s  %s  %s" % (condition, n, cells[0], cells[1].rjust(24), cells[2].rjust(26)))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
