// A worker's results handed to the user-interface thread in steps, each
// bounded by that thread's time, with the window's own turn between them.
#pragma once

#include "platform/qt/UiThread.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <type_traits>
#include <utility>

namespace ui {

using HandOverClock = std::chrono::steady_clock;

// A worker hands over at most this often, the first at once: each hand-over
// waits for the user-interface thread, and the screen shows no more anyway.
inline constexpr auto kHandOverInterval = std::chrono::milliseconds(25);
// One hand-over holds the user-interface thread about this long at most,
// whatever follows its work (attaching, layout) included; the rest waits
// for the next, so the window repaints and takes a Stop click in between.
inline constexpr auto kHandOverBudget = std::chrono::milliseconds(60);

// The time of one hand-over, asked on the user-interface thread while it works.
class HandOverBudget {
public:
    explicit HandOverBudget(HandOverClock::duration budget)
        : m_start(HandOverClock::now()), m_budget(budget)
    {
    }
    // Whether more work fits: the time spent so far plus after, the foreseen
    // cost of what still follows in this hand-over, stays within the budget.
    bool Fits(HandOverClock::duration after = {}) const { return Spent() + after < m_budget; }
    HandOverClock::duration Spent() const { return HandOverClock::now() - m_start; }
    HandOverClock::duration Total() const { return m_budget; }

private:
    HandOverClock::time_point m_start;
    HandOverClock::duration m_budget;
};

struct WindowTurn;

// Used by one worker for one run of results. Send runs a step on the
// user-interface thread with a budget; the step does what fits and leaves
// the rest to the next Send. Before each Send the worker waits for the
// window's turn: a zero timer started at the end of the last hand-over,
// which comes after every timer and input event then due (a Stop click
// among them), since posted hand-overs would otherwise go first and starve them.
class PacedHandOver {
public:
    explicit PacedHandOver(QObject* window, HandOverClock::duration budget = kHandOverBudget,
                           HandOverClock::duration interval = kHandOverInterval);
    ~PacedHandOver();
    PacedHandOver(const PacedHandOver&) = delete;
    PacedHandOver& operator=(const PacedHandOver&) = delete;

    // Worker. Whether the interval has passed since the last hand-over ended
    // (the first is due at once).
    bool Due() const;

    // Any thread. Waits for the window's turn (bounded: a window on its way
    // out may never give it), then runs step(budget) on the user-interface
    // thread and returns its result. On that thread itself step runs at once.
    template <typename F>
    auto Send(F&& step) -> std::invoke_result_t<F&, const HandOverBudget&>
    {
        using R = std::invoke_result_t<F&, const HandOverBudget&>;
        // On the user-interface thread itself nothing waits for a turn.
        const bool onWorker = QThread::currentThread() != m_window->thread();
        WaitForTurn();
        const auto run = [&]() -> R {
            const HandOverBudget budget(m_budget);
            struct EndTurn {
                PacedHandOver* self;
                bool start;
                ~EndTurn()
                {
                    if (start) self->StartTurn();
                }
            } end{this, onWorker};
            return step(budget);
        };
        if constexpr (std::is_void_v<R>) {
            ui::Send(m_window, run);
            m_last = HandOverClock::now();
        } else {
            R result = ui::Send(m_window, run);
            m_last = HandOverClock::now();
            return result;
        }
    }

    // The number of hand-overs so far (tests count them).
    std::size_t Count() const { return m_count; }

private:
    void WaitForTurn();
    // On the user-interface thread, at the end of a hand-over.
    void StartTurn();

    QObject* m_window;
    HandOverClock::duration m_budget;
    HandOverClock::duration m_interval;
    std::shared_ptr<WindowTurn> m_turn;  // of the last hand-over; set on the UI thread while the worker waits in Send
    HandOverClock::time_point m_last;    // none yet: the first is due at once
    std::size_t m_count = 0;
};

// A worker's run of items handed to the window in paced steps. Each item
// goes into pending through collect(item, pending); whenever a hand-over is
// due, and at the end until every collected one went over, a step runs on
// the user-interface thread: it ends the run when goOn() no longer holds (a
// Stop handled meanwhile), else takes what fits with next = take(pending,
// next, budget), next being the first pending one not taken. Pending keeps
// only what has not gone over (it is emptied once all of it has); it offers
// size() and clear(). Returns false when goOn ended the run.
template <class Pending, class Items, class Collect, class GoOn, class Take>
bool HandOverInSteps(QObject* window, const Items& items, Collect&& collect, GoOn&& goOn, Take&& take)
{
    Pending pending;
    std::size_t next = 0;
    bool stopped = false;
    PacedHandOver handOver(window);
    const auto send = [&] {
        handOver.Send([&](const HandOverBudget& budget) {
            if (!goOn()) {
                stopped = true;
                return;
            }
            next = static_cast<std::size_t>(take(pending, next, budget));
        });
        if (next == static_cast<std::size_t>(pending.size())) {
            pending.clear();
            next = 0;
        }
    };
    for (const auto& item : items) {
        if (!collect(item, pending)) continue;
        if (handOver.Due()) send();
        if (stopped) return false;
    }
    while (!stopped && next < static_cast<std::size_t>(pending.size())) send();
    return !stopped;
}

} // namespace ui
