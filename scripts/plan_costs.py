#!/usr/bin/env python3
"""The figures behind `veltro check --plan`: per-unit costs, and its memory
estimate against measured peaks.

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

Then, for each cohort of --memory-sizes (unphased, phase mixture), the
memory `veltro check --plan` gives for a run on --threads threads beside
the peak resident memory of that run, and their ratio.

Usage: plan_costs.py --build BUILD_DIR [--individuals N] [--loci L]
       [--replicates R] [--threads T] [--memory-sizes NxL,...]
"""
import argparse
import os
import platform
import shutil
import subprocess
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


def planned_bytes(veltro, folder, threads):
    """The whole run's memory_bytes in the plan table of `veltro check`."""
    table = os.path.join(folder, "plan.tsv")
    subprocess.run([veltro, "check", "--cores", str(threads), "--plan-table", table], cwd=folder,
                   check=True, stdout=subprocess.DEVNULL)
    with open(table) as f:
        rows = [line.rstrip("\n").split("\t") for line in f]
    return int(next(row for row in rows if row[0] == "all")[rows[0].index("memory_bytes")])


def memory_against_plan(o, veltro, sim, scratch):
    model = MODELS[1]
    print(f"Memory on {o.threads} threads, {model[0]}, MCREPS {o.replicates}, EXTREMES 5: planned and peak")
    for size in o.memory_sizes.split(","):
        individuals, loci = (int(v) for v in size.split("x"))
        folder = os.path.join(scratch, "memory")
        used = simulate(sim, folder, individuals, loci, o.replicates, model)
        extra = os.path.join(folder, "extraparams")
        with open(extra) as f:
            text = f.read()
        with open(extra, "w") as f:
            f.write(text.replace("EXTREMES 0", "EXTREMES 5"))
        planned = planned_bytes(veltro, folder, o.threads)
        _, peak, _ = run(veltro, folder, o.threads)
        print(f"  {individuals:,} x {used:,}: planned {planned / 1e6:,.0f} MB, peak {peak / 1e6:,.0f} MB, "
              f"planned / peak {planned / peak:.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="build folder holding veltro and sim/veltro-sim")
    parser.add_argument("--individuals", type=int, default=2000)
    parser.add_argument("--loci", type=int, default=5000)
    parser.add_argument("--replicates", type=int, default=20, help="MCREPS and EXTREMES")
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--memory-sizes", default="2000x20000,4000x20000,4000x40000,8000x40000",
                        help="cohorts INDIVIDUALSxLOCI of the memory comparison; empty: none")
    parser.add_argument("--skip-costs", action="store_true", help="only the memory comparison")
    o = parser.parse_args()
    veltro = os.path.abspath(os.path.join(o.build, "veltro"))
    sim = os.path.abspath(os.path.join(o.build, "sim", "veltro-sim"))
    scratch = tempfile.mkdtemp(prefix="veltro-costs-")
    print(f"{o.individuals} individuals x {o.loci} loci, MCREPS {o.replicates}, EXTREMES {o.replicates}; "
          f"{platform.processor() or platform.machine()}, {os.cpu_count()} cores, "
          f"load average {os.getloadavg()[0]:.1f} at the start")
    try:
        for model in [] if o.skip_costs else MODELS:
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
        if o.memory_sizes:
            memory_against_plan(o, veltro, sim, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"Load average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
