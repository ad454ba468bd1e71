#!/usr/bin/env python3
"""Family-wise error and power of `veltro multiway` in three-way admixed cohorts.

Each cohort is drawn by `veltro-sim --ancestries 3` (mean proportions
0.6/0.3/0.1, Dirichlet concentration 20, rate r 8), its .Q and .P written with
estimation noise of the given sd (the errors of real global-ancestry and
frequency estimates), prepared with `veltro prepare --ancestries 3` and
analysed with `veltro multiway` (MCREPS 20, EXTREMES 99). Null cohorts
(--risk-ratio 1) have no disease locus, so every genome-wide rejection is a
false one; with --risk-ratio above 1 the locus is planted for population 3,
the minor ancestry, and a rejection counts as found when population 3's
strongest locus lies within 5 markers of it.

Per cohort and statistic (cases-only, case-control) the family rejects at
0.05 by two rules: the summary's, when the largest |z| over the three
populations has a genome-wide p-value (1 + #{null data sets whose largest
|z| over the populations is at least as large}) / (1 + 99) of at most 0.05;
and a Bonferroni split, when some population's own genome-wide p-value,
times 3, is at most 0.05. It prints, per statistic and rule, the rejection
rate with its binomial standard error, and the mean of each population's
largest |z| (a shift of the groups' average ancestry at many loci, which
estimate errors cause, shows there first).

    python3 sim/studies/multiway_fwer.py [--cohorts N] [--noise SD] [--risk-ratio R] [--jobs J]

runs it from the top of a built tree (build/release); J cohorts at a time,
each on one thread (at most 4).
"""

import argparse
import concurrent.futures
import csv
import math
import os
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LEVEL = 0.05
POPULATIONS = 3
EXTREMES = 99
COHORT = ["--ancestries", "3", "--ancestry-means", "0.6,0.3,0.1", "--risk-population", "3", "--generations", "8",
          "--cases", "300", "--controls", "300", "--chromosomes", "5", "--markers", "60"]
STATISTICS = {"cases-only": ("cases_z", "cases_"), "case-control": ("casecontrol_z", "casecontrol_")}


def run(args, folder):
    subprocess.run(args, cwd=folder, check=True, stdout=subprocess.DEVNULL)


def table(path):
    with open(path) as f:
        return list(csv.DictReader(f, delimiter="\t"))


def genome_p(z, maxima):
    return (1 + sum(abs(m) >= abs(z) for m in maxima)) / (1 + len(maxima))


def planted_marker(folder):
    with open(os.path.join(folder, "truth")) as f:
        for line in f:
            key, _, value = line.partition(" ")
            if key == "nearest_marker_index":
                return int(value)
    return None


def one_cohort(build, seed, noise, risk_ratio):
    with tempfile.TemporaryDirectory() as work:
        run([os.path.join(build, "sim", "veltro-sim"), "--out", "sim", "--seed", str(seed), "--risk-ratio",
             str(risk_ratio), "--estimation-noise", str(noise), "--vcf", "--ancestry-files", "--genetic-map"] + COHORT,
            work)
        run([os.path.join(build, "veltro"), "prepare", "--vcf", "sim/cohort.vcf", "--pheno", "sim/cohort.pheno",
             "--map", "sim/cohort.map", "--q", "sim/cohort.Q", "--p", "sim/cohort.P", "--ancestries", "3",
             "--generations", "8", "--mcreps", "20", "--extremes", str(EXTREMES), "--all-markers", "--out", "run"],
            work)
        run([os.path.join(build, "veltro"), "multiway", "--threads", "1"], os.path.join(work, "run"))
        results = table(os.path.join(work, "run", "multiway_results.tsv"))
        extremes = table(os.path.join(work, "run", "multiway_extremes.tsv"))
        planted = planted_marker(os.path.join(work, "sim"))
    outcome = {}
    for name, (column, prefix) in STATISTICS.items():
        joint = [max(abs(float(e[prefix + str(k)])) for k in range(1, POPULATIONS + 1)) for e in extremes]
        best = []
        for k in range(1, POPULATIONS + 1):
            rows = [r for r in results if r["population"] == str(k) and r[column] != "NA"]
            top = max(rows, key=lambda r: abs(float(r[column])))
            z = float(top[column])
            own = [float(e[prefix + str(k)]) for e in extremes]
            best.append((genome_p(z, joint), genome_p(z, own) * POPULATIONS, abs(z), int(top["locus"])))
        minor = best[POPULATIONS - 1]
        near = planted is not None and abs(minor[3] - planted) <= 5
        outcome[name] = {"joint": (min(b[0] for b in best) <= LEVEL, near and minor[0] <= LEVEL),
                         "bonferroni": (min(b[1] for b in best) <= LEVEL, near and minor[1] <= LEVEL),
                         "z": [b[2] for b in best]}
    return outcome


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cohorts", type=int, default=100)
    parser.add_argument("--noise", type=float, default=0.02)
    parser.add_argument("--risk-ratio", type=float, default=1.0)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    o = parser.parse_args()
    jobs = max(1, min(o.jobs, 4))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        outcomes = list(pool.map(lambda c: one_cohort(o.build, 1000 + c, o.noise, o.risk_ratio), range(o.cohorts)))
    print(f"{o.cohorts} cohorts, estimation noise {o.noise}, risk ratio {o.risk_ratio} (population 3), "
          f"level {LEVEL} over {POPULATIONS} populations")
    def rate(values):
        share = sum(values) / len(values)
        return f"{share:.3f} (se {math.sqrt(share * (1 - share) / len(values)):.3f})"

    for name in STATISTICS:
        for rule in ("joint", "bonferroni"):
            line = f"  {name:13s} {rule:10s} rejected {rate([out[name][rule][0] for out in outcomes])}"
            if o.risk_ratio != 1.0:
                line += f"; planted locus found {rate([out[name][rule][1] for out in outcomes])}"
            print(line)
        means = [sum(out[name]["z"][k] for out in outcomes) / len(outcomes) for k in range(POPULATIONS)]
        print(f"  {name:13s} mean largest |z| by population " + " ".join(f"{m:.2f}" for m in means))


if __name__ == "__main__":
    main()
