// Open end to end through the main window: the file-setting dialog, the
// refusals, the scan worker's log lines, captions and completion box, the
// folder tree it builds (images, checks, item data), and Stop during the scan.
#include "AppTestHarness.h"
#include "DialogDriver.h"

#include "app/AppTexts.h"
#include "app/CCaptionBar.h"
#include "app/CCorvaneFileSettingDlg.h"
#include "app/CCorvaneSearchFilesDlg.h"
#include "app/CMainFrame.h"
#include "app/CRibbonStatusBarCls.h"
#include "app/CommandIds.h"
#include "app/WorkerFaults.h"
#include "controls/CCheckTreeCtrl.h"
#include "controls/CCorvaneListCtrl.h"
#include "platform/qt/QtText.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/OlmSampleArchive.h"
#include "tests/support/ZipWriter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

using namespace app;

namespace {

constexpr char kCompletedBox[] =
    "Scanning process completed for selected olm file, click on folder to see email items.";
constexpr char kCompletedLog[] =
    "Scanning process completed for selected file, click on folder to see email items.";

// The entries of the tree's edge cases, in archive order, and what each adds.
const char* const kEdgeEntries[] = {
    "Accounts/",                                            // 0: Accounts
    "Accounts/Mail/",                                       // 1: Mail
    "Accounts/Mail/Inbox/",                                 // 2: Inbox (image 3)
    "Accounts/Mail/Inbox/m1.xml",                           // 3: nothing
    "Accounts/Mail/Inbox/com.microsoft.__Attachments/a1",  // 4: nothing
    "Local/Deep/Sub/readme.txt",                            // 5: Local, Deep, Sub, readme.txt
    "Local/Deep/",                                          // 6: nothing, Deep keeps 5
    "Local/Inbox/",                                         // 7: Inbox
    "Local/inbox/",                                         // 8: a second node, also image 3
    "toplevel",                                             // 9: nothing (no "/")
    "old.xml.d/",                                           // 10: nothing
    "Local/_rels/x.rels",                                   // 11: nothing
    "Accounts/Mail/",                                       // 12: nothing, all there
    "Local/Sent Items/",                                    // 13: Sent Items (image 7)
};

struct ExpectedNode {
    QString path;  // texts below the archive node, joined by "/"
    int image;
    quint64 data;
};

const ExpectedNode kEdgeTree[] = {
    {"Accounts", CCheckTreeCtrl::kImageFolder, 0},
    {"Accounts/Mail", CCheckTreeCtrl::kImageFolder, 1},
    {"Accounts/Mail/Inbox", CCheckTreeCtrl::kImageInbox, 2},
    {"Local", CCheckTreeCtrl::kImageFolder, 5},
    {"Local/Deep", CCheckTreeCtrl::kImageFolder, 5},
    {"Local/Deep/Sub", CCheckTreeCtrl::kImageFolder, 5},
    {"Local/Deep/Sub/readme.txt", CCheckTreeCtrl::kImageFolder, 5},
    {"Local/Inbox", CCheckTreeCtrl::kImageInbox, 7},
    {"Local/inbox", CCheckTreeCtrl::kImageInbox, 8},
    {"Local/Sent Items", CCheckTreeCtrl::kImageSent, 13},
};

QString WriteArchive(const QString& name, const std::vector<std::string>& entries)
{
    testsupport::ZipWriter zip;
    for (const std::string& entry : entries) zip.Add(entry, entry.back() == '/' ? "" : "content");
    const QString path = apptest::TempBase().filePath(name);
    testsupport::WriteFileBytes(path.toStdString(), zip.Finish());
    return path;
}

} // namespace

class OpenTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }
    CCheckTreeCtrl* Tree() { return Frame()->GetFolderTree(); }
    QStringList LogLines() { return Frame()->GetLogList()->GetAllLines(); }
    QString Caption() { return Frame()->GetCaptionBar()->Text(); }

    // Stop from the ribbon, answered Yes.
    void PressStop()
    {
        apptest::Shell().answer = QMessageBox::Yes;
        Frame()->GetCommand(ID_RIBBON_STOP)->trigger();
    }

    // Every node below the archive node by its path of texts.
    std::map<QString, HTREEITEM> NodesByPath()
    {
        std::map<QString, HTREEITEM> nodes;
        for (QTreeWidgetItemIterator it(Tree()); *it != nullptr; ++it) {
            QStringList texts;
            for (QTreeWidgetItem* item = *it; item->parent() != nullptr; item = item->parent()) {
                texts.prepend(item->text(0));
            }
            if (!texts.isEmpty()) nodes[texts.join('/')] = *it;
        }
        return nodes;
    }

    // A finished open: flag clear, bar hidden, Stop off, the three log lines
    // and the completion box, shown on the user-interface thread over the frame.
    void ExpectCompleted(const QString& path)
    {
        QCOMPARE(theApp().IsBusy(), 0);
        QVERIFY(!Frame()->GetStatusBar()->m_wndProgress->isVisible());
        QVERIFY(!Frame()->GetCommand(ID_RIBBON_STOP)->isEnabled());
        QCOMPARE(Caption(), QString("Click on folder to see emails."));
        const QStringList log = LogLines();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0], path + " File is selected for scanning....");
        const QRegularExpression start(
            R"(^Lumeris process starts\.  [A-Z][a-z]{2}-\d{2}-\d{4}\(\d{2}-\d{2}-\d{2}-(AM|PM)\)$)");
        QVERIFY2(start.match(log[1]).hasMatch(), qPrintable(log[1]));
        QCOMPARE(log[2], QString(kCompletedLog));
        QCOMPARE(apptest::Shell().Texts(), QStringList{kCompletedBox});
        const apptest::RecordedBox& box = apptest::Shell().boxes.back();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.parent, static_cast<QWidget*>(Frame()));
        QVERIFY(box.onUiThread);
    }

private slots:
    void initTestCase()
    {
        // The dialog's default temporary folder is the system's: keep it in this test's folder.
        qputenv("TMPDIR", apptest::TempBase().path().toLocal8Bit());
        m_instance = apptest::StartMainWindow("open");
        QVERIFY(m_instance != nullptr);
    }

    void init() { apptest::Shell().Clear(); }

    void cleanup()
    {
        theApp().SetBusy(0);
        QTRY_COMPARE(theApp().LiveWorkers(), 0);
    }

    void buildsTheFolderTreeFromTheEntries()
    {
        const QString path = WriteArchive("edges.olm", {std::begin(kEdgeEntries), std::end(kEdgeEntries)});
        apptest::OpenArchive(path);
        if (QTest::currentTestFailed()) return;
        ExpectCompleted(path);
        if (QTest::currentTestFailed()) return;

        // The dialog stored both choices.
        QCOMPARE(QString::fromStdU16String(theApp().m_strOlmPath), path);
        QCOMPARE(QString::fromStdU16String(theApp().m_strTempFolder), apptest::TempBase().path());

        QCOMPARE(Tree()->topLevelItemCount(), 1);
        HTREEITEM root = Tree()->GetRootItem();
        QCOMPARE(Tree()->ItemText(root), path);
        QCOMPARE(root->data(0, CCheckTreeCtrl::ImageRole).toInt(), int{CCheckTreeCtrl::kImageArchive});
        QCOMPARE(Tree()->GetItemData(root), quint64{0});
        QVERIFY(Tree()->GetItemState(root, CCheckTreeCtrl::TVIS_EXPANDED) != 0);

        const auto nodes = NodesByPath();
        QCOMPARE(nodes.size(), std::size(kEdgeTree));
        for (const ExpectedNode& expected : kEdgeTree) {
            const auto it = nodes.find(expected.path);
            QVERIFY2(it != nodes.end(), qPrintable(expected.path));
            HTREEITEM node = it->second;
            QCOMPARE(node->data(0, CCheckTreeCtrl::ImageRole).toInt(), expected.image);
            QCOMPARE(node->data(0, CCheckTreeCtrl::SelectedImageRole).toInt(), expected.image);
            QCOMPARE(Tree()->GetItemData(node), expected.data);
            QCOMPARE(Tree()->IsItemChecked(node), 1);
        }
        QCOMPARE(Tree()->IsItemChecked(root), 1);
        // A parent is expanded when a child is added below it; a leaf is not.
        QVERIFY(Tree()->GetItemState(nodes.at("Accounts/Mail"), CCheckTreeCtrl::TVIS_EXPANDED) != 0);
        QVERIFY(Tree()->GetItemState(nodes.at("Local/Inbox"), CCheckTreeCtrl::TVIS_EXPANDED) == 0);
        // Siblings keep the order of the entries.
        QCOMPARE(Tree()->ItemText(Tree()->GetChildItem(root)), QString("Accounts"));
    }

    void findChildItemComparesWholeTextsWithCase()
    {
        const QString path = WriteArchive("find.olm", {"Inbox/", "inbox/", "In/"});
        apptest::OpenArchive(path);
        if (QTest::currentTestFailed()) return;
        HTREEITEM root = Tree()->GetRootItem();
        HTREEITEM inbox = Frame()->FindChildItem(u"Inbox", root);
        HTREEITEM lower = Frame()->FindChildItem(u"inbox", root);
        QVERIFY(inbox != nullptr && lower != nullptr && inbox != lower);
        QCOMPARE(Frame()->FindChildItem(u"In", root), Tree()->GetNextSiblingItem(lower));
        QCOMPARE(Frame()->FindChildItem(u"Inb", root), nullptr);
        QCOMPARE(Frame()->FindChildItem(u"INBOX", root), nullptr);
        QCOMPARE(Frame()->FindChildItem(u"Inbox", inbox), nullptr);
    }

    void folderFilterOfScanAndSnapshot_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::newRow("folder entry") << "Accounts/Mail/" << true;
        QTest::newRow("other file") << "Inbox/readme.txt" << true;
        QTest::newRow("item file") << "Inbox/m1.xml" << false;
        QTest::newRow("xml inside a name") << "old.xml.d/" << false;
        QTest::newRow("rels") << "_rels/.rels" << false;
        QTest::newRow("attachment") << "Inbox/com.microsoft.__Attachments/a" << false;
        QTest::newRow("case differs") << "Inbox/M1.XML" << true;
    }

    void folderFilterOfScanAndSnapshot()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QCOMPARE(CMainFrame::IsFolderEntryName(name.toStdU16String()), folder);
    }

    void aRealisticArchiveGivesFoldersOnly()
    {
        const QString path = apptest::TempBase().filePath("Sample.olm");
        testsupport::WriteSampleOlm(path.toStdString(), {.mails = 40});
        apptest::OpenArchive(path);
        if (QTest::currentTestFailed()) return;
        ExpectCompleted(path);
        const auto nodes = NodesByPath();
        QVERIFY(nodes.size() > 5);
        for (const auto& [nodePath, node] : nodes) {
            QVERIFY2(!nodePath.contains(".xml") && !nodePath.contains("com.microsoft.__Attachments"),
                     qPrintable(nodePath));
        }
    }

    void refusedWhileBusy()
    {
        theApp().SetBusy(1);
        Frame()->GetCommand(ID_RIBBON_OPEN)->trigger();
        QCOMPARE(apptest::Shell().Texts(), QStringList{text::kStopToContinue});
        QVERIFY(apptest::Shell().prompts.empty());
        QCOMPARE(theApp().LiveWorkers(), 0);
    }

    void cancelChangesNothing()
    {
        const QString path = WriteArchive("kept.olm", {"Kept/"});
        apptest::OpenArchive(path);
        if (QTest::currentTestFailed()) return;
        apptest::Shell().Clear();
        const QStringList log = LogLines();

        apptest::WhenModal<CCorvaneFileSettingDlg>(
            [](CCorvaneFileSettingDlg* dialog) { apptest::Click(dialog->CancelButton()); });
        Frame()->GetCommand(ID_RIBBON_OPEN)->trigger();
        QVERIFY(apptest::Shell().boxes.empty());
        QCOMPARE(LogLines(), log);
        QCOMPARE(Tree()->ItemText(Tree()->GetRootItem()), path);
        QCOMPARE(theApp().IsBusy(), 0);
    }

    void aPathGoneAfterTheDialogIsRefused()
    {
        const QString path = WriteArchive("vanishing.olm", {"A/"});
        apptest::Shell().paths = {path, apptest::TempBase().path()};
        apptest::WhenModal<CCorvaneFileSettingDlg>([path](CCorvaneFileSettingDlg* dialog) {
            apptest::Click(dialog->BrowseOlmButton());
            apptest::Click(dialog->BrowseTempButton());
            apptest::Click(dialog->OkButton());
            QFile::remove(path);  // after OK, before the command tests the path
        });
        const QStringList log = LogLines();
        Frame()->GetCommand(ID_RIBBON_OPEN)->trigger();
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Please select valid file path to start process."});
        QCOMPARE(LogLines(), log);
        QCOMPARE(theApp().IsBusy(), 0);
        QCOMPARE(theApp().LiveWorkers(), 0);
    }

    void aFailedScanKeepsCaptionAndOpeningLines()
    {
        const QString path = apptest::TempBase().filePath("empty.olm");
        testsupport::WriteFileBytes(path.toStdString(), "");
        apptest::OpenArchive(path);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(apptest::Shell().Texts(), QStringList{"file size zero .returning......."});
        QCOMPARE(apptest::Shell().boxes.front().icon, QMessageBox::Warning);
        QVERIFY(apptest::Shell().boxes.front().onUiThread);
        QCOMPARE(theApp().IsBusy(), 0);
        QVERIFY(!Frame()->GetStatusBar()->m_wndProgress->isVisible());
        QCOMPARE(Tree()->GetCount(), 0);
        QCOMPARE(Caption(), path);
        const QStringList log = LogLines();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0], path + " File is selected for scanning....");
        QVERIFY(log[1].startsWith("Lumeris process starts.  "));
    }

    // A FIFO chosen as the archive: refused at once by the scan's own
    // message; the worker never waits for a writer.
    void aFifoIsRefusedWithoutWaiting()
    {
        testsupport::FifoWatchdog fifo(std::filesystem::path(apptest::TempBase().filePath("pipe.olm").toStdString()));
        QVERIFY(fifo.Made());
        const QString path = QString::fromStdString(fifo.Path().string());
        apptest::OpenArchive(path);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(!fifo.Fired(), "the scan waited in its open for a writer");
        QCOMPARE(apptest::Shell().Texts(), QStringList{"cant open source file......."});
        QCOMPARE(theApp().IsBusy(), 0);
        QCOMPARE(Tree()->GetCount(), 0);
        QVERIFY(!Frame()->m_itemReader.m_scanner.m_archiveFile.IsOpen());
    }

    void stopDuringTheScanLeavesTheArchiveNodeAlone()
    {
        const QString path = WriteArchive("stopscan.olm", {"A/", "A/B/", "C/"});
        // The scan reports progress to the frame while it runs: Stop comes then.
        QProgressBar* progress = Frame()->GetStatusBar()->m_wndProgress;
        auto stopOnce = std::make_shared<QMetaObject::Connection>();
        *stopOnce = connect(progress, &QProgressBar::valueChanged, this, [this, stopOnce](int value) {
            if (value <= 0 || theApp().IsBusy() == 0) return;
            disconnect(*stopOnce);
            PressStop();
        });
        apptest::OpenArchive(path);
        disconnect(*stopOnce);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(apptest::Shell().Texts(), (QStringList{text::kAskStop, kCompletedBox}));
        QCOMPARE(Tree()->GetCount(), 1);
        QCOMPARE(Tree()->ItemText(Tree()->GetRootItem()), path);
        QCOMPARE(LogLines().size(), 3);
        QCOMPARE(theApp().IsBusy(), 0);
    }

    void stopDuringTheTreeKeepsTheNodesAddedSoFar()
    {
        const QString path = WriteArchive("stoptree.olm", {"A/", "A/B/", "C/", "D/"});
        // Stop once the first folder node is in: the loop ends at the next entry.
        auto stopOnce = std::make_shared<QMetaObject::Connection>();
        *stopOnce = connect(Tree()->model(), &QAbstractItemModel::rowsInserted, this,
                            [this, stopOnce](const QModelIndex& parent) {
                                if (!parent.isValid()) return;  // the archive node
                                disconnect(*stopOnce);
                                PressStop();
                            });
        apptest::OpenArchive(path);
        disconnect(*stopOnce);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(apptest::Shell().Texts(), (QStringList{text::kAskStop, kCompletedBox}));
        const auto nodes = NodesByPath();
        QCOMPARE(nodes.size(), std::size_t{1});
        QVERIFY(nodes.count("A") == 1);
    }

    // Stop while the folders of a large archive go in: the loop ends there,
    // the folders added so far stay, in archive order, and nothing more comes.
    void stopInALargeFolderLoopKeepsTheFoldersAddedSoFar()
    {
        constexpr int kFolders = 20'000;
        std::vector<std::string> entries;
        for (int i = 0; i < kFolders; ++i) entries.push_back("Folder " + std::to_string(i) + "/");
        const QString path = WriteArchive("manyfolders.olm", entries);
        int atStop = 0;
        const QMetaObject::Connection stop =
            connect(Tree()->model(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex& parent) {
                if (!parent.isValid() || atStop != 0) return;  // the archive node
                PressStop();
                atStop = Tree()->GetCount() - 1;
            });
        apptest::OpenArchive(path);
        disconnect(stop);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(apptest::Shell().Texts(), (QStringList{text::kAskStop, kCompletedBox}));
        QVERIFY(atStop > 0 && atStop < kFolders);
        HTREEITEM root = Tree()->GetRootItem();
        QCOMPARE(root->childCount(), atStop);
        for (int i = 0; i < atStop; ++i) {
            HTREEITEM folder = root->child(i);
            QCOMPARE(folder->text(0), QString("Folder %1").arg(i));
            QCOMPARE(Tree()->GetItemData(folder), quint64(i));
            QCOMPARE(Tree()->IsItemChecked(folder), 1);
        }
        QCOMPARE(Tree()->IsItemChecked(root), 1);
        QCOMPARE(LogLines().size(), 3);
        QCOMPARE(theApp().IsBusy(), 0);
    }

    // Stop clicked after several batches of a large folder loop, once a
    // quarter of the folders are in. The click reaches the window as a timer
    // does, from the window's own event loop: it comes before the next batch,
    // the loop ends there and no folder comes after it.
    void stopLateInALargeFolderLoopEndsItThere()
    {
        constexpr int kFolders = 40'000;
        std::vector<std::string> entries;
        for (int i = 0; i < kFolders; ++i) entries.push_back("Folder " + std::to_string(i) + "/");
        const QString path = WriteArchive("evenmorefolders.olm", entries);
        QTimer click;
        click.setSingleShot(true);
        int atClick = 0;
        int atStop = 0;
        connect(&click, &QTimer::timeout, this, [&] {
            atStop = Tree()->GetCount() - 1;
            PressStop();
        });
        const QMetaObject::Connection stop =
            connect(Tree()->model(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex& parent) {
                if (!parent.isValid() || atClick != 0 || Tree()->GetCount() - 1 < kFolders / 4) return;
                atClick = Tree()->GetCount() - 1;
                click.start(0);
            });
        apptest::Shell().paths.push_back(path);
        apptest::Shell().paths.push_back(apptest::TempBase().path());
        apptest::WhenModal<CCorvaneFileSettingDlg>([](CCorvaneFileSettingDlg* dialog) {
            apptest::Click(dialog->BrowseOlmButton());
            apptest::Click(dialog->BrowseTempButton());
            apptest::Click(dialog->OkButton());
        });
        Frame()->GetCommand(ID_RIBBON_OPEN)->trigger();
        // The window's own loop, as it runs for the user.
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (theApp().LiveWorkers() == 0) loop.quit();
        });
        poll.start(1);
        loop.exec();
        disconnect(stop);

        QCOMPARE(apptest::Shell().Texts(), (QStringList{text::kAskStop, kCompletedBox}));
        QVERIFY2(atClick >= kFolders / 4 && atClick < kFolders, qPrintable(QString::number(atClick)));
        QCOMPARE(atStop, atClick);
        HTREEITEM root = Tree()->GetRootItem();
        QCOMPARE(root->childCount(), atStop);
        QCOMPARE(root->child(atStop - 1)->text(0), QString("Folder %1").arg(atStop - 1));
        QCOMPARE(Tree()->GetItemData(root->child(atStop - 1)), quint64(atStop - 1));
        QCOMPARE(Tree()->IsItemChecked(root->child(atStop - 1)), 1);
        QCOMPARE(LogLines().size(), 3);
        QCOMPARE(theApp().IsBusy(), 0);
    }

    // Every node, depth first: indented text, item data, image, check
    // look and expansion.
    QStringList TreeDump()
    {
        QStringList nodes;
        std::vector<std::pair<HTREEITEM, int>> pending{{Tree()->GetRootItem(), 0}};
        while (!pending.empty()) {
            const auto [item, depth] = pending.back();
            pending.pop_back();
            if (item == nullptr) continue;
            nodes << QStringLiteral("%1%2 | %3 | %4 | %5 | %6")
                         .arg(QString(depth, ' '), Tree()->ItemText(item))
                         .arg(Tree()->GetItemData(item))
                         .arg(item->data(0, CCheckTreeCtrl::ImageRole).toInt())
                         .arg(Tree()->CheckImageIndex(item))
                         .arg(Tree()->GetItemState(item, CCheckTreeCtrl::TVIS_EXPANDED) != 0);
            pending.emplace_back(Tree()->GetNextSiblingItem(item), depth);
            pending.emplace_back(Tree()->GetChildItem(item), depth + 1);
        }
        return nodes;
    }

    // A path deeper than one hand-over takes goes on in the next. With a
    // budget that fits one node at a time, every node comes in a hand-over
    // of its own, a deep path's too, and the tree is the one that whole
    // paths give.
    void aDeepPathGoesInOverSeveralHandOvers()
    {
        std::u16string deep;
        for (int i = 0; i < 300; ++i) deep += u"d/";
        std::vector<OlmArchiveEntry>& entries = Frame()->m_itemReader.m_scanner.m_entries;
        entries = {{u"Local/"}, {u"Local/" + deep}, {u"Local/m1.xml"}, {u"Local/Inbox/"}, {u"Local/" + deep + u"x/"}};
        theApp().SetBusy(1);
        Tree()->RemoveAllItems();
        Frame()->AddArchiveNode(u"/archives/deep.olm");
        Frame()->AddEntryFolders(std::chrono::hours(1));  // whole paths in one hand-over
        const QStringList whole = TreeDump();
        QCOMPARE(whole.size(), 1 + 1 + 300 + 1 + 1);

        Tree()->RemoveAllItems();
        Frame()->AddArchiveNode(u"/archives/deep.olm");
        QSignalSpy inserted(Tree()->model(), &QAbstractItemModel::rowsInserted);
        Frame()->AddEntryFolders(std::chrono::nanoseconds(1));
        theApp().SetBusy(0);
        QCOMPARE(inserted.count(), whole.size() - 1);
        QCOMPARE(TreeDump(), whole);
        entries.clear();
        Tree()->RemoveAllItems();
    }

    // In a large tree new folders wait for an attach. A fault that ends the
    // worker's folder loop still puts those already read into the view.
    void foldersThatWaitAreAttachedWhenAFaultEndsTheLoop()
    {
        std::vector<OlmArchiveEntry>& entries = Frame()->m_itemReader.m_scanner.m_entries;
        entries.clear();
        for (int i = 0; i < 5000; ++i) entries.push_back({u"Folders/F" + QString::number(i).toStdU16String() + u"/"});
        theApp().SetBusy(1);
        Tree()->RemoveAllItems();
        Frame()->AddArchiveNode(u"/archives/large.olm");
        Frame()->AddEntryFolders(std::chrono::hours(1));
        QCOMPARE(Tree()->WaitingItems(), std::size_t{0});

        // One node a hand-over: the first entry's node waits when the third faults.
        Tree()->SetAttachInterval(std::chrono::hours(1));
        entries = {{u"Late/A/"}, {u"Late/B/"}, {u"Late/C/"}};
        int faults = 0;
        app::g_workerFault = [&faults](app::WorkerStep step, std::uint64_t index) {
            if (step != app::WorkerStep::FolderEntry || index != 2) return;
            ++faults;
            throw std::runtime_error("injected");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Frame()->AddEntryFolders(std::chrono::nanoseconds(1)));
        app::g_workerFault = nullptr;
        Tree()->SetAttachInterval(std::chrono::seconds(1));
        theApp().SetBusy(0);
        QCOMPARE(faults, 1);
        QCOMPARE(Tree()->WaitingItems(), std::size_t{0});
        HTREEITEM late = Tree()->FindChildItem("Late", Tree()->GetRootItem());
        QVERIFY(late != nullptr);
        QCOMPARE(late->parent(), Tree()->GetRootItem());
        entries.clear();
        Tree()->RemoveAllItems();
    }

    // The tree may hold a fixed allowance beside 2.2 bytes for each byte of
    // the folder entries' names. The node that would pass it ends the build
    // as a Stop ends it: the folders added stay, a path cut short among them,
    // and the log says how many folder entries were not added.
    void aTreePastItsBoundEndsAsAStopEnds_data()
    {
        QTest::addColumn<int>("roomItems");  // room beside the archive node, in items of no text
        QTest::addColumn<int>("added");      // folder nodes then added below the archive node
        QTest::addColumn<int>("notAdded");   // folder entries not added
        QTest::newRow("within") << 100 << 1 + 4 * 10 << 0;
        QTest::newRow("past it in a path") << 11 << 10 << 8;
        QTest::newRow("past it at once") << 0 << 0 << 11;
    }
    void aTreePastItsBoundEndsAsAStopEnds()
    {
        QFETCH(int, roomItems);
        QFETCH(int, added);
        QFETCH(int, notAdded);
        std::vector<OlmArchiveEntry>& entries = Frame()->m_itemReader.m_scanner.m_entries;
        entries = {{u"Local/"}, {u"Local/m.xml"}};
        for (int i = 0; i < 10; ++i) entries.push_back({u"Local/d" + QString::number(i).toStdU16String() + u"/a/a/a/"});
        std::uint64_t nameBytes = 0;
        for (const OlmArchiveEntry& entry : entries)
            if (CMainFrame::IsFolderEntryName(entry.name)) nameBytes += 2 * entry.name.size();
        theApp().SetBusy(1);
        Tree()->RemoveAllItems();
        const QString archive = "/archives/" + QString(190, 'b') + ".olm";
        Frame()->AddArchiveNode(ui::FromQString(archive));
        // The allowance: what the archive node holds and the room, of which
        // the names' share is a part.
        const std::uint64_t allowed =
            CCheckTreeCtrl::ItemBytes(archive) + std::uint64_t(roomItems) * CCheckTreeCtrl::kItemBytes + 10;
        QVERIFY(allowed > nameBytes * 22 / 10);
        const std::uint64_t fixed = allowed - nameBytes * 22 / 10;
        const int logged = LogLines().size();
        Frame()->AddEntryFolders(std::chrono::hours(1), fixed);
        QCOMPARE(theApp().IsBusy(), 1);
        theApp().SetBusy(0);
        QCOMPARE(Tree()->GetCount(), 1 + added);
        QVERIFY(Tree()->HeldBytes() <= allowed);
        if (notAdded == 0) {
            QCOMPARE(LogLines().size(), logged);
        } else {
            QCOMPARE(LogLines().size(), logged + 1);
            QCOMPARE(LogLines().back(), QString("The folder tree would take more memory than it may: %1 of 11 "
                                                "folder entries were not added.").arg(notAdded));
        }
        QCOMPARE(Tree()->WaitingItems(), std::size_t{0});
        entries.clear();
        Tree()->RemoveAllItems();
    }

    void theSearchDialogChoosesTheArchive()
    {
        const QDir folder(apptest::TempBase().filePath("found"));
        QVERIFY(QDir().mkpath(folder.filePath("deep")));
        const QString path = folder.filePath("deep/Found.olm");
        testsupport::WriteFileBytes(path.toStdString(), testsupport::MakeSampleOlm({.mails = 3}));

        apptest::Shell().paths = {apptest::TempBase().path()};
        apptest::WhenModal<CCorvaneFileSettingDlg>([&](CCorvaneFileSettingDlg* dialog) {
            apptest::WhenModal<CCorvaneSearchFilesDlg>([&](CCorvaneSearchFilesDlg* search) {
                QTest::keyClicks(search->FolderEdit(), folder.path());
                apptest::Click(search->SearchButton());
                QTRY_COMPARE(search->FoundList()->rowCount(), 1);
                QTRY_VERIFY(search->OkButton()->isEnabled());
                QTest::mouseClick(search->FoundList()->viewport(), Qt::LeftButton, {},
                                  search->FoundList()->visualRect(search->FoundList()->model()->index(0, 0)).center());
                apptest::Click(search->OkButton());
            });
            apptest::Click(dialog->SearchButton());
            QCOMPARE(dialog->OlmPathEdit()->text(), path);
            apptest::Click(dialog->BrowseTempButton());
            apptest::Click(dialog->OkButton());
        });
        Frame()->GetCommand(ID_RIBBON_OPEN)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(theApp().LiveWorkers(), 0, 30000);
        ExpectCompleted(path);
    }

private:
    std::unique_ptr<CInstanceMutex> m_instance;
};

LUMERIS_APP_TEST_MAIN(OpenTest)
#include "test_Open.moc"
