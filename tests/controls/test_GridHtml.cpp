// Item grid: the HTML table of the shown rows.
#include "GridRows.h"

#include "controls/CCorvaneGridCtrl.h"

#include <QtTest>

using gridtest::Date;
using gridtest::Mail;

namespace {

// Every line ends in CRLF. The header's closing tag has no leading space, unlike the " </TR>" that
// Row writes.
const QString kHeaderRow = "<TABLE BORDER=1>\r\n <TR>\r\n"
                           "  <TH>S.No.</TH>\r\n  <TH>Item Type</TH>\r\n  <TH>Attachment</TH>\r\n"
                           "  <TH>To</TH>\r\n  <TH>From</TH>\r\n  <TH>Subject</TH>\r\n  <TH>Date/Time</TH>\r\n"
                           "</TR>\r\n";

// The cell texts are inserted as given. Callers therefore pass text already escaped, and "&nbsp;"
// for empty cells.
QString Row(const QStringList& cells)
{
    QString row = " <TR>\r\n";
    for (const QString& cell : cells) row += "  <TD>" + cell + "</TD>\r\n";
    return row + " </TR>\r\n";
}

} // namespace

class GridHtmlTest : public QObject {
    Q_OBJECT
private slots:
    void writesTheShownRowsInTheirOrder()
    {
        CCorvaneGridCtrl grid;
        // The "<", ">" and "&" in this row check escaping. The empty subject and the second row's
        // missing date check the &nbsp; filler.
        controls::GridRow first = Mail(1, "a<b>c", "Tom & Jerry", "", Date(2021, 3, 4, 5, 6, 7));
        first.cells[2] = {QString("Yes"), 56};  // images are not written, texts are
        grid.AddRows({first, Mail(2, "zed", "x", "Report")});

        const QString nbsp = "&nbsp;";
        const QString row0 = Row({"1", "Email", "Yes", "a&lt;b&gt;c", "Tom &amp; Jerry", nbsp, "04/03/2021 05:06:07"});
        const QString row1 = Row({"2", "Email", nbsp, "zed", "x", "Report", nbsp});
        QCOMPARE(gridtest::HtmlTable(grid), kHeaderRow + row0 + row1 + "</TABLE>\r\n");

        // Sorting by serial, descending, puts serial 2 first. The table follows the shown order,
        // not the order of addition.
        grid.sortByColumn(CCorvaneGridCtrl::ColSerial, Qt::DescendingOrder);
        QCOMPARE(gridtest::HtmlTable(grid), kHeaderRow + row1 + row0 + "</TABLE>\r\n");

        // Rows the filter hides are left out; with none shown the header row stands alone.
        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, "nothing like this");
        QCOMPARE(gridtest::HtmlTable(grid), kHeaderRow + "</TABLE>\r\n");
    }
};

QTEST_MAIN(GridHtmlTest)
#include "test_GridHtml.moc"
