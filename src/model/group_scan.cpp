// Genome scan: the average posterior ancestry from population 0 of one
// phenotype group, locus by locus. Members run on several threads; their
// values are added to the per-locus sums in file order, so the single-
// precision sums round exactly as one member after another would.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "base/ordered_run.h"
#include "model/group_scan.h"
#include "model/kernel.h"
#include "model/lanes.h"

namespace veltro {

namespace {

// What a worker leaves behind for the step that runs in file order. Slots are reused from member
// to member, so the two float vectors must be cleared before values are appended.
struct ScanSlot {
  int member = 0;
  std::vector<double> terms;
  std::vector<float> ancestry;  // formed only when the caller keeps it or its spread
  std::vector<float> copies;    // kept only when the caller asks for them
};

}  // namespace

int AncestryTermsPerLocus(const Settings& settings) {
  return settings.PHASED != 0 ? settings.LINES : settings.MAXPOPS;
}

void MemberAncestryTerms(const Settings& s, const std::vector<double>& posteriors, std::vector<double>& terms) {
  const int perLocus = AncestryTermsPerLocus(s);
  // A reused vector needs no clearing, since the loops below overwrite every entry.
  terms.resize(static_cast<std::size_t>(CountOf({s.NUMLOCI, perLocus})));
  for (int l = 0; l < s.NUMLOCI; ++l) {
    double* at = terms.data() + static_cast<std::size_t>(std::int64_t{l} * perLocus);
    for (int t = 0; t < perLocus; ++t) {
      // Unphased terms are the pairs whose copy 1 is from population 0. They stay separate because
      // the float sum rounds after each addition: 16777216 plus 0.75 twice stays 16777216, while
      // adding 1.5 at once gives 16777218.
      at[t] = s.PHASED != 0 ? AncestryFromFirstPopulation(s, posteriors, t, l)
                            : posteriors[PairPosterior(s, t, 0, l)];
    }
  }
}

void AppendMemberAncestry(const Settings& s, const std::vector<double>& posteriors, std::vector<float>& ancestry) {
  // Unphased data gives one value whatever the line, so a single pass divided by 1 suffices.
  const int copies = s.PHASED != 0 ? s.LINES : 1;
  for (int l = 0; l < s.NUMLOCI; ++l) {
    double sum = 0.0;
    for (int line = 0; line < copies; ++line) sum += AncestryFromFirstPopulation(s, posteriors, line, l);
    ancestry.push_back(static_cast<float>(sum / copies));
  }
}

void AppendCopyAncestry(const Settings& s, const std::vector<double>& posteriors, std::vector<float>& ancestry) {
  for (int l = 0; l < s.NUMLOCI; ++l) {
    if (s.PHASED != 0) {
      for (int line = 0; line < s.LINES; ++line) {
        ancestry.push_back(static_cast<float>(AncestryFromFirstPopulation(s, posteriors, line, l)));
      }
      continue;
    }
    // AncestryFromFirstPopulation ignores its line for unphased data and gives copy 1, so copy 0
    // has to be summed here over the populations of copy 1.
    double copy0 = 0.0;
    for (int j = 0; j < s.MAXPOPS; ++j) copy0 += posteriors[PairPosterior(s, 0, j, l)];
    ancestry.push_back(static_cast<float>(copy0));
    ancestry.push_back(static_cast<float>(AncestryFromFirstPopulation(s, posteriors, 1, l)));
  }
}

void AddAncestryTerms(const Settings& s, const std::vector<double>& terms, std::vector<float>& sums) {
  const int perLocus = AncestryTermsPerLocus(s);
  for (int l = 0; l < s.NUMLOCI; ++l) {
    const double* at = terms.data() + static_cast<std::size_t>(std::int64_t{l} * perLocus);
    float& sum = sums[static_cast<std::size_t>(l)];
    // Rounding at every step makes the result depend on the order of both terms and members.
    for (int t = 0; t < perLocus; ++t) sum = AddSingle(sum, at[t]);
  }
}

void GroupAncestry(const Settings& s, const std::vector<float>& sums, std::int64_t members,
                   std::vector<double>& groupAncestry) {
  const std::int64_t copies = s.PHASED != 0 ? members * s.LINES : members;
  const float divisor = static_cast<float>(copies);
  for (int l = 0; l < s.NUMLOCI; ++l) {
    const float mean = sums[static_cast<std::size_t>(l)] / divisor;
    groupAncestry[static_cast<std::size_t>(l)] = static_cast<double>(mean);
  }
}

std::vector<int> GroupMembers(const InputData& data, int v) {
  std::vector<int> members;
  for (std::size_t n = 0; n < data.Individuals.size(); ++n) {
    if (data.Individuals[n].phenotype == v) members.push_back(static_cast<int>(n));
  }
  return members;
}

void GetGenomeValues(const Settings& settings, int v, std::vector<double>& groupAncestry,
                     const InputData& data, const Estimates& estimates, const GenotypeTable& Genotypes,
                     std::vector<HmmWork>& workers, std::vector<float>* memberAncestry, GroupSpread* spread,
                     std::vector<float>* copyAncestry) {
  const std::vector<int> members = GroupMembers(data, v);
  std::vector<float> sums(static_cast<std::size_t>(settings.NUMLOCI), 0.0f);
  // The fixed number of slots ties the memory for pending results to the number of workers, not to
  // the size of the group.
  std::vector<ScanSlot> slots(4 * workers.size());
  RunInOrder(
      static_cast<int>(workers.size()), static_cast<std::int64_t>(members.size()), slots,
      [&](std::int64_t i, ScanSlot& slot) { slot.member = members[static_cast<std::size_t>(i)]; },
      [&](std::int64_t, ScanSlot& slot, int worker) {
        // The buffers belong to the worker and its next member overwrites them, so whatever the
        // ordered step needs is copied into the slot here. Nothing shared between members is
        // written in this step.
        HmmWork& work = workers[static_cast<std::size_t>(worker)];
        const int* const copies = ExpandCopies(settings, Genotypes, slot.member, work.Copies);
        MyHMM(settings, slot.member, data, estimates, copies, work);
        MemberAncestryTerms(settings, work.Posteriors, slot.terms);
        // The spread is built from the same per-locus floats, so they are formed even when the
        // caller does not keep them.
        if (memberAncestry != nullptr || spread != nullptr) {
          slot.ancestry.clear();
          AppendMemberAncestry(settings, work.Posteriors, slot.ancestry);
        }
        if (copyAncestry != nullptr) {
          slot.copies.clear();
          AppendCopyAncestry(settings, work.Posteriors, slot.copies);
        }
      },
      [&](std::int64_t, ScanSlot& slot, const std::exception_ptr& failure) {
        // Rethrown before the slot is read, so a failed member adds nothing to the sums or to the
        // optional outputs.
        if (failure) std::rethrow_exception(failure);
        AddAncestryTerms(settings, slot.terms, sums);
        if (memberAncestry != nullptr) {
          // The slot holds every locus, because the spread below reads the full row; only the
          // values kept for the caller are cut down to the chains.
          AppendChainLoci(slot.ancestry.data(), slot.ancestry.size(), estimates.Chains, *memberAncestry);
        }
        if (spread != nullptr) {
          const float* row = slot.ancestry.data();
          AddMember(row, MemberCentre(row, settings.NUMLOCI), settings.NUMLOCI, *spread);
        }
        if (copyAncestry != nullptr) copyAncestry->insert(copyAncestry->end(), slot.copies.begin(), slot.copies.end());
      });
  GroupAncestry(settings, sums, static_cast<std::int64_t>(members.size()), groupAncestry);
}

}  // namespace veltro
