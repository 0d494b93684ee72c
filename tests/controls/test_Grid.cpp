// Item grid: columns, sorting, the filter bar, row ids and the model contracts.
#include "GridRows.h"

#include "controls/CCorvaneGridCtrl.h"
#include "controls/GridFilterProxy.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QAbstractProxyModel>
#include <QtTest>

#include <malloc.h>

using gridtest::Date;
using gridtest::Mail;

class GridTest : public QObject {
    Q_OBJECT

    // Ids of the shown rows after clicking a column header (a real mouse click).
    static void ClickHeader(CCorvaneGridCtrl& grid, int column)
    {
        QHeaderView* header = grid.horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    }

    static void AddSample(CCorvaneGridCtrl& grid)
    {
        std::vector<controls::GridRow> rows;
        rows.push_back(Mail(1, "zoe", "Ann", "beta", Date(2020, 2, 5, 9, 21, 10)));
        rows.push_back(Mail(2, "Bob", "xABy", "Alpha", Date(2018, 10, 21)));
        rows.push_back(Mail(10, "amy", "axb", "alpha", QString("Invalid DateTime")));
        rows.push_back(Mail(9, "", "Cleo", "Gamma", {}));
        grid.AddRows(std::move(rows));
    }

    // Shows the grid on screen with the sample rows.
    static bool ShowWithSample(CCorvaneGridCtrl& grid)
    {
        grid.resize(900, 400);
        grid.show();
        AddSample(grid);
        return QTest::qWaitForWindowExposed(&grid);
    }

private slots:
    // A row costs about its texts and a small constant, sorted by a text
    // column: bytes the heap holds per row of 20,000 (the rows'
    // values made fresh as the listing makes them), for a contact of one
    // name, a contact of nothing (an empty element) and a mail of three
    // 100-character texts. The listing's bound on what rows hold
    // (GridRowCost) counts at least that much.
    void aRowCostsAboutItsText()
    {
        struct Case {
            const char* name;
            std::size_t textBytes;  // what the heap takes for the row's texts
            std::size_t most;       // bytes a row, texts included
            std::function<controls::GridRow(int)> make;
        };
        const auto contact = [](int i, bool named) {
            controls::GridRow row;
            row.cells[0] = {std::int64_t{i + 1}, 58};
            row.cells[1] = {QStringLiteral("Contact"), 10};
            if (named) {
                row.cells[5].value = QString::fromUtf8(QByteArray("Name ") + QByteArray::number(1'000'000'000 + i) + "x");
                row.cells[6].value = Date(2020, 1, 1 + i % 28);
            }
            row.locator = RowLocator{2, std::uint32_t(i + 1), ROW_CONTACT_OR_EVENT};
            return row;
        };
        const auto text = [](int i) { return QString::fromUtf8(QByteArray(90, 'a') + QByteArray::number(1'000'000'000 + i)); };
        const Case cases[] = {
            {"one-name contact", 64, 300, [&](int i) { return contact(i, true); }},
            {"empty element", 0, 200, [&](int i) { return contact(i, false); }},
            {"mail", 3 * 240, 3 * 240 + 350,
             [&](int i) {
                 controls::GridRow row = Mail(i + 1, text(i), text(i), text(i), Date(2020, 1, 1 + i % 28));
                 row.cells[1].value = QStringLiteral("Email");
                 return row;
             }},
        };
        constexpr int kRows = 20'000;
        const auto heap = [] {
            const struct mallinfo2 info = mallinfo2();
            return info.uordblks + info.hblkhd;
        };
        for (const Case& c : cases) {
            CCorvaneGridCtrl grid;
            grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
            const std::size_t before = heap();
            {
                std::vector<controls::GridRow> rows;
                for (int from = 0; from < kRows; from += 1000) {
                    for (int i = from; i < from + 1000; ++i) rows.push_back(c.make(i));
                    grid.AddRows(std::exchange(rows, {}));
                }
            }
            QTRY_VERIFY(!qobject_cast<const controls::GridFilterProxy*>(grid.model())->IsPlacing());
            const std::size_t perRow = (heap() - before) / kRows;
            const std::size_t cost = controls::GridRowCost(c.make(0));
            qInfo("%s: %zu bytes a row, counted as %zu", c.name, perRow, cost);
            QVERIFY2(perRow <= c.most, c.name);
            QVERIFY2(perRow <= cost, c.name);
            QVERIFY2(cost <= c.textBytes + 400, c.name);
            QCOMPARE(grid.model()->rowCount(), kRows);
        }
    }

    void columnsAreSetUp()
    {
        CCorvaneGridCtrl grid;
        const QAbstractItemModel* model = grid.model();
        QCOMPARE(grid.GetColumnCount(), 7);
        const QStringList titles = {"S.No.", "Item Type", "Attachment", "To", "From", "Subject", "Date/Time"};
        const int widths[] = {20, 20, 20, 150, 150, 200, 200};
        QHeaderView* header = grid.horizontalHeader();
        for (int c = 0; c < 7; ++c) {
            QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), titles[c]);
            QCOMPARE(grid.columnWidth(c), widths[c]);
            QCOMPARE(header->sectionResizeMode(c), c < 3 ? QHeaderView::Fixed : QHeaderView::Interactive);
            // Header images on the three narrow columns only.
            QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::DecorationRole).isValid(), c < 3);
        }
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(grid.SortColumn(), -1);  // rows keep their order until a header is clicked
        QCOMPARE(grid.verticalHeader()->width(), 30);
        QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid.selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!grid.accessibleName().isEmpty());

        grid.AddRow(Mail(1, "to", "from", "subject"));
        for (int c = 0; c < 7; ++c) {
            const QModelIndex cell = model->index(0, c);
            QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable));
            const auto align = model->data(cell, Qt::TextAlignmentRole).value<Qt::Alignment>();
            QCOMPARE(align & Qt::AlignHorizontal_Mask, (c >= 3 && c <= 5) ? Qt::AlignHCenter : Qt::AlignLeft);
        }
        // Cell images come from the 59-image list.
        QVERIFY(model->data(model->index(0, 0), Qt::DecorationRole).value<QIcon>().availableSizes().size() > 0);
    }

    void sortsByHeaderClicksWithTypedValues()
    {
        CCorvaneGridCtrl grid;
        QVERIFY(ShowWithSample(grid));

        struct Case {
            int column;
            std::vector<int> ascending;
        };
        const Case cases[] = {
            {CCorvaneGridCtrl::ColSerial, {0, 1, 3, 2}},    // 1, 2, 9, 10: numbers, not texts
            {CCorvaneGridCtrl::ColSubject, {1, 2, 0, 3}},   // Alpha, alpha (ties keep addition order), beta, Gamma
            {CCorvaneGridCtrl::ColDateTime, {3, 1, 0, 2}},  // empty, 2018, 2020, then the text
            {CCorvaneGridCtrl::ColTo, {3, 2, 1, 0}},        // empty first, then case-insensitive
        };
        for (const Case& c : cases) {
            ClickHeader(grid, c.column);
            QCOMPARE(grid.SortColumn(), c.column);
            QCOMPARE(grid.SortOrder(), Qt::AscendingOrder);
            QCOMPARE(grid.ShownRowIds(), c.ascending);
            ClickHeader(grid, c.column);
            QCOMPARE(grid.SortOrder(), Qt::DescendingOrder);
            const std::vector<int> shown = grid.ShownRowIds();
            // Reversed, except that rows with equal values keep their order of addition.
            if (c.column != CCorvaneGridCtrl::ColSubject)
                QCOMPARE(shown, std::vector<int>(c.ascending.rbegin(), c.ascending.rend()));
            else
                QCOMPARE(shown, (std::vector<int>{3, 0, 1, 2}));
        }
        // Ids never change: each id still finds its own row.
        QCOMPARE(grid.GetCellText(2, CCorvaneGridCtrl::ColFrom), QString("axb"));
        QCOMPARE(grid.GetCellText(0, CCorvaneGridCtrl::ColDateTime), QString("05/02/2020 09:21:10"));
        QCOMPARE(grid.GetCellText(3, CCorvaneGridCtrl::ColSerial), QString("9"));

        // Rows added while sorted go to their sorted place and keep the next id.
        QCOMPARE(grid.AddRow(Mail(11, "aaa", "f", "s")), 4);
        QCOMPARE(grid.ShownRowIds(), (std::vector<int>{0, 1, 2, 4, 3}));  // To, descending: empty last
    }

    void filterBarKeepsRowsContainingTheText()
    {
        CCorvaneGridCtrl grid;
        QVERIFY(ShowWithSample(grid));

        for (int c = 0; c < 7; ++c) {
            QLineEdit* edit = grid.FilterEdit(c);
            QCOMPARE(edit != nullptr, c >= 3 && c <= 5);
            if (edit != nullptr) {
                QCOMPARE(edit->placeholderText(), QString("<Filter>"));
                QVERIFY(edit->isVisible());
                QVERIFY(!edit->accessibleName().isEmpty());
            }
        }

        // Typed into the From box: "ab" matches xABy, not axb.
        QTest::keyClicks(grid.FilterEdit(CCorvaneGridCtrl::ColFrom), "ab");
        QCOMPARE(grid.FilterText(CCorvaneGridCtrl::ColFrom), QString("ab"));
        QCOMPARE(grid.ShownRowIds(), std::vector<int>{1});
        QCOMPARE(grid.GetRowCount(), 4);  // hidden rows still count

        // Every non-empty box must match.
        grid.SetFilterText(CCorvaneGridCtrl::ColFrom, "");
        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, "ALPHA");
        QCOMPARE(grid.ShownRowIds(), (std::vector<int>{1, 2}));
        grid.SetFilterText(CCorvaneGridCtrl::ColTo, "am");
        QCOMPARE(grid.ShownRowIds(), std::vector<int>{2});
        grid.SetFilterText(CCorvaneGridCtrl::ColTo, "nobody");
        QCOMPARE(grid.ShownRowIds(), std::vector<int>{});

        // Only To, From and Subject have a filter.
        grid.SetFilterText(CCorvaneGridCtrl::ColDateTime, "2020");
        QCOMPARE(grid.FilterText(CCorvaneGridCtrl::ColDateTime), QString());

        // Empty boxes hide nothing; the filter texts survive removal of all rows.
        grid.SetFilterText(CCorvaneGridCtrl::ColTo, "");
        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, "");
        QCOMPARE(grid.ShownRowIds().size(), std::size_t{4});
        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, "gam");
        grid.RemoveAll();
        QCOMPARE(grid.FilterText(CCorvaneGridCtrl::ColSubject), QString("gam"));
        AddSample(grid);
        QCOMPARE(grid.ShownRowIds(), std::vector<int>{3});
    }

    void rowIdsRestartAfterRemoval()
    {
        CCorvaneGridCtrl grid;
        QCOMPARE(grid.AddRow(Mail(1, "a", "b", "c", {}, 7)), 0);
        QCOMPARE(grid.AddRows({Mail(2, "d", "e", "f", {}, 8), Mail(3, "g", "h", "i", {}, 9)}), 1);
        QCOMPARE(grid.AddRows({}), 3);
        QCOMPARE(grid.GetRowCount(), 3);
        QCOMPARE(grid.GetRowData(2), std::optional<RowLocator>(RowLocator{9, 0, ROW_MAIL}));
        QVERIFY(!grid.GetRowData(3).has_value());
        QVERIFY(!grid.FindRowById(-1).has_value());
        QCOMPARE(grid.GetCellText(5, 3), QString());
        QCOMPARE(grid.GetCellText(0, 7), QString());

        grid.RemoveAll();
        QCOMPARE(grid.GetRowCount(), 0);
        QVERIFY(!grid.FindRowById(0).has_value());
        QCOMPARE(grid.AddRow(Mail(1, "x", "y", "z", {}, 42)), 0);
        const auto row = grid.FindRowById(0);
        QVERIFY(row.has_value());
        QCOMPARE(row->locator.entryIndex, std::uint64_t{42});
        QCOMPARE(std::get<QString>(row->cells[5].value), QString("z"));

        // Cells can be changed in place.
        QVERIFY(grid.SetCellValue(0, CCorvaneGridCtrl::ColAttachment, QString("Yes")));
        QVERIFY(grid.SetCellImage(0, CCorvaneGridCtrl::ColAttachment, 56));
        QCOMPARE(grid.GetCellText(0, CCorvaneGridCtrl::ColAttachment), QString("Yes"));
        QCOMPARE(grid.FindRowById(0)->cells[2].image, 56);
        QVERIFY(!grid.SetCellValue(1, 0, QString("none")));
        QVERIFY(!grid.SetCellImage(0, 7, 1));
    }

    void modelAndProxyKeepTheirContracts()
    {
        CCorvaneGridCtrl grid;
        auto* proxy = qobject_cast<QAbstractProxyModel*>(grid.model());
        QVERIFY(proxy != nullptr);
        QAbstractItemModelTester sourceTester(proxy->sourceModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        AddSample(grid);
        proxy->sort(CCorvaneGridCtrl::ColDateTime, Qt::DescendingOrder);
        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, "a");
        grid.AddRow(Mail(5, "p", "q", "delta", Date(2019, 1, 1)));
        grid.SetCellValue(0, CCorvaneGridCtrl::ColSubject, QString("omega"));
        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, "");
        grid.RemoveAll();
        AddSample(grid);
        QCOMPARE(proxy->rowCount(), 4);
    }
};

QTEST_MAIN(GridTest)
#include "test_Grid.moc"
