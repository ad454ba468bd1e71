#include "resampling/stream_cut.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

namespace veltro {
namespace {

// Units of these many rnd() calls, claimed in order and simulated out of
// order, each draw the numbers a one-thread run draws for them, and the
// generator is left after them where one thread leaves it. The units reach
// past the first rounds of the cut.
TEST(StreamCut, UnitsOnThreadsDrawTheOneThreadStream) {
  const std::int64_t stretch = StreamChunks::kStretchDraws;
  const std::vector<std::int64_t> unitCalls = {0, 3, 70000, stretch - 5, 1, 2 * stretch + 17, 250000, 3 * stretch, 9};
  for (int threads : {2, 17}) {  // one thread making the chunks, and three
    RandomSource sequential, cut;
    sequential.Seed(99u);
    cut.Seed(99u);
    std::vector<std::vector<int>> expected;
    for (std::int64_t calls : unitCalls) {
      expected.push_back({});
      for (int i = 0; i < 3 && i < calls; ++i) expected.back().push_back(static_cast<int>(rnd(sequential) * 32768.0));
      SkipRnd(sequential, calls - static_cast<std::int64_t>(expected.back().size()));
    }
    sequential.BaseDraw();  // a draw of the run after the units
    {
      StreamCut stream(cut, nullptr, DrawPurpose::kBootstrap, threads);
      std::vector<UnitStart> starts(unitCalls.size());
      for (std::size_t u = 0; u < unitCalls.size(); ++u) stream.Claim(starts[u], [&] { return unitCalls[u]; });
      for (std::size_t u = unitCalls.size(); u-- > 0;) {
        stream.ForUnit(starts[u], [&](const auto& sets) {
          if constexpr (std::is_same_v<std::decay_t<decltype(sets)>, SequentialSets>) {
            std::vector<int> drawn;
            for (int i = 0; i < 3 && i < unitCalls[u]; ++i) {
              drawn.push_back(static_cast<int>(rnd(sets.ForSet(0)) * 32768.0));
            }
            EXPECT_EQ(drawn, expected[u]) << threads << " threads, unit " << u;
          } else {
            ADD_FAILURE() << "the counter stream, not asked for";
          }
        });
      }
    }
    cut.BaseDraw();
    EXPECT_EQ(cut.BaseDraw(), sequential.BaseDraw()) << threads << " threads";
  }
}

}  // namespace
}  // namespace veltro
