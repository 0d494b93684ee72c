// Tooltip texts broken into lines that fit the tip: the helper the folder tree and the image button share.
#include "controls/TipText.h"

#include <QFontMetrics>
#include <QTest>
#include <QToolTip>

class TestTipText : public QObject {
    Q_OBJECT

private slots:
    // Lines no wider than the width, words whole, the text itself kept.
    void linesFitTheWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("sentences at 400") << QString("Search the chosen folder and every folder below it for OLM archives, ").repeated(4) << 400;
        QTest::newRow("a folder name at 200") << "Correspondence with the regional planning office about the new bridge" << 200;
        QTest::newRow("one word wider than the tip") << QString(78, u'x') << controls::TipLineWidth(200);
    }

    void linesFitTheWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        const QFont font = QToolTip::font();
        const QString wrapped = controls::WrapTipLines(text, font, width);
        const QStringList lines = wrapped.split(u'\n');
        QVERIFY(lines.size() > 1);
        for (const QString& line : lines) {
            QVERIFY2(QFontMetrics(font).horizontalAdvance(line) <= width, qPrintable(line));
            QVERIFY(!line.endsWith(u' '));
        }
        QCOMPARE(QString(wrapped).remove(u'\n').remove(u' '), QString(text).remove(u' '));
        if (text.contains(u' ')) {  // broken at the blanks only
            QCOMPARE(lines.join(u' ').simplified(), text.simplified());
        }
    }

    void shortTextsAndLineBreaksStay()
    {
        const QFont font = QToolTip::font();
        QCOMPARE(controls::WrapTipLines("Search file(s)...", font, 400), QString("Search file(s)..."));
        QCOMPARE(controls::WrapTipLines("first\n\nthird", font, 400), QString("first\n\nthird"));
        QCOMPARE(controls::WrapTipLines("<b>as</b> given", font, 400), QString("<b>as</b> given"));
    }

    // The tip window draws a frame and a margin round its text.
    void lineWidthLeavesTheFrame()
    {
        QVERIFY(controls::TipLineWidth(200) < 200);
        QVERIFY(controls::TipLineWidth(200) > 180);
        QCOMPARE(controls::TipLineWidth(1), 1);
    }
};

QTEST_MAIN(TestTipText)
#include "test_TipText.moc"
