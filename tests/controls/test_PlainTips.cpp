// Every tooltip of the application shows its text as it is, never as markup, whoever set it: our
// widgets, Qt's own item views and widgets, and the web engine with a page's title attribute. So do
// the message boxes Qt shows by itself.
#include "CheckTreeTestTree.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CCorvaneWebBrowser.h"
#include "controls/CImageButton.h"
#include "controls/PlainTextGuard.h"
#include "ShownText.h"
#include "tests/support/FifoWatchdog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

namespace {

using shown::ShownTip;
using shown::ShownTipLabel;

// Hides the tooltip and waits until it is gone.
void HideTip()
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) qWarning("the tooltip stays");
}

// What the tooltip shows when the pointer rests on at in widget; the tip is hidden again.
QString TipAt(QWidget* widget, const QPoint& at)
{
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000)) return QStringLiteral("<no tooltip>");
    const QString tip = ShownTip();
    HideTip();
    return tip;
}

// What the tooltip shows of a plain widget whose tooltip is text.
QString TipOfAWidget(const QString& text)
{
    QWidget widget;
    widget.setToolTip(text);
    widget.resize(60, 40);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) return QStringLiteral("<not shown>");
    return TipAt(&widget, QPoint(10, 10));
}

// The tooltip Qt shows when the pointer rests on the middle of a cell.
QString TipOnCell(QAbstractItemView& view, int row, int column)
{
    return TipAt(view.viewport(), view.visualRect(view.model()->index(row, column)).center());
}

// Where the tip window is, frame included, while text is shown as a tooltip at pos.
QRect TipGeometry(const QString& text, const QPoint& pos = QPoint(100, 100))
{
    QToolTip::showText(pos, text);
    const QLabel* label = ShownTipLabel();
    const QRect geometry = label != nullptr ? label->frameGeometry() : QRect();
    HideTip();
    return geometry;
}

// Markup that makes a rich-text tip read path as a picture.
QString PictureOf(const QString& path)
{
    return "<img src=\"" + QUrl::fromLocalFile(path).toString() + "\">";
}

} // namespace

class TestPlainTips : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        controls::InstallPlainTextGuard(*qApp);
        controls::InstallPlainTextGuard(*qApp); // a second call adds nothing
        QCOMPARE(qApp->findChildren<QObject*>("lumeris-plain-text-guard").size(), 1);
    }

    // A plain widget's tooltip, set by no code of ours, shows the text as given, lines included.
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
        QTest::newRow("escaped") << "&lt;b&gt; stays &amp;";
        QTest::newRow("markup on lines") << "<i>one</i>\ntwo  three";
    }

    void tipsShowTheirText()
    {
        QFETCH(QString, text);
        QCOMPARE(TipOfAWidget(text), text);
    }

    // Markup naming a file is never read, wherever the tip comes from: a FIFO
    // would hold the window in its open for good.
    void noTipReadsTheFileItsMarkupNames()
    {
        testsupport::FifoWatchdog fifo(std::filesystem::path(m_folder.filePath("picture.png").toStdString()));
        QVERIFY(fifo.Made());
        const QString hostile = PictureOf(QString::fromStdString(fifo.Path().string())) + "<b>Ann</b>";

        QCOMPARE(TipOfAWidget(hostile), hostile);

        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), "cell");
        model.setData(model.index(0, 0), hostile, Qt::ToolTipRole);
        model.setHeaderData(0, Qt::Horizontal, hostile, Qt::ToolTipRole);
        QTableView view;
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(TipOnCell(view, 0, 0), hostile);
        QCOMPARE(TipAt(view.horizontalHeader()->viewport(), QPoint(10, 5)), hostile);

        QToolTip::showText(QPoint(50, 50), hostile);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(ShownTipLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(ShownTip(), hostile);
        HideTip();
        QVERIFY2(!fifo.Fired(), "a tooltip opened the FIFO its markup names");
    }

    // A mail's title attribute reaches the view's tooltip as the page wrote it.
    void pageTitleTipShowsTheMarkupAsText()
    {
        testsupport::FifoWatchdog fifo(std::filesystem::path(m_folder.filePath("title.png").toStdString()));
        QVERIFY(fifo.Made());
        const QString title = PictureOf(QString::fromStdString(fifo.Path().string())) + " & <b>more</b>";
        const QString page = m_folder.filePath("title.html");
        {
            QFile file(page);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(("<html><body style='margin:0'><div style='width:400px;height:300px' title=\"" +
                        title.toHtmlEscaped() + "\">x</div></body></html>")
                           .toUtf8());
        }
        CCorvaneWebBrowser browser;
        browser.SetAllowedFolder(m_folder.path());
        browser.resize(400, 300);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QSignalSpy loaded(&browser, &QWebEngineView::loadFinished);
        browser.Navigate(QUrl::fromLocalFile(page));
        QVERIFY(loaded.wait(10000));
        QTRY_VERIFY(browser.focusProxy() != nullptr);
        // The engine sets the view's tooltip when the pointer moves over the element.
        for (int i = 0; browser.toolTip().isEmpty() && i < 50; ++i) {
            QTest::mouseMove(browser.focusProxy(), QPoint(100 + i % 5, 100));
            QTest::qWait(100);
        }
        QCOMPARE(browser.toolTip(), title);
        QCOMPARE(TipAt(browser.focusProxy(), QPoint(100, 100)), title);
        QVERIFY2(!fifo.Fired(), "the tooltip opened the FIFO its markup names");
    }

    // Qt wraps a tip that looks like markup at a width of its own; every tip
    // keeps the lines it is given, and stays on its screen.
    void tipsKeepTheirLines()
    {
        const int oneLine = TipGeometry("x").height();
        const int twoLines = TipGeometry("x\nx").height();
        QVERIFY(twoLines > oneLine);
        const QString sentence = "<b>Correspondence</b> with the regional planning office";
        QCOMPARE(TipGeometry(sentence).height(), oneLine);
        QCOMPARE(TipGeometry("<i>one</i> line with a long text that would wrap\ntwo").height(), twoLines);
        // A tip that shows already takes the next text in place.
        QToolTip::showText(QPoint(100, 100), "x");
        QTRY_VERIFY(QToolTip::isVisible());
        QToolTip::showText(QPoint(100, 100), sentence);
        QCOMPARE(ShownTipLabel()->frameGeometry().height(), oneLine);
        HideTip();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(screen.contains(TipGeometry(sentence, QPoint(screen.right() - 30, 100))));
    }

    // Qt's file dialog asks about an existing file in a message box with the
    // file's name: the name shows as it is, and what its markup names is not
    // read. A name holds no "/": its markup names a file of the working folder.
    void fileDialogBoxShowsTheNameAsText()
    {
        struct WorkingFolder {
            QString before = QDir::currentPath();
            ~WorkingFolder() { QDir::setCurrent(before); }
        } restore;
        QVERIFY(QDir::setCurrent(m_folder.path()));
        testsupport::FifoWatchdog fifo(std::filesystem::path(m_folder.filePath("picture.png").toStdString()));
        QVERIFY(fifo.Made());
        const QString name = "<img src=picture.png><b>report.log";
        {
            QFile file(m_folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QFileDialog dialog(nullptr, "Save As");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDirectory(m_folder.path());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText(name);

        QString shown;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box == nullptr || !box->isVisible()) continue;
                const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
                shown = label != nullptr ? shown::Shown(label->text(), label->textFormat()) : "<no label>";
                box->done(QMessageBox::No);
            }
        });
        answer.start(50);
        QMetaObject::invokeMethod(&dialog, "accept"); // asks whether to replace the file
        answer.stop();
        QVERIFY2(shown.startsWith(name + " already exists"), qPrintable(shown));
        QVERIFY2(!fifo.Fired(), "the box opened the FIFO its markup names");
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

        // Lines break anywhere and drop their trailing blanks: compare without blanks.
        const auto squeezed = [](QString text) { return text.remove(u'\n').remove(u' '); };
        const QString tip = TipAt(tree.viewport(), tree.PointOn(item, CCheckTreeCtrl::TVHT_ONITEMLABEL));
        QVERIFY(tip.count(u'\n') >= 2);
        QCOMPARE(squeezed(tip), squeezed(label));
    }

    // The image button's tip goes through the same wrapping as the tree's.
    void buttonTipShowsItsText()
    {
        const QString text = "<b>Search</b> the folder <img src=\"file:///etc/hostname\">";
        CImageButton button;
        button.AssignTooltip(text, true);
        button.resize(40, 30);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(TipAt(&button, QPoint(10, 10)), text);
    }

    void attachmentTipShowsTheName()
    {
        const QString name = "<b>invoice</b><img src=\"file:///etc/hostname\">.pdf";
        CCorvaneStaticViewer pane;
        pane.resize(900, 400);
        pane.AddAttachment(name);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        auto* list = pane.findChild<QListView*>("attachments");
        QVERIFY(list != nullptr);
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(TipOnCell(*list, 0, 0), name);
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
        QCOMPARE(TipOnCell(*table, 0, column), hostile);

        // Ordinary values reach the tooltip unchanged.
        pane.AppendProperties({{"Company", "Berg & S\u00f6hne <sales>"}});
        QCOMPARE(TipOnCell(*table, 1, 1), QStringLiteral("Berg & S\u00f6hne <sales>"));
    }

private:
    QTemporaryDir m_folder;
};

QTEST_MAIN(TestPlainTips)
#include "test_PlainTips.moc"
