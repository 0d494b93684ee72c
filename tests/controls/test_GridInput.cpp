// Item grid: the click protocol with simulated mouse presses.
#include "GridRows.h"

#include "controls/CCorvaneGridCtrl.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using gridtest::Mail;

// init and cleanup run around every test, so each one starts with a fresh shown grid. It holds
// three unsorted rows, ids 0, 1 and 2, whose To values are b, c and a.
class GridInputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CCorvaneGridCtrl> m_grid;

    // Centre of the shown row's "To" cell, in viewport coordinates.
    QPoint RowPoint(int shownRow) const
    {
        // shownRow is a position in the view after any sort or filter, not a row id.
        return m_grid->visualRect(m_grid->model()->index(shownRow, CCorvaneGridCtrl::ColTo)).center();
    }

private slots:
    void init()
    {
        m_grid = std::make_unique<CCorvaneGridCtrl>();
        m_grid->resize(900, 400);
        m_grid->show();
        // The window must be exposed before simulated presses can hit its cells.
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
        m_grid->AddRows({Mail(1, "b", "x", "s1"), Mail(2, "c", "y", "s2"), Mail(3, "a", "z", "s3")});
    }

    void cleanup() { m_grid.reset(); }

    void leftAndRightPressesReportTheRowId()
    {
        QSignalSpy left(m_grid.get(), &CCorvaneGridCtrl::itemClicked);
        QSignalSpy right(m_grid.get(), &CCorvaneGridCtrl::itemRClicked);

        // With no sort yet, shown row 1 is id 1.
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, RowPoint(1));
        QCOMPARE(left.count(), 1);
        QCOMPARE(left.takeFirst().at(0).toInt(), 1);
        QCOMPARE(m_grid->SelectedRowId(), 1);

        // The right button selects the row under the cursor as well.
        QTest::mouseClick(m_grid->viewport(), Qt::RightButton, {}, RowPoint(2));
        QCOMPARE(right.count(), 1);
        QCOMPARE(right.takeFirst().at(0).toInt(), 2);
        QCOMPARE(m_grid->SelectedRowId(), 2);
        // The right press raises only itemRClicked, never itemClicked.
        QCOMPARE(left.count(), 0);

        // The selected row pressed again reports again; the whole row line counts.
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, RowPoint(2));
        const QPoint rightOfColumns(m_grid->viewport()->width() - 5, RowPoint(0).y());
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, rightOfColumns);
        QCOMPARE(left.count(), 2);
        QCOMPARE(left.at(0).at(0).toInt(), 2);
        QCOMPARE(left.at(1).at(0).toInt(), 0);

        // The middle button reports nothing.
        QTest::mouseClick(m_grid->viewport(), Qt::MiddleButton, {}, RowPoint(1));
        // After the two right-press takes, left holds 2 and right holds 0. The middle press must
        // leave that sum unchanged.
        QCOMPARE(left.count() + right.count(), 2);
    }

    void pressesOffTheRowsReportNothing()
    {
        QSignalSpy left(m_grid.get(), &CCorvaneGridCtrl::itemClicked);
        QSignalSpy right(m_grid.get(), &CCorvaneGridCtrl::itemRClicked);

        // Three rows fill only the top of a 400-pixel grid, so this point lies in empty space
        // below them.
        const QPoint below(RowPoint(0).x(), m_grid->viewport()->height() - 5);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, below);
        QTest::mouseClick(m_grid->viewport(), Qt::RightButton, {}, below);
        // Presses on a filter box go to that line edit, not to the rows.
        QTest::mouseClick(m_grid->FilterEdit(CCorvaneGridCtrl::ColFrom), Qt::LeftButton);
        QHeaderView* header = m_grid->horizontalHeader();
        const int x = header->sectionViewportPosition(CCorvaneGridCtrl::ColTo) + 10;
        // A press on a column header sorts instead of reporting a row.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        QCOMPARE(left.count(), 0);
        QCOMPARE(right.count(), 0);
        QCOMPARE(m_grid->SortColumn(), int(CCorvaneGridCtrl::ColTo));  // the header click sorted
    }

    void topRowAfterDescendingSortIsFoundByItsId()
    {
        QSignalSpy left(m_grid.get(), &CCorvaneGridCtrl::itemClicked);
        // Descending by To, the shown order is c, b, a, which is ids 1, 0, 2.
        m_grid->sortByColumn(CCorvaneGridCtrl::ColTo, Qt::DescendingOrder);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, RowPoint(0));
        QCOMPARE(left.count(), 1);
        const int id = left.at(0).at(0).toInt();
        QCOMPARE(id, 1);  // "c" is the largest To
        QCOMPARE(m_grid->GetCellText(id, CCorvaneGridCtrl::ColTo), QString("c"));
        // Column 4 is From, and id 1's From is "y". Both lookups by id find the row itself,
        // whatever its shown place.
        QCOMPARE(std::get<QString>(m_grid->FindRowById(id)->cells[4].value), QString("y"));
    }

    void rowHeaderPressReportsTheRow()
    {
        QSignalSpy left(m_grid.get(), &CCorvaneGridCtrl::itemClicked);
        QSignalSpy right(m_grid.get(), &CCorvaneGridCtrl::itemRClicked);
        QHeaderView* rows = m_grid->verticalHeader();
        // This is the middle of the row header's section 2. Unsorted, that is id 2.
        const QPoint onRow2(rows->width() / 2, rows->sectionViewportPosition(2) + rows->sectionSize(2) / 2);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, onRow2);
        QTest::mouseClick(rows->viewport(), Qt::RightButton, {}, onRow2);
        QCOMPARE(left.count(), 1);
        QCOMPARE(left.at(0).at(0).toInt(), 2);
        QCOMPARE(right.count(), 1);
        QCOMPARE(m_grid->SelectedRowId(), 2);
    }

    void filteredRowsAreNotHit()
    {
        QSignalSpy left(m_grid.get(), &CCorvaneGridCtrl::itemClicked);
        // Only id 2 has a From containing "z", so it becomes shown row 0.
        m_grid->SetFilterText(CCorvaneGridCtrl::ColFrom, "z");
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, RowPoint(0));
        QCOMPARE(left.count(), 1);
        QCOMPARE(left.at(0).at(0).toInt(), 2);
        // One row height lower falls below the single remaining row, so nothing is hit.
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {},
                          QPoint(RowPoint(0).x(), RowPoint(0).y() + m_grid->rowHeight(0)));
        QCOMPARE(left.count(), 1);
    }

    // Return and Enter on the current row report it as a left press does,
    // also after the rows were sorted; the arrows alone report nothing.
    void returnAndEnterReportTheCurrentRow()
    {
        QSignalSpy left(m_grid.get(), &CCorvaneGridCtrl::itemClicked);
        m_grid->setFocus();
        m_grid->sortByColumn(CCorvaneGridCtrl::ColTo, Qt::DescendingOrder);  // ids 1, 0, 2 from the top
        m_grid->setCurrentIndex(m_grid->model()->index(0, CCorvaneGridCtrl::ColTo));
        // Down moves the current row from id 1 to id 0 without reporting anything.
        QTest::keyClick(m_grid.get(), Qt::Key_Down);
        QCOMPARE(left.count(), 0);
        QTest::keyClick(m_grid.get(), Qt::Key_Return);
        QCOMPARE(left.count(), 1);
        QCOMPARE(left.at(0).at(0).toInt(), 0);
        QCOMPARE(m_grid->SelectedRowId(), 0);
        QTest::keyClick(m_grid.get(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(left.count(), 2);
        QCOMPARE(left.at(1).at(0).toInt(), 0);

        // With no rows there is no current row, so Return reports nothing.
        m_grid->RemoveAll();  // no row, nothing to report
        QTest::keyClick(m_grid.get(), Qt::Key_Return);
        QCOMPARE(left.count(), 2);
    }

    // With the keyboard focus the whole current row carries a focus mark, not
    // only its current cell.
    void focusedGridMarksTheCurrentRow()
    {
        // Id 1 is selected and its To cell is made current. The grab then takes that row's Subject
        // cell, which is not the current one.
        m_grid->SelectRowById(1);
        m_grid->setCurrentIndex(m_grid->model()->index(1, CCorvaneGridCtrl::ColTo));
        const QRect otherCell = m_grid->visualRect(m_grid->model()->index(1, CCorvaneGridCtrl::ColSubject));
        const auto rowImage = [&] { return m_grid->viewport()->grab(otherCell).toImage(); };
        m_grid->activateWindow();
        m_grid->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(m_grid->hasFocus());
        const QImage focused = rowImage();
        m_grid->clearFocus();
        QTRY_VERIFY(!m_grid->hasFocus());
        // The Subject cell looks different with focus, so the focus mark covers more than the
        // current cell.
        QVERIFY(focused != rowImage());

        // With no row to mark, the frame goes round the view.
        m_grid->RemoveAll();
        // Once the rows are removed, the whole viewport is grabbed without focus, for comparison
        // with the focused view.
        const QImage emptyPlain = m_grid->viewport()->grab().toImage();
        m_grid->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(m_grid->hasFocus());
        QVERIFY(m_grid->viewport()->grab().toImage() != emptyPlain);
    }
};

QTEST_MAIN(GridInputTest)
#include "test_GridInput.moc"
