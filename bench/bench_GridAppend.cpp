// Appending listing rows to the item grid from a worker thread: one hand-over per
// row against batches, with the grid on screen (offscreen platform) and sorted.
// Usage: bench_GridAppend [ROWS]   (prints milliseconds per run)
// Environment: SORTED=1 sorts the grid by date first; HIDDEN=1 leaves it off screen.
#include "controls/CCorvaneGridCtrl.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

controls::GridRow MakeRow(int i)
{
    controls::GridRow row;
    row.cells[0] = {std::int64_t{i + 1}, 54};
    row.cells[1] = {QString("Email"), i % 3 ? 52 : 51};
    row.cells[3].value = QString("Recipient %1 <r%1@example.org>").arg(i % 97);
    row.cells[4].value = QString("Sender %1 <s%1@example.org>").arg(i % 89);
    row.cells[5].value = QString("Subject line number %1").arg(i);
    platform::CivilTime t;
    t.year = 2000 + i % 25;
    t.month = 1 + i % 12;
    t.day = 1 + i % 28;
    row.cells[6].value = t;
    row.locator = RowLocator{static_cast<std::uint64_t>(i), 0, ROW_MAIL};
    return row;
}

double Millis(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
    CCorvaneGridCtrl grid;
    grid.resize(1000, 700);
    if (!qEnvironmentVariableIsSet("HIDDEN")) grid.show();
    if (qEnvironmentVariableIsSet("SORTED")) grid.sortByColumn(CCorvaneGridCtrl::ColDateTime, Qt::DescendingOrder);

    std::thread worker([&] {
        for (int batch : {1, 10, 100, 1000}) {
            grid.RemoveAll();
            const auto start = std::chrono::steady_clock::now();
            std::vector<controls::GridRow> pending;
            for (int i = 0; i < rows; ++i) {
                pending.push_back(MakeRow(i));
                if (static_cast<int>(pending.size()) == batch) grid.AddRows(std::exchange(pending, {}));
            }
            grid.AddRows(std::move(pending));
            std::printf("%d rows, %4d per hand-over: %8.1f ms (%d rows in the grid)\n", rows, batch, Millis(start),
                        grid.GetRowCount());
        }
        QMetaObject::invokeMethod(&app, &QApplication::quit, Qt::QueuedConnection);
    });
    const int result = QApplication::exec();
    worker.join();
    return result;
}
