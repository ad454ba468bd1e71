// Data file reader internals: the open stream, field reads and conversions.
//
// The data file is a stream of tokens (runs of characters other than blank,
// tab and line feed; a carriage return belongs to its token). Line breaks
// carry no meaning to the reader. Each field is read with a width; a longer
// token is cut to that width and its rest skipped, so it never shifts the
// next field.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "input/block_reader.h"
#include "base/genotype_table.h"
#include "input/allele_numbering.h"
#include "input/data_format.h"
#include "input/genotype_file.h"

namespace veltro {

// The data file being read: its name, which the layout report reopens, and
// the one stream INPUT on it. Closes INPUT when it goes away, so a run ended
// through Kill leaves no stream behind.
struct DataInput {
  std::string path;
  std::FILE* INPUT = nullptr;

  DataInput() = default;
  DataInput(const DataInput&) = delete;
  DataInput& operator=(const DataInput&) = delete;
  ~DataInput() { Close(); }

  void Close() {
    if (INPUT != nullptr) std::fclose(INPUT);
    INPUT = nullptr;
  }
};

// Reads the next token from stream, keeping its first width characters
// (width 1..15) in text; embedded zero bytes are kept as they are. The rest of
// a longer token is skipped. Returns false, text untouched, at the end of the
// file before any character of a token.
bool ReadField(std::FILE* stream, int width, std::string& text);

// Decimal integer of text: leading white space, an optional sign and the
// digits after it, up to the first other character; 0 without digits.
// Saturates at the int range instead of overflowing.
int DecimalInteger(const std::string& text);

// Decimal real of text: leading white space, then the longest prefix of the
// form [sign]digits[.digits][e[sign]digits]; 0 without digits. Hexadecimal,
// "inf" and "nan" are not decimal and give what their decimal prefix gives.
double DecimalReal(const std::string& text);

// Whether text is written in the characters of a decimal number only
// (digits, '+', '-', '.', 'e', 'E') with at least one digit: a test of the
// characters, not of the form ("1-2" passes; DecimalReal reads its prefix).
bool LooksLikeNumber(const std::string& text);

// Opens path for reading as input.INPUT, closing what it held, and records
// the path. Prints "Unable to open the file %s.\n" and calls Kill when the
// file cannot be opened or is a folder.
void OpenData(const std::string& path, DataInput& input);

// Reads the whole data file from input.INPUT into data, Genotypes and
// numbering (as ReadInputFile, input/datain.h); the sizes of data and
// Genotypes must be those the settings call for (caller-allocated).
// Prints a warning for every problem found and goes on; at the end, if there
// was any, prints the layout report and calls Kill. An early end of the file
// stops at once (WarnEOF). Returns only after a clean read.
// With plan.threads of 1 or more the individuals' rows of a clean file are
// read in blocks (input/block_reader.h), with the same result. With source,
// as ReadInputFile.
void ReadData(const Settings& settings, DataInput& input, InputData& data, GenotypeTable& Genotypes,
              AlleleNumbering& numbering, const BlockPlan& plan = BlockPlan{}, GenotypeSource* source = nullptr);

}  // namespace veltro
