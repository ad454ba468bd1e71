/*
 * Writes a prepared run in two forms, text and packed binary, from the same marker-major
 * genotypes. Both writers take the samples in blocks, transpose each block so that a sample's loci
 * lie side by side, and emit copy 0 and then copy 1, so their genotype rows correspond one to one.
 * The text file has to be written first, because the binary head describes it. Neither writer
 * flushes or closes its output; that stays with the caller.
 */
#include "prepare/data_file_writer.h"

#include "input/genotype_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace veltro::prepare {
namespace {

constexpr std::size_t kBlock = 64;  // samples transposed at a time

// The code text of each allele copy value, padded to four bytes so that each
// is copied as one word.
constexpr char kCodeText[4][4] = {{' ', '1', 0, 0}, {' ', '2', 0, 0}, {' ', '-', '9', 0}, {' ', '-', '9', 0}};
// Bytes of kCodeText that count for each value: the blank and the code, without the zero padding.
constexpr std::size_t kCodeLength[] = {2, 2, 3, 3};

bool WriteRow(std::FILE* out, const std::string& text) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); }

// The genotypes of count samples from begin, sample-major: block[b * loci + l].
void TransposeBlock(const PreparedRun& run, std::size_t begin, std::size_t count, std::vector<std::uint8_t>& block) {
  const std::size_t loci = run.data.markers.size();
  const std::size_t samples = run.data.samples.size();
  for (std::size_t l = 0; l < loci; ++l) {
    // Genotypes lie marker by marker, samples entries each: with 100 samples, marker 2 of sample
    // 64 is entry 2 * 100 + 64 = 264.
    const std::uint8_t* column = &run.data.genotypes[l * samples + begin];
    for (std::size_t b = 0; b < count; ++b) block[b * loci + l] = column[b];
  }
}

// The text code of each allele copy value; 0 missing.
constexpr int kCode[4] = {1, 2, 0, 0};

// Each locus's codes in order of first occurrence in the text file (sample
// by sample, copy 0 before copy 1), and per locus the index of each copy
// value in that list (3: missing).
void NumberCodes(const PreparedRun& run, std::vector<std::vector<int>>& codes,
                 std::vector<std::array<std::uint8_t, 4>>& index) {
  const std::size_t loci = run.data.markers.size();
  const std::size_t samples = run.data.samples.size();
  codes.assign(loci, {});
  index.assign(loci, {3, 3, 3, 3});
  for (std::size_t l = 0; l < loci; ++l) {
    // The scan of a locus ends once both codes are numbered. If the first sample's copies are 1
    // and then 0, codes becomes {2, 1}, with index 0 for value 1 and index 1 for value 0. A locus
    // with no called allele keeps an empty list and index 3 throughout.
    for (std::size_t b = 0; b < samples && codes[l].size() < 2; ++b) {
      for (int copy = 0; copy < 2; ++copy) {
        const std::uint8_t value = CopyOf(run.data.genotypes[l * samples + b], copy);
        // Missing values are passed over and so keep index 3, which also marks a value not
        // numbered yet; a repeated value must not add its code twice.
        if (kCode[value] == 0 || index[l][value] != 3) continue;
        index[l][value] = static_cast<std::uint8_t>(codes[l].size());
        codes[l].push_back(kCode[value]);
      }
    }
  }
}

}  // namespace

std::string DataFieldProblem(const std::string& text) {
  if (text.empty()) return "is empty";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ') return "holds a blank";
    if (byte < 0x20 || byte == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", byte);
      return std::string("holds a control character (byte ") + code + ")";
    }
  }
  return "";
}

std::string MapDistanceText(const std::vector<Marker>& markers, std::size_t l) {
  if (l == 0 || markers[l].autosome != markers[l - 1].autosome) return "-1";
  char text[64];
  // Centimorgans over 100 are Morgans: a step of 1.5 cM gives "0.015000", and one under 0.00005 cM
  // rounds to "0.000000".
  std::snprintf(text, sizeof text, "%.6f", (markers[l].cm - markers[l - 1].cm) / 100.0);
  return text;
}

bool WriteDataFile(std::FILE* out, const PreparedRun& run) {
  const std::vector<Marker>& markers = run.data.markers;
  const std::size_t loci = markers.size();
  const std::size_t samples = run.data.samples.size();
  std::string row;
  for (std::size_t l = 0; l < loci; ++l) row += (l > 0 ? " " : "") + run.markerNames[l];
  row += '\n';
  for (std::size_t l = 0; l < loci; ++l) row += (l > 0 ? " " : "") + MapDistanceText(markers, l);
  row += '\n';
  if (!WriteRow(out, row)) return false;
  std::vector<std::uint8_t> block(kBlock * loci);
  std::vector<char> text(3 * loci + 64);  // the head, three bytes per code, one spare for the last word
  // The last block may be short: 150 samples go as 64, 64 and 22.
  for (std::size_t begin = 0; begin < samples; begin += kBlock) {
    const std::size_t count = std::min(kBlock, samples - begin);
    TransposeBlock(run, begin, count, block);
    for (std::size_t b = 0; b < count; ++b) {
      const Sample& sample = run.data.samples[begin + b];
      const std::string head = run.labels[begin + b] + " 3 " + std::to_string(sample.phenotype);
      for (int copy = 0; copy < 2; ++copy) {
        char* at = text.data();
        std::memcpy(at, head.data(), head.size());
        at += head.size();
        for (std::size_t l = 0; l < loci; ++l) {
          const std::uint8_t value = CopyOf(block[b * loci + l], copy);
          // Four bytes are always copied, but at advances only by the code's own length, so the
          // next code or the line feed overwrites the padding. Values 0, 2, 1 give " 1 -9 2", 7
          // bytes. The final copy can reach one byte past its code, which is why the buffer keeps
          // a spare.
          std::memcpy(at, kCodeText[value], 4);
          at += kCodeLength[value];
        }
        *at++ = '\n';
        const std::size_t length = static_cast<std::size_t>(at - text.data());
        if (std::fwrite(text.data(), 1, length, out) != length) return false;
      }
    }
  }
  return true;
}

bool WriteBinaryGenotypes(std::FILE* out, const PreparedRun& run, const std::string& textPath) {
  const std::size_t loci = run.data.markers.size();
  const std::size_t samples = run.data.samples.size();
  GenotypeFileHeader header;
  header.individuals = samples;
  header.loci = loci;
  // Comes before any write to out, so an unreadable text file leaves out untouched. The text must
  // be complete and flushed by now, or the header would describe a partial file.
  if (!DescribeTextFile(textPath, header)) return false;
  std::vector<std::vector<int>> codes;
  std::vector<std::array<std::uint8_t, 4>> index;
  NumberCodes(run, codes, index);
  std::vector<GenotypeFileIndividual> individuals;
  for (std::size_t b = 0; b < samples; ++b) individuals.push_back({run.labels[b], 3, run.data.samples[b].phenotype});
  if (!WriteGenotypeFileHead(out, header, codes, individuals)) return false;
  std::vector<std::uint8_t> block(kBlock * loci), indices(loci), row;
  for (std::size_t begin = 0; begin < samples; begin += kBlock) {
    const std::size_t count = std::min(kBlock, samples - begin);
    TransposeBlock(run, begin, count, block);
    for (std::size_t b = 0; b < count; ++b) {
      for (int copy = 0; copy < 2; ++copy) {
        // Packed rows hold positions in the locus's code list, not the codes themselves, so codes
        // and index must come from the same NumberCodes call.
        for (std::size_t l = 0; l < loci; ++l) indices[l] = index[l][CopyOf(block[b * loci + l], copy)];
        PackGenotypeRow(indices.data(), loci, row);
        if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) return false;
      }
    }
  }
  return true;
}

}  // namespace veltro::prepare
