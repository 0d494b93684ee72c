// Item grid: the order of its sort (exactly that of the typed values, texts
// as QString::compare without regard to case), the work it takes on texts
// with long shared beginnings, rows joining a sorted grid in one step, and a
// large sort made off the window's thread.
#include "GridRows.h"

#include "controls/CCorvaneGridCtrl.h"
#include "controls/GridFilterProxy.h"
#include "controls/GridSortKey.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <tuple>

using controls::GridValue;
using gridtest::Date;
using gridtest::Mail;

namespace {

// The order the grid promises, compared the plain way: empty first, then
// numbers, then date-times, then texts by QString::compare without case.
int Rank(const GridValue& v)
{
    if (const auto* text = std::get_if<QString>(&v)) return text->isEmpty() ? 0 : 3;
    if (std::holds_alternative<std::int64_t>(v)) return 1;
    if (std::holds_alternative<platform::CivilTime>(v)) return 2;
    return 0;
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

int PlainCompare(const GridValue& a, const GridValue& b)
{
    if (Rank(a) != Rank(b)) return Rank(a) < Rank(b) ? -1 : 1;
    switch (Rank(a)) {
    case 1: {
        const auto x = std::get<std::int64_t>(a), y = std::get<std::int64_t>(b);
        return (x > y) - (x < y);
    }
    case 2: {
        const auto& x = std::get<platform::CivilTime>(a);
        const auto& y = std::get<platform::CivilTime>(b);
        const auto fx = std::tie(x.year, x.month, x.day, x.hour, x.minute, x.second, x.millisecond);
        const auto fy = std::tie(y.year, y.month, y.day, y.hour, y.minute, y.second, y.millisecond);
        return (fx > fy) - (fx < fy);
    }
    case 3:
        return Sign(QString::compare(std::get<QString>(a), std::get<QString>(b), Qt::CaseInsensitive));
    default:
        return 0;
    }
}

// The ids of values in the grid's order: ties keep the order of addition.
std::vector<int> PlainOrder(const std::vector<GridValue>& values, bool descending)
{
    std::vector<int> ids(values.size());
    std::iota(ids.begin(), ids.end(), 0);
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
        const int c = PlainCompare(values[std::size_t(a)], values[std::size_t(b)]);
        return descending ? c > 0 : c < 0;
    });
    return ids;
}

QString Repeat(const QString& part, int times)
{
    QString text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

platform::CivilTime Odd(int month, int day)
{
    platform::CivilTime t = Date(2020, 1, 1);
    t.month = month;
    t.day = day;
    return t;
}

// Values that keys and shortcuts could get wrong.
std::vector<GridValue> TrickyValues()
{
    const QString shared = Repeat("Quarterly report ", 236).left(4000);  // 4,000 characters
    const QString deseretUpper = QString::fromUcs4(U"\U00010400x");
    const QString deseretLower = QString::fromUcs4(U"\U00010428y");
    return {
        shared + "b", shared + "A", shared.toUpper() + "a", shared + "a tail", shared, shared + "B",
        shared.left(3999) + "R" + "z",  // differs from the rest at character 4,000
        QString("abc"), QString("ABD"), QString("aBc"), QString("ab"), QString("Ab"),
        QString("a") + QChar(0), QString("a"), QString("a") + QChar(0) + QChar(0) + "x",
        QString(QChar(0)), QString(QChar(0)) + "a",
        QString::fromUtf16(u"Stra\u00DFe"), QString::fromUtf16(u"STRASSE"), QString::fromUtf16(u"stra\u1E9Ee"),
        QString::fromUtf16(u"\u03A3\u03C3\u03C2"), QString::fromUtf16(u"\u03C3\u03C3\u03C3"),
        deseretUpper, deseretLower, QString::fromUcs4(U"\U00010428x"),
        QString(QChar(0xD801)) + QChar(0xE000), QString(QChar(0xD801)) + QChar(0xFFFF),
        QString(QChar(0xD801)) + QChar(0xDC00), QString(QChar(0xDC00)), QString(QChar(0xD801)),
        QString("zzzzzzz"), QString("ZZZZZZZ1"), QString("zzzzzz"), QString(""),
        GridValue{}, std::int64_t{-5}, std::int64_t{10}, std::int64_t{9}, std::int64_t{INT64_MIN},
        std::int64_t{INT64_MAX}, Date(2018, 10, 21), Date(2018, 10, 21, 0, 0, 1), Date(1601, 1, 1),
        Date(-3, 5, 5), Odd(300, 2), Odd(300, 1), Odd(-1, 9), Odd(12, 400), Date(2018, 10, 21),
        QString("Invalid DateTime"), QString("invalid datetime"),
    };
}

std::vector<controls::GridRow> SubjectRows(const std::vector<GridValue>& subjects)
{
    std::vector<controls::GridRow> rows;
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        controls::GridRow row = Mail(std::int64_t(i), "to", "from", {});
        row.cells[CCorvaneGridCtrl::ColSubject].value = subjects[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

// n subjects sharing their first 4,000 characters, in shuffled order.
std::vector<GridValue> SharedSubjects(int n)
{
    const QString shared = Repeat("The minutes of the meeting ", 149).left(4000);
    std::vector<GridValue> subjects;
    std::mt19937 random(4000);
    for (int i = 0; i < n; ++i) subjects.push_back(shared + QString::number(random() % 1'000'000));
    return subjects;
}

controls::GridFilterProxy* Proxy(CCorvaneGridCtrl& grid)
{
    return qobject_cast<controls::GridFilterProxy*>(grid.model());
}

} // namespace

class GridSortTest : public QObject {
    Q_OBJECT
private slots:
    // Every pair of tricky values compares as the plain comparison does.
    void keysCompareAsTheTextsThemselves()
    {
        const std::vector<GridValue> values = TrickyValues();
        controls::GridSortWork work;
        for (const GridValue& a : values) {
            for (const GridValue& b : values) {
                const int got = controls::CompareSortEntries(controls::MakeSortEntry(a), controls::MakeSortEntry(b), work);
                QCOMPARE(got, PlainCompare(a, b));
            }
        }
        // Random texts of letters that fold alike, surrogates and NULs.
        const char16_t alphabet[] = {u'a', u'A', u'b', u'B', 0, 0xDF, 0x1E9E, 0xD801, 0xDC00, 0xDC28, 0xE000, 0x3C3, 0x3A3};
        std::mt19937 random(7);
        for (int round = 0; round < 20000; ++round) {
            QString x, y;
            const int common = int(random() % 12);
            for (int i = 0; i < common; ++i) x += QChar(alphabet[random() % std::size(alphabet)]);
            y = x;
            for (int i = int(random() % 4); i > 0; --i) x += QChar(alphabet[random() % std::size(alphabet)]);
            for (int i = int(random() % 4); i > 0; --i) y += QChar(alphabet[random() % std::size(alphabet)]);
            const int got = controls::CompareSortEntries(controls::MakeSortEntry(x), controls::MakeSortEntry(y), work);
            QCOMPARE(got, PlainCompare(x, y));
        }
    }

    // A date whose field lies past what its key holds keeps the order of its
    // fields against a date whose key holds that field at its top value.
    void clampedDateKeysOrderAsTheirFields()
    {
        const auto at = [](int month, int day, int hour, int minute, int second, int millisecond) {
            platform::CivilTime t = Date(2020, month, day, hour, minute, second);
            t.millisecond = millisecond;
            return t;
        };
        const struct {
            const char* name;
            platform::CivilTime earlier, later;
        } cases[] = {
            {"month 255 day 3, month 300", at(255, 3, 0, 0, 0, 0), at(300, 1, 0, 0, 0, 0)},
            {"month 255 last fields at top, month 256", at(255, 255, 255, 255, 65535, 65535), at(256, 0, 0, 0, 0, 0)},
            {"day 255 hour 9, day 400", at(1, 255, 9, 0, 0, 0), at(1, 400, 0, 0, 0, 0)},
            {"minute 255 second 7, minute 256", at(1, 1, 0, 255, 7, 0), at(1, 1, 0, 256, 0, 0)},
            {"second 65535 millisecond 1, second 70000", at(1, 1, 0, 0, 65535, 1), at(1, 1, 0, 0, 70000, 0)},
            {"millisecond 65535, millisecond 65536", at(1, 1, 0, 0, 0, 65535), at(1, 1, 0, 0, 0, 65536)},
            {"month -5, month -1", at(-5, 9, 0, 0, 0, 0), at(-1, 1, 0, 0, 0, 0)},
            {"month -1 day 9, month 0 day 0", at(-1, 9, 0, 0, 0, 0), at(0, 0, 0, 0, 0, 0)},
            {"day -1, day 0 hour 3", at(1, -1, 50, 0, 0, 0), at(1, 0, 3, 0, 0, 0)},
        };
        controls::GridSortWork work;
        for (const auto& c : cases) {
            const controls::GridSortEntry earlier = controls::MakeSortEntry(c.earlier);
            const controls::GridSortEntry later = controls::MakeSortEntry(c.later);
            QVERIFY2(controls::CompareSortEntries(earlier, later, work) < 0, c.name);
            QVERIFY2(controls::CompareSortEntries(later, earlier, work) > 0, c.name);
            QCOMPARE(PlainCompare(c.earlier, c.later), -1);
            // And so in the grid, both ways.
            CCorvaneGridCtrl grid;
            grid.AddRows(SubjectRows({c.later, c.earlier}));
            grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
            QVERIFY2(grid.ShownRowIds() == (std::vector<int>{1, 0}), c.name);
            grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::DescendingOrder);
            QVERIFY2(grid.ShownRowIds() == (std::vector<int>{0, 1}), c.name);
        }
    }

    // The grid's order, sorted here and made on its own thread, both ways, and
    // with rows joining it in batches.
    void sortsAsThePlainComparisonDoes()
    {
        const std::vector<GridValue> tricky = TrickyValues();
        for (const bool onThread : {false, true}) {
            std::vector<GridValue> values;
            const int copies = onThread ? controls::GridFilterProxy::kSortHereRows / int(tricky.size()) + 1 : 1;
            for (int c = 0; c < copies; ++c) values.insert(values.end(), tricky.begin(), tricky.end());
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                const std::vector<int> expected = PlainOrder(values, order == Qt::DescendingOrder);
                CCorvaneGridCtrl grid;
                grid.AddRows(SubjectRows(values));
                grid.sortByColumn(CCorvaneGridCtrl::ColSubject, order);
                QCOMPARE(Proxy(grid)->IsSorting(), onThread);
                QTRY_VERIFY(!Proxy(grid)->IsSorting());
                QCOMPARE(grid.ShownRowIds(), expected);

                // The same values added in batches to a grid sorted first.
                CCorvaneGridCtrl sorted;
                sorted.sortByColumn(CCorvaneGridCtrl::ColSubject, order);
                std::vector<controls::GridRow> rows = SubjectRows(values);
                for (std::size_t from = 0; from < rows.size(); from += 7) {
                    const std::size_t to = std::min(rows.size(), from + 7);
                    sorted.AddRows(std::vector<controls::GridRow>(rows.begin() + std::ptrdiff_t(from),
                                                                  rows.begin() + std::ptrdiff_t(to)));
                }
                QCOMPARE(sorted.ShownRowIds(), expected);
            }
        }
    }

    // Sorting 3,000 subjects that share 4,000 characters, and placing as many
    // in a grid sorted first, read those characters about once per row, not
    // once per comparison (some twelve per row).
    void sharedBeginningsAreReadAboutOncePerRow()
    {
        constexpr int kRows = 3000;
        const std::vector<GridValue> subjects = SharedSubjects(kRows);
        const std::size_t once = std::size_t(kRows) * 4010;

        CCorvaneGridCtrl grid;
        grid.AddRows(SubjectRows(subjects));
        grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
        QTRY_VERIFY(!Proxy(grid)->IsSorting());
        QCOMPARE(grid.ShownRowIds(), PlainOrder(subjects, false));
        QVERIFY2(Proxy(grid)->Work().units <= 2 * once, QByteArray::number(qulonglong(Proxy(grid)->Work().units)));

        CCorvaneGridCtrl sorted;
        sorted.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::DescendingOrder);
        std::vector<controls::GridRow> rows = SubjectRows(subjects);
        for (std::size_t from = 0; from < rows.size(); from += 64)
            sorted.AddRows(std::vector<controls::GridRow>(rows.begin() + std::ptrdiff_t(from),
                                                          rows.begin() + std::ptrdiff_t(std::min(rows.size(), from + 64))));
        QCOMPARE(sorted.ShownRowIds(), PlainOrder(subjects, true));
        QVERIFY2(Proxy(sorted)->Work().units <= 4 * once, QByteArray::number(qulonglong(Proxy(sorted)->Work().units)));
    }

    // Rows added to a sorted and filtered grid reach the view in one
    // insertion and one change of layout, however many places they go to.
    void rowsJoinASortedGridInOneStep()
    {
        CCorvaneGridCtrl grid;
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
        grid.SetFilterText(CCorvaneGridCtrl::ColTo, "keep");
        std::vector<controls::GridRow> first;
        for (int i = 0; i < 200; ++i) first.push_back(Mail(i, i % 3 ? "keep" : "drop", "f", QString::number(i * 7 % 200)));
        grid.AddRows(first);
        QVERIFY(grid.SelectRowById(5));
        QSignalSpy inserted(grid.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy relaid(grid.model(), &QAbstractItemModel::layoutChanged);
        std::vector<controls::GridRow> more;
        for (int i = 200; i < 400; ++i) more.push_back(Mail(i, i % 3 ? "keep" : "drop", "f", QString::number(i * 7 % 200)));
        grid.AddRows(more);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(relaid.size(), 1);
        QCOMPARE(grid.SelectedRowId(), 5);  // the selection follows its row
        std::vector<GridValue> subjects;
        for (int i = 0; i < 400; ++i) subjects.push_back(QString::number(i * 7 % 200));
        std::vector<int> expected;
        for (const int id : PlainOrder(subjects, false))
            if (id % 3 != 0) expected.push_back(id);
        QCOMPARE(grid.ShownRowIds(), expected);
    }

    // Rows joining a sorted grid of more than kPlaceHereRows rows wait
    // unshown and are placed in steps between the window's events: each step
    // places what fits its time (with none, one look at kRowsPerLook rows),
    // however many rows are shown, with one change of layout. The selection
    // follows its row; reading the whole order places the rest at once; a
    // new sort takes the waiting rows into its order; emptying drops them.
    void rowsJoinALargeSortedGridInSteps()
    {
        constexpr int kShown = controls::GridFilterProxy::kPlaceHereRows + 500;
        constexpr int kSteps = 6;
        constexpr int kAdded = kSteps * int(controls::GridFilterProxy::kRowsPerLook);
        std::vector<GridValue> subjects;
        for (int i = 0; i < kShown; ++i) subjects.push_back(QStringLiteral("Subject %1").arg(2 * i, 5, 10, QChar('0')));
        CCorvaneGridCtrl grid;
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
        grid.AddRows(SubjectRows(subjects));
        QCOMPARE(grid.model()->rowCount(), kShown);
        QVERIFY(grid.SelectRowById(kShown - 1));
        Proxy(grid)->SetStepTime({});

        // Odd numbers: each goes between two rows shown.
        std::vector<GridValue> later;
        for (int i = 0; i < kAdded; ++i) later.push_back(QStringLiteral("Subject %1").arg(2 * (i * 7 % kShown) + 1, 5, 10, QChar('0')));
        std::vector<int> shownPerStep;
        connect(grid.model(), &QAbstractItemModel::layoutChanged, this,
                [&] { shownPerStep.push_back(grid.model()->rowCount()); });
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(0);
        grid.AddRows(SubjectRows(later));
        subjects.insert(subjects.end(), later.begin(), later.end());
        QVERIFY(Proxy(grid)->IsPlacing());
        QCOMPARE(grid.model()->rowCount(), kShown);
        QTRY_VERIFY(!Proxy(grid)->IsPlacing());
        std::vector<int> expected;
        for (int step = 1; step <= kSteps; ++step) expected.push_back(kShown + step * int(controls::GridFilterProxy::kRowsPerLook));
        QCOMPARE(shownPerStep, expected);
        QVERIFY2(ticks >= kSteps - 1, qPrintable(QString::number(ticks)));
        QCOMPARE(grid.SelectedRowId(), kShown - 1);
        QCOMPARE(grid.ShownRowIds(), PlainOrder(subjects, false));

        // Read while they wait: placed first.
        grid.AddRows(SubjectRows({QString("Subject 00001x"), QString("Subject 00003x")}));
        QVERIFY(Proxy(grid)->IsPlacing());
        subjects.insert(subjects.end(), {QString("Subject 00001x"), QString("Subject 00003x")});
        QCOMPARE(grid.ShownRowIds(), PlainOrder(subjects, false));
        QVERIFY(!Proxy(grid)->IsPlacing());

        // A new sort begun while they wait (on its thread) orders them too.
        grid.AddRows(SubjectRows({QString("Subject 00005x")}));
        subjects.push_back(QString("Subject 00005x"));
        QVERIFY(Proxy(grid)->IsPlacing());
        grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::DescendingOrder);
        QTRY_VERIFY(!Proxy(grid)->IsSorting() && !Proxy(grid)->IsPlacing());
        QCOMPARE(grid.ShownRowIds(), PlainOrder(subjects, true));

        grid.AddRows(SubjectRows({QString("Subject 00007x")}));
        QVERIFY(Proxy(grid)->IsPlacing());
        grid.RemoveAll();
        QVERIFY(!Proxy(grid)->IsPlacing());
    }

    // A sort made on its own thread leaves the window at once: the rows keep
    // their order until it is made; rows added meanwhile join it; a newer sort
    // or emptying the grid drops it.
    void aLargeSortIsMadeOffTheWindowsThread()
    {
        constexpr int kRows = controls::GridFilterProxy::kSortHereRows + 500;
        std::vector<GridValue> subjects = SharedSubjects(kRows);
        CCorvaneGridCtrl grid;
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.AddRows(SubjectRows(subjects));
        std::vector<int> addition(kRows);
        std::iota(addition.begin(), addition.end(), 0);

        grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::DescendingOrder);
        QVERIFY(Proxy(grid)->IsSorting());
        QCOMPARE(grid.SortColumn(), int(CCorvaneGridCtrl::ColSubject));
        QCOMPARE(grid.ShownRowIds(), addition);
        std::vector<GridValue> later = {QString("Zulu"), QString("alpha")};
        grid.AddRows(SubjectRows(later));
        subjects.insert(subjects.end(), later.begin(), later.end());
        QTRY_VERIFY(!Proxy(grid)->IsSorting());
        QCOMPARE(grid.ShownRowIds(), PlainOrder(subjects, true));

        // The column's values are copied in steps between the window's
        // events: with no time, one look at kRowsPerLook rows each.
        Proxy(grid)->SetStepTime({});
        const std::size_t stepsBefore = Proxy(grid)->Steps();
        grid.sortByColumn(CCorvaneGridCtrl::ColFrom, Qt::AscendingOrder);
        QTRY_VERIFY(!Proxy(grid)->IsSorting());
        const std::size_t looks = (subjects.size() + controls::GridFilterProxy::kRowsPerLook - 1) /
                                  controls::GridFilterProxy::kRowsPerLook;
        QCOMPARE(Proxy(grid)->Steps() - stepsBefore, looks);
        Proxy(grid)->SetStepTime(ui::kHandOverInterval);

        // Asked again before it is made: only the last one is shown.
        grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
        grid.sortByColumn(CCorvaneGridCtrl::ColSerial, Qt::DescendingOrder);
        QTRY_VERIFY(!Proxy(grid)->IsSorting());
        std::vector<GridValue> serials;
        for (int i = 0; i < kRows; ++i) serials.push_back(std::int64_t{i});
        serials.insert(serials.end(), {std::int64_t{0}, std::int64_t{1}});
        QCOMPARE(grid.ShownRowIds(), PlainOrder(serials, true));

        grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
        grid.RemoveAll();
        QVERIFY(!Proxy(grid)->IsSorting());
        grid.AddRows(SubjectRows(later));
        QTest::qWait(50);
        QCOMPARE(grid.ShownRowIds(), (std::vector<int>{1, 0}));
    }

    // Rows shown while a sort is made on its thread stay shown, and selected,
    // when it lands: after the rows sorted until their places come; those
    // the filter hides stay hidden.
    void rowsShownDuringASortStayShownWhenItLands()
    {
        constexpr int kRows = controls::GridFilterProxy::kSortHereRows + 500;
        std::vector<GridValue> subjects = SharedSubjects(kRows);  // all hold "meeting"
        CCorvaneGridCtrl grid;
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, "meeting");
        grid.AddRows(SubjectRows(subjects));
        Proxy(grid)->SetStepTime(std::chrono::hours(1));  // the values copied in one step

        grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
        // That step starts the sort's thread, whose result waits for this thread's events.
        const std::size_t steps = Proxy(grid)->Steps();
        for (int turn = 0; turn < 1000 && Proxy(grid)->Steps() == steps; ++turn) QCoreApplication::processEvents();
        QCOMPARE(Proxy(grid)->Steps(), steps + 1);
        const std::vector<GridValue> later = {QString("Zulu meeting"), QString("alpha"), QString("Alpha meeting")};
        grid.AddRows(SubjectRows(later));
        subjects.insert(subjects.end(), later.begin(), later.end());
        QVERIFY(Proxy(grid)->IsSorting());
        QCOMPARE(grid.model()->rowCount(), kRows + 2);
        const int selected = kRows + 2;
        QVERIFY(grid.SelectRowById(selected));

        QSignalSpy removed(grid.model(), &QAbstractItemModel::rowsRemoved);
        QTRY_VERIFY(!Proxy(grid)->IsSorting());
        QCOMPARE(removed.size(), 0);
        QCOMPARE(grid.model()->rowCount(), kRows + 2);
        QCOMPARE(grid.SelectedRowId(), selected);
        QTRY_VERIFY(!Proxy(grid)->IsPlacing());
        QCOMPARE(removed.size(), 0);
        QCOMPARE(grid.SelectedRowId(), selected);
        std::vector<int> expected = PlainOrder(subjects, false);
        std::erase(expected, kRows + 1);
        QCOMPARE(grid.ShownRowIds(), expected);
    }

    // A sort made on its thread lands in steps between the window's events,
    // with no time for a step a look at kRowsPerLook rows each: the keys of
    // the rows that came while it was made, their merging, and the rows the
    // filter shows; then it is shown in one change of layout, no row removed.
    // Rows added while it lands are shown at the end meanwhile and take
    // their places with it.
    void aSortLandsInSteps()
    {
        constexpr int kRows = controls::GridFilterProxy::kSortHereRows + 3000;
        constexpr int kDuringSort = 2000;
        constexpr int kLanding = 100;
        const auto subject = [](int i) { return GridValue(QStringLiteral("Subject %1").arg(i * 7919 % 10007, 5, 10, QChar('0'))); };
        std::vector<GridValue> subjects;
        for (int i = 0; i < kRows; ++i) subjects.push_back(subject(i));
        CCorvaneGridCtrl grid;
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, "subject");
        grid.AddRows(SubjectRows(subjects));
        QTRY_VERIFY(!Proxy(grid)->IsFiltering());
        Proxy(grid)->SetStepTime(std::chrono::hours(1));  // the keys made in one step

        grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
        const std::size_t steps = Proxy(grid)->Steps();
        for (int turn = 0; turn < 1000 && Proxy(grid)->Steps() == steps; ++turn) QCoreApplication::processEvents();
        QCOMPARE(Proxy(grid)->Steps(), steps + 1);
        // The sort's thread runs; its result waits for this thread's events.
        std::vector<GridValue> later;
        for (int i = kRows; i < kRows + kDuringSort; ++i) later.push_back(subject(i));
        grid.AddRows(SubjectRows(later));
        subjects.insert(subjects.end(), later.begin(), later.end());
        Proxy(grid)->SetStepTime({});
        const std::size_t landingSteps = Proxy(grid)->LandingSteps();
        QSignalSpy removed(grid.model(), &QAbstractItemModel::rowsRemoved);
        QTRY_VERIFY(Proxy(grid)->LandingSteps() > landingSteps);
        QVERIFY(Proxy(grid)->IsSorting());
        later.clear();
        for (int i = int(subjects.size()); i < kRows + kDuringSort + kLanding; ++i) later.push_back(subject(i));
        grid.AddRows(SubjectRows(later));
        subjects.insert(subjects.end(), later.begin(), later.end());
        QCOMPARE(grid.model()->rowCount(), int(subjects.size()));
        QVERIFY(Proxy(grid)->IsSorting());
        QTRY_VERIFY_WITH_TIMEOUT(!Proxy(grid)->IsSorting(), 30000);

        const std::size_t looks = (kDuringSort + kLanding) / controls::GridFilterProxy::kRowsPerLook;
        QVERIFY2(Proxy(grid)->LandingSteps() - landingSteps >= looks,
                 qPrintable(QString::number(Proxy(grid)->LandingSteps() - landingSteps)));
        QVERIFY2(Proxy(grid)->MostLandingWork() <= 3 * controls::GridFilterProxy::kRowsPerLook,
                 qPrintable(QString::number(Proxy(grid)->MostLandingWork())));
        QCOMPARE(removed.size(), 0);
        QTRY_VERIFY(!Proxy(grid)->IsPlacing());
        QCOMPARE(grid.ShownRowIds(), PlainOrder(subjects, false));
    }

    // A sort asked for while another lands: the rows added during the landing
    // stay shown while the new one is made, also once rows placed in the
    // former order meanwhile move to their places; then every row is in it.
    void aSortAskedForWhileOneLandsKeepsEveryRowShown()
    {
        constexpr int kRows = controls::GridFilterProxy::kSortHereRows + 3000;
        const auto subject = [](int i) { return GridValue(QStringLiteral("Subject %1").arg(i * 7919 % 10007, 5, 10, QChar('0'))); };
        std::vector<GridValue> subjects;
        for (int i = 0; i < kRows; ++i) subjects.push_back(subject(i));
        CCorvaneGridCtrl grid;
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.AddRows(SubjectRows(subjects));
        grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
        QTRY_VERIFY_WITH_TIMEOUT(!Proxy(grid)->IsSorting(), 30000);
        const auto add = [&](std::vector<GridValue> values) {
            grid.AddRows(SubjectRows(values));
            subjects.insert(subjects.end(), values.begin(), values.end());
        };

        Proxy(grid)->SetStepTime({});
        grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::DescendingOrder);
        const std::size_t landingSteps = Proxy(grid)->LandingSteps();
        for (int turn = 0; turn < 100000 && Proxy(grid)->LandingSteps() == landingSteps; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(Proxy(grid)->IsSorting());
        add({QStringLiteral("Subject 99998"), QStringLiteral("Subject 99999")});
        QCOMPARE(grid.model()->rowCount(), int(subjects.size()));

        grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
        // Rows that go before the last in the order shown wait for their places.
        add({QStringLiteral("Subject 00000a"), QStringLiteral("Subject 00000b")});
        QVERIFY(Proxy(grid)->IsPlacing());
        bool placed = false;
        for (int turn = 0; turn < 100000 && Proxy(grid)->IsSorting(); ++turn) {
            QCoreApplication::processEvents();
            if (Proxy(grid)->IsPlacing()) continue;
            placed = true;
            QCOMPARE(grid.model()->rowCount(), int(subjects.size()));
        }
        QVERIFY(placed);
        QVERIFY(!Proxy(grid)->IsSorting());
        QTRY_VERIFY(!Proxy(grid)->IsPlacing());
        QCOMPARE(grid.ShownRowIds(), PlainOrder(subjects, false));
    }

    // A filter text changed over many rows is tried in steps between the
    // window's events: the rows shown stay until it is done, rows added
    // meanwhile are tried as they come, a newer text drops it, and an
    // emptied filter shows every row at once.
    void aLargeFilterIsTriedBetweenTheWindowsEvents()
    {
        constexpr int kRows = controls::GridFilterProxy::kFilterHereRows + 500;
        std::vector<GridValue> subjects;
        for (int i = 0; i < kRows; ++i) subjects.push_back(QStringLiteral("Subject %1").arg(i));
        CCorvaneGridCtrl grid;
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.AddRows(SubjectRows(subjects));
        const auto containing = [&subjects](const QString& part) {
            std::vector<int> ids;
            for (std::size_t i = 0; i < subjects.size(); ++i)
                if (std::get<QString>(subjects[i]).contains(part, Qt::CaseInsensitive)) ids.push_back(int(i));
            return ids;
        };
        const std::vector<int> all = containing({});

        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, "7");
        QVERIFY(Proxy(grid)->IsFiltering());
        QCOMPARE(grid.ShownRowIds(), all);
        const std::vector<GridValue> later = {QString("SUBJECT 7 late"), QString("none")};
        grid.AddRows(SubjectRows(later));
        subjects.insert(subjects.end(), later.begin(), later.end());
        std::vector<int> meanwhile = all;
        meanwhile.push_back(kRows);
        QCOMPARE(grid.ShownRowIds(), meanwhile);
        QTRY_VERIFY(!Proxy(grid)->IsFiltering());
        QCOMPARE(grid.ShownRowIds(), containing("7"));

        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, "12");
        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, "99");
        QTRY_VERIFY(!Proxy(grid)->IsFiltering());
        QTest::qWait(50);
        QCOMPARE(grid.ShownRowIds(), containing("99"));

        grid.SetFilterText(CCorvaneGridCtrl::ColSubject, {});
        QVERIFY(!Proxy(grid)->IsFiltering());
        QCOMPARE(grid.ShownRowIds(), containing({}));
    }
};

QTEST_MAIN(GridSortTest)
#include "test_GridSort.moc"
