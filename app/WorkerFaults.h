// A test seam: faults injected into the scan, listing and preview workers, to
// check that a worker's exception ends its operation and not the program.
#pragma once

#include <cstdint>
#include <functional>

namespace app {

enum class WorkerStep {
    ListFile,     // the listing, before it takes an item file's rows (entry index)
    DecodeFile,   // the thread that reads an item file, when it reaches it (entry index)
    ParseFile,    // that thread, when it has extracted the file (entry index)
    FileParsed,   // that thread, when it has parsed all of the file (entry index)
    ElementRead,  // the listing, when it has handed on the row of an element of a collection file (ordinal)
    Preview,      // the preview, before it reads the row's item file (row id)
    FolderEntry,  // the scan or snapshot load, before it takes a folder entry into the tree (entry index)
};

// Called at each step on the thread that takes it, when set; may throw. Set
// only while no worker runs.
inline std::function<void(WorkerStep, std::uint64_t)> g_workerFault;

inline void InjectWorkerFault(WorkerStep step, std::uint64_t n)
{
    if (g_workerFault) g_workerFault(step, n);
}

} // namespace app
