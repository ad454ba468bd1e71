#!/usr/bin/env python3
"""The per-unit costs behind the time estimate of `veltro check --plan`.

For each ancestry model a cohort is simulated with veltro-sim and analysed on
one thread, then on --threads threads; the phases of the run log give, in
nanoseconds on one thread:
  - reading: the data-file phase per entry (individual, allele copy, locus);
  - the HMM work: the genome scan and the bootstrap per allele copy, locus and
    replicate (the observed scan is one replicate; MCREPS more follow);
  - the null data sets: their phase per allele copy, locus and data set (each
    simulates and scans every member again);
and the share of the ideal speed-up the threaded run reaches over the HMM
and null phases. Print them beside the machine, its load and the build, and
copy them into src/check/plan_costs.h with that basis.

Usage: plan_costs.py --build BUILD_DIR [--individuals N] [--loci L]
       [--replicates R] [--threads T]
"""
import argparse
import os
import platform
import shutil
import tempfile

from benchmark_runs import MODELS, run, simulate


def phases(folder):
    """Seconds per phase name, from the run log of folder."""
    seconds = {}
    with open(os.path.join(folder, "output.log")) as log:
        for line in log:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "phase":
                seconds[fields[1]] = float(fields[2])
    return seconds


def measure(veltro, folder, threads):
    run(veltro, folder, threads)
    return phases(folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="build folder holding veltro and sim/veltro-sim")
    parser.add_argument("--individuals", type=int, default=2000)
    parser.add_argument("--loci", type=int, default=5000)
    parser.add_argument("--replicates", type=int, default=20, help="MCREPS and EXTREMES")
    parser.add_argument("--threads", type=int, default=4)
    o = parser.parse_args()
    veltro = os.path.abspath(os.path.join(o.build, "veltro"))
    sim = os.path.abspath(os.path.join(o.build, "sim", "veltro-sim"))
    scratch = tempfile.mkdtemp(prefix="veltro-costs-")
    print(f"{o.individuals} individuals x {o.loci} loci, MCREPS {o.replicates}, EXTREMES {o.replicates}; "
          f"{platform.processor() or platform.machine()}, {os.cpu_count()} cores, "
          f"load average {os.getloadavg()[0]:.1f} at the start")
    try:
        for model in MODELS:
            folder = os.path.join(scratch, "cohort")
            loci = simulate(sim, folder, o.individuals, o.loci, o.replicates, model)
            extra = os.path.join(folder, "extraparams")
            with open(extra) as f:
                text = f.read()
            with open(extra, "w") as f:
                f.write(text.replace("EXTREMES 0", f"EXTREMES {o.replicates}"))
            copy_loci = o.individuals * 2 * loci
            one = measure(veltro, folder, 1)
            many = measure(veltro, folder, o.threads)
            hmm = one["genome scan"] + one["bootstrap and tests"]
            work = ("genome scan", "bootstrap and tests", "null data sets")
            efficiency = sum(one[p] for p in work) / sum(many[p] for p in work) / o.threads
            print(f"{model[0]}: reading {one['data file'] * 1e9 / copy_loci:.2f} ns per entry, "
                  f"HMM {hmm * 1e9 / (copy_loci * (1 + o.replicates)):.2f} ns per copy, locus and replicate, "
                  f"null data sets {one['null data sets'] * 1e9 / (copy_loci * o.replicates):.2f} ns per copy, "
                  f"locus and data set; {o.threads} threads reach {efficiency:.2f} of {o.threads}x")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"Load average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
