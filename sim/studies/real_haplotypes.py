#!/usr/bin/env python3
"""Inflation, family-wise error, power and rate on cohorts built from real haplotypes.

Each cohort is written by veltro-sim --haplotypes from the phased panel of
Debian's shapeit4-example (300 samples of the 1000 Genomes, chr20 1.0-4.0 Mb,
split in two groups by 2-means), with 400 cases and 400 controls (unphased
genotypes, a PLINK fileset), tracts at 6 generations per Morgan, and 22
chromosomes of --region-copies copies of the region each (6.6 cM a copy: 24
copies make 1.6 Morgans a chromosome, 35 Morgans in all, about a human
genome's length, so that the median z^2 over the genome rests on many
independent ancestry blocks), from the panel markers of minor-allele
frequency --min-maf or more (0.46 keeps 375 a copy, 198,000 in all, within
veltro-sim's size limit of 2e8 genotypes; `veltro prepare` keeps 5 of them a
copy, 2,662 in all, against 7 a copy from the 3,311 of a threshold of 0.2).
`veltro prepare --generations auto` prepares it with its defaults (marker
selection on; EXTREMES --extremes, MCREPS 100) and, for the first --dense
cohorts, with --all-markers; `veltro --permutations N` analyses each folder.

Beside them, --exact cohorts of the model's own null on the same map: veltro-sim
cohorts of independent markers (no linkage disequilibrium, true estimates),
with the chromosome lengths and marker counts the selection kept on the real
cohorts and their mean frequency difference, analysed the same way with
--all-markers (independent markers need no thinning). Their λ is what a
calibrated statistic attains on this map.

Per design (null: risk ratio 1; risk: ratio 2.5 on chromosome 1, mid-way;
exact: the model's null) the first table gives, per statistic, the mean
inflation λ (median z^2 / 0.4549 over the loci) over the cohorts with its
standard error, and the mean of the mean z^2 (1 for a standard normal
statistic, whatever the blocks); the second gives the share of cohorts with
a genome-wide p-value of at most 0.05 anywhere (the bootstrap statistics'
from the null data sets: with EXTREMES 19 a cohort rejects when its largest
|z| beats all 19 null maxima, exactly 5% when they are exchangeable; the
permutation test's from its labellings) with its binomial standard error,
the share whose top case-control (and permutation) locus lies on the planted
chromosome, and the rate --generations auto estimated (mean, and the largest
error). Last, per design, the case-control statistic's largest |z| beside its
null data sets' maxima (means, and the share of null maxima below it: 0.5
when they are exchangeable), and how often a null maximum scaled by the root
of the observed statistic's mean z^2 beats the others: what its variance
alone would make of the family-wise error.

--haplotypes and --haplotype-map take another phased panel of one region
(sim/studies/snpstats_panel.py writes one of two populations).

    python3 sim/studies/real_haplotypes.py [--cohorts 40] [--exact 40] [--designs null,risk,exact]
        [--dense 0] [--jobs 3] [--threads 2] [--record FILE] [--first N]

runs it from the top of a built tree (build/release); --keep DIR keeps the
folders. --record writes each cohort's result as it ends; records of runs
split by --first (different cohorts) can be joined and --tables FILE prints
their tables.
"""

import argparse
import concurrent.futures
import json
import math
import os
import re
import statistics
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLE = "/usr/share/doc/shapeit4/examples/test"
GENERATIONS = 6.0
CHROMOSOMES = 22
LEVEL = 0.05
COMMON = ["--chromosomes", str(CHROMOSOMES), "--cases", "400", "--controls", "400",
          "--generations", str(GENERATIONS), "--plink", "--ancestry-files", "--genetic-map"]
DESIGNS = {"null": ["--risk-ratio", "1"], "risk": ["--risk-ratio", "2.5", "--disease-chromosome", "1"],
           "exact": ["--risk-ratio", "1"]}
# Results-table columns: the z of each statistic, and its genome-wide p-value where it has one.
STATISTICS = (("cases-only", "cases_z", "cases_p_genome"), ("control-only", "controls_z", None),
              ("case-control", "casecontrol_z", "casecontrol_p_genome"),
              ("observed spread", "casecontrol_spread_z", None),
              ("permutation", "casecontrol_perm_z", "casecontrol_perm_p_genome"))
MEDIAN_CHI2 = 0.4549


def read_columns(path):
    with open(path) as table:
        header = table.readline().rstrip("\n").split("\t")
        rows = [line.rstrip("\n").split("\t") for line in table]
    return {name: [row[i] for row in rows] for i, name in enumerate(header)}


def kept_map(folder):
    """Per chromosome the markers kept and the length in Morgans, and the mean |f1 - f2|, from markers.tsv."""
    table = read_columns(os.path.join(folder, "markers.tsv"))
    counts, lengths = {}, {}
    for chromosome, cm in zip(table["chromosome"], table["cM"]):
        counts[chromosome] = counts.get(chromosome, 0) + 1
        lengths[chromosome] = max(lengths.get(chromosome, 0.0), float(cm) / 100)
    return counts, lengths, statistics.mean(float(d) for d in table["f_difference"])


def analyse(veltro, cohort, out, extra, options):
    prepared = subprocess.run([veltro, "prepare", "--bfile", "cohort", "--q", "cohort.Q", "--p", "cohort.P",
                               "--map", "cohort.map", "--generations", "auto", "--mcreps", "100",
                               "--extremes", str(options.extremes), "--out", out] + extra,
                              cwd=cohort, check=True, stdout=subprocess.PIPE, text=True).stdout
    rate = float(re.search(r"Estimated rate r: ([0-9.]+)", prepared).group(1))
    markers = int(re.search(r"Kept (\d+) markers", prepared).group(1))
    folder = os.path.join(cohort, out)
    permutations = ["--permutations", str(options.permutations)] if options.permutations > 0 else []
    subprocess.run([veltro, "--threads", str(options.threads)] + permutations, cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    table = read_columns(os.path.join(folder, "output_results.tsv"))
    result = {"markers": markers, "rate": rate, "lambda": [], "z2": [], "reject": []}
    if "--all-markers" not in extra:
        result["map"] = kept_map(folder)
    for _, z_column, p_column in STATISTICS:  # a run without null data sets or permutations lacks some
        z = [float(v) for v in table.get(z_column, [])]
        result["lambda"].append(statistics.median(v * v for v in z) / MEDIAN_CHI2 if z else None)
        result["z2"].append(statistics.mean(v * v for v in z) if z else None)
        p = table.get(p_column, [])
        result["reject"].append(min(float(v) for v in p) <= LEVEL if p else None)
    z = [abs(float(v)) for v in table["casecontrol_z"]]
    result["top"] = int(table["chromosome"][z.index(max(z))])
    if "casecontrol_perm_z" in table:
        perm = [abs(float(v)) for v in table["casecontrol_perm_z"]]
        result["top_perm"] = int(table["chromosome"][perm.index(max(perm))])
    # The case-control statistic's largest |z| beside the null data sets' maxima, to see whether they are alike.
    result["max"] = max(z)
    extremes = os.path.join(folder, "output_extrs2")
    if os.path.exists(extremes):
        with open(extremes) as series:
            result["null_max"] = [abs(float(v)) for v in series.read().split()]
    return result


def one_cohort(work):
    veltro, sim, design, seed, dense, exact_map, options = work
    folder = tempfile.mkdtemp(prefix="veltro-haplo-", dir=options.keep)
    if exact_map is None:
        cohort = ["--haplotypes", options.haplotypes, "--haplotype-map", options.haplotype_map,
                  "--region-copies", str(options.region_copies), "--min-maf", str(options.min_maf)]
    else:
        counts, lengths, delta = exact_map
        cohort = ["--markers", ",".join(map(str, counts)), "--chromosome-length", ",".join("%.4f" % v for v in lengths),
                  "--delta", "%.4f" % delta]
    subprocess.run([sim, "--out", folder, "--seed", str(seed), "--force"] + COMMON + cohort + DESIGNS[design],
                   check=True, stdout=subprocess.DEVNULL)
    extra = ["--all-markers"] if exact_map is not None else []
    results = {"selected": analyse(veltro, folder, "selected", extra, options)}
    if dense:
        results["dense"] = analyse(veltro, folder, "dense", ["--all-markers"], options)
    if options.keep is None:
        subprocess.run(["rm", "-rf", folder], check=True)
    return results


def mean_and_error(values):
    """The mean and its standard error (not a number from a single value)."""
    error = statistics.stdev(values) / math.sqrt(len(values)) if len(values) > 1 else math.nan
    return statistics.mean(values), error


def exact_map_of(run):
    """A real cohort's kept map: markers and Morgans per chromosome, mean |f1 - f2|."""
    names = sorted(run["map"][0], key=int)
    counts, lengths, delta = run["map"]
    return [counts[c] for c in names], [lengths[c] for c in names], delta


def print_rows(design, markers, runs, inflation, errors):
    lambdas = list(zip(*(r["lambda"] for r in runs)))
    squares = list(zip(*(r["z2"] for r in runs)))
    cells = ["-" if None in l else "%.3f ± %.3f (%.3f)" % (mean_and_error(l) + (statistics.mean(s),))
             for l, s in zip(lambdas, squares)]
    inflation.append("| %s | %s | %d | %d | %s |" % (design, markers, len(runs),
                                                    round(statistics.mean(r["markers"] for r in runs)),
                                                    " | ".join(cells)))
    shares = []
    for i, (_, _, p_column) in enumerate(STATISTICS):
        if p_column is None:
            continue
        if any(r["reject"][i] is None for r in runs):
            shares.append("-")
            continue
        share = sum(r["reject"][i] for r in runs) / len(runs)
        shares.append("%.1f%% ± %.1f" % (100 * share, 100 * math.sqrt(share * (1 - share) / len(runs))))
    rates = [r["rate"] for r in runs]
    planted = sum(r["top"] == 1 for r in runs) / len(runs)
    permuted = [r["top_perm"] == 1 for r in runs if "top_perm" in r]
    planted_permutation = "%.0f%%" % (100 * statistics.mean(permuted)) if len(permuted) == len(runs) else "-"
    worst = max(abs(r / GENERATIONS - 1) for r in rates)
    errors.append("| %s | %s | %d | %s | %.0f%% | %s | %.1f (%.0f%%) |" %
                  (design, markers, len(runs), " | ".join(shares), 100 * planted, planted_permutation,
                   statistics.mean(rates), 100 * worst))


def maxima_line(design, markers, runs):
    """The case-control statistic's largest |z| against its null data sets' maxima: their means, and where the
    observed one ranks among them (the share of null maxima below it; 0.5 on average when they are exchangeable)."""
    runs = [r for r in runs if r.get("null_max")]
    if len(runs) < 2:
        return None
    observed = mean_and_error([r["max"] for r in runs])
    nulls = mean_and_error([statistics.mean(r["null_max"]) for r in runs])
    ranks = mean_and_error([sum(m < r["max"] for m in r["null_max"]) / len(r["null_max"]) for r in runs])
    # Were the observed statistic the null data sets' scaled by the root of its mean z^2 (theirs taken as 1),
    # each null maximum so scaled would beat the other K - 1 this often.
    scale = math.sqrt(statistics.mean(r["z2"][2] for r in runs))
    beaten = [scale * m > max(r["null_max"][:i] + r["null_max"][i + 1:])
              for r in runs for i, m in enumerate(r["null_max"])]
    return ("%s, %s: largest |z| case-control %.3f ± %.3f, its null data sets' %.3f ± %.3f; share of null maxima "
            "below the observed one %.3f ± %.3f; a null maximum scaled by %.4f (root mean z^2) beats the other %d "
            "in %.1f%%" % ((design, markers) + observed + nulls + ranks +
                          (scale, len(runs[0]["null_max"]) - 1, 100 * statistics.mean(beaten))))


def paired_line(design, markers, runs):
    """Within each cohort, the spread-based statistic's λ and mean z^2 less the bootstrap case-control one's."""
    spread, bootstrap = 3, 2
    cells = []
    for key in ("lambda", "z2"):
        if any(r[key][spread] is None for r in runs):
            return None
        cells.append("%.4f ± %.4f" % mean_and_error([r[key][spread] - r[key][bootstrap] for r in runs]))
    return "%s, %s: spread less bootstrap case-control, λ %s, mean z^2 %s" % ((design, markers) + tuple(cells))


def print_tables(results, inflation, errors):
    paired = []
    for design, cohorts in results.items():
        for markers in ("selected", "dense"):
            runs = [r[markers] for r in cohorts if markers in r]
            if runs:
                name = "independent" if design == "exact" else markers
                print_rows(design, name, runs, inflation, errors)
                paired.append(paired_line(design, name, runs))
                paired.append(maxima_line(design, name, runs))
    print("\n".join(inflation) + "\n\n" + "\n".join(errors) + "\n\n" + "\n".join(p for p in paired if p))


def read_record(path):
    results = {}
    with open(path) as record:
        for line in record:
            entry = json.loads(line)
            results.setdefault(entry["design"], []).append(entry["result"])
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cohorts", type=int, default=40, help="cohorts per real-haplotype design (40)")
    parser.add_argument("--first", type=int, default=1, help="number of the first cohort: runs split in parts (1)")
    parser.add_argument("--exact", type=int, default=40, help="cohorts of the model's own null (40)")
    parser.add_argument("--designs", default="null,risk,exact", help="designs to run, in order (null,risk,exact)")
    parser.add_argument("--dense", type=int, default=0, help="real cohorts also analysed on every marker (0)")
    parser.add_argument("--haplotypes", default=EXAMPLE + "/reference.vcf.gz", help="phased panel (shapeit4-example's)")
    parser.add_argument("--haplotype-map", default=EXAMPLE + "/chr20.b37.gmap.gz", help="the panel's genetic map")
    parser.add_argument("--region-copies", type=int, default=24, help="copies of the region per chromosome (24)")
    parser.add_argument("--min-maf", type=float, default=0.46, help="least minor-allele frequency of a panel marker")
    parser.add_argument("--extremes", type=int, default=19, help="null data sets of each analysis (19)")
    parser.add_argument("--permutations", type=int, default=999, help="labellings of the permutation test; 0: none (999)")
    parser.add_argument("--jobs", type=int, default=3, help="cohorts at once (3)")
    parser.add_argument("--threads", type=int, default=2, help="threads of each analysis (2)")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"), help="build folder")
    parser.add_argument("--keep", default=None, help="keep the cohort folders in this folder")
    parser.add_argument("--record", default=None, help="write each cohort's result to this file as it ends (JSON lines)")
    parser.add_argument("--tables", default=None, help="only print the tables of such a record, run nothing")
    options = parser.parse_args()
    veltro = os.path.join(options.build, "veltro")
    sim = os.path.join(options.build, "sim", "veltro-sim")
    inflation = ["| design | markers | cohorts | markers kept | " +
                 " | ".join("λ %s (mean z^2)" % name for name, _, _ in STATISTICS) + " |",
                 "|---|---|---|---|" + "---|" * len(STATISTICS)]
    errors = ["| design | markers | cohorts | " +
              " | ".join("family-wise %s" % name for name, _, p in STATISTICS if p is not None) +
              " | top case-control locus on chr 1 | top permutation locus on chr 1 | rate, auto (largest error) |",
              "|---|---|---|---|---|---|---|---|---|"]
    if options.tables:
        print_tables(read_record(options.tables), inflation, errors)
        return
    designs = options.designs.split(",")
    real = [d for d in designs if d != "exact"]
    if "exact" in designs and not real:
        parser.error("the exact design takes its map from a real design (null or risk)")
    count = {d: options.exact if d == "exact" else options.cohorts for d in designs}
    seed = {d: 1000 * designs.index(d) for d in designs}
    record = open(options.record, "w") if options.record else None
    results = {d: [] for d in designs}

    def work(design, s, exact_map):
        return (veltro, sim, design, seed[design] + s, design != "exact" and s <= options.dense, exact_map, options)

    def keep(design, s, result):
        results[design].append(result)
        if record:
            print(json.dumps({"design": design, "cohort": s, "result": result}), file=record, flush=True)

    exact_map, done = None, set()
    first = options.first
    if "exact" in designs:  # the exact cohorts take the map the selection keeps on a real one
        keep(real[0], first, one_cohort(work(real[0], first, None)))
        exact_map, done = exact_map_of(results[real[0]][0]["selected"]), {(real[0], first)}
    order = [(d, s) for s in range(first, first + max(count.values())) for d in designs
             if s < first + count[d] and (d, s) not in done]
    with concurrent.futures.ProcessPoolExecutor(max_workers=options.jobs) as pool:
        futures = [pool.submit(one_cohort, work(d, s, exact_map if d == "exact" else None)) for d, s in order]
        for (design, s), future in zip(order, futures):
            keep(design, s, future.result())
    print_tables(results, inflation, errors)


if __name__ == "__main__":
    main()
