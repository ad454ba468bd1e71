// Units run on several threads behave as one after another: claims and
// commits in unit order, each commit seeing its own unit's work, no more units
// in flight than slots, and the first failure in unit order stops the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/ordered_run.h"

namespace veltro {
namespace {

struct Slot {
  std::int64_t claimed = -1;
  std::int64_t result = -1;
};

// Work whose duration varies from unit to unit, so that units finish out of order.
std::int64_t SlowSquare(std::int64_t i) {
  std::this_thread::sleep_for(std::chrono::microseconds((i * 37) % 11 * 20));
  return i * i;
}

TEST(RunInOrder, ClaimsAndCommitsInUnitOrderWithEachUnitsOwnWork) {
  for (int threads : {1, 2, 3, 8}) {
    for (std::int64_t units : {0, 1, 5, 100}) {
      for (std::size_t window : {1u, 3u, 16u}) {
        const std::string where = std::to_string(threads) + " threads, " + std::to_string(units) + " units, " +
                                  std::to_string(window) + " slots";
        std::vector<Slot> slots(window);
        std::vector<std::int64_t> claims, commits;
        std::atomic<int> inFlight{0}, mostInFlight{0}, badWorker{0};
        int claimsElsewhere = 0;
        const std::thread::id caller = std::this_thread::get_id();
        RunInOrder(
            threads, units, slots,
            [&](std::int64_t i, Slot& slot) {
              if (std::this_thread::get_id() != caller) ++claimsElsewhere;
              claims.push_back(i);
              slot.claimed = i;
              const int now = ++inFlight;
              int most = mostInFlight.load();
              while (now > most && !mostInFlight.compare_exchange_weak(most, now)) {
              }
            },
            [&](std::int64_t i, Slot& slot, int worker) {
              if (worker < 0 || worker >= std::max(threads, 1)) ++badWorker;
              slot.result = SlowSquare(i);
            },
            [&](std::int64_t i, Slot& slot, const std::exception_ptr& failure) {
              EXPECT_FALSE(failure) << where;
              EXPECT_EQ(slot.claimed, i) << where;
              EXPECT_EQ(slot.result, i * i) << where;
              commits.push_back(i);
              --inFlight;
            });
        std::vector<std::int64_t> expected(static_cast<std::size_t>(units));
        for (std::int64_t i = 0; i < units; ++i) expected[static_cast<std::size_t>(i)] = i;
        EXPECT_EQ(claims, expected) << where;
        EXPECT_EQ(commits, expected) << where;
        EXPECT_LE(mostInFlight.load(), static_cast<int>(window)) << where;
        EXPECT_EQ(badWorker.load(), 0) << where;
        EXPECT_EQ(claimsElsewhere, 0) << where << ": claims are made by the calling thread";
      }
    }
  }
}

// Units 7 (in its work) and 12 (in its claim) fail. Each failure reaches the
// commit of its own unit and no other; a commit that rethrows ends the run
// there, with every thread joined, and no later unit is committed.
TEST(RunInOrder, FailuresReachTheirOwnCommitAndARethrowStopsTheRun) {
  for (int threads : {1, 2, 8}) {
    for (bool rethrow : {false, true}) {
      std::vector<Slot> slots(4);
      std::vector<std::int64_t> failed, committed;
      const auto run = [&] {
        RunInOrder(
            threads, 40, slots,
            [&](std::int64_t i, Slot&) {
              if (i == 12) throw std::runtime_error("claim 12");
            },
            [&](std::int64_t i, Slot& slot, int) {
              slot.result = SlowSquare(i);
              if (i == 7) throw std::runtime_error("work 7");
            },
            [&](std::int64_t i, Slot&, const std::exception_ptr& failure) {
              committed.push_back(i);
              if (!failure) return;
              failed.push_back(i);
              if (rethrow) std::rethrow_exception(failure);
            });
      };
      if (rethrow) {
        EXPECT_THROW(run(), std::runtime_error) << threads;
        EXPECT_EQ(failed, std::vector<std::int64_t>({7})) << threads;
        EXPECT_EQ(committed.size(), 8u) << threads;
      } else {
        run();
        EXPECT_EQ(failed, std::vector<std::int64_t>({7, 12})) << threads;
        EXPECT_EQ(committed.size(), 40u) << threads;
      }
    }
  }
}

}  // namespace
}  // namespace veltro
