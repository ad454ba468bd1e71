#!/usr/bin/env python3
"""Whole analyses timed against a previous build, in one run.

For each ancestry model (phased, unphased with the phase mixture, unphased
with the Markov phase model) a cohort is simulated with veltro-sim and
analysed by the build under test and by the previous build. Printed:
  - ns per allele copy, locus and replicate on one thread, both builds, and
    their ratio (a replicate is the observed scan or one bootstrap replicate:
    1 + MCREPS of them, EXTREMES being 0);
  - the speed-up of the build under test on 2, 4 and 8 threads over its own
    one-thread run, beside the machine's ceiling at as many threads: T copies
    of the one-thread run started together, T x (the one-thread time alone) /
    (their mean time). Cores that slow each other down (shared virtual CPUs)
    lower the ceiling; the speed-up is to be read against it;
  - peak resident memory (of the process alone, MCREPS 2), less the
    bootstrap's replicate values (replicate_values_bytes), fitted in pieces:
      bytes per individual and locus, over individuals at fixed loci (both
      builds);
      bytes per locus, over loci at a small fixed cohort on one thread, and
      bytes per locus and extra thread, from the same fit on more threads;
      the fixed part, the intercept of the one-thread fit over loci;
  - for the build under test, a large run extrapolated from those figures (by
    default 10,000 individuals x 100,000 loci, MCREPS 100, 15 threads): its
    memory as the sum of the pieces plus the replicate values held at once,
    each piece printed, and its time as the one-thread rate divided by the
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
import threading
import time
from concurrent.futures import ThreadPoolExecutor

MODELS = [
    ("phased", ["--phased"], None),
    ("unphased, phase mixture", [], None),
    ("unphased, Markov phase", [], ("MARKOVPHASE 0", "MARKOVPHASE 1")),
]

MEMORY_REPLICATES = 2  # MCREPS of the memory runs: enough to run the bootstrap
MIB = 2**20


def simulate(sim, folder, individuals, loci, replicates, model):
    """Writes an analysis folder: half cases, half controls, loci on 5 chromosomes."""
    name, flags, edit = model
    chromosomes = 5
    shutil.rmtree(folder, ignore_errors=True)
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
    return max(loci // chromosomes, 1) * chromosomes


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


def concurrent_seconds(veltro, folder, copies):
    """Mean wall seconds of `copies` one-thread analyses started together,
    each in its own copy of folder (the runs write their outputs there)."""
    folders = [f"{folder}-copy{i}" for i in range(copies)]
    for copy in folders:
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(folder, copy)
    start = threading.Barrier(copies)

    def one_copy(copy):
        start.wait()
        return run(veltro, copy, 1)[0]

    try:
        with ThreadPoolExecutor(copies) as pool:
            seconds = list(pool.map(one_copy, folders))
    finally:
        for copy in folders:
            shutil.rmtree(copy, ignore_errors=True)
    return sum(seconds) / copies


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


def values_per_locus(model):
    """Replicate values per locus in the bootstrap: one per allele copy when phased."""
    return 2 if "--phased" in model[1] else 1


def fit(points):
    """Least-squares line through (x, y) points: (intercept, slope)."""
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    slope = sum((x - mx) * (y - my) for x, y in points) / sxx
    return my - slope * mx, slope


def peak_less_replicates(veltro, sim, folder, model, individuals, loci, threads):
    """Used loci and peak resident bytes of an MCREPS 2 analysis, less the
    replicate values, which the extrapolation adds at its own MCREPS."""
    used = simulate(sim, folder, individuals, loci, MEMORY_REPLICATES, model)
    _, peak, _ = run(veltro, folder, threads)
    held = replicate_values_bytes(values_per_locus(model), individuals, used, MEMORY_REPLICATES, threads)
    return used, peak - held


def fit_over_individuals(veltro, sim, folder, model, cohorts, loci):
    """(intercept, bytes per individual and locus, points) at fixed loci on one thread."""
    points = []
    used = loci
    for individuals in cohorts:
        used, peak = peak_less_replicates(veltro, sim, folder, model, individuals, loci, 1)
        points.append((individuals, peak))
    intercept, per_individual = fit(points)
    return intercept, per_individual / used, points


def fit_over_loci(veltro, sim, folder, model, individuals, loci_sizes, threads):
    """(intercept, bytes per locus, points) for a fixed cohort."""
    points = [peak_less_replicates(veltro, sim, folder, model, individuals, loci, threads)
              for loci in loci_sizes]
    intercept, per_locus = fit(points)
    return intercept, per_locus, points


def listed(points, unit):
    return ", ".join(f"{x:,} {unit} {y / MIB:.1f} MiB" for x, y in points)


def memory_pieces(o, new, previous, sim, scratch, model):
    """Prints the fits; returns (fixed, per cell, per locus, per locus and extra thread) of the new build."""
    folder = os.path.join(scratch, "memory")
    fixed_loci = o.memory_fixed_loci
    _, per_cell, points = fit_over_individuals(new, sim, folder, model, o.memory_individuals, fixed_loci)
    _, before_cell, before_points = fit_over_individuals(previous, sim, folder, model,
                                                         o.memory_individuals, fixed_loci)
    print(f"  peak memory over individuals at {fixed_loci:,} loci: {per_cell:.2f} bytes per individual "
          f"and locus (previous {before_cell:.2f})")
    print(f"    this build: {listed(points, 'individuals')}")
    print(f"    previous:   {listed(before_points, 'individuals')}")

    cohort = o.memory_fixed_individuals
    fixed, slope_one, points_one = fit_over_loci(new, sim, folder, model, cohort, o.memory_loci, 1)
    _, slope_many, points_many = fit_over_loci(new, sim, folder, model, cohort, o.memory_loci, o.memory_threads)
    per_locus = slope_one - per_cell * cohort
    per_thread = (slope_many - slope_one) / (o.memory_threads - 1)
    print(f"  peak memory over loci at {cohort:,} individuals: {per_locus:.0f} bytes per locus, "
          f"{per_thread:.0f} per locus and extra thread (from {o.memory_threads} threads), "
          f"fixed {fixed / MIB:.1f} MiB")
    print(f"    1 thread:  {listed(points_one, 'loci')}")
    print(f"    {o.memory_threads} threads: {listed(points_many, 'loci')}")
    return fixed, per_cell, per_locus, per_thread


def extrapolate(o, model, pieces, one_rate, efficiency):
    """Prints the memory of the large run piece by piece, and its time."""
    big_n, big_l, big_r, big_t = o.extrapolate
    fixed, per_cell, per_locus, per_thread = pieces
    parts = [
        ("fixed", fixed),
        ("genotypes and other per individual and locus", per_cell * big_n * big_l),
        ("per locus", per_locus * big_l),
        (f"per locus on {big_t - 1} more threads", (big_t - 1) * per_thread * big_l),
        ("replicate values", replicate_values_bytes(values_per_locus(model), big_n, big_l, big_r, big_t)),
    ]
    memory = sum(size for _, size in parts)
    seconds = one_rate * big_n * 2 * big_l * (1 + big_r) / (big_t * efficiency)
    print(f"  extrapolated to {big_n:,} x {big_l:,}, MCREPS {big_r}, {big_t} threads: "
          f"{memory / 2**30:.1f} GiB, {seconds / 60:.0f} minutes")
    print("    " + "; ".join(f"{label} {size / 2**30:.2f} GiB" for label, size in parts))


def timing(o, new, previous, sim, scratch, model):
    """Prints the one-thread rates and the speed-ups; returns (s per unit of work, efficiency at most threads)."""
    folder = os.path.join(scratch, "timing")
    loci = simulate(sim, folder, o.individuals, o.loci, o.replicates, model)
    work = o.individuals * 2 * loci * (1 + o.replicates)
    before, _, before_cpu = best_of(o.repeat, previous, folder, 1)
    one, _, one_cpu = best_of(o.repeat, new, folder, 1)
    print(f"  one thread: {one * 1e9 / work:.2f} ns per allele copy, locus and replicate "
          f"(previous {before * 1e9 / work:.2f}): {before / one:.2f}x the previous build; "
          f"in CPU time {one_cpu * 1e9 / work:.2f} ns (previous {before_cpu * 1e9 / work:.2f}): "
          f"{before_cpu / one_cpu:.2f}x")
    speedups = []
    efficiency = 1.0
    for t in o.threads:
        seconds, _, _ = best_of(o.repeat, new, folder, t)
        ceiling = t * one / min(concurrent_seconds(new, folder, t) for _ in range(o.repeat))
        efficiency = one / seconds / t
        speedups.append(f"{t} threads {one / seconds:.2f}x ({efficiency:.2f} per thread; "
                        f"the machine's ceiling at {t}: {ceiling:.2f}x)")
    print("  speed-up: " + ", ".join(speedups))
    return one / work, efficiency


def numbers(text):
    return [int(v) for v in text.split(",")]


def parse_options():
    parser = argparse.ArgumentParser()
    parser.add_argument("--new", required=True, help="build folder under test (holds veltro and sim/veltro-sim)")
    parser.add_argument("--previous", required=True, help="build folder of the previous version")
    parser.add_argument("--individuals", type=int, default=2000)
    parser.add_argument("--loci", type=int, default=5000)
    parser.add_argument("--replicates", type=int, default=20, help="MCREPS")
    parser.add_argument("--threads", type=numbers, default="2,4,8")
    parser.add_argument("--repeat", type=int, default=1, help="runs per figure; the fastest counts")
    parser.add_argument("--memory-individuals", type=numbers, default="500,1000,2000,4000",
                        help="cohorts of the fit over individuals (at --memory-fixed-loci)")
    parser.add_argument("--memory-fixed-loci", type=int, default=8000)
    parser.add_argument("--memory-loci", type=numbers, default="2000,4000,8000,16000",
                        help="loci of the fit over loci (at --memory-fixed-individuals)")
    parser.add_argument("--memory-fixed-individuals", type=int, default=500)
    parser.add_argument("--memory-threads", type=int, default=4,
                        help="threads of the second fit over loci, for the bytes per locus and thread")
    parser.add_argument("--extrapolate", type=lambda text: tuple(int(v) for v in text.split("x")),
                        default="10000x100000x100x15",
                        help="INDIVIDUALSxLOCIxMCREPSxTHREADS of the large run extrapolated to")
    o = parser.parse_args()
    if len(o.memory_individuals) < 2 or len(o.memory_loci) < 2 or o.memory_threads < 2:
        parser.error("the memory fits need two sizes or more each, and --memory-threads 2 or more")
    return o


def main():
    o = parse_options()
    new = os.path.abspath(os.path.join(o.new, "veltro"))
    previous = os.path.abspath(os.path.join(o.previous, "veltro"))
    sim = os.path.abspath(os.path.join(o.new, "sim", "veltro-sim"))
    scratch = tempfile.mkdtemp(prefix="veltro-bench-")
    print(f"Cohorts of {o.individuals} individuals x {o.loci} loci, MCREPS {o.replicates}; "
          f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f} at the start")
    try:
        for model in MODELS:
            print(f"\n{model[0]}")
            one_rate, efficiency = timing(o, new, previous, sim, scratch, model)
            pieces = memory_pieces(o, new, previous, sim, scratch, model)
            extrapolate(o, model, pieces, one_rate, efficiency)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"\nLoad average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
