// A test seam: faults injected into the listing and preview workers, to
// check that a worker's exception ends its operation and not the program.
#pragma once

#include <cstdint>
#include <functional>

namespace app {

enum class WorkerStep {
    ListFile,    // the listing, before it takes an item file's rows (entry index)
    DecodeFile,  // a decode thread, when it reaches an item file (entry index)
    ParseFile,   // a decode thread, when it has extracted an item file (entry index)
    FileParsed,  // a decode thread, when it has parsed an item file (entry index)
    Preview,     // the preview, before it reads the row's item file (row id)
};

// Called at each step on the thread that takes it, when set; may throw. Set
// only while no worker runs.
inline std::function<void(WorkerStep, std::uint64_t)> g_workerFault;

inline void InjectWorkerFault(WorkerStep step, std::uint64_t n)
{
    if (g_workerFault) g_workerFault(step, n);
}

} // namespace app
