// Paced hand-overs: the window's turn between them and the budget within one.
#include "platform/qt/HandOver.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class TestHandOver : public QObject {
    Q_OBJECT

private slots:
    // A timer started during one hand-over fires before the next runs: the
    // worker's posted hand-overs would otherwise go first and starve it.
    void theWindowTakesItsTimersBetweenHandOvers()
    {
        QObject window;
        constexpr int kHandOvers = 20;
        std::vector<int> firedBefore(kHandOvers, -1);
        std::atomic<int> fired{0};
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            ui::PacedHandOver handOver(&window);
            for (int k = 0; k < kHandOvers; ++k) {
                handOver.Send([&](const ui::HandOverBudget&) {
                    firedBefore[static_cast<std::size_t>(k)] = fired.load();
                    // A timer proper, as the window's own are (a zero
                    // single shot would be a posted call).
                    auto* timer = new QTimer(&window);
                    timer->setSingleShot(true);
                    QObject::connect(timer, &QTimer::timeout, timer, [&fired, timer] {
                        ++fired;
                        timer->deleteLater();
                    });
                    timer->start(0);
                    // A hand-over that takes a while: the next is posted
                    // the moment it ends.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                });
            }
            finished = true;
        });
        QTRY_VERIFY(finished.load());
        worker.join();
        for (int k = 0; k < kHandOvers; ++k) QCOMPARE(firedBefore[static_cast<std::size_t>(k)], k);
    }

    // The first hand-over is due at once, the next only after the interval;
    // each is counted.
    void dueAtOnceThenAfterTheInterval()
    {
        QObject window;
        ui::PacedHandOver handOver(&window, ui::kHandOverBudget, std::chrono::hours(1));
        QVERIFY(handOver.Due());
        handOver.Send([](const ui::HandOverBudget&) {});
        QVERIFY(!handOver.Due());
        QCOMPARE(handOver.Count(), std::size_t{1});
    }

    // What is foreseen to follow counts against the budget.
    void theBudgetCountsWhatFollows()
    {
        const ui::HandOverBudget budget(std::chrono::hours(1));
        QVERIFY(budget.Fits());
        QVERIFY(budget.Fits(std::chrono::minutes(59)));
        QVERIFY(!budget.Fits(std::chrono::hours(1)));
        const ui::HandOverBudget spent(std::chrono::nanoseconds(0));
        QVERIFY(!spent.Fits());
    }
};

QTEST_GUILESS_MAIN(TestHandOver)
#include "test_HandOver.moc"
