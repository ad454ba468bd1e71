#!/usr/bin/env python3
"""Background linkage disequilibrium within each panel group, by genetic distance.

Reads the phased panel (VCF, gzipped or plain), its genetic map ("pos chr cM")
and the split that veltro-sim wrote (cohort.groups), keeps the panel markers
veltro-sim keeps (two single-base alleles, minor-allele frequency at least
--min-maf), and for pairs of markers in bins of genetic distance prints the
mean r^2 of their genotypes (allele counts per sample) within each group, the
same less the r^2 expected of unlinked markers (1 / samples of the group), and
the share of pairs whose r^2 exceeds 0.1. --informative D keeps only markers
whose frequencies differ by at least D between the groups (as `veltro
prepare` keeps them); --thin G then reports the pairs of neighbours that a
selection at least G cM apart keeps.

    python3 sim/studies/ld_decay.py --groups DIR/cohort.groups [--informative 0.1]

with DIR written by veltro-sim --haplotypes (see sim/studies/real_haplotypes.py).
"""

import argparse
import bisect
import gzip
import random

PANEL = "/usr/share/doc/shapeit4/examples/test/reference.vcf.gz"
MAP = "/usr/share/doc/shapeit4/examples/test/chr20.b37.gmap.gz"
BINS = [(0.0, 0.005), (0.005, 0.01), (0.01, 0.02), (0.02, 0.05), (0.05, 0.1), (0.1, 0.2), (0.2, 0.3),
        (0.3, 0.5), (0.5, 1.0), (1.0, 2.0), (2.0, 4.0)]


def read_map(path):
    points = []
    with gzip.open(path, "rt") if path.endswith(".gz") else open(path) as lines:
        next(lines)
        for line in lines:
            pos, _, cm = line.split()
            points.append((int(pos), float(cm)))
    return points


def interpolate(points, bp):
    i = bisect.bisect_right(points, (bp, float("inf")))
    if i == 0:
        return points[0][1]
    if i == len(points):
        return points[-1][1]
    (b0, c0), (b1, c1) = points[i - 1], points[i]
    return c0 + (bp - b0) / (b1 - b0) * (c1 - c0)


def read_panel(path, min_maf, groups):
    """Per kept marker: its bp, and per group the allele counts of its samples."""
    markers = []
    with gzip.open(path, "rt") if path.endswith(".gz") else open(path) as lines:
        for line in lines:
            if line.startswith("##"):
                continue
            fields = line.rstrip("\n").split("\t")
            if line.startswith("#"):
                samples = fields[9:]
                member = [groups[s] for s in samples]
                continue
            if len(fields[3]) != 1 or len(fields[4]) != 1:
                continue
            calls = fields[9:]
            counts = [int(c[0]) + int(c[2]) for c in calls]
            alt = sum(counts) / (2.0 * len(counts))
            if min(alt, 1.0 - alt) < min_maf or alt in (0.0, 1.0):
                continue
            by_group = ([c for c, g in zip(counts, member) if g == 1], [c for c, g in zip(counts, member) if g == 2])
            markers.append((int(fields[1]), by_group))
    return markers


def r_squared(x, y):
    n = len(x)
    mx, my = sum(x) / n, sum(y) / n
    sxy = sum(a * b for a, b in zip(x, y)) - n * mx * my
    sxx = sum(a * a for a in x) - n * mx * mx
    syy = sum(b * b for b in y) - n * my * my
    return 0.0 if sxx <= 0 or syy <= 0 else sxy * sxy / (sxx * syy)


def frequency(counts):
    return sum(counts) / (2.0 * len(counts))


def thinned(cm, d_min, order):
    """Greedy selection as `veltro prepare` makes it: most informative first, none
    closer than d_min cM to one kept. Returns the kept markers in map order."""
    kept = []  # (cM, index), sorted
    for i in order:
        j = bisect.bisect_left(kept, (cm[i], i))
        if (j == len(kept) or kept[j][0] - cm[i] >= d_min) and (j == 0 or cm[i] - kept[j - 1][0] >= d_min):
            kept.insert(j, (cm[i], i))
    return [i for _, i in kept]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--panel", default=PANEL)
    parser.add_argument("--map", default=MAP)
    parser.add_argument("--groups", required=True, help="cohort.groups written by veltro-sim --haplotypes")
    parser.add_argument("--min-maf", type=float, default=0.05)
    parser.add_argument("--informative", type=float, default=0.0, help="least |f1 - f2| of a marker kept")
    parser.add_argument("--pairs", type=int, default=4000, help="pairs drawn per distance bin")
    parser.add_argument("--thin", type=float, nargs="*", default=[], help="spacings (cM) to report neighbours of")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    with open(args.groups) as lines:
        next(lines)
        groups = {s: int(g) for s, g in (line.split() for line in lines)}
    points = read_map(args.map)
    markers = read_panel(args.panel, args.min_maf, groups)
    markers = [m for m in markers if abs(frequency(m[1][0]) - frequency(m[1][1])) >= args.informative]
    cm = [interpolate(points, bp) for bp, _ in markers]
    sizes = [len(markers[0][1][0]), len(markers[0][1][1])]
    print(f"{len(markers)} markers (minor-allele frequency >= {args.min_maf}, |f1 - f2| >= {args.informative}); "
          f"groups of {sizes[0]} and {sizes[1]} samples; unlinked r^2 about {1 / sizes[0]:.4f} and {1 / sizes[1]:.4f}")
    rng = random.Random(args.seed)
    print("cM_from cM_to pairs mean_r2_group1 mean_r2_group2 excess_r2_mean share_r2_above_0.1")
    for lo, hi in BINS:
        r2 = [[], []]
        tries = 0
        while len(r2[0]) < args.pairs and tries < 50 * args.pairs:
            tries += 1
            i = rng.randrange(len(markers))
            a = bisect.bisect_left(cm, cm[i] + lo, i + 1)
            b = bisect.bisect_left(cm, cm[i] + hi, i + 1)
            if a >= b:
                continue
            j = rng.randrange(a, b)
            for g in range(2):
                r2[g].append(r_squared(markers[i][1][g], markers[j][1][g]))
        if not r2[0]:
            continue
        means = [sum(v) / len(v) for v in r2]
        excess = sum(means[g] - 1.0 / sizes[g] for g in range(2)) / 2
        above = sum(x > 0.1 for v in r2 for x in v) / (2 * len(r2[0]))
        print(f"{lo:g} {hi:g} {len(r2[0])} {means[0]:.4f} {means[1]:.4f} {excess:.4f} {above:.3f}")
    order = sorted(range(len(markers)), key=lambda i: (-abs(frequency(markers[i][1][0]) - frequency(markers[i][1][1])), i))
    for d_min in args.thin:
        kept = thinned(cm, d_min, order)
        pairs = list(zip(kept, kept[1:]))
        r2 = [[r_squared(markers[i][1][g], markers[j][1][g]) for i, j in pairs] for g in range(2)]
        excess = sum(sum(r2[g]) / len(r2[g]) - 1.0 / sizes[g] for g in range(2)) / 2
        print(f"thinned to >= {d_min:g} cM: {len(kept)} markers, neighbours' mean excess r^2 {excess:.4f}, "
              f"share above 0.1 {sum(x > 0.1 for v in r2 for x in v) / (2 * len(pairs)):.3f}")


if __name__ == "__main__":
    main()
