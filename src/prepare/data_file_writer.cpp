#include "prepare/data_file_writer.h"

#include <algorithm>
#include <cstring>

namespace veltro::prepare {
namespace {

constexpr std::size_t kBlock = 64;  // samples transposed at a time

// The code text of each allele copy value, padded to four bytes so that each
// is copied as one word.
constexpr char kCodeText[4][4] = {{' ', '1', 0, 0}, {' ', '2', 0, 0}, {' ', '-', '9', 0}, {' ', '-', '9', 0}};
constexpr std::size_t kCodeLength[] = {2, 2, 3, 3};

bool WriteRow(std::FILE* out, const std::string& text) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); }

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
  for (std::size_t begin = 0; begin < samples; begin += kBlock) {
    const std::size_t count = std::min(kBlock, samples - begin);
    for (std::size_t l = 0; l < loci; ++l) {
      const std::uint8_t* column = &run.data.genotypes[l * samples + begin];
      for (std::size_t b = 0; b < count; ++b) block[b * loci + l] = column[b];
    }
    for (std::size_t b = 0; b < count; ++b) {
      const Sample& sample = run.data.samples[begin + b];
      const std::string head = run.labels[begin + b] + " 3 " + std::to_string(sample.phenotype);
      for (int copy = 0; copy < 2; ++copy) {
        char* at = text.data();
        std::memcpy(at, head.data(), head.size());
        at += head.size();
        for (std::size_t l = 0; l < loci; ++l) {
          const std::uint8_t value = CopyOf(block[b * loci + l], copy);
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

}  // namespace veltro::prepare
