// The question a long extraction or parse asks between its steps: give up?
#pragma once

#include <functional>

namespace reader {

// true when the work in hand is no longer wanted; an empty one never is.
// Called on the working thread, often: it must be cheap.
using StopCheck = std::function<bool()>;

inline bool StopWanted(const StopCheck& stop)
{
    return stop && stop();
}

} // namespace reader
