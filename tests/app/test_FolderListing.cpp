// Folder listing through the main window: a click on a folder's label lists
// its mails, contacts, groups, events and notes with their cells, images and
// row locators; caption, log and progress follow; Stop ends it; a folder's
// listing never runs into the items of the folder after it.
#include "ListingFixture.h"

#include "app/AppTexts.h"
#include "app/CCaptionBar.h"
#include "app/CRibbonStatusBarCls.h"
#include "app/CommandIds.h"
#include "app/WorkerFaults.h"
#include "controls/CCorvaneListCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CTabWnd.h"
#include "platform/qt/UiThread.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QProgressBar>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace listingtest;

class FolderListingTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }
    CCheckTreeCtrl* Tree() { return Frame()->GetFolderTree(); }
    CCorvaneGridCtrl* Grid() { return Frame()->GetGrid(); }
    QProgressBar* Progress() { return Frame()->GetStatusBar()->m_wndProgress; }

    HTREEITEM Folder(const QStringList& labels) { return FindFolder(Tree(), labels); }
    void List(const QStringList& labels) { ListFolder(Frame(), labels); }

    // "text@image" per cell, then "entry:ordinal:kind".
    static QString Summary(const controls::GridRow& row)
    {
        QStringList parts;
        for (const controls::GridCell& cell : row.cells) {
            QString text = controls::GridValueText(cell.value);
            if (cell.image >= 0) text += QStringLiteral("@%1").arg(cell.image);
            parts << text;
        }
        parts << QStringLiteral("%1:%2:%3").arg(row.locator.entryIndex).arg(row.locator.ordinal).arg(int(row.locator.kind));
        return parts.join(u'|');
    }

    QStringList Rows()
    {
        QStringList rows;
        for (int id = 0; id < Grid()->GetRowCount(); ++id) rows << Summary(*Grid()->FindRowById(id));
        return rows;
    }

    // The rows of files before the entry at index.
    static QStringList RowsBefore(const QStringList& rows, int index)
    {
        QStringList before;
        for (const QString& row : rows)
            if (row.section(u'|', -1).section(u':', 0, 0).toInt() < index) before << row;
        return before;
    }

    // The rows of "Many" listed by one decode thread.
    QStringList ManyRowsByOneThread()
    {
        qputenv("LUMERIS_LISTING_THREADS", "1");
        List({"Local", "Many"});
        qunsetenv("LUMERIS_LISTING_THREADS");
        return Rows();
    }

    QStringList LogLines() { return Frame()->GetLogList()->GetAllLines(); }
    QString Caption() { return Frame()->GetCaptionBar()->Text(); }

private slots:
    void initTestCase()
    {
        m_instance = StartWithArchive("listing", "listing.olm", m_archive);
        QVERIFY(m_instance != nullptr);
        m_modelTester = std::make_unique<QAbstractItemModelTester>(Grid()->model());
    }

    void init()
    {
        apptest::Shell().Clear();
        Frame()->GetLogList()->DeleteAllItems();
    }

    void cleanup()
    {
        theApp().SetBusy(0);
        QVERIFY(WaitForWork());
        app::g_workerFault = nullptr;
        qunsetenv("LUMERIS_LISTING_THREADS");
        Frame()->m_handOverBudget = ui::kHandOverBudget;
        Frame()->m_listingBaseBytes = std::uint64_t{512} << 20;
        Grid()->sortByColumn(-1, Qt::AscendingOrder);
        if (std::exchange(m_reopen, false)) apptest::OpenArchive(QString::fromStdString(m_archive.string()));
    }

    void listsEachKindOfItem_data()
    {
        QTest::addColumn<QStringList>("folder");
        QTest::addColumn<QStringList>("rows");
        // Mails: priority and read-state images, attachments (an empty list
        // counts), local dates by the rules of each date (summer +2 h, winter
        // +1 h). An attachment entry between them does not end the folder, a
        // file that does not parse adds no row, and the contacts of the
        // following "Address Book" folder are not listed.
        QTest::newRow("mails") << QStringList{"Local", "Inbox"} << QStringList{
            "1@58|Email@52|Yes@56|Jan M\u00fcller<jan@example.de>,Eva<eva@example.org>|Anna Berg<anna@example.com>|"
            "Lunch plans|21/06/2018 12:30:00|6:0:3",
            "2@53|Email@51||Anna Berg<anna@example.com>|Jan M\u00fcller<jan@example.de>|Gr\u00fc\u00dfe aus K\u00f6ln|"
            "15/01/2018 11:30:00|7:0:3",
            "3@54|Email@51|Yes@56|||No date||9:0:3",
        };
        // Contacts (common, else first, else display name) and groups.
        QTest::newRow("contacts and groups") << QStringList{"Local", "Address Book"} << QStringList{
            "1@58|Contact@10|Yes@56|||Ann|21/06/2018 12:30:00|12:1:0",
            "2@58|Contact@10||||Dr. Eva|15/01/2018 11:30:00|12:2:0",
            "3@58|Contact@10||||||12:3:0",
            "4@58|Email@9||||Team|21/06/2018 12:30:00|13:1:1",
            "5@58|Email@9||||Empty group||13:2:1",
        };
        // Events with a UTF-8 summary; a date past 9999 once local cannot be
        // shown. The notes of the following "Notes" folder are not listed.
        QTest::newRow("events") << QStringList{"Local", "Calendar"} << QStringList{
            "1@58|IPM.Appointment@20||||R\u00e9union d'\u00e9quipe|21/06/2018 12:30:00|15:1:0",
            "2@58|IPM.Appointment@20||||Odd|Invalid DateTime|15:2:0",
        };
        QTest::newRow("notes") << QStringList{"Local", "Notes"} << QStringList{
            "1@54|Email@51||||Shopping|21/06/2018 12:30:00|17:1:2",
            "2@54|Email@51||||Rich only||17:2:2",
        };
        // Numbering runs on over the files; ordinals count within one file.
        QTest::newRow("mails then contacts") << QStringList{"Local", "Mixed"} << QStringList{
            "1@54|Email@52|||Sender<sender@example.com>|First|01/03/2018 10:00:00|20:0:3",
            "2@54|Email@52|||Sender<sender@example.com>|Second|01/03/2018 10:00:00|21:0:3",
            "3@58|Contact@10|Yes@56|||Ann|21/06/2018 12:30:00|22:1:0",
            "4@58|Contact@10||||Dr. Eva|15/01/2018 11:30:00|22:2:0",
            "5@58|Contact@10||||||22:3:0",
        };
        // The archive node lists the top-level files after the first entry: a
        // "Calendar.xml" at position 0 is one mail, a "Notes.xml" is notes.
        QTest::newRow("archive node") << QStringList{} << QStringList{
            "1@54|Email@51||||||1:0:3",
            "2@54|Email@51||||Shopping|21/06/2018 12:30:00|2:1:2",
            "3@54|Email@51||||Rich only||2:2:2",
        };
    }

    void listsEachKindOfItem()
    {
        QFETCH(QStringList, folder);
        QFETCH(QStringList, rows);
        List(folder);
        QCOMPARE(Rows(), rows);
        // Typed cells: the number sorts as a number, the date as a date.
        const controls::GridRow first = *Grid()->FindRowById(0);
        QVERIFY(std::holds_alternative<std::int64_t>(first.cells[CCorvaneGridCtrl::ColSerial].value));

        const QString label = Tree()->ItemText(Folder(folder));
        const QString found = QStringLiteral("%1 [%2] Items found. ").arg(label).arg(rows.size());
        QCOMPARE(Caption(), found);
        QCOMPARE(LogLines(), (QStringList{"Please wait while " + label + " folder is scanning....",
                                          found + "Click on emails items to see preview."}));
        QVERIFY(Progress()->isHidden());
        QCOMPARE(Frame()->GetOutputTabs()->GetActiveTab(), CTabWnd::kLogWindowTab);
        QCOMPARE(theApp().IsBusy(), 0);
    }

    void datesKeepTheirOwnTimeZoneRules()
    {
        List({"Local", "Inbox"});
        const auto date = Grid()->FindRowById(0)->cells[CCorvaneGridCtrl::ColDateTime].value;
        QVERIFY(std::holds_alternative<platform::CivilTime>(date));
        QCOMPARE(std::get<platform::CivilTime>(date).hour, 12);  // 10:30 UTC in summer
        QCOMPARE(std::get<platform::CivilTime>(Grid()->FindRowById(1)->cells[CCorvaneGridCtrl::ColDateTime].value).hour,
                 11);  // 10:30 UTC in winter
    }

    void topLevelLocalListsNothing()
    {
        List({"Local"});
        QCOMPARE(Grid()->GetRowCount(), 0);
        QCOMPARE(Caption(), QStringLiteral("Local"));
        QCOMPARE(LogLines(), QStringList{"Please wait while Local folder is scanning...."});
        QVERIFY(Progress()->isHidden());
    }

    void emptyFolder()
    {
        List({"Local", "Inbox"});
        Frame()->GetLogList()->DeleteAllItems();
        List({"Local", "Empty"});
        QCOMPARE(Grid()->GetRowCount(), 0);  // the earlier rows are gone
        QCOMPARE(Caption(), QString());
        QCOMPARE(LogLines(), (QStringList{"Please wait while Empty folder is scanning....",
                                          "Select another folder to recover items."}));
        QCOMPARE(Progress()->maximum(), 0);
    }

    void progressMovesInStepsOfTenFiles()
    {
        std::vector<int> positions;
        auto connection = connect(Progress(), &QProgressBar::valueChanged, this, [&](int value) {
            if (value > 0) positions.push_back(value);
        });
        List({"Local", "Big"});
        disconnect(connection);
        QCOMPARE(Grid()->GetRowCount(), Layout::kBigMails);
        QCOMPARE(Progress()->maximum(), Layout::kBigMails);
        // The first step at the tenth file, then steps of ten files (as often
        // as the screen can show them), then the full bar.
        QVERIFY(positions.size() >= 2);
        QCOMPARE(positions.front(), 10);
        QCOMPARE(positions.back(), Layout::kBigMails);
        for (std::size_t i = 1; i + 1 < positions.size(); ++i) {
            QCOMPARE(positions[i] % 10, 0);
            QVERIFY(positions[i] > positions[i - 1]);
        }
    }

    void stopEndsTheListingAfterTheFileInHand()
    {
        // Stop is pressed when the tenth file's position arrives.
        apptest::Shell().answer = QMessageBox::Yes;
        auto connection = connect(Progress(), &QProgressBar::valueChanged, this, [this](int value) {
            if (value == 10) Frame()->GetCommand(app::ID_RIBBON_STOP)->trigger();
        });
        List({"Local", "Big"});
        disconnect(connection);
        QCOMPARE(apptest::Shell().Texts(), QStringList{app::text::kAskStop});
        QCOMPARE(Grid()->GetRowCount(), 10);
        QCOMPARE(Caption(), QStringLiteral("Big [10] Items found. "));
        QCOMPARE(LogLines().last(), QStringLiteral("Big [10] Items found. Click on emails items to see preview."));
        QVERIFY(Progress()->isHidden());
        QCOMPARE(theApp().IsBusy(), 0);
    }

    void aFolderClickWhileListingIsRefused()
    {
        const HTREEITEM inbox = Folder({"Local", "Inbox"});
        ClickFolderLabel(Tree(), inbox);
        QCOMPARE(theApp().IsBusy(), 1);  // the worker waits for this thread
        ClickFolderLabel(Tree(), Folder({"Local", "Big"}));
        QCOMPARE(apptest::Shell().Texts(), QStringList{app::text::kStopToContinue});
        QCOMPARE(Tree()->GetSelectedItem(), inbox);
        QVERIFY(WaitForWork());
        QCOMPARE(Grid()->GetRowCount(), 3);
        QCOMPARE(Caption(), QStringLiteral("Inbox [3] Items found. "));
    }

    void aClickResetsThePreview()
    {
        CCorvaneStaticViewer* viewer = Frame()->GetFileViewer();
        viewer->SetHeaderTexts({"Subject", "From", "To", "Date"});
        viewer->AddAttachment("old.pdf");
        List({"Local", "Notes"});
        QCOMPARE(viewer->GetHeaderTexts().subject, QString());
        QVERIFY(viewer->AttachmentNames().isEmpty());
    }

    // However many threads decode the files, the rows are those of one
    // thread: same order, cells and locators, damaged files left out alike.
    void manyFilesListTheSameOnAnyNumberOfThreads()
    {
        const QStringList one = ManyRowsByOneThread();
        QCOMPARE(one.size(), Layout::kManyRows);
        const int first = Layout::kManyFirst;
        QCOMPARE(one.mid(0, 5), (QStringList{
            QStringLiteral("1@54|Email@52|||Sender<sender@example.com>|Many 0|01/03/2018 10:00:00|%1:0:3").arg(first),
            QStringLiteral("2@58|Contact@10|Yes@56|||Ann|21/06/2018 12:30:00|%1:1:0").arg(first + 1),
            QStringLiteral("3@58|Contact@10||||Dr. Eva|15/01/2018 11:30:00|%1:2:0").arg(first + 1),
            QStringLiteral("4@58|Contact@10||||||%1:3:0").arg(first + 1),
            QStringLiteral("5@54|Email@52|||Sender<sender@example.com>|Many 2|01/03/2018 10:00:00|%1:0:3").arg(first + 2),
        }));
        for (const char* threads : {"8", "3"}) {
            qputenv("LUMERIS_LISTING_THREADS", threads);
            List({"Local", "Many"});
            QCOMPARE(Rows(), one);
            QCOMPARE(Caption(), QStringLiteral("Many [%1] Items found. ").arg(Layout::kManyRows));
        }
    }

    void stopEndsAThreadedListingWithTheRowsSoFar()
    {
        const QStringList all = ManyRowsByOneThread();
        qputenv("LUMERIS_LISTING_THREADS", "4");
        // The thread that reaches the tenth file waits for Stop, so the
        // listing, which has reached that file too, must read it itself.
        const std::uint64_t tenth = Layout::kManyFirst + 9;
        std::atomic<int> reached{0};
        std::atomic<bool> stopSeen{false};
        app::g_workerFault = [&](app::WorkerStep step, std::uint64_t index) {
            if (step != app::WorkerStep::DecodeFile) return;
            ++reached;
            if (index != tenth || stopSeen) return;
            for (int i = 0; theApp().IsBusy() != 0 && i < 5000; ++i) QThread::msleep(1);
            stopSeen = theApp().IsBusy() == 0;
        };
        apptest::Shell().answer = QMessageBox::Yes;
        auto connection = connect(Progress(), &QProgressBar::valueChanged, this, [this](int value) {
            if (value == 10) Frame()->GetCommand(app::ID_RIBBON_STOP)->trigger();
        });
        List({"Local", "Many"});
        disconnect(connection);
        QVERIFY(stopSeen);
        // The tenth file, a mail, had been reached: the rows up to it.
        const QStringList before = RowsBefore(all, int(tenth) + 1);
        QCOMPARE(Rows(), before);
        QCOMPARE(Caption(), QStringLiteral("Many [%1] Items found. ").arg(before.size()));
        // Decoding ran no further ahead than its bound, and stopped there.
        QVERIFY(reached < 10 + 4 * 16 + 4 + 1);
        const int settled = reached;
        QTest::qWait(100);
        QCOMPARE(reached.load(), settled);
        QCOMPARE(Grid()->GetRowCount(), before.size());  // nothing added after
        QCOMPARE(theApp().IsBusy(), 0);
    }

    // An exception on the listing's thread or on a decode thread ends the
    // listing, not the program: the rows before it stay, the flag clears.
    // Mails are read ahead on decode threads, collection files by the
    // listing itself.
    void aWorkerExceptionEndsTheListing_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QByteArray>("threads");
        QTest::addColumn<int>("file");
        const int mail = 22;
        const int notes = 21;
        QTest::newRow("decode thread") << int(app::WorkerStep::DecodeFile) << QByteArray("8") << mail;
        QTest::newRow("one thread, decoding itself") << int(app::WorkerStep::DecodeFile) << QByteArray("1") << mail;
        QTest::newRow("listing thread, reading a collection")
            << int(app::WorkerStep::DecodeFile) << QByteArray("8") << notes;
        QTest::newRow("listing thread") << int(app::WorkerStep::ListFile) << QByteArray("8") << notes;
    }

    void aWorkerExceptionEndsTheListing()
    {
        QFETCH(int, step);
        QFETCH(QByteArray, threads);
        QFETCH(int, file);
        const QStringList all = ManyRowsByOneThread();
        Frame()->GetLogList()->DeleteAllItems();
        const int failing = Layout::kManyFirst + file;
        app::g_workerFault = [step, failing](app::WorkerStep at, std::uint64_t index) {
            if (int(at) == step && index == std::uint64_t(failing)) throw std::runtime_error("injected");
        };
        qputenv("LUMERIS_LISTING_THREADS", threads);
        List({"Local", "Many"});
        QCOMPARE(Rows(), RowsBefore(all, failing));
        QCOMPARE(theApp().IsBusy(), 0);
        QVERIFY(Progress()->isHidden());
        QCOMPARE(LogLines(), QStringList{"Please wait while Many folder is scanning...."});

        app::g_workerFault = nullptr;
        List({"Local", "Inbox"});
        QCOMPARE(Grid()->GetRowCount(), 3);
    }

    // A label is shown as it is, also when it looks like a placeholder.
    void aFolderNameWithPlaceholders()
    {
        // The caption of a file read is shown with the next hand-over of
        // rows: a pause before the second file makes it come with that file's
        // row, and the caption is read before the third.
        QString between;
        app::g_workerFault = [&](app::WorkerStep step, std::uint64_t index) {
            if (step != app::WorkerStep::ListFile) return;
            if (index == Layout::kPlaceholderMails + 1) QThread::msleep(100);
            if (index == Layout::kPlaceholderMails + 2) between = ui::Send(Frame(), [this] { return Caption(); });
        };
        List({"Local", "Q%1 plan"});
        QCOMPARE(between, QStringLiteral("Q%1 plan [1]"));
        QCOMPARE(Caption(), QStringLiteral("Q%1 plan [3] Items found. "));
        QCOMPARE(LogLines(), (QStringList{"Please wait while Q%1 plan folder is scanning....",
                                          "Q%1 plan [3] Items found. Click on emails items to see preview."}));
        QCOMPARE(Grid()->GetCellText(0, CCorvaneGridCtrl::ColSubject), QStringLiteral("%1 %2"));
    }

    // Twenty small mails and a large one at the fifteenth place; Stop at the
    // tenth row. A large mail above the decode budget is not begun ahead of
    // the listing; one within it, begun ahead, is dropped between its steps
    // (here: held after its extraction until Stop came). Either way the
    // listing ends without reading it and shows the rows before Stop.
    void stopDropsALargeMailTheListingHasNotReached_data()
    {
        QTest::addColumn<int>("largeMiB");
        QTest::addColumn<bool>("holdAfterExtraction");
        QTest::newRow("above the budget") << 65 << false;
        QTest::newRow("within the budget") << 40 << true;
    }

    void stopDropsALargeMailTheListingHasNotReached()
    {
        QFETCH(int, largeMiB);
        QFETCH(bool, holdAfterExtraction);
        constexpr int kSmall = 20;
        constexpr int kLargeAt = 14;  // 0-based among the folder's files
        const auto heavy = std::filesystem::path(apptest::TempBase().path().toStdString()) / "heavy.olm";
        {
            testsupport::ZipWriter zip(heavy);
            testsupport::ZipEntryOptions deflated;
            deflated.method = testsupport::ZipMethod::Deflated;
            zip.Add("Local/", "");
            zip.Add("Local/Heavy/", "");
            for (int i = 0, small = 0; i <= kSmall; ++i) {
                const std::string name = "Local/Heavy/message_" + std::to_string(100 + i) + ".xml";
                if (i == kLargeAt)
                    zip.Add(name, SimpleMail(std::string(std::size_t(largeMiB) << 20, 'a')), deflated);
                else
                    zip.Add(name, SimpleMail("Small " + std::to_string(++small)), deflated);
            }
            zip.Finish();
        }
        apptest::OpenArchive(QString::fromStdString(heavy.string()));
        const std::uint64_t large = 2 + kLargeAt;  // entry index

        qputenv("LUMERIS_LISTING_THREADS", "8");
        std::atomic<bool> parsed{false};
        app::g_workerFault = [&](app::WorkerStep step, std::uint64_t index) {
            if (index != large) return;
            if (step == app::WorkerStep::FileParsed) parsed = true;
            if (step == app::WorkerStep::ParseFile && holdAfterExtraction)
                for (int i = 0; theApp().IsBusy() != 0 && i < 5000; ++i) QThread::msleep(1);
        };
        apptest::Shell().answer = QMessageBox::Yes;
        auto connection = connect(Progress(), &QProgressBar::valueChanged, this, [this](int value) {
            if (value == 10) Frame()->GetCommand(app::ID_RIBBON_STOP)->trigger();
        });
        List({"Local", "Heavy"});
        disconnect(connection);
        app::g_workerFault = nullptr;
        QVERIFY(!parsed);
        QStringList subjects;
        for (int row = 0; row < Grid()->GetRowCount(); ++row)
            subjects << Grid()->GetCellText(row, CCorvaneGridCtrl::ColSubject);
        QStringList expected;
        for (int i = 1; i <= 10; ++i) expected << QStringLiteral("Small %1").arg(i);
        QCOMPARE(subjects, expected);
        QCOMPARE(Caption(), QStringLiteral("Heavy [10] Items found. "));

        apptest::OpenArchive(QString::fromStdString(m_archive.string()));
    }

    // A mail whose attachment list holds 2,000,000 children that carry
    // nothing (8 MB of text, some 40 KB in the archive) would make a record
    // of each: it is not read, as a damaged mail is not, and the mails
    // beside it are.
    void aMailOfTwoMillionEmptyAttachmentsIsNotRead()
    {
        const auto empties = std::filesystem::path(apptest::TempBase().path().toStdString()) / "empties.olm";
        {
            std::string list;
            list.reserve(std::size_t{8} << 20);
            for (int i = 0; i < 2'000'000; ++i) list += "<a/>";
            testsupport::ZipWriter zip(empties);
            testsupport::ZipEntryOptions deflated;
            deflated.method = testsupport::ZipMethod::Deflated;
            zip.Add("Local/", "");
            zip.Add("Local/Empties/", "");
            zip.Add("Local/Empties/message_100.xml", SimpleMail("Before"), deflated);
            zip.Add("Local/Empties/message_101.xml",
                    "<emails><email><OPFMessageCopySubject>Empties</OPFMessageCopySubject>"
                    "<OPFMessageCopyAttachmentList>" + list + "</OPFMessageCopyAttachmentList></email></emails>",
                    deflated);
            zip.Add("Local/Empties/message_102.xml", SimpleMail("After"), deflated);
            zip.Finish();
        }
        apptest::OpenArchive(QString::fromStdString(empties.string()));
        List({"Local", "Empties"});
        QStringList subjects;
        for (int row = 0; row < Grid()->GetRowCount(); ++row)
            subjects << Grid()->GetCellText(row, CCorvaneGridCtrl::ColSubject);
        QCOMPARE(subjects, (QStringList{"Before", "After"}));

        apptest::OpenArchive(QString::fromStdString(m_archive.string()));
    }

    // With a budget too small for more, each hand-over still shows a chunk
    // of rows: a file of kCrowd contacts comes in many insertions of at most
    // a chunk, in order, all there; into a sorted grid each insertion changes
    // the layout once at most, and the rows end sorted.
    void rowsComeInHandOversBoundedByTheBudget_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::newRow("unsorted") << false;
        QTest::newRow("sorted by Subject") << true;
    }

    void rowsComeInHandOversBoundedByTheBudget()
    {
        QFETCH(bool, sorted);
        OpenCrowd();
        if (sorted) Grid()->sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::DescendingOrder);
        std::vector<int> sizes;
        int relaid = 0;
        const auto inserted = connect(Grid()->model(), &QAbstractItemModel::rowsInserted, this,
                                      [&](const QModelIndex&, int first, int last) { sizes.push_back(last - first + 1); });
        const auto layout = connect(Grid()->model(), &QAbstractItemModel::layoutChanged, this, [&] { ++relaid; });
        List({"Local", "Crowd"});
        disconnect(inserted);
        disconnect(layout);
        QCOMPARE(Grid()->GetRowCount(), kCrowd);
        QCOMPARE(std::accumulate(sizes.begin(), sizes.end(), 0), kCrowd);
        const int chunk = int(CCorvaneGridCtrl::kRowsPerChunk);
        QVERIFY2(int(sizes.size()) >= kCrowd / chunk, qPrintable(QString::number(sizes.size())));
        QVERIFY(std::all_of(sizes.begin(), sizes.end(), [&](int size) { return size <= chunk; }));
        QVERIFY(relaid <= int(sizes.size()));
        std::vector<int> order(kCrowd);
        std::iota(order.begin(), order.end(), 0);
        if (sorted) std::reverse(order.begin(), order.end());  // names ascend with the ids
        QCOMPARE(Grid()->ShownRowIds(), order);
        for (int id : {0, kCrowd / 2, kCrowd - 1}) QCOMPARE(Grid()->GetCellText(id, CCorvaneGridCtrl::ColSerial), QString::number(id + 1));
        QCOMPARE(Caption(), QStringLiteral("Crowd [%1] Items found. ").arg(kCrowd));
    }

    // Stop after the third hand-over ends the listing there: the rows made
    // before it (no more than a hand-over or so waits on the worker) are all
    // that come.
    void stopAfterSomeHandOversEndsTheListingThere()
    {
        OpenCrowd();
        apptest::Shell().answer = QMessageBox::Yes;
        int handOvers = 0;
        int atStop = 0;
        const auto inserted = connect(Grid()->model(), &QAbstractItemModel::rowsInserted, this, [&] {
            if (++handOvers != 3) return;
            atStop = Grid()->GetRowCount();
            Frame()->GetCommand(app::ID_RIBBON_STOP)->trigger();
        });
        List({"Local", "Crowd"});
        disconnect(inserted);
        const int rows = Grid()->GetRowCount();
        QVERIFY(atStop > 0);
        QVERIFY2(rows <= atStop + 256 + int(CCorvaneGridCtrl::kRowsPerChunk), qPrintable(QString::number(rows)));
        QCOMPARE(Caption(), QStringLiteral("Crowd [%1] Items found. ").arg(rows));
        QCOMPARE(theApp().IsBusy(), 0);
    }

    // Stop ends a contacts file the listing has reached wherever its read
    // is, here between its extraction and its parse: nothing more of it is
    // read and it gives no rows, with mails read ahead on decode threads or not.
    void stopEndsAReachedContactsFileWhereItsReadIs_data()
    {
        ThreadRows();
    }

    void stopEndsAReachedContactsFileWhereItsReadIs()
    {
        QFETCH(QByteArray, threads);
        OpenCrowd(threads);
        constexpr std::uint64_t kContacts = 2;  // entry index of Contacts.xml
        std::atomic<bool> parsed{false};
        app::g_workerFault = [&](app::WorkerStep step, std::uint64_t index) {
            if (index != kContacts) return;
            if (step == app::WorkerStep::FileParsed) parsed = true;
            if (step == app::WorkerStep::ParseFile) StopFromTheWorker();
        };
        apptest::Shell().answer = QMessageBox::Yes;
        List({"Local", "Crowd"});
        app::g_workerFault = nullptr;
        qunsetenv("LUMERIS_LISTING_THREADS");
        QVERIFY(!parsed);
        QCOMPARE(Grid()->GetRowCount(), 0);
        QCOMPARE(theApp().IsBusy(), 0);
        QVERIFY(Progress()->isHidden());
    }

    // Stop while a contacts file is read, after its kStopAt-th contact: the
    // rows of the contacts read before it stay, with the caption's count.
    void stopInsideAContactsFileKeepsTheRowsReadBeforeIt_data()
    {
        ThreadRows();
    }

    void stopInsideAContactsFileKeepsTheRowsReadBeforeIt()
    {
        QFETCH(QByteArray, threads);
        constexpr int kStopAt = 1000;
        OpenCrowd(threads);
        app::g_workerFault = [this](app::WorkerStep step, std::uint64_t ordinal) {
            if (step == app::WorkerStep::ElementRead && ordinal == kStopAt) StopFromTheWorker();
        };
        apptest::Shell().answer = QMessageBox::Yes;
        List({"Local", "Crowd"});
        QCOMPARE(Grid()->GetRowCount(), kStopAt);
        for (int id : {0, kStopAt - 1}) {
            QCOMPARE(Grid()->GetCellText(id, CCorvaneGridCtrl::ColSubject),
                     QStringLiteral("Name %1").arg(id, 5, 10, QChar('0')));
            QCOMPARE(Grid()->FindRowById(id)->locator.ordinal, std::uint32_t(id + 1));
        }
        const QString found = QStringLiteral("Crowd [%1] Items found. ").arg(kStopAt);
        QCOMPARE(Caption(), found);
        QCOMPARE(LogLines().last(), found + "Click on emails items to see preview.");
        QCOMPARE(theApp().IsBusy(), 0);
    }

    // A contacts file's rows reach the grid while it is read: when the
    // listing has read its n-th contact, the grid shows all but what waits
    // for the next hand-over (no more than a hand-over's worth or so).
    void aContactsFileShowsItsRowsAsTheyAreRead_data()
    {
        ThreadRows();
    }

    void aContactsFileShowsItsRowsAsTheyAreRead()
    {
        QFETCH(QByteArray, threads);
        OpenCrowd(threads);
        std::vector<std::pair<int, int>> shown;  // (contacts read, rows in the grid)
        app::g_workerFault = [&](app::WorkerStep step, std::uint64_t ordinal) {
            if (step != app::WorkerStep::ElementRead || (ordinal != 1 && ordinal != kCrowd / 2 && ordinal != kCrowd))
                return;
            shown.emplace_back(int(ordinal), ui::Send(Frame(), [this] { return Grid()->GetRowCount(); }));
        };
        List({"Local", "Crowd"});
        QCOMPARE(shown.size(), std::size_t(3));
        QCOMPARE(shown.front().second, 1);  // the first row goes at once
        const int waiting = 256 + int(CCorvaneGridCtrl::kRowsPerChunk);
        for (const auto& [read, rows] : shown)
            QVERIFY2(rows >= read - waiting && rows <= read, qPrintable(QStringLiteral("%1: %2").arg(read).arg(rows)));
        QCOMPARE(Grid()->GetRowCount(), kCrowd);
        QCOMPARE(Caption(), QStringLiteral("Crowd [%1] Items found. ").arg(kCrowd));
    }

    // A contact past the bound on what one item may cost keeps its row, with
    // empty cells, and the contacts after it keep their own ordinals; so do
    // two groups past other bounds in a groups file damaged after its fifth
    // group, which keeps those five. The log names each file and what of it
    // was not read, after the end texts; a row not read previews as a
    // damaged item does.
    void aCollectionFileKeepsWhatCanBeRead_data()
    {
        ThreadRows();
    }

    void aCollectionFileKeepsWhatCanBeRead()
    {
        QFETCH(QByteArray, threads);
        qputenv("LUMERIS_LISTING_THREADS", threads);
        const auto archive = std::filesystem::path(apptest::TempBase().path().toStdString()) / "gaps.olm";
        if (!std::filesystem::exists(archive)) {
            // Objects of empty elements past what one item may cost, in 8 MiB of text.
            std::string tooLarge = "<contact><OPFContactCopyFirstName>Huge</OPFContactCopyFirstName>";
            for (std::uint64_t i = 0; i <= (std::uint64_t{448} << 20) / 224; ++i) tooLarge += "<a/>";
            tooLarge += "</contact>";
            std::string contacts = "<contacts>";
            for (int i = 1; i <= 5; ++i) {
                contacts += i == 3 ? tooLarge
                                   : "<contact><OPFContactCopyFirstName>Name " + std::to_string(i) +
                                         "</OPFContactCopyFirstName></contact>";
            }
            contacts += "</contacts>";
            std::string groups = "<groups>";
            for (int i = 1; i <= 5; ++i) {
                std::string group = "<group><OPFGroupCopyDisplayName>G" + std::to_string(i) + "</OPFGroupCopyDisplayName>";
                if (i == 2) {  // nested too deep
                    for (int level = 0; level < 300; ++level) group += "<d>";
                    for (int level = 0; level < 300; ++level) group += "</d>";
                }
                if (i == 4) {  // a member of too many attributes
                    group += "<OPFGroupCopyMemberList><groupMember";
                    for (int a = 0; a < 200; ++a) group += " a" + std::to_string(a) + "='v'";
                    group += "/></OPFGroupCopyMemberList>";
                }
                groups += group + "</group>";
            }
            groups += "<group><OPFGroupCopyDisplayName>G6</broken></group></groups>";
            testsupport::ZipWriter zip(archive);
            zip.Add("Local/", "");
            zip.Add("Local/Gaps/", "");
            zip.Add("Local/Gaps/Contacts.xml", contacts);
            zip.Add("Local/Gaps/Groups.xml", groups);
            zip.Finish();
        }
        apptest::OpenArchive(QString::fromStdString(archive.string()));
        m_reopen = true;

        List({"Local", "Gaps"});
        const QStringList subjects{"Name 1", "Name 2", "", "Name 4", "Name 5", "G1", "", "G3", "", "G5"};
        QCOMPARE(Grid()->GetRowCount(), int(subjects.size()));
        for (int id = 0; id < int(subjects.size()); ++id) {
            QCOMPARE(Grid()->GetCellText(id, CCorvaneGridCtrl::ColSubject), subjects[id]);
            QCOMPARE(Grid()->FindRowById(id)->locator.ordinal, std::uint32_t(id < 5 ? id + 1 : id - 4));
        }
        QCOMPARE(Grid()->GetCellText(2, CCorvaneGridCtrl::ColItemType), QStringLiteral("Contact"));
        QCOMPARE(Grid()->GetCellText(2, CCorvaneGridCtrl::ColDateTime), QString());
        const QStringList log = LogLines();
        QCOMPARE(log.mid(log.size() - 3),
                 (QStringList{"Gaps [10] Items found. Click on emails items to see preview.",
                              "Local/Gaps/Contacts.xml: item 3 was too large to read.",
                              "Local/Gaps/Groups.xml: 2 items were too large to read (the first: item 2); "
                              "damaged after item 5, the rest was not read."}));

        apptest::Shell().Clear();
        for (const int id : {3, 2}) {
            ClickRow(Grid(), id);
            QVERIFY(WaitForWork());
        }
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Exception Thrown"});
        QCOMPARE(theApp().IsBusy(), 0);
    }

    // What a listing holds for its rows is bounded by the bytes of the
    // entries it read (2.2 for each) and a base: past it the listing ends as
    // Stop ends it, keeping its rows, and the log says how many items of the
    // file were not listed, and that the files after it were not. A file of
    // 3,000 empty elements fills a bound of no base with some of its rows,
    // and lists whole under the usual base.
    void theRowsOfAListingAreBoundedByWhatItRead_data()
    {
        QTest::addColumn<bool>("noBase");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("no base") << true << false;
        QTest::newRow("usual base") << false << false;
        // Damage past the items not listed is still told where it is.
        QTest::newRow("no base, damaged after the last item") << true << true;
    }

    void theRowsOfAListingAreBoundedByWhatItRead()
    {
        QFETCH(bool, noBase);
        QFETCH(bool, damaged);
        constexpr int kEmpty = 3000;
        const auto archive = std::filesystem::path(apptest::TempBase().path().toStdString()) /
                             (damaged ? "empty-elements-damaged.olm" : "empty-elements.olm");
        if (!std::filesystem::exists(archive)) {
            std::string contacts = "<contacts>";
            for (int i = 0; i < kEmpty; ++i) contacts += "<c/>";
            contacts += damaged ? "</x></contacts>" : "</contacts>";
            testsupport::ZipWriter zip(archive);
            zip.Add("Local/", "");
            zip.Add("Local/Tiny/", "");
            zip.Add("Local/Tiny/Contacts.xml", contacts);
            zip.Add("Local/Tiny/message_1.xml", MailA());
            zip.Finish();
        }
        apptest::OpenArchive(QString::fromStdString(archive.string()));
        m_reopen = true;
        if (noBase) Frame()->m_listingBaseBytes = 0;

        List({"Local", "Tiny"});
        const int rows = Grid()->GetRowCount();
        const QStringList log = LogLines();
        if (!noBase) {
            QCOMPARE(rows, kEmpty + 1);
            QCOMPARE(log.last(), QStringLiteral("Tiny [%1] Items found. Click on emails items to see preview.").arg(rows));
            return;
        }
        // Some 12 KB read: a bound of some 26 KB, about a hundred rows.
        QVERIFY2(rows > 10 && rows < 1000, qPrintable(QString::number(rows)));
        QStringList ending{QStringLiteral("Tiny [%1] Items found. Click on emails items to see preview.").arg(rows)};
        if (damaged)
            ending << QStringLiteral("Local/Tiny/Contacts.xml: damaged after item %1, the rest was not read.").arg(kEmpty);
        ending << QStringLiteral("Local/Tiny/Contacts.xml: %1 of its items were not listed, nor the 1 item "
                                 "file after it: the listing holds as much as it may for its rows.")
                      .arg(kEmpty - rows);
        QCOMPARE(log.mid(log.size() - ending.size()), ending);
        QCOMPARE(Caption(), QStringLiteral("Tiny [%1] Items found. ").arg(rows));
        QCOMPARE(Grid()->FindRowById(rows - 1)->locator.ordinal, std::uint32_t(rows));
        QCOMPARE(theApp().IsBusy(), 0);
    }

private:
    static constexpr int kCrowd = 3000;

    // The two ways a listing runs: mails read ahead on decode threads, or
    // everything on the listing's own.
    static void ThreadRows()
    {
        QTest::addColumn<QByteArray>("threads");
        QTest::newRow("decode threads") << QByteArray("8");
        QTest::newRow("one thread") << QByteArray("1");
    }

    // Stop pressed while the listing's thread waits here (in a fault hook)
    // for the window to handle it; with its question answered Yes, the flag
    // is clear on return.
    void StopFromTheWorker()
    {
        QMetaObject::invokeMethod(
            Frame(), [this] { Frame()->GetCommand(app::ID_RIBBON_STOP)->trigger(); }, Qt::QueuedConnection);
        for (int i = 0; theApp().IsBusy() != 0 && i < 5000; ++i) QThread::msleep(1);
    }

    // An archive of one folder, "Crowd", of one contacts file of kCrowd
    // contacts named in ascending order, opened with a budget too small for
    // more than a chunk of rows per hand-over (till the test's cleanup), to
    // be listed on threads (LUMERIS_LISTING_THREADS) when given.
    void OpenCrowd(const QByteArray& threads = {})
    {
        if (!threads.isEmpty()) qputenv("LUMERIS_LISTING_THREADS", threads);
        const auto crowd = std::filesystem::path(apptest::TempBase().path().toStdString()) / "crowd.olm";
        if (!std::filesystem::exists(crowd)) {
            testsupport::XmlNode root("contacts");
            for (int i = 0; i < kCrowd; ++i)
                root.Add("contact").Add("OPFContactCopyFirstName", QStringLiteral("Name %1").arg(i, 5, 10, QChar('0')).toStdString());
            testsupport::ZipWriter zip(crowd);
            zip.Add("Local/", "");
            zip.Add("Local/Crowd/", "");
            zip.Add("Local/Crowd/Contacts.xml", testsupport::SerializeOlmXml(root));
            zip.Finish();
        }
        apptest::OpenArchive(QString::fromStdString(crowd.string()));
        m_reopen = true;
        Frame()->m_handOverBudget = {};
    }

    std::unique_ptr<CInstanceMutex> m_instance;
    bool m_reopen = false;  // the test opened another archive
    std::filesystem::path m_archive;
    std::unique_ptr<QAbstractItemModelTester> m_modelTester;
};

LUMERIS_APP_TEST_MAIN(FolderListingTest)
#include "test_FolderListing.moc"
