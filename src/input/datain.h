// Genotype input: the data file reader, its diagnostics and the allele
// recoding.
#pragma once

#include <string>
#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "base/genotype_table.h"
#include "input/allele_numbering.h"
#include "input/block_reader.h"
#include "input/genotype_file.h"

namespace veltro {

// Reads the data file at path into data (names, distances, individuals,
// phase values), Genotypes (sized by the caller) and numbering (reset here):
// a copy whose code is settings.MISSING stays missing, any other gets the
// index numbering gives its code at that locus. Every problem of the file is
// reported, then the layout report is printed and the run ends through Kill;
// a file that ends early stops at once. Prints the ECHODATA listing after a
// successful read.
// plan.threads of 1 or more reads the individuals' rows of a clean file in
// blocks on that many threads (input/block_reader.h): the same result, the
// same console text.
// With source, the individuals and genotypes come from the binary genotype
// file beside path when it matches (input/genotype_file.h), the header rows
// from path; source says which was read, and why a binary file was not.
void ReadInputFile(const Settings& settings, const std::string& path, InputData& data,
                   GenotypeTable& Genotypes, AlleleNumbering& numbering, const BlockPlan& plan = BlockPlan{},
                   GenotypeSource* source = nullptr);

// The map distances of the data file at path, from its header rows alone
// (NUMLOCI zeros without MAPDISTANCES), so that a run knows its chromosomes
// before it sizes the genotype table. A header that ends early ends the run
// as ReadInputFile reports it.
std::vector<double> ReadMapDistances(const Settings& settings, const std::string& path);

// The most ReadInputFile holds beside the arrays it fills, for a file of
// fileBytes bytes whose loci have two codes each: the stream's buffer, the
// block reader's buffer (plan.threads of 1 or more) and the numbering.
std::int64_t ReadingBytes(const Settings& settings, const BlockPlan& plan, std::int64_t fileBytes);

// Largest number of distinct non-missing codes at any locus; prints the
// "Number of alleles per locus" summary.
int FindMaxAlleles(const Settings& settings, const AlleleNumbering& numbering);

// Fills coding.NumAlleles and coding.Translation (sized by the caller) from
// the codes numbered while reading, and returns the recoded missing code,
// which the caller stores in MISSING: the file's code, or -9 when that lies
// in 0..MAXALLELES-1. Needs MAXALLELES set; a locus with more codes than
// MAXALLELES is a program error that ends the run.
int CountAlleles(const Settings& settings, const AlleleNumbering& numbering, AlleleCoding& coding);

}  // namespace veltro
