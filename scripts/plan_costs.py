#!/usr/bin/env python3
"""The figures behind `veltro check --plan`: per-unit costs, and its memory
estimate against measured peaks.

For each ancestry model a cohort is simulated with veltro-sim (5 chromosomes)
and analysed with --stream counter on one thread, as a whole and as a shard
of its first chromosome, then as a whole on --threads threads. The phases of
the run logs give, in nanoseconds on one thread:
  - reading: the data-file phase per entry (individual, allele copy, locus);
  - the HMM work of the scan and the bootstrap per allele copy and replicate
    (the observed scan is one replicate; MCREPS more follow), and of the null
    data sets per allele copy and data set, each split into a part per locus
    of the shard and a part per locus of the genome (what a shard still does
    over the whole map), from the whole run and the shard together:
      whole = L (a + b), shard = S a + L b;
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


def measure(veltro, folder, threads, *options):
    """The phases of a counter-stream analysis in folder (of a shard with
    --shard-out, from the shard's own log)."""
    subprocess.run([veltro, "--stream", "counter", "--threads", str(threads), *options], cwd=folder,
                   check=True, stdout=subprocess.DEVNULL)
    shard = list(options[options.index("--shard-out") + 1:][:1]) if "--shard-out" in options else []
    return phases(shard[0] if shard else folder)


def split(whole, shard, loci, shard_loci):
    """(a, b) of whole = L (a + b), shard = S a + L b, per locus."""
    a = (whole - shard) / (loci - shard_loci)
    return a, whole / loci - a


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
    parser.add_argument("--memory-sizes", default="2000x20000,4000x20000,4000x40000,5000x40000",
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
            shard_loci = loci // 5
            copies = o.individuals * 2
            one = measure(veltro, folder, 1)
            part = measure(veltro, folder, 1, "--chromosomes", "1", "--shard-out", os.path.join(folder, "shard"))
            shutil.rmtree(os.path.join(folder, "shard"))
            many = measure(veltro, folder, o.threads)
            work = ("genome scan", "bootstrap and tests", "null data sets")
            efficiency = sum(one[p] for p in work) / sum(many[p] for p in work) / o.threads
            hmm = split((one["genome scan"] + one["bootstrap and tests"]) * 1e9 / (copies * (1 + o.replicates)),
                        part["genome scan and bootstrap"] * 1e9 / (copies * (1 + o.replicates)), loci, shard_loci)
            null = split(one["null data sets"] * 1e9 / (copies * o.replicates),
                         part["null data sets"] * 1e9 / (copies * o.replicates), loci, shard_loci)
            print(f"{model[0]}: reading {one['data file'] * 1e9 / (copies * loci):.2f} ns per entry; "
                  f"per allele copy and replicate {hmm[0]:.2f} ns per locus of the shard and {hmm[1]:.2f} "
                  f"per locus of the genome; per allele copy and null data set {null[0]:.2f} and {null[1]:.2f}; "
                  f"{o.threads} threads reach {efficiency:.2f} of {o.threads}x")
        if o.memory_sizes:
            memory_against_plan(o, veltro, sim, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"Load average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
