// Texts that the controls show on one line are cut at one bound with an
// ellipsis, whichever entry point they come through; shorter ones stay whole.
#include "controls/CCheckTreeCtrl.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/CCorvaneListCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "platform/Text.h"

#include <QtTest>

#include <functional>

using Viewer = CCorvaneStaticViewer;

namespace {

// The bound is converted once to Qt's size type for the length arithmetic below.
const qsizetype kMax = static_cast<qsizetype>(platform::kLineTextMax);
// U+2026, the single-character ellipsis that takes the last kept position.
const QChar kEllipsis(0x2026);

// Hands text to one entry point of a fresh control and reads back what the
// control holds.
using EntryPoint = std::function<QString(const QString& text)>;

// Builds a row with only one cell filled. column indexes cells directly, so it must be a valid
// column.
controls::GridRow RowWith(int column, const QString& text)
{
    controls::GridRow row;
    row.cells[static_cast<std::size_t>(column)].value = text;
    return row;
}

} // namespace

// Registering the type lets a std::function be a QTest data column.
Q_DECLARE_METATYPE(EntryPoint)

class LongLinesTest : public QObject {
    Q_OBJECT

private slots:
    void eachEntryPointCutsAtTheBound_data()
    {
        // Each entry builds a fresh control, so no state carries over between rows.
        const std::vector<std::pair<const char*, EntryPoint>> entries = {
            {"grid AddRow",
             [](const QString& text) {
                 CCorvaneGridCtrl grid;
                 const int id = grid.AddRow(RowWith(CCorvaneGridCtrl::ColSubject, text));
                 return grid.GetCellText(id, CCorvaneGridCtrl::ColSubject);
             }},
            {"grid AddRows",
             [](const QString& text) {
                 CCorvaneGridCtrl grid;
                 std::vector<controls::GridRow> rows;
                 rows.push_back(RowWith(CCorvaneGridCtrl::ColTo, QStringLiteral("short")));
                 rows.push_back(RowWith(CCorvaneGridCtrl::ColFrom, text));
                 // AddRows returns the id of the first row added, so the long text sits at first +
                 // 1.
                 const int first = grid.AddRows(std::move(rows));
                 return grid.GetCellText(first + 1, CCorvaneGridCtrl::ColFrom);
             }},
            {"grid SetCellValue",
             [](const QString& text) {
                 CCorvaneGridCtrl grid;
                 const int id = grid.AddRow({});
                 grid.SetCellValue(id, CCorvaneGridCtrl::ColTo, text);
                 return grid.GetCellText(id, CCorvaneGridCtrl::ColTo);
             }},
            {"header subject",
             [](const QString& text) {
                 Viewer viewer;
                 // The braced order is subject, from, to, date, as read back through the matching
                 // fields below.
                 viewer.SetHeaderTexts({text, {}, {}, {}});
                 return viewer.GetHeaderTexts().subject;
             }},
            {"header sender",
             [](const QString& text) {
                 Viewer viewer;
                 viewer.SetHeaderTexts({{}, text, {}, {}});
                 return viewer.GetHeaderTexts().from;
             }},
            {"header recipients",
             [](const QString& text) {
                 Viewer viewer;
                 viewer.SetHeaderTexts({{}, {}, text, {}});
                 return viewer.GetHeaderTexts().to;
             }},
            {"header date",
             [](const QString& text) {
                 Viewer viewer;
                 viewer.SetHeaderTexts({{}, {}, {}, text});
                 return viewer.GetHeaderTexts().date;
             }},
            {"property name",
             [](const QString& text) {
                 Viewer viewer;
                 viewer.InsertProperty(text);
                 // value(0) gives a default on an empty list, so a missing property fails the
                 // comparison instead of crashing.
                 return viewer.GetProperties().value(0).name;
             }},
            {"property value",
             [](const QString& text) {
                 Viewer viewer;
                 // InsertProperty returns the handle that SetPropertyValue expects.
                 viewer.SetPropertyValue(viewer.InsertProperty(QStringLiteral("Subject")), text);
                 return viewer.GetProperties().value(0).value;
             }},
            {"appended property",
             [](const QString& text) {
                 Viewer viewer;
                 viewer.AppendProperties({{QStringLiteral("Name"), text}});
                 return viewer.GetProperties().value(0).value;
             }},
            {"attachment name",
             [](const QString& text) {
                 Viewer viewer;
                 viewer.AddAttachment(text);
                 return viewer.AttachmentNames().value(0);
             }},
            {"tree label",
             [](const QString& text) {
                 CCheckTreeCtrl tree;
                 tree.Setup(true, true);
                 // Column 0 is checked because it holds the label that is drawn.
                 return tree.AddItem(text, 10, 10)->text(0);  // the label drawn
             }},
            {"log line",
             [](const QString& text) {
                 CCorvaneListCtrl log;
                 // AddLine returns the row index, which is read straight back.
                 return log.GetItemText(log.AddLine(text));
             }},
        };

        // This is one character outside the basic plane, so it takes two UTF-16 code units.
        const QString pair = QString::fromUtf16(u"\U0001F600");
        const QString longText(3 * 1024 * 1024, u'x');
        // The pair sits at indices kMax-2 and kMax-1. Keeping kMax-1 units would split it, so the
        // expected cut drops back one unit. With a kMax of 10, that is 8 p's plus the ellipsis, 9
        // units.
        const QString pairAcrossCut = QString(kMax - 2, u'p') + pair + QStringLiteral("tail");

        QTest::addColumn<EntryPoint>("entry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        for (const auto& [name, entry] : entries) {
            QTest::addRow("%s: short", name) << entry << QStringLiteral("Lunch plans \u00e9") << QStringLiteral("Lunch plans \u00e9");
            // Exactly kMax units is still kept whole.
            QTest::addRow("%s: at the bound", name) << entry << QString(kMax, u'b') << QString(kMax, u'b');
            // Over the bound, kMax-1 units are kept plus the ellipsis, so the result is exactly
            // kMax units long.
            QTest::addRow("%s: megabytes", name) << entry << longText << longText.left(kMax - 1) + kEllipsis;
            QTest::addRow("%s: pair at the cut", name)
                << entry << pairAcrossCut << QString(kMax - 2, u'p') + kEllipsis;
        }
    }

    void eachEntryPointCutsAtTheBound()
    {
        QFETCH(EntryPoint, entry);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QString held = entry(text);
        // Comparing sizes first gives a short failure message before the full comparison of
        // megabyte strings.
        QCOMPARE(held.size(), shown.size());
        QCOMPARE(held, shown);
    }
};

QTEST_MAIN(LongLinesTest)
#include "test_LongLines.moc"
