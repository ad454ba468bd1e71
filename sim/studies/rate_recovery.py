#!/usr/bin/env python3
"""How closely --estimate-rate recovers the rate cohorts were simulated with.

For each rate (6, 10 and 20 generations) and each seed, veltro-sim writes a
cohort without a disease locus and veltro --estimate-rate analyses it, once
with the true frequencies and proportions in the results file and once with
them off by sd 0.05 (--estimation-noise); the table gives, per rate and
estimates, the mean and standard deviation of estimate / truth and the
largest relative error over the seeds.

    python3 sim/studies/rate_recovery.py [--seeds N] [--jobs J]

runs it from the top of a built tree (build/release).
"""

import argparse
import concurrent.futures
import os
import re
import statistics
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RATES = (6, 10, 20)
COHORT = ["--cases", "150", "--controls", "150", "--chromosomes", "5", "--markers", "100",
          "--admixture-mean", "0.8", "--admixture-sd", "0.1", "--risk-ratio", "1", "--mcreps", "2"]


ESTIMATES = {"true": [], "noisy": ["--estimation-noise", "0.05"]}


def one_cohort(args):
    veltro, sim, rate, estimates, seed = args
    with tempfile.TemporaryDirectory(prefix="veltro-rate-") as folder:
        subprocess.run([sim, "--out", folder, "--seed", str(seed), "--generations", str(rate)] + COHORT +
                       ESTIMATES[estimates], check=True, stdout=subprocess.DEVNULL)
        run = subprocess.run([veltro, "--threads", "1", "--estimate-rate", "-X", "0"], cwd=folder, check=True,
                             stdout=subprocess.PIPE, text=True)
        return float(re.search(r"Rate used for this run: ([0-9.]+)", run.stdout).group(1)) / rate


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seeds", type=int, default=20, help="cohorts per rate (20)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count(), help="cohorts analysed at once")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"), help="build folder")
    options = parser.parse_args()
    veltro = os.path.join(options.build, "veltro")
    sim = os.path.join(options.build, "sim", "veltro-sim")
    print("rate  estimates  cohorts  mean estimate/truth  sd     largest error")
    with concurrent.futures.ProcessPoolExecutor(max_workers=options.jobs) as pool:
        for estimates in ESTIMATES:
            for rate in RATES:
                work = [(veltro, sim, rate, estimates, s) for s in range(1, options.seeds + 1)]
                ratios = list(pool.map(one_cohort, work))
                worst = max(abs(r - 1) for r in ratios)
                print("%4d  %-9s  %7d  %19.3f  %.3f  %12.1f%%" % (rate, estimates, len(ratios),
                                                                  statistics.mean(ratios),
                                                                  statistics.stdev(ratios), 100 * worst))


if __name__ == "__main__":
    main()
