// Item grid: the row operations called from a worker thread run on the user-interface thread.
#include "GridRows.h"

#include "controls/CCorvaneGridCtrl.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

using gridtest::Mail;

class GridThreadsTest : public QObject {
    Q_OBJECT
private slots:
    void workerFormsHandOverToTheUiThread()
    {
        CCorvaneGridCtrl grid;
        // The filter makes rows shown differ from rows added: 251 rows are added, but the HTML
        // table holds only the "keep" ones.
        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, "keep");
        QAbstractItemModel* model = grid.model();
        // Qt::DirectConnection runs each slot on the thread that emits the signal, so any count
        // above zero means the model changed off the application's thread; atomic because the
        // worker could increment it.
        std::atomic<int> offThreadChanges{0};
        auto onChange = [&] {
            if (QThread::currentThread() != qApp->thread()) ++offThreadChanges;
        };
        connect(model, &QAbstractItemModel::rowsInserted, this, onChange, Qt::DirectConnection);
        connect(model, &QAbstractItemModel::modelReset, this, onChange, Qt::DirectConnection);
        connect(model, &QAbstractItemModel::dataChanged, this, onChange, Qt::DirectConnection);

        // What the listing and the preview workers do, in their order.
        struct Seen {
            // Start values differ from every expected result, so a call that never wrote its field
            // fails its compare.
            int firstId = -2, batchId = -2, rowsAfterBatch = -1, rowsAfterClear = -1, idAfterClear = -2;
            QString subject, missing;
            std::optional<RowLocator> locator;
            std::optional<controls::GridRow> row;
            bool setOk = false;
            QString html;
        } seen;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            // The first row gets id 0; the batch rows get ids 1 to 250, so AddRows returns 1 as
            // the id of the batch's first row.
            seen.firstId = grid.AddRow(Mail(1, "to", "from", "keep one", {}, 11));
            std::vector<controls::GridRow> batch;
            for (int i = 0; i < 250; ++i)
                batch.push_back(Mail(2 + i, "t", "f", i % 2 ? "keep" : "drop", {}, 12 + static_cast<unsigned>(i)));
            seen.batchId = grid.AddRows(std::move(batch));
            seen.rowsAfterBatch = grid.GetRowCount();
            seen.subject = grid.GetCellText(0, CCorvaneGridCtrl::ColSubject);
            seen.missing = grid.GetCellText(999, CCorvaneGridCtrl::ColSubject);
            seen.locator = grid.GetRowData(3);
            // Id 250 is batch index 249, built with entry index 12 + 249 = 261; 249 is odd, so its
            // subject is "keep".
            seen.row = grid.FindRowById(250);
            seen.setOk = grid.SetCellValue(250, CCorvaneGridCtrl::ColTo, QString("changed"));
            seen.html = gridtest::HtmlTable(grid);
            // Emptying the grid restarts ids, so the next AddRow returns 0 again.
            grid.RemoveAll();
            seen.rowsAfterClear = grid.GetRowCount();
            seen.idAfterClear = grid.AddRow(Mail(1, "a", "b", "keep again"));
            done = true;
        });
        // QTRY_VERIFY_WITH_TIMEOUT processes events while it waits, giving calls handed to this
        // thread a chance to run.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        // A std::thread must be joined before it is destroyed, or std::terminate is called.
        worker.join();

        QCOMPARE(seen.firstId, 0);
        QCOMPARE(seen.batchId, 1);
        QCOMPARE(seen.rowsAfterBatch, 251);
        QCOMPARE(seen.subject, QString("keep one"));
        QCOMPARE(seen.missing, QString());
        // Row 3 is batch index 2, built with 12 + 2 = 14.
        QCOMPARE(seen.locator, std::optional<RowLocator>(RowLocator{14, 0, ROW_MAIL}));
        QVERIFY(seen.row.has_value());
        QCOMPARE(seen.row->locator.entryIndex, std::uint64_t{261});
        QVERIFY(seen.setOk);
        // Batch indexes 0 to 249 hold 125 odd ones.
        QCOMPARE(seen.html.count("<TR>"), 1 + 1 + 125);  // header, "keep one", the odd rows
        QCOMPARE(seen.rowsAfterClear, 0);
        QCOMPARE(seen.idAfterClear, 0);
        // Rows from a worker reach the view a moment later without anyone asking.
        QTRY_COMPARE(grid.model()->rowCount(), 1);
        QCOMPARE(grid.ShownRowIds(), std::vector<int>{0});
        QCOMPARE(offThreadChanges.load(), 0);
    }
};

QTEST_MAIN(GridThreadsTest)
#include "test_GridThreads.moc"
