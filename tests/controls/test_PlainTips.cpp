// Tooltips of archive texts (folder labels, attachment names) show the text as it is, never as markup.
#include "CheckTreeTestTree.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CImageButton.h"
#include "controls/PlainTip.h"
#include "ShownText.h"

#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

namespace {

using shown::Shown;

// The tooltip Qt shows when the pointer rests on the middle of cell's row and column.
QString TipOnCell(QTableView& table, int row, int column)
{
    const QPoint on = table.visualRect(table.model()->index(row, column)).center();
    QHelpEvent help(QEvent::ToolTip, on, table.viewport()->mapToGlobal(on));
    QApplication::sendEvent(table.viewport(), &help);
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000)) return QStringLiteral("<no tooltip>");
    const QString tip = QToolTip::text();
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) qWarning("the tooltip stays");
    return tip;
}

} // namespace

class TestPlainTips : public QObject {
    Q_OBJECT

private slots:
    void tipsShowTheirText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Inbox";
        QTest::newRow("a lone angle") << "a < b & c > d";
        QTest::newRow("placeholders") << "Q%1 plan";
        QTest::newRow("lines") << "first\nsecond";
        QTest::newRow("bold") << "<b>loud</b> folder";
        QTest::newRow("image") << "<img src=\"file:///etc/hostname\">.png";
        QTest::newRow("document") << "<html><body>x</body></html>";
        QTest::newRow("markup on lines") << "<i>one</i>\ntwo  three";
    }

    void tipsShowTheirText()
    {
        QFETCH(QString, text);
        const QString tip = controls::PlainTip(text);
        if (!Qt::mightBeRichText(text)) QCOMPARE(tip, text);  // unchanged where nothing would be read as markup
        QCOMPARE(Shown(tip), text);
    }

    void folderTipShowsTheLabel()
    {
        const QString label = "<img src=\"file:///etc/hostname\"><b>Correspondence</b> with the planning office";
        TestTree tree;
        tree.setStyle(QStyleFactory::create("Fusion"));
        tree.SetUpAsPane();
        HTREEITEM root = tree.AddItem("/archives/mail.olm", 0, 0);
        HTREEITEM item = tree.AddFolder(label, root);
        tree.resize(180, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTRY_VERIFY(tree.Node(item)->textRight > 0);

        const QPoint on = tree.PointOn(item, CCheckTreeCtrl::TVHT_ONITEMLABEL);
        QHelpEvent help(QEvent::ToolTip, on, tree.viewport()->mapToGlobal(on));
        QApplication::sendEvent(tree.viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // Lines break anywhere and drop their trailing blanks: compare without blanks.
        const auto squeezed = [](QString text) { return text.remove(u'\n').remove(u' '); };
        QCOMPARE(squeezed(Shown(QToolTip::text())), squeezed(label));
        QToolTip::hideText();
    }

    // The image button's tip goes through the same wrapping and escaping as the tree's.
    void buttonTipShowsItsText()
    {
        const QString text = "<b>Search</b> the folder <img src=\"file:///etc/hostname\">";
        CImageButton button;
        button.AssignTooltip(text, true);
        button.resize(40, 30);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QPoint on(10, 10);
        QHelpEvent help(QEvent::ToolTip, on, button.mapToGlobal(on));
        QApplication::sendEvent(&button, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        const auto squeezed = [](QString tip) { return tip.remove(u'\n').remove(u' '); };
        QCOMPARE(squeezed(Shown(QToolTip::text())), squeezed(text));
        QToolTip::hideText();
    }

    void attachmentTipShowsTheName()
    {
        const QString name = "<b>invoice</b><img src=\"file:///etc/hostname\">.pdf";
        CCorvaneStaticViewer pane;
        pane.AddAttachment(name);
        auto* list = pane.findChild<QListView*>("attachments");
        QVERIFY(list != nullptr);
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(Shown(list->model()->index(0, 0).data(Qt::ToolTipRole).toString()), name);
    }

    // A contact's value that looks like markup, resting the pointer on its
    // Name/Value cell, shows the value as it is.
    void propertyTipsShowTheirText_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("column");
        QTest::newRow("name") << "name" << 0;
        QTest::newRow("value") << "value" << 1;
        QTest::newRow("value set on an inserted row") << "set value" << 1;
    }

    void propertyTipsShowTheirText()
    {
        QFETCH(QString, place);
        QFETCH(int, column);
        const QString hostile = "<img src=\"file:///etc/hostname\"><b>Ann</b>";
        CCorvaneStaticViewer pane;
        pane.resize(900, 400);
        if (place == "set value")
            pane.SetPropertyValue(pane.InsertProperty("Full Name"), hostile);
        else if (place == "name")
            pane.AppendProperties({{hostile, "Ann"}});
        else
            pane.AppendProperties({{"Full Name", hostile}});
        pane.ShowProperties(true);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        auto* table = pane.findChild<QTableView*>();
        QVERIFY(table != nullptr);
        QCOMPARE(table->model()->index(0, column).data().toString(), hostile); // the cell keeps the text byte for byte
        QCOMPARE(Shown(TipOnCell(*table, 0, column)), hostile);

        // Ordinary values reach the tooltip unchanged.
        pane.AppendProperties({{"Company", "Berg & S\u00f6hne <sales>"}});
        QCOMPARE(TipOnCell(*table, 1, 1), QStringLiteral("Berg & S\u00f6hne <sales>"));
    }
};

QTEST_MAIN(TestPlainTips)
#include "test_PlainTips.moc"
