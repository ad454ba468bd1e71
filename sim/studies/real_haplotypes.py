#!/usr/bin/env python3
"""Inflation, power and rate on cohorts built from real haplotypes, dense against selected markers.

Each cohort is written by veltro-sim --haplotypes from the phased panel of
Debian's shapeit4-example (300 samples of the 1000 Genomes, chr20 1.0-4.0 Mb,
split in two groups by 2-means), with 400 cases and 400 controls (unphased
genotypes), tracts at
6 generations per Morgan and 22 chromosomes of 3 copies of the region each
(20 cM per chromosome, 4.4 Morgans in all: about 26 tracts per copy, so that
the median z^2 over the genome is not left to a handful of independent
blocks), from the panel markers of minor-allele frequency 0.2 or more (3,311
per copy, 218,526 in all, which keeps the dense runs within memory). `veltro prepare --generations auto` then prepares
it with its defaults (marker selection on) and, for the first --dense
cohorts, with --all-markers; veltro analyses each folder (EXTREMES 0).

Per design (null: risk ratio 1; risk: ratio 2.5 on chromosome 1, mid-way) and
markers, the table gives the cohorts, the markers kept, the mean inflation
lambda (median z^2 / 0.4549 over the loci) of the cases-only (_test1),
control-only (_test_ctr) and case-control (_test2) statistics, with its
spread over cohorts, the share of cohorts whose top case-control locus lies
on the planted chromosome, and the rate --generations auto estimated (mean,
and the largest error against the truth).

    python3 sim/studies/real_haplotypes.py [--cohorts 40] [--dense 8] [--jobs J]

runs it from the top of a built tree (build/release); --keep DIR keeps the
folders.
"""

import argparse
import concurrent.futures
import os
import re
import statistics
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLE = "/usr/share/doc/shapeit4/examples/test"
GENERATIONS = 6.0
CHROMOSOMES = 22
COHORT = ["--haplotypes", EXAMPLE + "/reference.vcf.gz", "--haplotype-map", EXAMPLE + "/chr20.b37.gmap.gz",
          "--chromosomes", str(CHROMOSOMES), "--region-copies", "3", "--min-maf", "0.2", "--cases", "400",
          "--controls", "400", "--generations", str(GENERATIONS), "--vcf", "--ancestry-files", "--genetic-map"]
DESIGNS = {"null": ["--risk-ratio", "1"], "risk 2.5": ["--risk-ratio", "2.5", "--disease-chromosome", "1"]}
STATISTICS = ("_test1", "_test_ctr", "_test2")
MEDIAN_CHI2 = 0.4549


def inflation(path):
    with open(path) as series:
        z = [float(v) for v in series.readline().split()]
    return statistics.median(v * v for v in z) / MEDIAN_CHI2, z


def top_chromosome(folder, z):
    """Chromosome of the locus of largest |z|, from markers.tsv (rows in locus order)."""
    with open(os.path.join(folder, "markers.tsv")) as table:
        next(table)
        chromosomes = [line.split("\t")[1] for line in table]
    top = max(range(len(z)), key=lambda i: abs(z[i]))
    return int(chromosomes[top])


def analyse(veltro, cohort, out, extra, threads):
    prepared = subprocess.run([veltro, "prepare", "--vcf", "cohort.vcf", "--pheno", "cohort.pheno", "--q", "cohort.Q",
                               "--p", "cohort.P", "--map", "cohort.map", "--generations", "auto", "--mcreps", "100",
                               "--extremes", "0", "--out", out] + extra,
                              cwd=cohort, check=True, stdout=subprocess.PIPE, text=True).stdout
    rate = float(re.search(r"Estimated rate r: ([0-9.]+)", prepared).group(1))
    markers = int(re.search(r"Kept (\d+) markers", prepared).group(1))
    folder = os.path.join(cohort, out)
    subprocess.run([veltro, "--threads", str(threads)], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    lambdas = []
    for suffix in STATISTICS:
        value, z = inflation(os.path.join(folder, "output" + suffix))
        lambdas.append(value)
    return {"markers": markers, "rate": rate, "lambda": lambdas, "top": top_chromosome(folder, z)}


def one_cohort(args):
    veltro, sim, design, seed, dense, threads, keep = args
    folder = tempfile.mkdtemp(prefix="veltro-haplo-", dir=keep)
    subprocess.run([sim, "--out", folder, "--seed", str(seed)] + COHORT + DESIGNS[design], check=True,
                   stdout=subprocess.DEVNULL)
    results = {"selected": analyse(veltro, folder, "selected", [], threads)}
    if dense:
        results["dense"] = analyse(veltro, folder, "dense", ["--all-markers"], threads)
    if keep is None:
        subprocess.run(["rm", "-rf", folder], check=True)
    return results


def summary(design, markers, runs):
    lambdas = list(zip(*(r["lambda"] for r in runs)))
    rates = [r["rate"] for r in runs]
    planted = sum(r["top"] == 1 for r in runs) / len(runs)
    cells = ["%.2f (%.2f-%.2f)" % (statistics.mean(v), min(v), max(v)) for v in lambdas]
    worst = max(abs(r / GENERATIONS - 1) for r in rates)
    print("| %s | %s | %d | %d | %s | %s | %s | %.0f%% | %.1f (%.0f%%) |" %
          (design, markers, len(runs), round(statistics.mean(r["markers"] for r in runs)), cells[0], cells[1],
           cells[2], 100 * planted, statistics.mean(rates), 100 * worst))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cohorts", type=int, default=40, help="cohorts per design (40)")
    parser.add_argument("--dense", type=int, default=8, help="of them also analysed on every marker (8)")
    parser.add_argument("--jobs", type=int, default=4, help="cohorts at once")
    parser.add_argument("--threads", type=int, default=2, help="threads of each analysis")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"), help="build folder")
    parser.add_argument("--keep", default=None, help="keep the cohort folders in this folder")
    options = parser.parse_args()
    veltro = os.path.join(options.build, "veltro")
    sim = os.path.join(options.build, "sim", "veltro-sim")
    print("| design | markers | cohorts | markers kept | lambda cases-only | lambda control-only | "
          "lambda case-control | top case-control locus on chr 1 | rate, auto (largest error) |")
    print("|---|---|---|---|---|---|---|---|---|")
    with concurrent.futures.ProcessPoolExecutor(max_workers=options.jobs) as pool:
        for offset, design in enumerate(DESIGNS):
            work = [(veltro, sim, design, 1000 * offset + s, s <= options.dense, options.threads, options.keep)
                    for s in range(1, options.cohorts + 1)]
            results = list(pool.map(one_cohort, work))
            for markers in ("selected", "dense"):
                runs = [r[markers] for r in results if markers in r]
                if runs:
                    summary(design, markers, runs)


if __name__ == "__main__":
    main()
