#!/usr/bin/env python3
"""Whole analyses timed against a previous build, in one run.

For each ancestry model (phased, unphased with the phase mixture, unphased
with the Markov phase model) a cohort is simulated with veltro-sim and
analysed by the build under test and by the previous build. Printed:
  - ns per allele copy, locus and replicate on one thread, both builds, and
    their ratio (a replicate is the observed scan or one bootstrap replicate:
    1 + MCREPS of them, EXTREMES being 0);
  - the speed-up of the build under test on 2, 4 and 8 threads over its own
    one-thread run;
  - peak resident memory (of the process alone) at a few cohort sizes, fitted
    as a fixed part plus bytes per individual and locus, both builds;
  - for the build under test, the memory and time of a large run extrapolated
    from those figures (by default 10,000 individuals x 100,000 loci, MCREPS
    100, 15 threads): the fit, plus the bootstrap's replicate values held at
    once (replicate_values_bytes), and the one-thread rate divided by the
    threads times the per-thread efficiency measured at the most threads.
Figures are ratios within this run: the machine's load changes from run to
run, and a loaded machine lowers the speed-ups (the load average is printed).

Usage: benchmark_runs.py --new BUILD_DIR --previous BUILD_DIR [options]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

MODELS = [
    ("phased", ["--phased"], None),
    ("unphased, phase mixture", [], None),
    ("unphased, Markov phase", [], ("MARKOVPHASE 0", "MARKOVPHASE 1")),
]


def simulate(sim, folder, individuals, loci, replicates, model):
    """Writes an analysis folder: half cases, half controls, loci on 5 chromosomes."""
    name, flags, edit = model
    chromosomes = 5
    args = [sim, "--out", folder, "--cases", str(individuals // 2),
            "--controls", str(individuals - individuals // 2), "--chromosomes", str(chromosomes),
            "--markers", str(max(loci // chromosomes, 1)), "--mcreps", str(replicates), "--extremes", "0"]
    subprocess.run(args + flags, check=True, stdout=subprocess.DEVNULL)
    if edit:
        path = os.path.join(folder, "mainparams")
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(text.replace(edit[0], edit[1]))
    return (loci // chromosomes) * chromosomes


def run(veltro, folder, threads):
    """Wall seconds, peak resident bytes and CPU seconds of one analysis in folder."""
    start = time.perf_counter()
    process = subprocess.Popen([veltro, "--threads", str(threads)], cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{veltro} failed in {folder}")
    return seconds, usage.ru_maxrss * 1024, usage.ru_utime + usage.ru_stime


def best_of(repeat, veltro, folder, threads):
    return min(run(veltro, folder, threads) for _ in range(repeat))


# The bootstrap's limits (src/resampling/bootstrap.h).
WHOLE_MEMBER_BYTES = 4 << 20  # kWholeMemberBytes
REPLICATE_BATCH = 4  # kReplicateBatch


def replicate_values_bytes(values, individuals, loci, replicates, threads):
    """Bytes of replicate values the bootstrap holds at once: a member's per
    thread while a member's take at most WHOLE_MEMBER_BYTES (or fit in one
    batch); else the states of the members in flight, each with its variances."""
    member = values * loci * replicates * 8
    if member <= WHOLE_MEMBER_BYTES or replicates <= REPLICATE_BATCH:
        return threads * member
    units = -(-replicates // REPLICATE_BATCH)
    window = 1 if threads <= 1 else 2 * threads
    states = min(-(-(window - 1) // units) + 1, individuals)
    return states * values * loci * (replicates + 1) * 8


def fit(points):
    """Least-squares line through (x, y) points: (intercept, slope)."""
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    slope = sum((x - mx) * (y - my) for x, y in points) / sxx
    return my - slope * mx, slope


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--new", required=True, help="build folder under test (holds veltro and sim/veltro-sim)")
    parser.add_argument("--previous", required=True, help="build folder of the previous version")
    parser.add_argument("--individuals", type=int, default=2000)
    parser.add_argument("--loci", type=int, default=5000)
    parser.add_argument("--replicates", type=int, default=20, help="MCREPS")
    parser.add_argument("--threads", default="2,4,8")
    parser.add_argument("--repeat", type=int, default=1, help="runs per figure; the fastest counts")
    parser.add_argument("--memory-sizes", default="250x1000,500x2000,1000x4000",
                        help="INDIVIDUALSxLOCI cohorts for the memory fit (MCREPS 2)")
    parser.add_argument("--extrapolate", default="10000x100000x100x15",
                        help="INDIVIDUALSxLOCIxMCREPSxTHREADS of the large run extrapolated to")
    o = parser.parse_args()

    new = os.path.abspath(os.path.join(o.new, "veltro"))
    previous = os.path.abspath(os.path.join(o.previous, "veltro"))
    sim = os.path.abspath(os.path.join(o.new, "sim", "veltro-sim"))
    threads = [int(t) for t in o.threads.split(",")]
    sizes = [tuple(int(v) for v in size.split("x")) for size in o.memory_sizes.split(",")]
    scratch = tempfile.mkdtemp(prefix="veltro-bench-")
    print(f"Cohorts of {o.individuals} individuals x {o.loci} loci, MCREPS {o.replicates}; "
          f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f} at the start")
    try:
        for model in MODELS:
            folder = os.path.join(scratch, "timing")
            shutil.rmtree(folder, ignore_errors=True)
            loci = simulate(sim, folder, o.individuals, o.loci, o.replicates, model)
            work = o.individuals * 2 * loci * (1 + o.replicates)
            before, _, before_cpu = best_of(o.repeat, previous, folder, 1)
            one, _, one_cpu = best_of(o.repeat, new, folder, 1)
            print(f"\n{model[0]}")
            print(f"  one thread: {one * 1e9 / work:.2f} ns per allele copy, locus and replicate "
                  f"(previous {before * 1e9 / work:.2f}): {before / one:.2f}x the previous build; "
                  f"in CPU time {one_cpu * 1e9 / work:.2f} ns (previous {before_cpu * 1e9 / work:.2f}): "
                  f"{before_cpu / one_cpu:.2f}x")
            speedups = []
            efficiency = 1.0
            for t in threads:
                seconds, _, _ = best_of(o.repeat, new, folder, t)
                efficiency = one / seconds / t
                speedups.append(f"{t} threads {one / seconds:.2f}x ({efficiency:.2f} per thread)")
            print("  speed-up: " + ", ".join(speedups))
            fits = {}
            for label, veltro in (("this build", new), ("previous", previous)):
                points = []
                for individuals, size_loci in sizes:
                    folder = os.path.join(scratch, "memory")
                    shutil.rmtree(folder, ignore_errors=True)
                    used_loci = simulate(sim, folder, individuals, size_loci, 2, model)
                    _, peak, _ = run(veltro, folder, 1)
                    points.append((individuals * used_loci, peak))
                fixed, per_cell = fit(points)
                fits[label] = (fixed, per_cell)
                peaks = ", ".join(f"{x:,} cells {y / 2**20:.0f} MiB" for x, y in points)
                print(f"  peak memory, {label}: {per_cell:.1f} bytes per individual and locus "
                      f"+ {fixed / 2**20:.0f} MiB ({peaks})")
            big_n, big_l, big_r, big_t = (int(v) for v in o.extrapolate.split("x"))
            fixed, per_cell = fits["this build"]
            values = 2 if model[1] else 1  # ancestry values per individual and locus in the bootstrap
            memory = fixed + per_cell * big_n * big_l + replicate_values_bytes(values, big_n, big_l, big_r, big_t)
            hours = one / work * big_n * 2 * big_l * (1 + big_r) / (big_t * efficiency) / 3600
            print(f"  extrapolated to {big_n:,} x {big_l:,}, MCREPS {big_r}, {big_t} threads: "
                  f"{memory / 2**30:.1f} GiB, {hours * 60:.0f} minutes")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"\nLoad average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
