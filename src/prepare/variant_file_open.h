// Opens a VCF or BCF with htslib, which finds the format from the content
// whatever the name. Debian compresses the files it ships as documentation
// once more with gzip (a BCF or bgzipped VCF inside plain gzip, named
// ".bcf.gz" or ".vcf.gz.gz"), and htslib does not look inside that layer:
// such a file is unwrapped into memory and opened from there.
#pragma once

#include <htslib/hts.h>

#include <cstdint>
#include <memory>
#include <string>

namespace veltro::prepare {

struct HtsFileCloser {
  void operator()(htsFile* file) const { hts_close(file); }
};

struct VariantFile {
  std::unique_ptr<htsFile, HtsFileCloser> file;  // null when it cannot be opened
  std::uint64_t size = UINT64_MAX;  // bytes of what htslib reads (the file, or its unwrapped layer); unknown: UINT64_MAX
  bool unwrapped = false;           // the file was gzip around a compressed file
};

// Opens path for reading. Never throws: a file that cannot be opened gives a
// null file with errno set (ENOEXEC from htslib for content of no format it
// knows; EIO for an outer gzip layer that cannot be read whole).
VariantFile OpenVariantFile(const std::string& path);

}  // namespace veltro::prepare
