// Tooltips of archive texts (folder labels, attachment names) show the text as it is, never as markup.
#include "CheckTreeTestTree.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CImageButton.h"
#include "controls/PlainTip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QStyleFactory>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

namespace {

// What a tooltip with this text shows to the user.
QString Shown(const QString& tip)
{
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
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
        auto* list = pane.findChild<QListWidget*>();
        QVERIFY(list != nullptr);
        QCOMPARE(list->count(), 1);
        QCOMPARE(Shown(list->item(0)->toolTip()), name);
    }
};

QTEST_MAIN(TestPlainTips)
#include "test_PlainTips.moc"
