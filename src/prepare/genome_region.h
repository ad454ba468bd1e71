// The part of the genome `veltro prepare` keeps, as plink2 users name it:
// --chr with a list of autosomes ("20", "chr20", "1-4,22") and --region
// CHROM:START-END (base pairs from 1, both ends included). A marker is kept
// when it passes both.
#pragma once

#include <array>
#include <string>

namespace veltro::prepare {

struct GenomeRegion {
  std::array<bool, 23> autosomes{};  // by number, from 1; all false: every autosome
  int regionAutosome = 0;            // 0: no --region
  long long start = 0, end = 0;      // of the --region, bp
  std::string text;                  // for the log: "chromosomes 1-4,22; region 20:1000-2000", as given

  // Whether a marker on this autosome (1 to 22) at bp is kept.
  bool Contains(int autosome, long long bp) const;
  // Whether every autosome is kept whole.
  bool Everything() const;
};

// Adds the autosomes of a --chr list to region. Throws UsageError naming
// the item that is no autosome (1 to 22, with or without "chr") or no
// increasing range of them.
void AddChromosomes(const std::string& list, GenomeRegion& region);

// Sets the --region of region. Throws UsageError for text that is not
// CHROM:START-END on an autosome with 1 <= START <= END.
void SetRegion(const std::string& text, GenomeRegion& region);

}  // namespace veltro::prepare
