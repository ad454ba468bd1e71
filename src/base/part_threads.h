// Parts of one job run side by side, one part per thread; the calling thread
// takes what no thread could start. A thread can fail to start (a tight
// address-space limit leaves no room for its stack, a cap on the processes of
// a user): the job is then done in full all the same, by fewer threads or by
// the calling thread alone, and gives the same result. Every part that starts
// threads goes through here, so none of them aborts where another goes on.
//
// Under an address-space limit a thread's stack takes room the parts need:
// a thread is started only while its stack fits beside the memory of the
// parts under way, those of the threads started and the calling thread's,
// so that starting threads never leaves a part short of memory that one
// thread would have had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/arrays.h"
#include "base/memory_limit.h"

namespace veltro {

// Threads that run parts of one job; the destructor joins what is still
// running, so no thread outlives its job.
class PartThreads {
 public:
  PartThreads() = default;
  PartThreads(const PartThreads&) = delete;
  PartThreads& operator=(const PartThreads&) = delete;
  ~PartThreads() { Join(); }

  // Starts run(p) on a thread of its own for p = first, first + 1, ... below
  // last, up to the first thread that cannot be started or whose stack does
  // not fit beside partBytes (the most one run allocates) for each thread
  // started and for the calling thread. Returns the first part not started:
  // last when every thread started, first when none did. run is shared by
  // the threads and must outlive them (Join); an exception that leaves it
  // ends the process, so run catches its own.
  template <class Run>
  std::size_t Start(std::size_t first, std::size_t last, std::int64_t partBytes, Run& run) {
    for (std::size_t p = first; p < last; ++p) {
      const std::int64_t parts = static_cast<std::int64_t>(threads_.size()) + 2;
      if (!FitsInAddressSpace(SumOfBytes(ThreadStackBytes(), CountOf({parts, partBytes})))) return p;
      try {
        threads_.emplace_back([&run, p] { run(p); });
      } catch (const std::system_error&) {
        return p;
      } catch (const std::bad_alloc&) {
        return p;
      }
    }
    return last;
  }

  // Waits for every thread started so far.
  void Join() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  std::vector<std::thread> threads_;
};

// Runs part(p) once for every p from 0 to parts - 1: parts 1 and on, each on
// a thread of its own as far as threads can be started (partBytes: the most
// one part allocates, as for PartThreads::Start); then the calling
// thread runs, in order, the parts no thread could take, then part 0, and
// waits for the others. Returns when every part has ended. An exception of a
// part does not stop the others; once all have ended, the first in part
// order is rethrown. The parts must write nothing that another part reads.
template <class Part>
void RunParts(std::size_t parts, std::int64_t partBytes, Part&& part) {
  std::vector<std::exception_ptr> failures(parts);
  const auto guarded = [&part, &failures](std::size_t p) {
    try {
      part(p);
    } catch (...) {
      failures[p] = std::current_exception();
    }
  };
  {
    PartThreads threads;
    const std::size_t started = parts > 1 ? threads.Start(1, parts, partBytes, guarded) : parts;
    for (std::size_t p = started; p < parts; ++p) guarded(p);
    if (parts > 0) guarded(0);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace veltro
