#!/usr/bin/env python3
"""A phased panel of two differentiated populations from r-bioc-snpstats' for.exercise data.

for.exercise holds 1,000 subjects (494 of European ancestry, CEU, and 506 East
Asian, JPT+CHB: simulated with recombination from the HapMap haplotypes) typed
at 28,501 SNPs over the whole of chromosome 10, unphased. This script writes
them as a VCF (R with snpStats: REF the first allele, ALT the second; a missing
call as ./.), phases them with Debian's shapeit4 on the b37 map of chromosome
10 from shapeit4-example (the data's positions are of the HapMap's build; the
map interpolates them), and leaves in --out:

    panel.vcf.gz     phased haplotypes, every call filled in by the phasing
    chr10.b37.gmap.gz the genetic map (pos chr cM)
    labels.tsv       each subject's population (for checking the 2-means split)

which real_haplotypes.py takes as its panel:

    python3 sim/studies/snpstats_panel.py --out /tmp/forexercise [--threads 4]
    python3 sim/studies/real_haplotypes.py --haplotypes /tmp/forexercise/panel.vcf.gz \\
        --haplotype-map /tmp/forexercise/chr10.b37.gmap.gz --region-copies 1 --min-maf 0.3 ...

R, snpStats and shapeit4 are needed only here: scripts/install-build-deps.sh
--panel-study installs them.
"""

import argparse
import os
import subprocess
import tarfile

MAPS = "/usr/share/doc/shapeit4/examples/maps/genetic_maps.b37.tar.gz"

EXPORT = r"""
suppressMessages(library(snpStats))
data(for.exercise)
args <- commandArgs(trailingOnly = TRUE)
counts <- as(snps.10, "numeric")  # copies of the second allele, NA when missing
calls <- matrix("./.", nrow(counts), ncol(counts))
calls[!is.na(counts) & counts == 0] <- "0/0"
calls[!is.na(counts) & counts == 1] <- "0/1"
calls[!is.na(counts) & counts == 2] <- "1/1"
out <- file(args[1], "w")
writeLines(c("##fileformat=VCFv4.2", "##contig=<ID=10>",
             "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">",
             paste(c("#CHROM", "POS", "ID", "REF", "ALT", "QUAL", "FILTER", "INFO", "FORMAT", rownames(counts)),
                   collapse = "\t")), out)
support <- snp.support[colnames(counts), ]
fixed <- paste(support$chromosome, support$position, colnames(counts), support$A1, support$A2, ".", "PASS", ".",
               "GT", sep = "\t")
writeLines(paste(fixed, apply(t(calls), 1, paste, collapse = "\t"), sep = "\t"), out)
close(out)
write.table(data.frame(sample = rownames(subject.support), population = subject.support$stratum),
            args[2], sep = "\t", quote = FALSE, row.names = FALSE)
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True, help="folder for the panel, its map and the labels")
    parser.add_argument("--threads", type=int, default=4, help="threads of the phasing (4)")
    options = parser.parse_args()
    os.makedirs(options.out, exist_ok=True)
    at = lambda name: os.path.join(options.out, name)
    subprocess.run(["Rscript", "-e", EXPORT, at("unphased.vcf"), at("labels.tsv")], check=True)
    subprocess.run(["bcftools", "view", "-Oz", "-o", at("unphased.vcf.gz"), at("unphased.vcf")], check=True)
    subprocess.run(["bcftools", "index", "-f", at("unphased.vcf.gz")], check=True)
    os.remove(at("unphased.vcf"))
    with tarfile.open(MAPS) as maps, open(at("chr10.b37.gmap.gz"), "wb") as target:
        target.write(maps.extractfile("chr10.b37.gmap.gz").read())
    subprocess.run(["shapeit4", "--input", at("unphased.vcf.gz"), "--map", at("chr10.b37.gmap.gz"),
                    "--region", "10", "--thread", str(options.threads), "--seed", "1",
                    "--output", at("panel.vcf.gz"), "--log", at("phasing.log")],
                   check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
