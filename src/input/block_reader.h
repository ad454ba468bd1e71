// The individuals' rows of a data file read in blocks on several threads.
//
// A block of the file (up to 16 MB) is cut at separators into parts,
// one a thread. Each part counts its tokens, which gives every token its
// place in the file and so its field (the layout is fixed by the settings);
// then each checks its tokens and stores the allele indices of the codes the
// numbering has, collecting those it lacks; these are numbered in file order
// (part after part), and the parts that met them store the rest. The result
// is the one the token reader gives, entry for entry.
//
// Only clean files take this way: every genotype, population, flag and
// phenotype an integer of at most 9 characters (an optional minus and
// digits), later rows repeating the first row's columns, no phase rows, a
// file that can be repositioned, no locus with more codes than a byte
// indexes. Anything else, whatever the token reader would warn about or
// treat specially, makes the reader give up before the caller has used
// anything, so that the token reader reads the file again and prints
// exactly what it prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/arrays.h"
#include "base/genotype_table.h"
#include "input/allele_numbering.h"

namespace veltro {

struct BlockPlan {
  int threads = 0;                                // parts per block; 0: the token reader alone
  std::size_t blockBytes = std::size_t{1} << 24;  // bytes read at a time (more when one token is longer)
  std::size_t partBytes = std::size_t{1} << 18;   // fewest bytes of a part (of all but a block's only part)
};

// The most the block reader's buffer takes for a file of fileBytes bytes: a
// block of plan.blockBytes (or the whole file, when smaller), and while the
// buffer grows to it, the half-size buffer before.
std::int64_t BlockBufferBytes(const BlockPlan& plan, std::int64_t fileBytes);

// Reads the NUMINDS individuals' rows from the position of stream on (just
// after the marker-name and distance rows) into data.Individuals, Genotypes
// and numbering, and leaves stream just after the last of their tokens.
// Returns false when the file is not clean in the sense above; what it
// stored is then to be read again (the token reader overwrites every entry
// and starts the numbering afresh), and stream is at an unspecified place.
bool ReadIndividualsInBlocks(const Settings& settings, std::FILE* stream, const BlockPlan& plan,
                             InputData& data, GenotypeTable& Genotypes, AlleleNumbering& numbering);

}  // namespace veltro
