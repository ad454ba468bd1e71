// VCF and BCF input of `veltro prepare` through htslib: the bytes are the
// file (htslib tells the format from them). A bad file must end in a
// PrepareError; htslib must neither crash nor end the process. A clean read
// must give one genotype byte per sample and kept marker, each with two
// known or two missing copies, and markers on autosomes at positions from 1.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "prepare/input_data.h"
#include "prepare/prepare_error.h"
#include "prepare/vcf_file.h"

namespace {

using veltro::prepare::InputData;

char inputPath[] = "/tmp/fuzz_vcf-XXXXXX";

void RemoveInput() { std::remove(inputPath); }

// A file of this process for the input, made once and removed at exit.
const char* InputPath() {
  static const bool made = [] {
    const int fd = mkstemp(inputPath);
    if (fd < 0) std::abort();
    close(fd);
    std::atexit(RemoveInput);
    return true;
  }();
  return made ? inputPath : nullptr;
}

void WriteInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(InputPath(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
}

void RequireSound(const InputData& data) {
  using veltro::prepare::CopyOf;
  using veltro::prepare::kNoAllele;
  if (data.samples.empty() || data.genotypes.size() != data.markers.size() * data.samples.size()) std::abort();
  if (data.inputMarkers < static_cast<long long>(data.markers.size())) std::abort();
  for (const auto& marker : data.markers) {
    if (marker.autosome < 1 || marker.autosome > 22 || marker.bp < 1 || marker.allele1.empty()) std::abort();
  }
  for (const std::uint8_t genotype : data.genotypes) {
    const std::uint8_t a = CopyOf(genotype, 0), b = CopyOf(genotype, 1);
    if (a > kNoAllele || b > kNoAllele || (a == kNoAllele) != (b == kNoAllele)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInput(data, size);
  try {
    RequireSound(veltro::prepare::ReadVcf(InputPath()));
  } catch (const veltro::prepare::PrepareError&) {
  }
  return 0;
}
