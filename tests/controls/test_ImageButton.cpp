// Image button: darker and grey copies, hover, pressed shift, clicks, focus and tooltip.
#include "controls/CImageButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

// Each test gets a fresh window with the button between two line edits, so that hover and focus
// have neighbours to move to.
class ImageButtonTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_dialog;
    // These raw pointers are owned by m_dialog through Qt parenting. They dangle once cleanup
    // resets it, until the next init sets them again.
    CImageButton* m_button = nullptr;
    QLineEdit* m_before = nullptr;
    QLineEdit* m_after = nullptr;

private slots:
    // QtTest runs init before every test function. The three widgets are created in this order,
    // which Qt also uses as the default tab order, so m_after follows the button.
    void init()
    {
        m_dialog = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(m_dialog.get());
        m_before = new QLineEdit(m_dialog.get());
        m_button = new CImageButton(m_dialog.get());
        m_after = new QLineEdit(m_dialog.get());
        layout->addWidget(m_before);
        layout->addWidget(m_button);
        layout->addWidget(m_after);
        // The hover pixmap is expected at 32x32, which the icon-rect checks below rely on.
        QVERIFY(m_button->AssignIcons(":/images/app-search.svg", CImageButton::NormalIcon::Darker));
        m_button->AssignTooltip("Search file(s)...", true);
        m_button->UseParentBackground(false);
        m_dialog->show();
        m_dialog->activateWindow();
        // Focus and hover checks need the active window. Without this wait, hasFocus can be false
        // simply because the window never got activated.
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    }

    void cleanup() { m_dialog.reset(); }

    void copiesScaleEveryColourChannel_data()
    {
        // Worked expectations. The dark copy is each colour channel times 3/4, truncated: blue
        // 47,116,208 gives 35,87,156, and 1,2,3 gives 0,1,2.
        QTest::addColumn<QRgb>("source");
        QTest::addColumn<QRgb>("dark");
        // The expected greys agree with 0.299/0.587/0.114 channel weights, truncated. For example,
        // blue gives 105.857, which becomes 105. In every row, each channel of the grey copy gets
        // that one value.
        QTest::addColumn<QRgb>("gray");
        QTest::newRow("white") << qRgb(255, 255, 255) << qRgb(191, 191, 191) << qRgb(255, 255, 255);
        QTest::newRow("black stays") << qRgb(0, 0, 0) << qRgb(0, 0, 0) << qRgb(0, 0, 0);
        QTest::newRow("blue") << qRgb(47, 116, 208) << qRgb(35, 87, 156) << qRgb(105, 105, 105);
        QTest::newRow("one") << qRgb(1, 2, 3) << qRgb(0, 1, 2) << qRgb(1, 1, 1);
        // Alpha must pass through both copies unchanged while the colour channels are scaled.
        QTest::newRow("alpha kept") << qRgba(200, 100, 40, 128) << qRgba(150, 75, 30, 128) << qRgba(123, 123, 123, 128);
    }
    void copiesScaleEveryColourChannel()
    {
        QFETCH(QRgb, source);
        QFETCH(QRgb, dark);
        QFETCH(QRgb, gray);
        // A non-premultiplied ARGB32 pixel keeps the stored channels exactly. A premultiplied
        // format would alter the colour channels of the half-transparent row.
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, source);
        QCOMPARE(CImageButton::MakeDarkImage(image).pixel(0, 0), dark);
        QCOMPARE(CImageButton::MakeGrayImage(image).pixel(0, 0), gray);
    }

    void iconsAndAccessibleName()
    {
        // deviceIndependentSize gives the logical size, so 32x32 holds whatever the screen's
        // device pixel ratio is.
        QCOMPARE(m_button->HoverPixmap().deviceIndependentSize().toSize(), QSize(32, 32));
        QVERIFY(!m_button->NormalPixmap().isNull());
        QCOMPARE(m_button->accessibleName(), QString("Search file(s)..."));
        // This is a separate stack button. A failed load must return false and leave the hover
        // pixmap null.
        CImageButton broken;
        QVERIFY(!broken.AssignIcons(":/images/no-such-image.svg"));
        QVERIFY(broken.HoverPixmap().isNull());
    }

    void hoverComesAndGoesWithTheMouse()
    {
        QVERIFY(!m_button->IsHovered());
        QTest::mouseMove(m_button, m_button->rect().center());
        // Hover follows enter and leave events that arrive through the event loop, so the check
        // polls.
        QTRY_VERIFY(m_button->IsHovered());
        QTest::mouseMove(m_before, m_before->rect().center());
        QTRY_VERIFY(!m_button->IsHovered());

        // A drag that started elsewhere does not light the button up.
        QTest::mousePress(m_before, Qt::LeftButton, {}, m_before->rect().center());
        QTest::mouseMove(m_button, m_button->rect().center());
        // A fixed wait is used because the expectation is negative and there is nothing to poll
        // for.
        QTest::qWait(20);
        QVERIFY(!m_button->IsHovered());
        // Releasing ends the mouse grab on m_before, so later moves reach the button.
        QTest::mouseRelease(m_before, Qt::LeftButton, {}, m_before->rect().center());

        // Disabling leaves hover.
        QTest::mouseMove(m_button, m_button->rect().center() + QPoint(1, 0));
        // The point is one pixel off the earlier move, so a real position change is delivered.
        QTRY_VERIFY(m_button->IsHovered());
        m_button->setEnabled(false);
        // There is no polling here: disabling must clear hover at once.
        QVERIFY(!m_button->IsHovered());
    }

    void pressedIconMovesByThePressShift()
    {
        // At rest the icon is centred with integer division. For example, a width of 41 gives a
        // left edge of (41-32)/2 = 4.
        const QRect rest = m_button->IconRect();
        QCOMPARE(rest.left(), (m_button->width() - 32) / 2);
        QCOMPARE(rest.top(), (m_button->height() - 32) / 2);
        m_button->setDown(true);
        QCOMPARE(m_button->IconRect(), rest.translated(1, 1));
        m_button->setDown(false);
        // After SetPressShift(1) the pressed offset is (0,2). SetPressShift(2) then returns false
        // and leaves that offset as it is.
        QVERIFY(m_button->SetPressShift(1));
        m_button->setDown(true);
        QCOMPARE(m_button->IconRect(), rest.translated(0, 2));
        m_button->setDown(false);
        QVERIFY(!m_button->SetPressShift(2));
        QCOMPARE(m_button->PressShift(), QPoint(0, 2));
    }

    void doubleClickGivesTwoClicks()
    {
        QSignalSpy clicked(m_button, &QAbstractButton::clicked);
        QTest::mouseClick(m_button, Qt::LeftButton, {}, m_button->rect().center());
        QCOMPARE(clicked.count(), 1);
        QVERIFY(m_button->hasFocus());  // a click takes the focus
        const QPointF at = m_button->rect().center();
        const QPointF global = m_button->mapToGlobal(at);
        // What the window system delivers for a double click: press, release, double click, release.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            // Press and double-click report the left button as held, and the releases report no
            // buttons.
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
            // The events are sent directly so the MouseButtonDblClick event arrives as its own
            // type.
            QApplication::sendEvent(m_button, &event);
        }
        // One click from mouseClick plus two from the sequence gives 3. The double-click event
        // must act as a second press.
        QCOMPARE(clicked.count(), 3);
    }

    void disablingMovesTheFocusOn()
    {
        m_button->setFocus();
        QTRY_VERIFY(m_button->hasFocus());
        m_button->setEnabled(false);
        // Disabling the focused button hands focus to the next widget in the chain, m_after.
        QTRY_VERIFY(m_after->hasFocus());
    }

    void tooltipWrapsAt400Pixels()
    {
        // Sends a tooltip help event, waits up to 2 s, and returns an empty string if no tip
        // appears. It hides the tip so the next call starts clean.
        const auto shownTip = [this] {
            const QPoint on(5, 5);
            QHelpEvent help(QEvent::ToolTip, on, m_button->mapToGlobal(on));
            QApplication::sendEvent(m_button, &help);
            const QString tip = QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000) ? QToolTip::text() : "";
            QToolTip::hideText();
            return tip;
        };
        QCOMPARE(shownTip(), QString("Search file(s)..."));
        // Four repetitions make a text far wider than 400 pixels on one line.
        const QString text = QString("Search the chosen folder and every folder below it for OLM archives, ").repeated(4);
        m_button->AssignTooltip(text, true);
        const QStringList lines = shownTip().split(u'\n');
        QVERIFY(lines.size() > 1);
        const QFontMetrics metrics(QToolTip::font());
        for (const QString& line : lines) QVERIFY(metrics.horizontalAdvance(line) <= 400);
        // Wrapping is greedy: adding the next line's first word to the first line would pass 400
        // pixels.
        QVERIFY(metrics.horizontalAdvance(lines.first() + ' ' + lines.at(1).section(u' ', 0, 0)) > 400);
        // Joining with spaces gives back the text minus its final trailing space, so wrapping only
        // turns spaces into line breaks.
        QCOMPARE(lines.join(u' '), text.trimmed());
        m_button->AssignTooltip("Search file(s)...", true);

        QVERIFY(m_button->IsTooltipActive());
        m_button->AssignTooltip("", false);  // an empty text is ignored
        QVERIFY(m_button->IsTooltipActive());
        // A non-empty text with false switches the tooltip off, whereas the empty text above
        // changed nothing.
        m_button->AssignTooltip("Search file(s)...", false);
        QVERIFY(!m_button->IsTooltipActive());
    }
};

// QTEST_MAIN creates the application object and runs every private slot in order.
QTEST_MAIN(ImageButtonTest)
#include "test_ImageButton.moc"
