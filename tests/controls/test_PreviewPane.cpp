// The preview pane: layout before and after a reset, the reset, the painted header, worker-thread calls,
// the cut of huge texts and the attachment list.
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CCorvaneWebBrowser.h"

#include "platform/Text.h"
#include "platform/qt/UiThread.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QIcon>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using Viewer = CCorvaneStaticViewer;

namespace {

// Mixes two colours channel by channel, step i of n from a towards b, with truncating integer
// division. For a red of 138 towards 106, step 1 of 6 gives 138 + (-32 * 1) / 6 = 138 - 5 = 133.
// Step 0 returns a exactly.
QRgb Blend(QRgb a, QRgb b, int i, int n)
{
    // Multiplying before dividing keeps the fraction until the last step. A negative difference
    // truncates towards zero, not downwards.
    const auto channel = [i, n](int from, int to) { return from + (to - from) * i / n; };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

// True when some pixel of the area is darker than mid-grey (text).
bool HasInk(const QImage& image, const QRect& area)
{
    // QRect's bottom() and right() are the last row and column, so both bounds are inclusive. A
    // rectangle of height 15 tests 15 rows.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

// Counts the context-menu events that reach it from its children.
class Host : public QWidget {
public:
    // Only context-menu events that a child left unaccepted travel up to this parent, so a count
    // above zero means something was passed on.
    int contextMenus = 0;

protected:
    // Leaves the event accepted, so nothing travels further up past the host.
    void contextMenuEvent(QContextMenuEvent*) override { ++contextMenus; }
};

} // namespace

// Each slot builds its own pane, so no state carries from one test to the next. QTest runs the
// slots in the order they are declared.
class TestPreviewPane : public QObject {
    Q_OBJECT

private slots:
    void layoutFillsThePaneUntilTheFirstReset();
    void resetEmptiesEverythingButTheBrowser();
    void shadowFrameAndHeaderPanel();
    void headerTextsAreCutAtTheirEdges();
    void workerThreadCallsRunOnTheUserInterfaceThread();
    void documentPathsAreTakenAsFiles();
    void noContextMenuAndNothingPassedOn();
    // The _data slot fills the rows that the slot of the same name runs once each.
    void notesAboveTheBoundAreCut_data();
    void notesAboveTheBoundAreCut();
    void attachmentNamesArriveInOrderAndAreNeverCut();
    void longNamesAreMeasuredOnlyAsFarAsAListShows();
    void aStepTakesWhatItsBudgetLets();
};

// Before the first ResetContents the browser fills the pane inside a 10-pixel margin (800 x 600
// gives 780 x 580). After the reset it moves below the header, starting at y 125 and keeping the
// same bottom edge: 600 - 125 - 20 = 455. The attachment list sits inside the header at (120, 75).
void TestPreviewPane::layoutFillsThePaneUntilTheFirstReset()
{
    Viewer pane;
    pane.resize(800, 600);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QCOMPARE(pane.LayoutMode(), Viewer::kLayoutFill);
    QCOMPARE(pane.Browser()->geometry(), QRect(10, 10, 780, 580));
    QVERIFY(pane.Browser()->isVisible());
    QVERIFY(!pane.Attachments()->isVisible());
    QVERIFY(!pane.Notes()->isVisible());
    QVERIFY(!pane.Properties()->isVisible());

    pane.ResetContents();
    QCOMPARE(pane.LayoutMode(), Viewer::kLayoutBelowHeader);
    QCOMPARE(pane.Browser()->geometry(), QRect(10, 125, 780, 455));
    QVERIFY(pane.Attachments()->isVisible());
    QCOMPARE(pane.Attachments()->geometry(), QRect(120, 75, 670, 40));

    // Header mode outlives a resize. At 900 x 700 the browser is 880 x 555 (700 - 125 - 20). Notes
    // and properties split the width at x 500 and run 10 pixels further down than the browser. The
    // header is 900 - 12 wide.
    pane.resize(900, 700);
    QCOMPARE(pane.Browser()->geometry(), QRect(10, 125, 880, 555));
    QCOMPARE(pane.Notes()->geometry(), QRect(10, 125, 490, 565));
    QCOMPARE(pane.Properties()->geometry(), QRect(500, 125, 390, 565));
    QCOMPARE(pane.HeaderRect(), QRect(6, 6, 888, 110));

    // Smaller than the margins: empty rectangles, never negative ones.
    pane.resize(40, 40);
    // The casts give the braced list one element type; without them the initializer list cannot
    // deduce one.
    for (QWidget* child : {static_cast<QWidget*>(pane.Browser()), static_cast<QWidget*>(pane.Notes()),
                           static_cast<QWidget*>(pane.Properties()), static_cast<QWidget*>(pane.Attachments())}) {
        // Only the sign of the sizes is checked here, not where the children sit.
        QVERIFY(child->width() >= 0 && child->height() >= 0);
    }
}

void TestPreviewPane::resetEmptiesEverythingButTheBrowser()
{
    Viewer pane;
    pane.resize(800, 600);
    pane.show();
    // The browser's address is set before the reset and must survive it, as the URL check below
    // shows.
    pane.ShowDocument("about:blank");
    pane.SetHeaderTexts({"Subject", "From", "To", "Date"});
    pane.AddAttachment("report.pdf");
    // The trailing space in the value is data, and readers elsewhere expect it kept.
    pane.AppendProperties({{"Full Name", "Ada Lovelace "}, {"Company", "Analytical Engines"}});
    pane.ShowProperties(true);
    pane.SetNotesText("first contact's notes");
    pane.ShowNotes(true);
    QVERIFY(pane.Notes()->isVisible());

    pane.ResetContents();
    const Viewer::HeaderTexts header = pane.GetHeaderTexts();
    QVERIFY(header.subject.isEmpty() && header.from.isEmpty() && header.to.isEmpty() && header.date.isEmpty());
    QVERIFY(pane.AttachmentNames().isEmpty());
    // The attachment list stays shown even while empty, unlike notes and properties.
    QVERIFY(pane.Attachments()->isVisible());
    QVERIFY(pane.GetProperties().isEmpty());
    // The reset drops the property rows but keeps the model's two columns.
    QCOMPARE(pane.Properties()->model()->columnCount(), 2);
    QVERIFY(!pane.Properties()->isVisible());
    QVERIFY(pane.GetNotesText().isEmpty());
    QVERIFY(!pane.Notes()->isVisible());
    QVERIFY(pane.Browser()->isVisible());
    QCOMPARE(pane.Browser()->url(), QUrl("about:blank"));

    // A mail: the browser shows, the text box and the list hide.
    pane.ShowNotes(true);
    pane.ShowProperties(true);
    // This call decides the final visibility even after ShowNotes and ShowProperties just asked
    // for the notes and the list.
    pane.SetPaneVisibility(true, false);
    QVERIFY(pane.Browser()->isVisible());
    QVERIFY(!pane.Notes()->isVisible());
    QVERIFY(!pane.Properties()->isVisible());
}

// The pane is never shown; grab still renders it, so the pixels come from the pane's own painting.
void TestPreviewPane::shadowFrameAndHeaderPanel()
{
    Viewer pane;
    pane.resize(600, 400);
    pane.ResetContents();
    const QImage image = pane.grab().toImage();
    const QRgb outer = qRgb(138, 146, 166);
    const QRgb inner = qRgb(106, 112, 128);
    const int w = image.width();
    const int h = image.height();
    // Top edge, outermost to innermost; the black frame covers the innermost line.
    for (int i = 0; i < 5; ++i) QCOMPARE(image.pixel(300, i), Blend(outer, inner, i, 6));
    QCOMPARE(image.pixel(300, 5), qRgb(0, 0, 0));
    // Left, right and bottom edges, five lines each, then the black frame.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(image.pixel(i, 200), Blend(outer, inner, i, 5));
        QCOMPARE(image.pixel(w - 5 + i, 200), Blend(inner, outer, i, 5));
        QCOMPARE(image.pixel(300, h - 5 + i), Blend(inner, outer, i, 5));
    }
    QCOMPARE(image.pixel(5, 200), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(w - 6, 200), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(300, h - 6), qRgb(0, 0, 0));
    // The header panel: raised edges, window colour inside, white below it.
    QCOMPARE(image.pixel(200, 6), pane.palette().color(QPalette::Light).rgb());
    QCOMPARE(image.pixel(6, 60), pane.palette().color(QPalette::Light).rgb());
    QCOMPARE(image.pixel(200, 115), pane.palette().color(QPalette::Dark).rgb());
    QCOMPARE(image.pixel(w - 7, 60), pane.palette().color(QPalette::Dark).rgb());
    QCOMPARE(image.pixel(60, 60), pane.palette().color(QPalette::Base).rgb());
    // Row 120 lies in the gap between the header's last row 115 and the browser below, and must be
    // white.
    QCOMPARE(image.pixel(300, 120), qRgb(255, 255, 255));
}

void TestPreviewPane::headerTextsAreCutAtTheirEdges()
{
    Viewer pane;
    pane.resize(600, 400);
    pane.ResetContents();
    const QImage empty = pane.grab().toImage();
    const QString wide = QString("W").repeated(400);
    pane.SetHeaderTexts({wide, "Sender", wide, "1/2/13"});
    const QImage image = pane.grab().toImage();
    const QRect header = pane.HeaderRect();
    // right is one past the panel's last column, so the columns from it on belong to the frame and
    // shadow.
    const int right = header.left() + header.width();
    const int line3 = header.top() + 45;

    // Subject (bold, line 1) and sender (bold, line 2) start 9 pixels in.
    QVERIFY(HasInk(image, QRect(header.left() + 9, header.top() + 4, 20, 15)));
    QVERIFY(HasInk(image, QRect(header.left() + 9, header.top() + 23, 20, 15)));
    QVERIFY(!HasInk(image, QRect(header.left() + 1, header.top() + 4, 7, 15)));
    // The subject runs to the panel's edge and no further: the frame outside is unchanged.
    QVERIFY(HasInk(image, QRect(right - 20, header.top() + 4, 18, 15)));
    // The six columns from right to the pane's edge must match the grab taken before any text,
    // which proves the 400 W's were clipped at the panel.
    QCOMPARE(image.copy(right, 0, 6, 40), empty.copy(right, 0, 6, 40));
    // A short date starts 130 pixels from the right; the recipients stop short of it.
    QVERIFY(HasInk(image, QRect(header.left() + 10, line3, 20, 15)));
    // The eight columns just left of the date's start must hold no ink, so the wide recipients
    // text stops short of the date.
    QVERIFY(!HasInk(image, QRect(right - 130 - 8, line3, 8, 15)));
    QVERIFY(HasInk(image, QRect(right - 130, line3, 6, 15)));

    // A date too long for its place moves left and is shown whole.
    pane.SetHeaderTexts({{}, {}, {}, "04/07/2013 14:30:00 (Coordinated Universal Time)"});
    const QImage moved = pane.grab().toImage();
    QVERIFY(HasInk(moved, QRect(right - 20, line3, 11, 15)));
    // A long date ends before the last eight columns of the panel, so it stays clear of the edge.
    QVERIFY(!HasInk(moved, QRect(right - 8, line3, 7, 15)));
}

void TestPreviewPane::workerThreadCallsRunOnTheUserInterfaceThread()
{
    Viewer pane;
    pane.resize(800, 600);
    pane.show();
    QTemporaryDir folder;
    const QString page = folder.filePath("Tmp1A.html");
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body>mail body</body></html>");
    file.close();
    // The page is written inside the folder handed to the pane before it is shown.
    pane.SetPreviewFolder(folder.path());
    // The testers check each model's consistency on every change the worker causes.
    QAbstractItemModelTester propertiesTester(pane.Properties()->model());
    QAbstractItemModelTester attachmentsTester(pane.Attachments()->model());

    // Every change to a child must happen on the user-interface thread.
    int offThread = 0;
    // With DirectConnection the lambda runs in whichever thread emits the signal, so IsUiThread
    // tells where the change really happened. A queued connection would always run it here and
    // hide an off-thread change.
    const auto check = [&offThread] { offThread += ui::IsUiThread() ? 0 : 1; };
    connect(pane.Properties()->model(), &QAbstractItemModel::rowsInserted, this, check, Qt::DirectConnection);
    connect(pane.Properties()->model(), &QAbstractItemModel::dataChanged, this, check, Qt::DirectConnection);
    connect(pane.Attachments()->model(), &QAbstractItemModel::rowsInserted, this, check, Qt::DirectConnection);
    connect(pane.Notes(), &QPlainTextEdit::textChanged, this, check, Qt::DirectConnection);
    connect(pane.Browser(), &QWebEngineView::urlChanged, this, check, Qt::DirectConnection);

    Viewer::HeaderTexts header;
    int valueRow = -1;
    // Every pane call in this lambda runs on the worker thread, reading and writing test locals by
    // reference.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        pane.ResetContents();
        pane.ShowDocument(page);
        pane.SetHeaderTexts({"Quarterly report", "Ada <ada@example.org>", "Bob; Carol", "04/07/2013 14:30:00"});
        pane.AddAttachment("report.pdf");
        pane.AddAttachment("ContactPicture.jpg");
        pane.ShowNotes(true);
        pane.SetNotesText("Line one\nLine two");
        pane.ShowProperties(true);
        pane.DeleteAllProperties();
        pane.AppendProperties({{"Full Name", "Ada Lovelace "}, {"Company", {}}});
        // Two rows were appended, so the inserted row is expected at index 2.
        valueRow = pane.InsertProperty("Job Title");
        pane.SetPropertyValue(valueRow, "Analyst");
        // Row 99 does not exist; the property count must stay at three afterwards.
        pane.SetPropertyValue(99, "no such row");
        header = pane.GetHeaderTexts();
    }));
    // The spy is made before the worker starts, so a load that finishes early is not missed.
    QSignalSpy loaded(pane.Browser(), &QWebEngineView::loadFinished);
    worker->start();
    // QTRY_VERIFY processes events while it waits, which lets the worker's calls run on this
    // thread.
    QTRY_VERIFY(worker->isFinished());

    QCOMPARE(offThread, 0);
    QCOMPARE(header.subject, QStringLiteral("Quarterly report"));
    QCOMPARE(header.to, QStringLiteral("Bob; Carol"));
    QCOMPARE(pane.AttachmentNames(), QStringList({"report.pdf", "ContactPicture.jpg"}));
    QVERIFY(!pane.Attachments()->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(pane.GetNotesText(), QStringLiteral("Line one\nLine two"));
    QVERIFY(pane.Notes()->isVisible());
    QCOMPARE(valueRow, 2);
    const QList<Viewer::PropertyRow> rows = pane.GetProperties();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].name, QStringLiteral("Full Name"));
    QCOMPARE(rows[0].value, QStringLiteral("Ada Lovelace "));
    QCOMPARE(rows[1].value, QString());
    QCOMPARE(rows[2].name, QStringLiteral("Job Title"));
    QCOMPARE(rows[2].value, QStringLiteral("Analyst"));
    // The page load may finish well after the worker does, so it gets its own 10-second wait.
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 10000);
    QVERIFY(loaded.last().first().toBool());
    QCOMPARE(pane.Browser()->url(), QUrl::fromLocalFile(page));
}

void TestPreviewPane::documentPathsAreTakenAsFiles()
{
    Viewer pane;
    // '#' and '?' are parts of a file name here, not of a URL.
    pane.ShowDocument("/tmp/Lumeris #1?.html");
    QCOMPARE(pane.Browser()->url(), QUrl::fromLocalFile("/tmp/Lumeris #1?.html"));
    QCOMPARE(pane.Browser()->url().toLocalFile(), QStringLiteral("/tmp/Lumeris #1?.html"));
    // An empty path shows about:blank rather than a file.
    pane.ShowDocument({});
    QCOMPARE(pane.Browser()->url(), QUrl("about:blank"));
}

void TestPreviewPane::noContextMenuAndNothingPassedOn()
{
    Host host;
    auto* pane = new Viewer(&host);
    host.resize(800, 600);
    pane->resize(800, 600);
    pane->ResetContents();
    pane->ShowNotes(true);
    pane->ShowProperties(true);
    host.show();
    // Events go straight to the pane and to the three viewports, each at local point (5, 5).
    for (QWidget* target : {static_cast<QWidget*>(pane), pane->Attachments()->viewport(),
                            pane->Properties()->viewport(), pane->Notes()->viewport()}) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &event);
        // No menu may open for any of the targets.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }
    // Zero means every target accepted the event instead of letting it propagate to the host.
    QCOMPARE(host.contextMenus, 0);
}

void TestPreviewPane::notesAboveTheBoundAreCut_data()
{
    const qsizetype max = platform::kBoxTextMax;
    // One character outside the BMP, which takes two UTF-16 units.
    const QString pair = QString::fromUtf16(u"\U0001F600");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("fullLength"); // -1: text is the whole
    QTest::addColumn<qsizetype>("keep");       // units shown; the whole length: no cut

    QTest::newRow("short") << QStringLiteral("Line one\nLine two\n") << qsizetype(-1) << qsizetype(18);
    QTest::newRow("exactly the bound") << QString(max, u'a') << qsizetype(-1) << max;
    QTest::newRow("one over") << QString(max + 1, u'a') << qsizetype(-1) << max;
    // The pair takes units max-1 and max, so cutting at max would split it. The whole pair is
    // dropped and max-1 units are kept.
    QTest::newRow("pair across the cut") << QString(max - 1, u'a') + pair + "b" << qsizetype(-1) << max - 1;
    // The line end is unit max-1 and stays in the kept part, so the notice needs no line break of
    // its own.
    QTest::newRow("cut after a line end") << QString(max - 1, u'a') + "\nbbb" << qsizetype(-1) << max;
    // Only the start was decoded: the whole length comes with it.
    QTest::newRow("decoded start") << QString(max + 2, u'c') << qsizetype(150'000'000) << max;
    QTest::newRow("start of a short text") << QStringLiteral("abc") << qsizetype(3) << qsizetype(3);
}

void TestPreviewPane::notesAboveTheBoundAreCut()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, fullLength);
    QFETCH(qsizetype, keep);
    Viewer pane;
    if (fullLength < 0) {
        pane.SetNotesText(text);
        // For the one-argument form the full length is the text's own. "short" has 18 units,
        // equals keep, and is compared whole.
        fullLength = text.size();
    } else {
        pane.SetNotesText(text, fullLength);
    }
    const QString shown = pane.GetNotesText();
    if (keep == fullLength) {
        QCOMPARE(shown, text);
        return;
    }
    QCOMPARE(shown.left(keep), text.left(keep));
    // One last line of its own says so and gives the whole length.
    QString rest = shown.mid(keep);
    // When the kept part does not end in a line end, the notice must begin on a new line; that
    // break is removed before the one-line check.
    if (!text.left(keep).endsWith(u'\n')) {
        QVERIFY(rest.startsWith(u'\n'));
        rest.remove(0, 1);
    }
    QVERIFY(!rest.contains(u'\n'));
    QVERIFY2(rest.contains("cut"), qPrintable(rest));
    // The full length must appear as QLocale formats it in the current locale, group separators
    // included.
    QVERIFY2(rest.contains(QLocale().toString(static_cast<qlonglong>(fullLength))), qPrintable(rest));
}

void TestPreviewPane::attachmentNamesArriveInOrderAndAreNeverCut()
{
    Viewer pane;
    pane.resize(800, 600);
    pane.ResetContents();
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QSignalSpy inserted(pane.Attachments()->model(), &QAbstractItemModel::rowsInserted);

    // The widest name arrives first and with a later batch; the last names are short.
    const QStringList first = {"a.pdf", "Quarterly report for the board, final version.xlsx", "b.txt"};
    QStringList second;
    // 500 short names; the wide name inserted at 250 lands at overall row 3 + 250 = 253.
    for (int i = 0; i < 500; ++i) second << QStringLiteral("%1.png").arg(i);
    second.insert(250, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.doc"));
    pane.AddAttachments(first);
    pane.AddAttachments(second);
    pane.AddAttachment(QStringLiteral("c.zip"));
    // Three calls give three rowsInserted signals: each batch goes in as one insertion.
    QCOMPARE(inserted.size(), 3);
    const QStringList all = first + second + QStringList{"c.zip"};
    QCOMPARE(pane.AttachmentNames(), all);

    // Each name fits its place, icon and all, and has its icon and tooltip.
    QListView* list = pane.Attachments();
    // visualRect is valid only once the list has laid out its items.
    QTRY_VERIFY(list->visualRect(list->model()->index(0, 0)).isValid());
    const QFontMetrics metrics = list->fontMetrics();
    const int icon = list->iconSize().width();
    // The rows checked are the first, the long sheet name, both batch edges, the wide name at 253
    // and the last, 504 of 505.
    for (int row : {0, 1, 2, 3, 253, static_cast<int>(all.size()) - 1}) {
        const QModelIndex index = list->model()->index(row, 0);
        // An item at least as wide as icon plus text advance means the name is shown without
        // elision.
        QVERIFY2(list->visualRect(index).width() >= icon + metrics.horizontalAdvance(all[row]), qPrintable(all[row]));
        QVERIFY(!index.data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), all[row]);
    }
    pane.ResetContents();
    QVERIFY(pane.AttachmentNames().isEmpty());
}

// Names of thousands of CJK characters: each is measured no further than
// the screen's width, yet kept whole for the list and its tooltip.
void TestPreviewPane::longNamesAreMeasuredOnlyAsFarAsAListShows()
{
    Viewer pane;
    pane.resize(800, 600);
    pane.ResetContents();
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    constexpr int kNames = 50;
    constexpr int kLength = 4000;
    QStringList names;
    for (int i = 0; i < kNames; ++i) {
        QString name;
        // Each name is 4000 characters from a 20000-wide range starting at U+4E00, varied per
        // name, plus ".pdf".
        for (int k = 0; k < kLength; ++k) name += QChar(static_cast<char16_t>(0x4E00 + (i * 131 + k * 7) % 20000));
        names << name + QStringLiteral(".pdf");
    }
    pane.AddAttachments(names);
    QCOMPARE(pane.AttachmentNames(), names);

    QListView* list = pane.Attachments();
    const QFontMetrics metrics = list->fontMetrics();
    int narrowest = metrics.horizontalAdvance(QChar(u'\u4E00'));
    // Sampling every 97th character gives the narrowest advance, which sets the most characters a
    // screen width can hold.
    for (char16_t c = 0x4E00; c < 0x4E00 + 20000; c += 97) narrowest = std::min(narrowest, metrics.horizontalAdvance(QChar(c)));
    QVERIFY(narrowest > 0);
    const int screen = list->screen()->virtualSize().width();
    // Characters that can span the screen, plus two. For example a 1920-pixel screen with 16-pixel
    // characters gives 122.
    const qsizetype perName = screen / narrowest + 2;
    // The bound must sit well under the name length, or measuring whole names would pass too.
    QVERIFY2(perName * 4 < kLength, "the screen is too wide for this test");
    // Over all 50 names, no more than perName characters each may have been measured.
    QVERIFY2(pane.AttachmentCharactersMeasured() <= kNames * perName,
             qPrintable(QString::number(pane.AttachmentCharactersMeasured())));

    const QModelIndex first = list->model()->index(0, 0);
    QCOMPARE(first.data(Qt::ToolTipRole).toString(), names.front());
    QTRY_VERIFY(list->visualRect(first).isValid());
    // The item may be as wide as the screen plus icon and 16 pixels of slack, not as wide as the
    // whole name.
    QVERIFY(list->visualRect(first).width() <= screen + list->iconSize().width() + 16);
}

// A step of a paced hand-over takes at least one name or row, and as many
// as its budget lets: all with room to spare, one with none.
void TestPreviewPane::aStepTakesWhatItsBudgetLets()
{
    Viewer pane;
    QSignalSpy insertedNames(pane.Attachments()->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy insertedRows(pane.Properties()->model(), &QAbstractItemModel::rowsInserted);
    controls::LineTexts names;
    controls::PropertyTexts rows;
    for (int i = 0; i < 1000; ++i) {
        // Name i carries i % 50 x's, so name 999 has 49 and name 1 has one.
        const std::u16string n = u"member " + std::u16string(static_cast<std::size_t>(i % 50), u'x');
        names.Append({n, u".pdf"});
        rows.Append(n, {u"SMTP", u",", n, u"@example.com"});
    }
    // A zero budget is spent at once, yet a step still takes one item; an hour takes everything
    // left.
    const ui::HandOverBudget spent(std::chrono::nanoseconds(0));
    const ui::HandOverBudget ample(std::chrono::hours(1));
    ui::Send(&pane, [&] {
        // Each take returns the index after its last item: from 0 it returns 1, from 1 it returns
        // 2, and from 2 with the ample budget it returns all 1000.
        QCOMPARE(pane.TakeAttachments(names, 0, spent), std::size_t{1});
        QCOMPARE(pane.TakeAttachments(names, 1, spent), std::size_t{2});
        QCOMPARE(pane.TakeAttachments(names, 2, ample), names.size());
        // Starting at the end takes nothing and inserts nothing, which the count of three name
        // insertions confirms.
        QCOMPARE(pane.TakeAttachments(names, names.size(), ample), names.size());
        QCOMPARE(pane.TakeProperties(rows, 0, spent), std::size_t{1});
        QCOMPARE(pane.TakeProperties(rows, 1, ample), rows.size());
    });
    // Three name insertions and two row insertions, one for each take that moved items.
    QCOMPARE(insertedNames.size(), 3);
    QCOMPARE(insertedRows.size(), 2);
    QCOMPARE(pane.AttachmentNames().size(), 1000);
    QCOMPARE(pane.AttachmentNames()[999], "member " + QString(49, u'x') + ".pdf");
    const QList<Viewer::PropertyRow> shown = pane.GetProperties();
    QCOMPARE(shown.size(), 1000);
    QCOMPARE(shown[1].name, QStringLiteral("member x"));
    QCOMPARE(shown[1].value, QStringLiteral("SMTP,member x@example.com"));
}

// Runs every private slot as a test case under a QApplication; the .moc include is needed because
// the Q_OBJECT classes live in this .cpp.
QTEST_MAIN(TestPreviewPane)
#include "test_PreviewPane.moc"
