// Units of work run on several threads with the effect of running them one
// after another. Unit i goes through three steps:
//   claim(i, slot)            in unit order, one unit at a time: the cheap
//                             sequential part, such as taking the unit's
//                             share of the random stream;
//   work(i, slot, worker)     on any thread; worker, from 0 to threads - 1,
//                             names the thread, so that it can use work
//                             buffers of its own: the costly part, which
//                             must print nothing;
//   commit(i, slot, failure)  in unit order on the calling thread: every
//                             print, every sum over units and every report of
//                             a failure, exactly where a one-thread run has it.
// The calling thread claims and commits, the workers only work: claims then
// never hold up a worker, and their cost falls on the thread that would
// otherwise wait for the next unit to commit.
// An exception of claim or work is handed to commit as `failure` (null when
// the unit went well); commit decides whether to rethrow it. An exception of
// commit stops the run: the other threads finish the unit they hold, are
// joined, and the exception goes on to the caller.
//
// At most slots.size() units are between claim and commit, so a slot can be
// reused for unit i + slots.size() once unit i is committed. One thread runs
// every step on the calling thread, in order; so does a run where no thread
// can be started (a tight address-space limit), and a run where only some
// can be started goes on with those.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include "base/part_threads.h"

namespace veltro {

template <class Slot, class Claim, class Work, class Commit>
void RunOneByOne(std::int64_t units, std::vector<Slot>& slots, Claim& claim, Work& work, Commit& commit) {
  for (std::int64_t i = 0; i < units; ++i) {
    Slot& slot = slots[static_cast<std::size_t>(i % static_cast<std::int64_t>(slots.size()))];
    std::exception_ptr failure;
    try {
      claim(i, slot);
      work(i, slot, 0);
    } catch (...) {
      failure = std::current_exception();
    }
    commit(i, slot, failure);
  }
}

template <class Slot, class Claim, class Work, class Commit>
void RunInOrder(int threads, std::int64_t units, std::vector<Slot>& slots, Claim&& claim, Work&& work,
                Commit&& commit) {
  if (threads <= 1) {
    RunOneByOne(units, slots, claim, work, commit);
    return;
  }
  const auto slotOf = [&slots](std::int64_t i) -> Slot& {
    return slots[static_cast<std::size_t>(i % static_cast<std::int64_t>(slots.size()))];
  };

  const std::int64_t window = static_cast<std::int64_t>(slots.size());
  std::mutex state;                  // guards the counters and flags below
  std::condition_variable claimed;   // a unit is ready for a worker, or the run stops
  std::condition_variable finished;  // a unit's work is done
  std::int64_t claims = 0;           // units claimed, in order
  std::int64_t taken = 0;            // units a worker has taken
  bool stopping = false;
  std::vector<char> done(slots.size(), 0);
  std::vector<std::exception_ptr> failures(slots.size());

  const auto runWorker = [&](int worker) {
    for (;;) {
      std::int64_t i = 0;
      std::exception_ptr failure;
      {
        std::unique_lock<std::mutex> lock(state);
        claimed.wait(lock, [&] { return stopping || taken >= units || taken < claims; });
        if (stopping || taken >= units) return;
        i = taken++;
        failure = failures[static_cast<std::size_t>(i % window)];  // the claim's own
      }
      if (!failure) {
        try {
          work(i, slotOf(i), worker);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      std::lock_guard<std::mutex> lock(state);
      const std::size_t at = static_cast<std::size_t>(i % window);
      failures[at] = failure;
      done[at] = 1;
      finished.notify_one();
    }
  };

  // Claims units in order while the window has room: unit j once unit
  // j - window is committed.
  const auto claimAhead = [&](std::int64_t committed) {
    while (claims < units && claims < committed + window) {
      std::exception_ptr failure;
      try {
        claim(claims, slotOf(claims));
      } catch (...) {
        failure = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(state);
        failures[static_cast<std::size_t>(claims % window)] = failure;
        ++claims;
      }
      claimed.notify_one();
    }
  };

  // The workers; the calling thread runs every step itself when none can be
  // started (base/part_threads.h). Their work buffers are the slots and the
  // caller's, allocated before, so a worker needs room for its stack alone.
  PartThreads running;
  const auto stopAndJoin = [&] {
    {
      std::lock_guard<std::mutex> lock(state);
      stopping = true;
    }
    claimed.notify_all();
    running.Join();
  };
  const auto worker = [&runWorker](std::size_t w) { runWorker(static_cast<int>(w)); };
  const std::int64_t wanted = std::min<std::int64_t>(threads, units);  // no thread without a unit
  if (running.Start(0, static_cast<std::size_t>(wanted), 0, worker) == 0) {
    RunOneByOne(units, slots, claim, work, commit);
    return;
  }
  try {
    for (std::int64_t i = 0; i < units; ++i) {
      claimAhead(i);
      const std::size_t at = static_cast<std::size_t>(i % window);
      std::exception_ptr failure;
      {
        std::unique_lock<std::mutex> lock(state);
        finished.wait(lock, [&] { return done[at] != 0; });
        failure = failures[at];
      }
      commit(i, slots[at], failure);
      std::lock_guard<std::mutex> lock(state);
      done[at] = 0;
      failures[at] = nullptr;
    }
  } catch (...) {
    stopAndJoin();
    throw;
  }
  stopAndJoin();
}

}  // namespace veltro
