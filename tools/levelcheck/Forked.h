// Runs many independent jobs in child processes. The game keeps its services in per-process
// singletons, so runs of it cannot share a process's threads; each worker is a fork of the
// caller that takes jobs one at a time over a pipe and sends back what each one returned.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace levelcheck {

// Calls `job(i)` for every i of `order` in up to `workers` forked children (in-process when
// `workers` is 1 or less) and returns each job's text by its index; a job whose worker died
// reads as empty. `onDone(i)` is called in the caller's process as each job comes back.
std::vector<std::optional<std::string>> RunForked(const std::vector<size_t>& order, size_t jobs, int workers,
                                                  const std::function<std::string(size_t)>& job,
                                                  const std::function<void(size_t)>& onDone);

} // namespace levelcheck
