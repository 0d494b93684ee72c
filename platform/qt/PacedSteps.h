// Work of the user-interface thread done in steps of its time, on a zero timer.
#pragma once

#include "platform/qt/HandOver.h"

#include <QTimer>

#include <functional>

namespace ui {

// Runs step(budget) until it answers true (all done). Each step does what
// fits its budget; the next comes on a zero timer, after the window's timers
// and input then due: a posted call would go before them and starve them.
// Made, used and destroyed on the user-interface thread.
class PacedSteps {
public:
    using Step = std::function<bool(const HandOverBudget&)>;

    PacedSteps(HandOverClock::duration budget, Step step);
    PacedSteps(const PacedSteps&) = delete;
    PacedSteps& operator=(const PacedSteps&) = delete;

    // The next step after the window's due events, then on until done.
    void Start();
    // A step at once, then on as Start while not done; true when it finished.
    bool RunNow();
    // No step until the next Start or RunNow.
    void Stop();

    void SetBudget(HandOverClock::duration budget) { m_budget = budget; }

private:
    HandOverClock::duration m_budget;
    Step m_step;
    QTimer m_timer;
};

} // namespace ui
