#!/usr/bin/env python3
"""Group ancestry of the small fixture by brute force, for the end-to-end test.

Enumerates every ancestry path of every individual over the three loci and
marginalises, independently of the program's forward-backward code. Prints
one line per group: the phenotype, then per locus the group's average
posterior probability of descent from the first population.

usage: enumerate_paths.py FIXTURE_DIR MODEL   (MODEL: phased, mixture, markov)
"""
import itertools
import math
import struct
import sys


def single(x):
    """The value as held in single precision."""
    return struct.unpack("f", struct.pack("f", x))[0]


def read_fixture(folder):
    with open(folder + "/smalldata") as f:
        rows = [line.split() for line in f if line.strip()]
    distances = [float(d) for d in rows[1]]
    individuals = []
    for first, second in zip(rows[2::2], rows[3::2]):
        individuals.append({"phenotype": int(first[2]),
                            "codes": [[int(c) for c in first[3:]], [int(c) for c in second[3:]]]})
    with open(folder + "/smalldata_f") as f:
        lines = f.read().split("\n")
    rate = single(float(next(l for l in lines if "Mean value of r" in l).split("=")[1]))
    heading = next(i for i, l in enumerate(lines) if "Miss" in l and "Pop" in l)
    q = [single(float(l.split(":")[1].split()[0])) for l in lines[heading + 1:heading + 1 + len(individuals)]]
    # Per locus: allele code -> (frequency in population 0, in population 1).
    freqs = []
    for i, l in enumerate(lines):
        if l.endswith("alleles"):
            table = {}
            for row in lines[i + 1:]:
                if not row.strip():
                    break
                if "missing" in row:
                    continue
                code, f0, f1 = row.split()
                table[int(code)] = (single(float(f0)), single(float(f1)))
            freqs.append(table)
    return distances, individuals, rate, q, freqs


def kernel(rate, q, d, to, frm):
    c = math.exp(-rate * d) if d >= 0 else 0.0
    return (1 - c) * q[to] + (c if to == frm else 0.0)


def emission(freqs, l, k, code):
    return 1.0 if code == -9 else freqs[l][code][k]


def phased_copy_posteriors(distances, rate, q, freqs, codes):
    loci = len(codes)
    weights = [0.0] * loci
    total = 0.0
    for path in itertools.product(range(2), repeat=loci):
        w = q[path[0]] * emission(freqs, 0, path[0], codes[0])
        for l in range(1, loci):
            w *= kernel(rate, q, distances[l], path[l], path[l - 1]) * emission(freqs, l, path[l], codes[l])
        total += w
        for l in range(loci):
            if path[l] == 0:
                weights[l] += w
    return [w / total for w in weights]


def pair_emission(freqs, l, i, j, a0, a1, phi, model):
    listed = emission(freqs, l, i, a0) * emission(freqs, l, j, a1)
    swapped = emission(freqs, l, i, a1) * emission(freqs, l, j, a0)
    return listed if model == "markov" else phi * listed + (1 - phi) * swapped


def pair_transition(rate, q, d, i, j, pi, pj, phi, model):
    kept = kernel(rate, q, d, i, pi) * kernel(rate, q, d, j, pj)
    if model == "mixture":
        return kept
    return phi * kept + (1 - phi) * kernel(rate, q, d, i, pj) * kernel(rate, q, d, j, pi)


def unphased_copy1_posteriors(distances, rate, q, freqs, codes, model, phi=0.5):
    a0, a1 = codes
    loci = len(a0)
    weights = [0.0] * loci
    total = 0.0
    for path in itertools.product(itertools.product(range(2), repeat=2), repeat=loci):
        i, j = path[0]
        w = q[i] * q[j] * pair_emission(freqs, 0, i, j, a0[0], a1[0], phi, model)
        for l in range(1, loci):
            (pi, pj), (i, j) = path[l - 1], path[l]
            w *= pair_transition(rate, q, distances[l], i, j, pi, pj, phi, model)
            w *= pair_emission(freqs, l, i, j, a0[l], a1[l], phi, model)
        total += w
        for l in range(loci):
            if path[l][1] == 0:
                weights[l] += w
    return [w / total for w in weights]


def main():
    folder, model = sys.argv[1], sys.argv[2]
    distances, individuals, rate, q0s, freqs = read_fixture(folder)
    for phenotype in (1, 0):
        values = []
        for ind, q0 in zip(individuals, q0s):
            if ind["phenotype"] != phenotype:
                continue
            q = [q0, single(1 - q0)]
            if model == "phased":
                values += [phased_copy_posteriors(distances, rate, q, freqs, c) for c in ind["codes"]]
            else:
                values.append(unphased_copy1_posteriors(distances, rate, q, freqs, ind["codes"], model))
        means = [sum(v[l] for v in values) / len(values) for l in range(len(distances))]
        print(phenotype, " ".join("%.9f" % m for m in means))


main()
