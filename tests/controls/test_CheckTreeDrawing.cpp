// Folder tree: the check-box strip, label colours and the tooltip of cut-off labels.
#include "CheckTreeTestTree.h"

#include <QHelpEvent>
#include <QImage>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

// Side, in logical pixels, of one check-box image in the strip; every strip in these tests is
// built at this size and cut into slots of this width.
constexpr int kSize = 16;

// Cuts slot number `slot` out of a horizontal strip, scaling by the pixmap's device pixel ratio so
// the copy also lines up on high-DPI screens; with a ratio of 2, slot 3 starts at x = 3 * 16 * 2 =
// 96 and is 32 pixels square.
QImage Slot(const QPixmap& strip, int slot)
{
    const qreal dpr = strip.devicePixelRatio();
    return strip.toImage().copy(QRectF(slot * kSize * dpr, 0, kSize * dpr, kSize * dpr).toRect());
}

// Returns true only when every pixel equals `background`; an image with no pixels also counts as
// blank because neither loop runs.
bool IsBlank(const QImage& image, QColor background)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background) return false;
    return true;
}

// A style that draws no check boxes at all.
class NoCheckBoxStyle : public QProxyStyle {
public:
    // Wraps Fusion, so everything except the check box draws exactly as in the style the tree is
    // given in init().
    NoCheckBoxStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // Only the check-box indicator is dropped; themedStrip uses this to reach the path where a
        // style paints nothing for the box.
        if (element != PE_IndicatorCheckBox) QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    // The counter is not owned; the int must outlive the filter's installation on the viewport.
    explicit PaintCounter(int* count) : m_count(count) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++*m_count;
        // Returning false lets every paint go on to the viewport, so counting never changes what
        // is drawn.
        return false;
    }

private:
    int* m_count;
};

} // namespace

// Each private slot is one QTest case; init() and cleanup() run around every case, giving each a
// fresh tree.
class CheckTreeDrawing : public QObject {
    Q_OBJECT

    std::unique_ptr<TestTree> m_tree;

    // Checks a built strip group by group: the width must be kStateImageCount slots; slots 0, 4,
    // 8, 12 and 16 must be blank white; slots 1 to 3 must be three different images. Each image is
    // compared with its copies in the later groups.
    void ExpectStripLayout(const QPixmap& strip, bool hotLikeNormal)
    {
        QCOMPARE(strip.width(), CCheckTreeCtrl::kStateImageCount * kSize);
        // Slot 16 is checked too, so the strip must hold at least 17 slots of kSize.
        for (int unused : {0, 4, 8, 12, 16}) QVERIFY(IsBlank(Slot(strip, unused), Qt::white));
        QVERIFY(Slot(strip, 1) != Slot(strip, 2));
        QVERIFY(Slot(strip, 2) != Slot(strip, 3));
        QVERIFY(Slot(strip, 1) != Slot(strip, 3));
        for (int look = 1; look <= 3; ++look) {
            QVERIFY(Slot(strip, look) != Slot(strip, look + 4));          // disabled differs
            QCOMPARE(Slot(strip, look + 12), Slot(strip, look + 4));      // 13-15 repeat 5-7
            // The classic strip repeats the normal looks in slots 9 to 11, while a themed strip
            // must draw them differently, hence the flag.
            QCOMPARE(Slot(strip, look + 8) == Slot(strip, look), hotLikeNormal);
        }
    }

private slots:
    void init()
    {
        // A new tree per case keeps items, palette, parent and focus from leaking between cases.
        m_tree = std::make_unique<TestTree>();
        // Fusion is fixed so the pixel checks don't depend on the platform's default style.
        m_tree->setStyle(QStyleFactory::create("Fusion"));
        m_tree->SetUpAsPane();
    }

    void cleanup() { m_tree.reset(); }

    void classicStrip()
    {
        QPixmap strip;
        // A null style asks for the classic drawing; the strip is painted on a white background.
        QVERIFY(CCheckTreeCtrl::BuildCheckStateImages(m_tree.get(), nullptr, strip, kSize, Qt::white));
        ExpectStripLayout(strip, true);
        // A zero image size must make the build report failure.
        QVERIFY(!CCheckTreeCtrl::BuildCheckStateImages(m_tree.get(), nullptr, strip, 0, Qt::white));
    }

    void themedStrip()
    {
        QPixmap strip;
        QVERIFY(CCheckTreeCtrl::BuildCheckStateImages(m_tree.get(), m_tree->style(), strip, kSize,
                                                      Qt::white));
        ExpectStripLayout(strip, false);
        QPixmap classic;
        CCheckTreeCtrl::BuildCheckStateImages(m_tree.get(), nullptr, classic, kSize, Qt::white);
        // The themed image in slot 2 must differ from the classic one, proving the style was
        // really used.
        QVERIFY(Slot(strip, 2) != Slot(classic, 2));

        // A style without check boxes falls back to the classic look.
        NoCheckBoxStyle bare;
        QPixmap fallback;
        QVERIFY(CCheckTreeCtrl::BuildCheckStateImages(m_tree.get(), &bare, fallback, kSize, Qt::white));
        // Pixel-for-pixel equality with the classic strip shows the fallback reuses the classic
        // drawing.
        QCOMPARE(fallback.toImage(), classic.toImage());
    }

    void labelsInTheTreesColours()
    {
        HTREEITEM root = m_tree->AddItem("/archives/mail.olm", 0, 0);
        HTREEITEM plain = m_tree->AddFolder("Inbox", root);
        HTREEITEM selected = m_tree->AddFolder("Sent Items", root);
        HTREEITEM dropped = m_tree->AddFolder("Drafts", root);
        m_tree->resize(400, 300);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
        // The chosen item and the drop target are both expected in the highlight colour, while
        // "Inbox" keeps the base colour.
        m_tree->ChooseItem(selected);
        m_tree->SelectDropTarget(dropped);

        const QPalette palette = m_tree->palette();
        const auto check = [&](const QColor& highlight, const QColor& background) {
            const QImage shot = m_tree->viewport()->grab().toImage();
            for (HTREEITEM item : {plain, selected, dropped}) {
                const QRect label = m_tree->NodeRect(item, true);
                const QColor expected = item == plain ? background : highlight;
                // One pixel inside the label's left edge lies in the label's own fill.
                QCOMPARE(shot.pixelColor(label.left() + 1, label.center().y()), expected);
                // The highlight covers the text only, not the rest of the row.
                QCOMPARE(shot.pixelColor(label.right() + 8, label.center().y()), background);
                const QRect row = m_tree->NodeRect(item, false);
                // Two pixels in from the row's right end must show the background too, so the
                // highlight never fills the whole row.
                QCOMPARE(shot.pixelColor(row.right() - 2, row.center().y()), background);
            }
        };
        check(palette.color(QPalette::Active, QPalette::Highlight),
              palette.color(QPalette::Active, QPalette::Base));
        // The strip is kept as an image so it can be compared after the palette changes.
        const QImage boxBefore = m_tree->CheckImages().toImage();

        // New colours show at once; the check boxes keep theirs until the next Setup.
        QPalette changed = palette;
        changed.setColor(QPalette::Base, QColor(250, 245, 230));
        changed.setColor(QPalette::Highlight, QColor(20, 120, 60));
        m_tree->setPalette(changed);
        check(QColor(20, 120, 60), QColor(250, 245, 230));
        QCOMPARE(m_tree->CheckImages().toImage(), boxBefore);
    }

    // A burst of insertions is shown together, shortly after.
    void heldRepaintsResume()
    {
        // The tree lives in a parent pane; the pane owns it and deletes it when the case ends.
        QWidget pane;
        TestTree* tree = new TestTree(&pane);
        tree->SetUpAsPane();
        tree->resize(200, 200);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        int paints = 0;
        PaintCounter counter(&paints);
        tree->viewport()->installEventFilter(&counter);
        HTREEITEM root = tree->AddItem("/a.olm", 0, 0);
        for (int i = 0; i < 50; ++i) tree->AddFolder(QString::number(i), root);
        // Straight after the burst, updates are still switched off on the tree.
        QVERIFY(!tree->updatesEnabled());
        // QTRY waits, up to its default timeout, for the tree to switch updates back on.
        QTRY_VERIFY(tree->updatesEnabled());
        QTRY_VERIFY(paints > 0);
        // Fifty insertions with fewer than ten paints shows the held updates were painted
        // together.
        QVERIFY(paints < 10);  // together, not one per insertion
    }

    void emptyTreePaintsOnlyTheBackground()
    {
        m_tree->resize(200, 150);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
        // With no items, every pixel of the viewport must be the active Base colour.
        QVERIFY(IsBlank(m_tree->viewport()->grab().toImage(),
                        m_tree->palette().color(QPalette::Active, QPalette::Base)));
    }

    void tipsForCutOffLabels()
    {
        // initTooltip is counted to see when the tooltip tools are built and rebuilt.
        QSignalSpy init(m_tree.get(), &CCheckTreeCtrl::initTooltip);
        // Twelve of the hundred 'x' characters are replaced by the fourteen of "Correspondence",
        // giving 102 characters, more than the 78 a tip keeps.
        const QString longName = QString(100, QChar(u'x')).replace(0, 12, "Correspondence");
        HTREEITEM root = m_tree->AddItem("/archives/mail.olm", 0, 0);
        HTREEITEM shortItem = m_tree->AddFolder("Inbox", root);
        HTREEITEM longItem = m_tree->AddFolder(longName, root);
        // At 260 pixels the long label is cut off while "Inbox" still fits.
        m_tree->resize(260, 200);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
        QTRY_VERIFY(init.count() >= 1);

        const QPoint onLong = m_tree->PointOn(longItem, CCheckTreeCtrl::TVHT_ONITEMLABEL);
        const QPoint onShort = m_tree->PointOn(shortItem, CCheckTreeCtrl::TVHT_ONITEMLABEL);
        // The tip holds the first 78 characters of the label.
        QCOMPARE(m_tree->ProvideTipText(onLong), longName.left(78));
        QCOMPARE(m_tree->ProvideTipText(onShort), QString());
        // A point on the item's icon gives the same tip as a point on its label.
        QCOMPARE(m_tree->ProvideTipText(m_tree->PointOn(longItem, CCheckTreeCtrl::TVHT_ONITEMICON)),
                 longName.left(78));

        // Shown through the view's tooltip event.
        QHelpEvent help(QEvent::ToolTip, onLong, m_tree->viewport()->mapToGlobal(onLong));
        QApplication::sendEvent(m_tree->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // The shown tip is broken into lines; with the line breaks removed it matches the same 78
        // characters.
        QCOMPARE(QToolTip::text().remove(u'\n'), longName.left(78));  // shown in lines
        QToolTip::hideText();

        // The parent may suppress a tip.
        QSignalSpy asked(m_tree.get(), &CCheckTreeCtrl::displayTooltip);
        // The handler sets the flag the signal passes, and ProvideTipText then returns an empty
        // tip.
        auto suppress = connect(m_tree.get(), &CCheckTreeCtrl::displayTooltip, this,
                                [](HTREEITEM, bool* no) { *no = true; });
        QCOMPARE(m_tree->ProvideTipText(onLong), QString());
        QCOMPARE(asked.count(), 1);
        // The signal's first argument carries the item under the point.
        QCOMPARE(asked.at(0).at(0).value<HTREEITEM>(), longItem);
        // Disconnecting stops the suppression from reaching the resize check below.
        disconnect(suppress);

        // The tools are rebuilt at the next paint after a resize.
        const int before = init.count();
        m_tree->resize(300, 220);
        // repaint() paints at once, so the rebuild happens without waiting for the event loop.
        m_tree->viewport()->repaint();
        QTRY_VERIFY(init.count() > before);
    }

    // A long label's tip is broken into lines no wider than the tip width.
    void longTipsWrapAtTheTipWidth()
    {
        // The name has 69 characters, under the 78-character cut, so the whole name must come back
        // from the tip.
        const QString longName = "Correspondence with the regional planning office about the new bridge";
        HTREEITEM root = m_tree->AddItem("/archives/mail.olm", 0, 0);
        HTREEITEM longItem = m_tree->AddFolder(longName, root);
        m_tree->resize(180, 200);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
        // textRight is only set once the label has been painted, so the test waits for it before
        // asking for a tip.
        QTRY_VERIFY(m_tree->Node(longItem)->textRight > 0);
        QCOMPARE(m_tree->DefaultTipWidth(), 200);  // no parent

        const QPoint onLong = m_tree->PointOn(longItem, CCheckTreeCtrl::TVHT_ONITEMLABEL);
        QHelpEvent help(QEvent::ToolTip, onLong, m_tree->viewport()->mapToGlobal(onLong));
        QApplication::sendEvent(m_tree->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        const QStringList lines = QToolTip::text().split(u'\n');
        QVERIFY(lines.size() >= 2);
        // Joining the lines with spaces gives back the exact name, so lines break only at spaces
        // and no text is lost.
        QCOMPARE(lines.join(u' '), longName);
        QWidget* tip = nullptr;
        // QTipLabel is the class name Qt gives its tooltip widget; the visible one is the tip just
        // shown.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
        QVERIFY(tip != nullptr);
        QVERIFY2(tip->width() <= 200, qPrintable(QString::number(tip->width())));
        QToolTip::hideText();
    }

    void tipWidthFollowsTheTreeAndItsParent_data()
    {
        QTest::addColumn<int>("treeWidth");
        QTest::addColumn<int>("parentWidth");
        QTest::addColumn<int>("expected");
        // Three quarters of a 400 pixel tree gives 300.
        QTest::newRow("three quarters of a wide tree") << 400 << 600 << 300;
        // Three quarters of 268 is exactly 201.
        QTest::newRow("exactly 200") << 268 << 600 << 201;
        // Where three quarters of the tree would give only 180, the result is half of the 500
        // pixel parent.
        QTest::newRow("narrow tree: half the parent") << 240 << 500 << 250;
    }
    void tipWidthFollowsTheTreeAndItsParent()
    {
        QFETCH(int, treeWidth);
        QFETCH(int, parentWidth);
        QFETCH(int, expected);
        QWidget parent;
        parent.resize(parentWidth, 300);
        // The tree is put back without a parent at the end, so the local parent's destructor does
        // not delete the tree that m_tree still owns.
        m_tree->setParent(&parent);
        m_tree->setGeometry(0, 0, treeWidth, 200);
        QCOMPARE(m_tree->DefaultTipWidth(), expected);
        m_tree->setParent(nullptr);
    }

    // With the keyboard focus the selected label carries a focus mark.
    void focusedTreeMarksTheSelectedLabel()
    {
        HTREEITEM root = m_tree->AddItem("/a.olm", 0, 0);
        HTREEITEM item = m_tree->AddFolder("Receipts", root);
        m_tree->resize(300, 200);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
        m_tree->ChooseItem(item);
        const QRect label = m_tree->NodeRect(item, true);
        const auto labelImage = [&] { return m_tree->viewport()->grab(label).toImage(); };

        m_tree->activateWindow();
        m_tree->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(m_tree->hasFocus());
        const QImage focused = labelImage();
        m_tree->clearFocus();
        QTRY_VERIFY(!m_tree->hasFocus());
        // The label must look different once the focus has gone, which shows the focus mark was
        // drawn.
        QVERIFY(focused != labelImage());
    }

    // Focused with no item current, a dotted frame goes round the view; an
    // empty tree stays plain.
    void focusedTreeWithoutCurrentItemFramesTheView_data()
    {
        QTest::addColumn<bool>("withItems");
        QTest::newRow("items") << true;
        QTest::newRow("empty") << false;
    }
    void focusedTreeWithoutCurrentItemFramesTheView()
    {
        QFETCH(bool, withItems);
        if (withItems) m_tree->AddFolder("Receipts", m_tree->AddItem("/a.olm", 0, 0));
        m_tree->resize(300, 200);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
        const QColor background = m_tree->palette().color(QPalette::Active, QPalette::Base);
        // The bottom row of the viewport, one pixel high, is where a frame round the view would
        // show.
        const QRect bottomEdge(0, m_tree->viewport()->height() - 1, m_tree->viewport()->width(), 1);
        const auto edge = [&] { return m_tree->viewport()->grab(bottomEdge).toImage(); };
        QVERIFY(IsBlank(edge(), background));

        m_tree->activateWindow();
        m_tree->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(m_tree->hasFocus());
        m_tree->selectionModel()->clearCurrentIndex();  // the focus made the first item current
        // With no current item the tree reports no selected item.
        QCOMPARE(m_tree->GetSelectedItem(), nullptr);
        // With items the frame must appear on the bottom row; an empty tree must leave it blank.
        QTRY_COMPARE(IsBlank(edge(), background), !withItems);
        m_tree->clearFocus();
        // Losing the focus removes the frame in both cases.
        QTRY_VERIFY(IsBlank(edge(), background));
    }

    // A label that ends 3 pixels or more inside the right edge shows whole: no tip.
    void tipEdgeIsThreePixels()
    {
        HTREEITEM root = m_tree->AddItem("/a.olm", 0, 0);
        HTREEITEM item = m_tree->AddFolder("Receipts", root);
        m_tree->resize(400, 200);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
        QTRY_VERIFY(m_tree->Node(item)->textRight > 0);  // painted once the insertions settle
        const int right = m_tree->Node(item)->textRight;

        const auto tipAtWidth = [&](int viewportWidth) {
            // The outer widget is resized by the gap between its width and the viewport's, so the
            // viewport ends up exactly `viewportWidth` wide whatever the frame and scroll bar
            // take.
            m_tree->resize(m_tree->width() + viewportWidth - m_tree->viewport()->width(), 200);
            // The repaint refreshes the tip data for the new width before the tip is asked for.
            m_tree->viewport()->repaint();
            return m_tree->ProvideTipText(m_tree->PointOn(item, CCheckTreeCtrl::TVHT_ONITEMLABEL));
        };
        // With the viewport 3 pixels past the label's right end there is no tip, but at 2 pixels
        // the whole label comes back as the tip.
        QCOMPARE(tipAtWidth(right + 3), QString());
        QCOMPARE(tipAtWidth(right + 2), QStringLiteral("Receipts"));
    }
};

// QTEST_MAIN creates the application and runs the cases; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CheckTreeDrawing)
#include "test_CheckTreeDrawing.moc"
