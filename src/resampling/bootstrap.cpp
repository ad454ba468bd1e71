#include "resampling/bootstrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "base/ordered_run.h"
#include "resampling/simulate.h"
#include "resampling/stream_cut.h"

namespace veltro {

void ReplicateMoments(const double* values, int replicates, double& mean, double& variance) {
  const double count = replicates;
  double sum = 0.0;
  for (int r = 0; r < replicates; ++r) sum += values[r];
  mean = sum / count;
  // S1 is zero up to rounding; subtracting S1^2 / B removes that rounding.
  double s1 = 0.0;
  double s2 = 0.0;
  for (int r = 0; r < replicates; ++r) {
    const double deviation = values[r] - mean;
    s1 += deviation;
    s2 += std::pow(deviation, 2.0);
  }
  variance = (s2 - std::pow(s1, 2.0) / count) / (count - 1.0);
}

namespace {

struct BootstrapSlot {
  int member = 0;
  RandomSource random;            // where this member's draws start (several threads)
  std::vector<double> variances;  // l * H + h
};

// Sizes a thread's buffers on its first member; a no-op afterwards.
void SizeBootstrapWork(const Settings& s, BootstrapWork& work) {
  work.ReplicateValues.resize(static_cast<size_t>(CountOf({ValuesPerLocus(s), s.NUMLOCI, std::max(s.MCREPS, 0)})));
  work.ReplicateGenotypes.resize(static_cast<size_t>(CountOf({kReplicateBatch, s.LINES, s.NUMLOCI})));
  work.ReplicateHmm.resize(kReplicateBatch);
  for (HmmWork& replicate : work.ReplicateHmm) {
    replicate.ForwardProbs.resize(static_cast<size_t>(HmmStateCount(s)));
    replicate.ScaleFactors.resize(static_cast<size_t>(HmmScaleCount(s)));
    replicate.Posteriors.resize(static_cast<size_t>(HmmPosteriorCount(s)));
  }
}

// All MCREPS replicates of member n, drawn from random in replicate order,
// then its variance per locus and copy. The replicates are simulated a batch
// at a time and the batch analysed side by side. Each replicate set starts
// as the member's observed copies, whose missing pattern every draw keeps.
void BootstrapMember(const Settings& s, RandomSource& random, int n, const InputData& data,
                     const std::vector<int>& NumAlleles, const Estimates& estimates, const GenotypeTable& Genotypes,
                     BootstrapWork& work, std::vector<double>& variances) {
  const int copies = ValuesPerLocus(s);
  const std::int64_t replicates = std::max(s.MCREPS, 0);
  SizeBootstrapWork(s, work);
  const std::ptrdiff_t setSize = static_cast<std::ptrdiff_t>(CountOf({s.LINES, s.NUMLOCI}));
  int* const batchCopies = ExpandCopies(s, Genotypes, n, work.ReplicateGenotypes);
  for (int set = 1; set < kReplicateBatch; ++set) {
    std::copy(batchCopies, batchCopies + setSize, batchCopies + set * setSize);
  }
  std::vector<const int*> sets;
  for (std::int64_t first = 0; first < replicates; first += kReplicateBatch) {
    const int batch = static_cast<int>(std::min<std::int64_t>(kReplicateBatch, replicates - first));
    sets.clear();
    for (int set = 0; set < batch; ++set) {
      int* const copy = batchCopies + set * setSize;
      SimulateData(s, random, n, estimates, data, NumAlleles, copy);
      sets.push_back(copy);
    }
    MyHMMSets(s, n, data, estimates, sets, work.ReplicateHmm);
    // The batch's values of a locus and copy are neighbours in ReplicateValues.
    for (int l = 0; l < s.NUMLOCI; ++l) {
      for (int h = 0; h < copies; ++h) {
        double* const values = work.ReplicateValues.data() + (std::int64_t{l} * copies + h) * replicates + first;
        for (int set = 0; set < batch; ++set)
          values[set] = AncestryFromFirstPopulation(s, work.ReplicateHmm[static_cast<size_t>(set)].Posteriors, h, l);
      }
    }
  }
  variances.resize(static_cast<size_t>(CountOf({s.NUMLOCI, copies})));
  for (std::int64_t at = 0; at < CountOf({s.NUMLOCI, copies}); ++at) {
    double mean = 0.0;
    ReplicateMoments(work.ReplicateValues.data() + at * replicates, s.MCREPS, mean,
                     variances[static_cast<size_t>(at)]);
  }
}

}  // namespace

int ValuesPerLocus(const Settings& settings) { return settings.PHASED != 0 ? settings.LINES : 1; }

std::int64_t BootstrapWorkBytes(const Settings& settings) {
  const std::int64_t values = CountOf({ValuesPerLocus(settings), settings.NUMLOCI, settings.MCREPS});
  const std::int64_t hmm = SumOfBytes(SumOfBytes(HmmStateCount(settings), HmmScaleCount(settings)),
                                      HmmPosteriorCount(settings));
  const std::int64_t doubles = SumOfBytes(values, CountOf({kReplicateBatch, hmm}));
  return SumOfBytes(CountOf({doubles, static_cast<std::int64_t>(sizeof(double))}),
                    CountOf({kReplicateBatch, settings.LINES, settings.NUMLOCI,
                             static_cast<std::int64_t>(sizeof(int))}));
}

void GetGenomeMoments(const Settings& s, RandomSource& random, int v, std::vector<double>& nullVariance,
                      const InputData& data, const std::vector<int>& NumAlleles, const Estimates& estimates,
                      const GenotypeTable& Genotypes, std::vector<BootstrapWork>& workers, Progress* meter) {
  const std::vector<int> members = GroupMembers(data, v);
  const int copies = ValuesPerLocus(s);
  const std::int64_t replicates = std::max(s.MCREPS, 0);
  std::vector<double> sums(static_cast<size_t>(s.NUMLOCI), 0.0);
  std::vector<BootstrapSlot> slots(4 * workers.size());
  int progress = 0;
  const int threads = static_cast<int>(workers.size());
  StreamCut stream(random, threads);
  RunInOrder(
      threads, static_cast<std::int64_t>(members.size()), slots,
      [&](std::int64_t i, BootstrapSlot& slot) {
        slot.member = members[static_cast<size_t>(i)];
        stream.Claim(slot.random, replicates * SimulationDraws(s, slot.member, Genotypes));
      },
      [&](std::int64_t, BootstrapSlot& slot, int worker) {
        const size_t w = static_cast<size_t>(worker);
        BootstrapMember(s, stream.ForUnit(slot.random), slot.member, data, NumAlleles, estimates, Genotypes,
                        workers[w], slot.variances);
      },
      [&](std::int64_t, BootstrapSlot& slot, const std::exception_ptr& failure) {
        if (++progress == 10) {
          std::printf("%d ", slot.member);
          std::fflush(stdout);
          progress = 0;
        }
        if (failure) std::rethrow_exception(failure);
        if (meter != nullptr) meter->Step();
        for (int l = 0; l < s.NUMLOCI; ++l) {
          double& sum = sums[static_cast<size_t>(l)];
          for (int h = 0; h < copies; ++h) sum += slot.variances[static_cast<size_t>(std::int64_t{l} * copies + h)];
        }
      });

  const double divisor = std::pow(static_cast<double>(members.size()) * copies, 2.0);
  for (int l = 0; l < s.NUMLOCI; ++l) nullVariance[static_cast<size_t>(l)] = sums[static_cast<size_t>(l)] / divisor;
}

}  // namespace veltro
