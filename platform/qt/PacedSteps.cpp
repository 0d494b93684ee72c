// Work of the user-interface thread done in steps of its time, on a zero timer.
#include "platform/qt/PacedSteps.h"

#include <utility>

namespace ui {

PacedSteps::PacedSteps(HandOverClock::duration budget, Step step) : m_budget(budget), m_step(std::move(step))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { RunNow(); });
}

void PacedSteps::Start()
{
    if (!m_timer.isActive()) m_timer.start();
}

bool PacedSteps::RunNow()
{
    m_timer.stop();
    if (m_step(HandOverBudget(m_budget))) return true;
    m_timer.start();
    return false;
}

void PacedSteps::Stop()
{
    m_timer.stop();
}

} // namespace ui
