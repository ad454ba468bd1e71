#!/usr/bin/env python3
"""The whole analysis of a finished run, redone from the model's definition.

Reads the run folder (mainparams, extraparams, the data file in the small
fixture's layout, and the estimates file the run wrote) and repeats every
step after the set-up: the genome scans, the parametric bootstraps, the
tests and the extreme-value replicates, with its own Mersenne Twister, its
own single-precision rounding and the draws in the model's order. Prints one
line per series file the run should have written: the suffix, a tab, then
the file's text without its line feed.

usage: reference_run.py RUN_DIR
"""
import math
import struct
import sys


def single(x):
    """The value as held in single precision."""
    return struct.unpack("f", struct.pack("f", x))[0] if math.isfinite(x) else x


class Generator:
    """std::mt19937 with its default seed; a base draw is its top 15 bits."""

    def __init__(self, seed=5489):
        self.state = [seed]
        for i in range(1, 624):
            prev = self.state[-1]
            self.state.append((1812433253 * (prev ^ (prev >> 30)) + i) & 0xFFFFFFFF)
        self.index = 624

    def base_draw(self):
        if self.index == 624:
            s = self.state
            for k in range(624):
                y = (s[k] & 0x80000000) | (s[(k + 1) % 624] & 0x7FFFFFFF)
                s[k] = s[(k + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            self.index = 0
        y = self.state[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y >> 17

    def bernoulli(self, p):
        """Binomial(1, p): one rnd(), which skips a base draw of 0."""
        while True:
            u = self.base_draw() / 32768.0
            if u != 0.0:
                return 1 if u < p else 0


def read_settings(folder):
    settings = {}
    for name in ("mainparams", "extraparams"):
        for line in open(f"{folder}/{name}"):
            words = line.split()
            if len(words) >= 3 and words[0] == "#define":
                settings[words[1]] = words[2]
    number = lambda key, default=0: int(settings.get(key, default))
    assert (number("LABEL"), number("POPDATA"), number("POPFLAG"), number("PHENOTYPE")) == (1, 1, 0, 1)
    assert number("MAXPOPS") == 2 and number("LINKAGE") == 1 and number("RANDOMIZE") == 0
    return settings, number


class Run:
    def __init__(self, folder):
        settings, number = read_settings(folder)
        self.N, self.L, self.lines = number("NUMINDS"), number("NUMLOCI"), number("PLOIDY")
        self.phased, self.mixture = number("PHASED") != 0, number("MARKOVPHASE", -1) == 0
        self.whichtest, self.reps, self.extremes = number("WHICHTEST"), number("MCREPS"), number("EXTREMES")
        self.missing = number("MISSING")
        rows = [line.split() for line in open(f"{folder}/{settings['INFILE']}") if line.strip()]
        self.distances = [float(d) for d in rows[1]]
        people = rows[2:]
        self.pop = [int(people[n * self.lines][1]) for n in range(self.N)]
        self.phenotype = [int(people[n * self.lines][2]) for n in range(self.N)]
        codes = {(n, c, l): int(people[n * self.lines + c][3 + l])
                 for n in range(self.N) for c in range(self.lines) for l in range(self.L)}
        self.observed, counts = self.recode(codes)
        self.random = Generator()
        for key in sorted(self.observed):  # initial ancestry: one draw per observed copy
            if self.observed[key] != self.missing:
                self.random.base_draw()
        values = [single(float(v)) for v in open(f"{folder}/{settings['INFILE']}_ests").read().split()]
        self.rate = values[0]
        self.q = [(values[1 + n], single(1.0 - values[1 + n])) for n in range(self.N)]
        self.freq, at = {}, 1 + self.N
        for l in range(self.L):
            for k in range(2):
                for a in range(counts[l]):
                    self.freq[l, k, a], at = values[at], at + 1
        self.genotypes, self.ancestry = dict(self.observed), {}

    def recode(self, codes):
        """Allele indices in order of first occurrence; the missing code stays."""
        counts = []
        for l in range(self.L):
            seen = []
            for n in range(self.N):
                for c in range(self.lines):
                    code = codes[n, c, l]
                    if code != self.missing:
                        if code not in seen:
                            seen.append(code)
                        codes[n, c, l] = seen.index(code)
            counts.append(len(seen))
        return codes, counts

    def kernel(self, n, l, frm, to):
        d = self.distances[l]
        c = 0.0 if d < 0 else math.exp(-self.rate * d)
        return (1 - c) * self.q[n][to] + (c if to == frm else 0.0)

    def p(self, l, k, a):
        return self.freq.get((l, k, a), 0.0)

    def normalised(self, products):
        if sum_in_order(products) < 1e-50:
            products = [x / 1e-50 for x in products]
        total = sum_in_order(products)
        assert total > 0, "zero likelihood"
        return [x / total for x in products]

    def copy_posteriors(self, n, line):
        """Posterior of population 0 per locus for one phased copy."""
        L, g = self.L, self.genotypes
        e = lambda l, k: 1.0 if g[n, line, l] == self.missing else self.p(l, k, g[n, line, l])
        forward, scale = [], []
        for l in range(L):
            if l == 0:
                values = [self.q[n][k] * e(0, k) for k in range(2)]
            else:
                values = [single_sum(forward[-1][kp] * self.kernel(n, l, kp, k) for kp in range(2)) * e(l, k)
                          for k in range(2)]
            scale.append(1.0 / sum_in_order(values))
            forward.append([v * scale[-1] for v in values])
        backward = [[scale[-1]] * 2]
        for l in range(L - 2, -1, -1):
            b = backward[0]
            backward.insert(0, [single_sum((b[kp] * self.kernel(n, l + 1, k, kp)) * e(l + 1, kp)
                                           for kp in range(2)) * scale[l] for k in range(2)])
        return [self.normalised([forward[l][k] * backward[l][k] for k in range(2)])[0] for l in range(L)]

    def pair_posteriors(self, n):
        """Per locus, the posteriors of the pairs (0, 0) and (1, 0): copy 1 from population 0."""
        L, g, phi = self.L, self.genotypes, 0.5
        pairs = [(i, j) for i in range(2) for j in range(2)]
        f = lambda l, k, a: 1.0 if a == self.missing else single(self.p(l, k, a))
        listed = lambda l, i, j: f(l, i, g[n, 0, l]) * f(l, j, g[n, 1, l])
        swapped = lambda l, i, j: f(l, i, g[n, 1, l]) * f(l, j, g[n, 0, l])
        mixed = lambda l, i, j: phi * listed(l, i, j) + (1 - phi) * swapped(l, i, j)
        K = lambda l, frm, to: self.kernel(n, l, frm, to)
        markov = lambda l, ip, jp, i, j: (((phi * K(l, ip, i)) * K(l, jp, j))
                                          + (((1 - phi) * K(l, jp, i)) * K(l, ip, j)))
        forward, scale = [], []
        for l in range(L):
            F = forward[-1] if forward else None
            if l == 0:
                values = [(self.q[n][i] * self.q[n][j]) * (mixed if self.mixture else listed)(0, i, j)
                          for i, j in pairs]
            elif self.mixture:
                values = [single_sum(F[s] * (K(l, ip, i) * K(l, jp, j)) for s, (ip, jp) in enumerate(pairs))
                          * mixed(l, i, j) for i, j in pairs]
            else:
                values = [sum_in_order([(F[s] * listed(l, i, j)) * markov(l, ip, jp, i, j)
                                        for s, (ip, jp) in enumerate(pairs)]) for i, j in pairs]
            scale.append(1.0 / sum_in_order(values))
            forward.append([v * scale[-1] for v in values])
        backward = [[scale[-1]] * 4]
        for l in range(L - 2, -1, -1):
            b = backward[0]
            if self.mixture:
                terms = lambda i, j: (((b[s] * K(l + 1, i, ip)) * K(l + 1, j, jp)) * mixed(l + 1, ip, jp)
                                      for s, (ip, jp) in enumerate(pairs))
            else:
                terms = lambda i, j: ((b[s] * listed(l + 1, ip, jp)) * markov(l + 1, i, j, ip, jp)
                                      for s, (ip, jp) in enumerate(pairs))
            backward.insert(0, [single_sum(terms(i, j)) * scale[l] for i, j in pairs])
        posteriors = [self.normalised([forward[l][s] * backward[l][s] for s in range(4)]) for l in range(L)]
        return [[post[0], post[2]] for post in posteriors]

    def values(self, n):
        """Per locus, the ancestry values of individual n: one per copy (phased) or the pair entries."""
        if self.phased:
            copies = [self.copy_posteriors(n, line) for line in range(self.lines)]
            return [[copy[l] for copy in copies] for l in range(self.L)]
        return self.pair_posteriors(n)

    def members(self, v):
        return [n for n in range(self.N) if self.phenotype[n] == v]

    def scan(self, v):
        results = {n: self.values(n) for n in self.members(v)}
        divisor = single(float(len(results) * (self.lines if self.phased else 1)))
        series = []
        for l in range(self.L):
            total = 0.0
            for n in results:
                for value in results[n][l]:
                    total = single(total + value)
            series.append(single(total / divisor) if divisor else math.nan)
        return series

    def simulate(self, n):
        for line in range(self.lines):
            for l in range(self.L):
                assert self.pop[n] in (1, 2, 3)
                if self.pop[n] in (1, 2):
                    a = float(self.pop[n] - 1)
                else:
                    q = self.q[n][1]
                    d = self.distances[l]
                    c = 0.0 if d < 0 else math.exp(-self.rate * d)
                    a = q if l == 0 else ((1 - c) * q if self.ancestry[n, line, l - 1] == 0 else c + (1 - c) * q)
                state = self.random.bernoulli(a)
                self.ancestry[n, line, l] = state
                if self.observed[n, line, l] == self.missing:
                    self.genotypes[n, line, l] = self.missing
                else:
                    self.genotypes[n, line, l] = self.random.bernoulli(1 - self.p(l, state, 0))

    def null_variance(self, v):
        members, B = self.members(v), self.reps
        copies = self.lines if self.phased else 1
        total = [0.0] * self.L
        for n in members:
            draws = []
            for _ in range(B):
                self.simulate(n)
                values = self.values(n)
                draws.append([values[l] if self.phased else [sum_in_order(values[l])] for l in range(self.L)])
            for l in range(self.L):
                for h in range(copies):
                    x = [draws[r][l][h] for r in range(B)]
                    mean = sum_in_order(x) / B
                    s1 = sum_in_order([xi - mean for xi in x])
                    s2 = sum_in_order([(xi - mean) ** 2.0 for xi in x])
                    total[l] += (s2 - s1 ** 2.0 / B) / (B - 1)
        return [t / (len(members) * copies) ** 2.0 for t in total]

    def analyse(self):
        files = {"_acas": self.scan(1)}
        controls = [0.0] * self.L
        if self.whichtest == 2:
            controls = files["_actr"] = self.scan(0)
        cases = files["_acas"]
        case_var = self.null_variance(1)
        files["_test1"] = test1(cases, case_var)
        if self.whichtest == 2:
            control_var = self.null_variance(0)
            files["_test_ctr"] = test1(controls, control_var)
            files["_test2"] = test2(cases, controls, case_var, control_var)
        extremes1, extremes2 = [], []
        for _ in range(self.extremes):
            for n in range(self.N):
                if self.phenotype[n] == 1 or (self.phenotype[n] == 0 and self.whichtest == 2):
                    self.simulate(n)
            cases = self.scan(1)
            extremes1.append(abs_max(test1(cases, case_var)))
            if self.whichtest == 2:
                extremes2.append(abs_max(test2(cases, self.scan(0), case_var, control_var)))
        if self.extremes > 0:
            files["_extrs1"] = extremes1
            if self.whichtest == 2:
                files["_extrs2"] = extremes2
        return files


def sum_in_order(values):
    total = 0.0
    for v in values:
        total += v
    return total


def single_sum(terms):
    total = 0.0
    for t in terms:
        total = single(total + t)
    return total


def quotient(a, b):
    if math.isnan(a) or math.isnan(b) or (a == 0 and b == 0):
        return math.nan
    return a / b if b != 0 else math.copysign(math.inf, a)


def test1(series, variance):
    centre = sum_in_order(series) / len(series)
    return [quotient(x - centre, math.sqrt(v) if v >= 0 else math.nan) for x, v in zip(series, variance)]


def test2(cases, controls, case_var, control_var):
    case_centre = sum_in_order(cases) / len(cases)
    control_centre = sum_in_order(controls) / len(controls)
    out = []
    for x, y, u, w in zip(cases, controls, case_var, control_var):
        deviation = math.sqrt(u + w) if u + w >= 0 else math.nan
        out.append(quotient((x - case_centre) - (y - control_centre), deviation))
    return out


def abs_max(series):
    largest = 0.0
    for x in series:
        if abs(x) > abs(largest):
            largest = x
    return largest


def field(x):
    if math.isnan(x):
        return "  nan "
    if math.isinf(x):
        return "  inf " if x > 0 else " -inf "
    return "%5.5f " % x


if __name__ == "__main__":
    for suffix, series in Run(sys.argv[1]).analyse().items():
        print(suffix + "\t" + "".join(field(x) for x in series))
