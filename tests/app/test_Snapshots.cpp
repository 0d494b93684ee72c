// Recovery snapshots through the main window: saving and loading round trip,
// the file's bytes, damaged and hostile snapshots, Stop during the rebuild.
#include "AppTestHarness.h"
#include "DialogDriver.h"
#include "ListingFixture.h"

#include "app/CMainFrame.h"
#include "app/CommandIds.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/CCorvaneListCtrl.h"
#include "controls/CTabWnd.h"
#include "platform/File.h"
#include "platform/qt/QtText.h"
#include "reader/RecoverySnapshot.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/OlmSampleArchive.h"
#include "tests/support/ZipWriter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include <array>
#include <fcntl.h>
#include <functional>
#include <span>
#include <sys/stat.h>

using namespace app;

namespace {

// Writes the low width bytes of v, least significant first; higher bits are dropped. Le(0x0102, 4)
// gives 02 01 00 00.
QByteArray Le(std::uint64_t v, int width)
{
    QByteArray out;
    for (int i = 0; i < width; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// A text as the snapshot holds it: its byte count, then UTF-16LE.
QByteArray Text(const QString& text)
{
    // The length prefix is the byte count, twice the number of UTF-16 units: "a.olm" has 5 units,
    // so its prefix is 10 in four bytes.
    QByteArray out = Le(static_cast<std::uint64_t>(text.size()) * 2, 4);
    for (QChar c : text) out += Le(c.unicode(), 2);
    return out;
}

// A record is three 8-byte fields (offset, compressed size, uncompressed size), 24 bytes in all,
// followed by the length-prefixed name.
QByteArray Record(std::uint64_t offset, std::uint64_t compressed, std::uint64_t uncompressed, const QString& name)
{
    return Le(offset, 8) + Le(compressed, 8) + Le(uncompressed, 8) + Text(name);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so byte comparisons fail instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY and QCOMPARE here only return from this helper on failure; the calling test still
    // records the failure and stops at its next check.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A log line that ends with the local time stamp: the text before it, or a
// null string when the line has no stamp.
QString BeforeStamp(const QString& line)
{
    // The greedy capture keeps everything before the stamp, trailing spaces included; the stamp is
    // a capitalised three-letter word, two digits, four digits, then a parenthesised
    // hour-minute-second group with AM or PM.
    static const QRegularExpression stamp(R"(^(.*)[A-Z][a-z]{2}-\d{2}-\d{4}\(\d{2}-\d{2}-\d{2}-[AP]M\)$)");
    const QRegularExpressionMatch match = stamp.match(line);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Every damaged-snapshot message starts with this text, trailing space included, and has the
// reader's detail appended.
const QString kDamaged = "Failed to load recovery snapshot: the file is damaged or is not a snapshot file. ";

} // namespace

// Drives the recovery-snapshot commands of the running main window, with every box and path prompt
// answered by the test shell, and checks the bytes written, the tree rebuilt and the entries
// restored.
class SnapshotsTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }
    CCheckTreeCtrl* Tree() { return Frame()->GetFolderTree(); }
    // A live reference into the scanner's entries; tests copy it before a command that may replace
    // it.
    std::vector<OlmArchiveEntry>& Entries() { return Frame()->m_itemReader.m_scanner.m_entries; }
    QStringList LogLines() { return Frame()->GetLogList()->GetAllLines(); }
    QString Path(const QString& name) { return m_dir.filePath(name); }

    // Every node, depth first: indented text, item data, image and check value.
    QStringList TreeDump()
    {
        QStringList nodes;
        // A std::function lets the lambda call itself: siblings are walked by the loop, children
        // by recursion, and depth becomes leading spaces.
        std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
            for (; item != nullptr; item = Tree()->GetNextSiblingItem(item)) {
                nodes << QStringLiteral("%1%2 | %3 | %4 | %5")
                             .arg(QString(depth, ' '), Tree()->ItemText(item))
                             .arg(Tree()->GetItemData(item))
                             .arg(item->data(0, CCheckTreeCtrl::ImageRole).toInt())
                             .arg(Tree()->IsItemChecked(item));
                walk(Tree()->GetChildItem(item), depth + 1);
            }
        };
        walk(Tree()->GetRootItem(), 0);
        return nodes;
    }

    // Opens an archive through Open, as the user does; its boxes and prompts are forgotten.
    void Open(const QString& archive)
    {
        apptest::OpenArchive(archive);
        // The application's path must name the opened archive before the test goes on.
        QCOMPARE(theApp().m_strOlmPath, ui::FromQString(archive));
        // Boxes and prompts from opening are cleared so that later checks see only the command
        // under test.
        apptest::Shell().Clear();
    }

    void RunCommand(int id, const QStringList& answers)
    {
        // Each answer is queued for one path prompt; an empty list is how the tests cancel a
        // prompt.
        for (const QString& answer : answers) apptest::Shell().paths.push_back(answer);
        Frame()->GetCommand(id)->trigger();
        // Waits until every worker thread has finished, then requires the busy flag to be back at
        // 0.
        QTRY_COMPARE(theApp().LiveWorkers(), 0);
        QCOMPARE(theApp().IsBusy(), 0);
    }
    void Save(const QString& snapshot) { RunCommand(ID_RIBBON_SNAPSHOT_SAVE, {snapshot}); }

    // What Save writes for archivePath and entries: the snapshot naming the
    // archive open in the window.
    QByteArray Saved(const QString& archivePath, const std::vector<OlmArchiveEntry>& entries)
    {
        // The identity is taken from the archive file open in the window, so the expected bytes
        // depend on which archive is loaded at the time of the call.
        return QByteArray::fromStdString(reader::EncodeRecoverySnapshot(
            ui::FromQString(archivePath), entries, reader::IdentifyArchive(Frame()->m_itemReader.m_scanner.m_archiveFile)));
    }
    QByteArray SavedTrailer()
    {
        // An empty path and no entries encode as a 4-byte zero length and an 8-byte zero count;
        // dropping those 12 bytes leaves only what follows the records.
        return Saved({}, {}).mid(4 + 8);
    }
    void Load(const QString& snapshot) { RunCommand(ID_RIBBON_SNAPSHOT_LOAD, {snapshot}); }

    // A small archive whose folder entries are the ones the fixture names.
    QString WriteFixtureArchive()
    {
        const QString archive = Path("fixture.olm");
        testsupport::ZipWriter zip(platform::ToPath(ui::FromQString(archive)));
        zip.Add("Accounts/", "");
        zip.Add("Accounts/Mail/", "");
        zip.Add("Accounts/Mail/Inbox/", "");
        zip.Add("Accounts/Mail/Inbox/m1.xml", "<emails/>");
        zip.Finish();
        return archive;
    }

    // By hand: the fixture archive's path, then seven records.
    QByteArray HandMadeSnapshot(const QString& archive)
    {
        // Seven hand-written records: three folders, a mail, an attachment, a _rels entry and a
        // folder with non-ASCII characters; the offsets are fixed by hand.
        return Text(archive) + Le(7, 8) + Record(39, 0, 0, "Accounts/") + Record(87, 0, 0, "Accounts/Mail/") +
               Record(140, 0, 0, "Accounts/Mail/Inbox/") + Record(199, 9, 9, "Accounts/Mail/Inbox/m1.xml") +
               Record(300, 5, 5, "Accounts/Mail/Inbox/com.microsoft.__Attachments/a1") +
               Record(400, 1, 1, "_rels/.rels") + Record(500, 0, 0, QString::fromUtf16(u"Accounts/Bo\u00EEte \u65E5/"));
    }

private slots:
    void initTestCase()
    {
        // One main window serves every test in this class; the returned holder is kept in
        // m_instance for the whole run.
        m_instance = apptest::StartMainWindow("snapshots");
        QVERIFY(m_instance != nullptr);
        QVERIFY(m_dir.isValid());
    }

    void init() { apptest::Shell().Clear(); }

    void cleanup()
    {
        // Clears the busy flag a failed test may have left set, so the next test does not meet
        // refused commands, then waits for any worker still running.
        theApp().SetBusy(0);
        QTRY_COMPARE(theApp().LiveWorkers(), 0);
    }

    void saveThenLoadRestoresEntriesAndTree()
    {
        // A sample archive with 30 mails gives a tree of more than five nodes.
        testsupport::SampleArchiveOptions options;
        options.mails = 30;
        const QString archive = Path("sample.olm");
        testsupport::WriteSampleOlm(platform::ToPath(ui::FromQString(archive)), options);
        Open(archive);
        const QStringList tree = TreeDump();
        const std::vector<OlmArchiveEntry> entries = Entries();
        QVERIFY(tree.size() > 5);
        // One mail is kept so its content can be extracted again after the load and compared.
        const auto mail = std::find_if(entries.begin(), entries.end(),
                                       [](const OlmArchiveEntry& e) { return e.name.ends_with(u"message_00000.xml"); });
        QVERIFY(mail != entries.end());
        const auto mailContent = Frame()->m_itemReader.m_scanner.ExtractEntry(*mail, {});
        // The extracted content must hold an email element, which shows the extraction read real
        // data.
        QVERIFY(mailContent.has_value() && std::string_view(mailContent->data()).find("<email") != std::string_view::npos);

        const QString snapshot = Path("first.OLMKEEP");
        const int logBefore = LogLines().size();
        Save(snapshot);
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Saving of Snapshot has been completed successfully."});
        QCOMPARE(apptest::Shell().boxes.front().icon, QMessageBox::Information);
        QCOMPARE(apptest::Shell().boxes.front().parent, static_cast<QWidget*>(Frame()));
        QVERIFY(apptest::Shell().boxes.front().onUiThread);
        // Exactly one prompt was shown, a save-file prompt with the snapshot filter and suffix, on
        // the UI thread.
        QCOMPARE(apptest::Shell().prompts.size(), std::size_t{1});
        const apptest::RecordedPrompt& prompt = apptest::Shell().prompts.front();
        QCOMPARE(prompt.request.kind, CTessalyApp::PathPrompt::SaveFile);
        QCOMPARE(prompt.request.filter, ".CorvaneOLM Files (*.OLMKEEP)");
        QCOMPARE(prompt.request.defaultSuffix, "OLMKEEP");
        QVERIFY(prompt.onUiThread);
        QCOMPARE(prompt.parent, static_cast<QWidget*>(Frame()));
        const QStringList saveLog = LogLines().mid(logBefore);
        QCOMPARE(saveLog.size(), 2);
        // The first save log line carries the path and ends with four spaces before the stamp.
        QCOMPARE(BeforeStamp(saveLog[0]), snapshot + " file is saving for snapshot.    ");
        QCOMPARE(BeforeStamp(saveLog[1]), "Saving of Snapshot has been completed successfully.    ");
        // The file on disk equals what the encoder gives for this archive and these entries.
        QCOMPARE(ReadAll(snapshot), Saved(archive, entries));

        // Another archive in the window; the snapshot brings the first one back.
        Open(WriteFixtureArchive());
        apptest::Shell().Clear();
        const int loadFrom = LogLines().size();
        Load(snapshot);
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Loading snapshot process completed."});
        QCOMPARE(apptest::Shell().prompts.front().request.kind, CTessalyApp::PathPrompt::OpenFile);
        QCOMPARE(apptest::Shell().prompts.front().request.defaultSuffix, QString());
        QVERIFY(apptest::Shell().prompts.front().onUiThread);
        const QStringList loadLog = LogLines().mid(loadFrom);
        // Five log lines; only the first one carries a stamp.
        QCOMPARE(loadLog.size(), 5);
        QCOMPARE(BeforeStamp(loadLog[0]), snapshot + " file is selected to load snapshot.");
        QCOMPARE(loadLog.mid(1), (QStringList{"Open snapshot file. ", "Reading snapshot file. ",
                                              "Displaying folder structure in tree.",
                                              "Loading snapshot process completed."}));
        QVERIFY(Entries() == entries);
        QCOMPARE(TreeDump(), tree);
        // The load switches the application's path back to the archive the snapshot names.
        QCOMPARE(theApp().m_strOlmPath, ui::FromQString(archive));
        QCOMPARE(Frame()->GetOutputTabs()->GetActiveTab(), CTabWnd::kLogWindowTab);

        // Items come from the archive the snapshot names.
        QCOMPARE(Frame()->m_itemReader.m_scanner.ExtractEntry(*mail, {}), mailContent);

        // Saved again, the snapshot is the same to the byte.
        Save(Path("second.OLMKEEP"));
        // Entries and archive identity are restored exactly, so a second save writes the same
        // bytes.
        QCOMPARE(ReadAll(Path("second.OLMKEEP")), ReadAll(snapshot));
    }

    // A snapshot names the archive it was saved from: another file at that
    // path (a new export of the same mailbox, with its folders in another
    // order and every size the same) or a path rewritten to another file is
    // refused with a message, and the window keeps what it had; the same
    // file written again with its time loads.
    void aSnapshotLoadsOnlyAgainstItsOwnArchive_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("loads");
        QTest::newRow("another export of the same sizes") << "reordered" << false;
        QTest::newRow("another export of the same sizes and time") << "reordered, same time" << false;
        QTest::newRow("the same archive touched") << "touched" << false;
        QTest::newRow("the path rewritten to another file") << "other path" << false;
        // Only an archive with the same bytes and the same time is accepted.
        QTest::newRow("the same bytes and time written again") << "copied back" << true;
    }

    void aSnapshotLoadsOnlyAgainstItsOwnArchive()
    {
        QFETCH(QString, change);
        QFETCH(bool, loads);
        // Both mails are of the same size: reordered, every entry keeps its
        // offset and sizes while its content changes folder.
        const auto write = [](const QString& path, bool inboxFirst) {
            testsupport::ZipWriter zip(platform::ToPath(ui::FromQString(path)));
            zip.Add("Local/", "");
            for (const char* folder : inboxFirst ? std::array{"Inbox", "Trash"} : std::array{"Trash", "Inbox"}) {
                zip.Add(std::string("Local/") + folder + "/", "");
                zip.Add(std::string("Local/") + folder + "/m1.xml", listingtest::SimpleMail(std::string(folder) + " mail"));
            }
            zip.Finish();
        };
        const auto modified = [](const QString& path) {
            // A failed stat leaves the zeroed structure, so the time returned is zero.
            struct stat info {};
            ::stat(QFile::encodeName(path).constData(), &info);
            return info.st_mtim;
        };
        const auto setModified = [](const QString& path, timespec time) {
            // Access and modification times are both set to the given value.
            const timespec times[2] = {time, time};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        };
        const QString archive = Path("mailbox.olm");
        write(archive, true);
        // A fixed time lets the "same time" row restore it exactly after rewriting.
        setModified(archive, {1'600'000'000, 0});
        Open(archive);
        const QByteArray original = ReadAll(archive);
        const QString snapshot = Path("mailbox.OLMKEEP");
        Save(snapshot);

        QString named = archive;
        if (change == "reordered") {
            write(archive, false);
            // The rewritten archive has the same size as the original while its content is in
            // another order.
            QCOMPARE(ReadAll(archive).size(), original.size());
        } else if (change == "reordered, same time") {
            write(archive, false);
            // With the size and the time both the same, only the content differs, and the load
            // must still refuse.
            setModified(archive, {1'600'000'000, 0});
        } else if (change == "touched") {
            // One second later, with unchanged content, is enough to refuse.
            setModified(archive, {1'600'000'001, 0});
        } else if (change == "other path") {
            // The snapshot is decoded and re-encoded with the same entries and identity, but
            // naming the fixture archive, whose file does not match that identity.
            named = WriteFixtureArchive();
            const QByteArray bytes = ReadAll(snapshot);
            RecoverySnapshot saved;
            // The read is expected to give a false result for this well-formed snapshot, as the
            // check requires.
            QVERIFY(!reader::ReadRecoverySnapshot(
                std::span(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size())),
                saved));
            QVERIFY(saved.archive.has_value());
            WriteAll(snapshot, QByteArray::fromStdString(reader::EncodeRecoverySnapshot(
                                   ui::FromQString(named), saved.entries, saved.archive)));
        } else {
            const timespec time = modified(archive);
            // Removing first makes a new file, which gets the original bytes and then the original
            // time back.
            QFile::remove(archive);
            WriteAll(archive, original);
            setModified(archive, time);
        }

        // The window holds another archive when the snapshot comes.
        const QString other = Path("other.olm");
        {
            testsupport::ZipWriter zip(platform::ToPath(ui::FromQString(other)));
            zip.Add("Local/", "");
            zip.Add("Local/Inbox/", "");
            zip.Add("Local/Inbox/m1.xml", listingtest::SimpleMail("Other mail"));
            zip.Finish();
        }
        // The window holds a third archive when the load comes, so a refusal can be seen to keep
        // it.
        Open(other);
        const QStringList tree = TreeDump();
        const std::vector<OlmArchiveEntry> entries = Entries();
        const int logBefore = LogLines().size();
        Load(snapshot);

        if (loads) {
            QCOMPARE(apptest::Shell().Texts(), QStringList{"Loading snapshot process completed."});
            QCOMPARE(theApp().m_strOlmPath, ui::FromQString(archive));
            // A load that succeeds lists the inbox of the first write, with "Inbox mail" as its
            // subject.
            listingtest::ListFolder(Frame(), {"Local", "Inbox"});
            QCOMPARE(Frame()->GetGrid()->GetRowCount(), 1);
            QCOMPARE(Frame()->GetGrid()->GetCellText(0, CCorvaneGridCtrl::ColSubject), QStringLiteral("Inbox mail"));
            return;
        }
        // The refusal names the path written in the snapshot, which differs from the archive's
        // path only in the "other path" row.
        const QString refusal = "Failed to load recovery snapshot: the archive " + named +
                                " is not the file the snapshot was saved from; it has been changed or replaced "
                                "since. Open the archive to scan it again.";
        QCOMPARE(apptest::Shell().Texts(), QStringList{refusal});
        QCOMPARE(apptest::Shell().boxes.front().icon, QMessageBox::Information);
        QCOMPARE(apptest::Shell().boxes.front().parent, static_cast<QWidget*>(Frame()));
        // The same refusal is also the last log line, and no completion line follows it.
        QCOMPARE(LogLines().mid(logBefore).last(), refusal);
        QVERIFY(!LogLines().mid(logBefore).contains("Loading snapshot process completed."));
        // The archive in the window stays, and goes on listing its own items.
        QCOMPARE(TreeDump(), tree);
        QVERIFY(Entries() == entries);
        QCOMPARE(theApp().m_strOlmPath, ui::FromQString(other));
        QCOMPARE(Frame()->m_strArchivePath, ui::FromQString(other));
        QVERIFY(Frame()->m_itemReader.m_scanner.m_archiveFile.IsOpen());
        listingtest::ListFolder(Frame(), {"Local", "Inbox"});
        QCOMPARE(Frame()->GetGrid()->GetRowCount(), 1);
        QCOMPARE(Frame()->GetGrid()->GetCellText(0, CCorvaneGridCtrl::ColSubject), QStringLiteral("Other mail"));
    }

    void handMadeSnapshotGivesTheTreeAndIsWrittenBackByteForByte()
    {
        const QString archive = WriteFixtureArchive();
        const QByteArray bytes = HandMadeSnapshot(archive);
        WriteAll(Path("hand.OLMKEEP"), bytes);
        Load(Path("hand.OLMKEEP"));
        // Item data is the index of each folder's record: Accounts 0, Mail 1, Inbox 2, the
        // non-ASCII folder 6; records 3 to 5 add no node, and every node is checked.
        QCOMPARE(TreeDump(), (QStringList{
                                 archive + " | 0 | 0 | 1",
                                 " Accounts | 0 | 10 | 1",
                                 "  Mail | 1 | 10 | 1",
                                 "   Inbox | 2 | 3 | 1",
                                 QString::fromUtf16(u"  Bo\u00EEte \u65E5 | 6 | 10 | 1"),
                             }));
        QCOMPARE(Entries().size(), std::size_t{7});
        // The mail record keeps its name, offset and both sizes exactly as written.
        QCOMPARE(Entries()[3], (OlmArchiveEntry{u"Accounts/Mail/Inbox/m1.xml", 199, 9, 9}));

        // Saved again, the snapshot names the archive it was loaded against.
        Save(Path("hand-again.OLMKEEP"));
        // The hand-made bytes carry no archive identity; saved again, they are followed by the
        // identity of the fixture archive loaded against them.
        QCOMPARE(ReadAll(Path("hand-again.OLMKEEP")), bytes + SavedTrailer());

        // Bytes after the last record are left unread: the same tree, and
        // saved again without them.
        const QStringList tree = TreeDump();
        apptest::Shell().Clear();
        // A "PK" and an eighth record after the seven declared are ignored, since the count says
        // seven.
        WriteAll(Path("trailer.OLMKEEP"), bytes + "PK" + Record(600, 0, 0, "Extra/"));
        Load(Path("trailer.OLMKEEP"));
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Loading snapshot process completed."});
        QCOMPARE(TreeDump(), tree);
        QCOMPARE(Entries().size(), std::size_t{7});
        Save(Path("trailer-again.OLMKEEP"));
        QCOMPARE(ReadAll(Path("trailer-again.OLMKEEP")), bytes + SavedTrailer());

        // No entries at all: the archive node alone.
        WriteAll(Path("empty.OLMKEEP"), Text(archive) + Le(0, 8));
        Load(Path("empty.OLMKEEP"));
        QCOMPARE(TreeDump(), QStringList{archive + " | 0 | 0 | 0"});
        QVERIFY(Entries().empty());
    }

    // Snapshot names have a 32-bit length, but no scan gives a name longer
    // than 1,024 units: an entry name that long still loads, and its folder
    // lists; one unit longer, the snapshot is refused as damaged (below).
    void aNameAsLongAsAScanGivesLoadsAndLists()
    {
        const QString archive = Path("long-name.olm");
        {
            testsupport::ZipWriter zip(platform::ToPath(ui::FromQString(archive)));
            zip.Add("Accounts/", "");
            zip.Add("Accounts/Box/", "");
            zip.Add("Accounts/Box/m1.xml", listingtest::SimpleMail("First"));
            zip.Add("Accounts/Box/m2.xml", listingtest::SimpleMail("Second"));
            zip.Finish();
        }
        Open(archive);
        // "Accounts/" + name + "/m1.xml" is as long as a name can be.
        const QString name = QString(1024 - 9 - 7, u'L');
        std::vector<OlmArchiveEntry> entries = Entries();
        QCOMPARE(entries.size(), std::size_t{4});
        for (OlmArchiveEntry& entry : entries)
            if (entry.name.starts_with(u"Accounts/Box/"))
                entry.name = u"Accounts/" + ui::FromQString(name) + entry.name.substr(12);
        // The mail's name equals the scanner's name limit exactly.
        QCOMPARE(entries[2].name.size(), COlmArchiveScanner::kMaxNameBytes);
        WriteAll(Path("long-name.OLMKEEP"),
                 QByteArray::fromStdString(reader::EncodeRecoverySnapshot(ui::FromQString(archive), entries)));
        Load(Path("long-name.OLMKEEP"));
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Loading snapshot process completed."});

        // Accounts has a single child, the long folder, with no subfolders.
        const HTREEITEM accounts = Tree()->GetChildItem(Tree()->GetRootItem());
        QVERIFY(accounts != nullptr);
        const HTREEITEM folder = Tree()->GetChildItem(accounts);
        QVERIFY(folder != nullptr);
        QCOMPARE(Tree()->GetNextSiblingItem(folder), nullptr);
        QCOMPARE(Tree()->GetChildItem(folder), nullptr);
        QCOMPARE(Tree()->ItemText(folder), name);

        listingtest::ListFolder(Frame(), {"Accounts", name});
        // Both mails list from the folder with the long name.
        QCOMPARE(Frame()->GetGrid()->GetRowCount(), 2);
    }

    // The deepest path a snapshot can still hold ("a/" over a whole name of
    // 1,024 units: 512 levels) loads, each level checked and expanded (in
    // the view above the levels it opens, CCheckTreeCtrl::kShownLevels); each
    // batch updates each ancestor at most once, not once for every level
    // added below it. (10,000 levels are refused: see below.)
    void theDeepestPathASnapshotHoldsLoads()
    {
        const QString archive = WriteFixtureArchive();
        QString deep;
        // 512 repeats of "a/" make a name of 1024 units, the longest allowed.
        for (int i = 0; i < 512; ++i) deep += "a/";
        WriteAll(Path("deep.OLMKEEP"), Text(archive) + Le(1, 8) + Record(39, 0, 0, deep));
        // Each rowsInserted signal counts one insertion into the tree's model.
        QSignalSpy inserted(Tree()->model(), &QAbstractItemModel::rowsInserted);
        const std::uint64_t updatesBefore = Tree()->AncestorUpdateCount();
        Load(Path("deep.OLMKEEP"));
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Loading snapshot process completed."});

        // One archive node plus one node for each of the 512 levels.
        QCOMPARE(Tree()->GetCount(), 1 + 512);
        const HTREEITEM root = Tree()->GetRootItem();
        HTREEITEM item = root;
        for (int level = 1; level <= 512; ++level) {
            // Only levels below kShownLevels are expanded; deeper ones are left collapsed.
            QCOMPARE(Tree()->GetItemState(item, CCheckTreeCtrl::TVIS_EXPANDED),
                     level < CCheckTreeCtrl::kShownLevels ? CCheckTreeCtrl::TVIS_EXPANDED : 0u);
            item = Tree()->GetChildItem(item);
            QVERIFY(item != nullptr);
            QCOMPARE(Tree()->ItemText(item), QStringLiteral("a"));
            QCOMPARE(Tree()->IsItemChecked(item), 1);
        }
        QCOMPARE(Tree()->GetChildItem(item), nullptr);
        QCOMPARE(Tree()->IsItemChecked(root), 1);
        // The archive node comes alone; then one insertion per batch.
        const std::uint64_t batches = static_cast<std::uint64_t>(inserted.count()) - 1;
        const std::uint64_t updates = Tree()->AncestorUpdateCount() - updatesBefore;
        // The bound lets each of the 513 nodes be updated once per batch; three batches, for
        // example, may make at most 1539 updates.
        QVERIFY2(updates <= batches * (1 + 512), qPrintable(QString("%1 updates in %2 batches").arg(updates).arg(batches)));
    }

    void damagedAndHostileSnapshotsAreRefusedWithAMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("detail");
        // A full hand-made snapshot, cut short in the rows below.
        const QByteArray whole = HandMadeSnapshot(WriteFixtureArchive());
        QTest::newRow("empty file") << QByteArray() << "The file ends inside the archive path's length.";
        // Dropping 3 bytes ends the file inside the seventh name.
        QTest::newRow("cut inside a name") << whole.left(whole.size() - 3)
                                           << "The name of entry 7 of 7 is longer than the file.";
        // The path and the count are kept and no records follow, so seven records cannot fit.
        QTest::newRow("cut after the count") << whole.left(Text(Path("fixture.olm")).size() + 8)
                                             << "The entry count 7 is more than the file can hold.";
        // The largest 64-bit count with one record behind it.
        QTest::newRow("count 2^64-1") << Text("a.olm") + Le(~0ULL, 8) + Record(1, 2, 3, "x/")
                                      << "The entry count 18446744073709551615 is more than the file can hold.";
        // Three zero fields, then a name length of 0xFFFFFFFF followed by only two bytes.
        QTest::newRow("name length 4 GiB") << Text("a.olm") + Le(1, 8) + Le(0, 24) + Le(0xFFFFFFFF, 4) + "ab"
                                           << "The name of entry 1 of 1 is longer than the file.";
        QTest::newRow("path length 4 GiB") << Le(0xFFFFFFFF, 4) + QByteArray(64, 'x')
                                           << "The archive path is longer than the file.";
        QString deep;
        // 10,000 repeats of "a/" make a 20,000-unit name.
        for (int i = 0; i < 10'000; ++i) deep += "a/";
        QTest::newRow("a path 10,000 levels deep") << Text("a.olm") + Le(1, 8) + Record(1, 2, 3, deep)
                                                   << "The name of entry 1 of 1 is longer than any archive's entry names.";
        // 1024 'n's plus the slash make 1025 units, one more than allowed.
        QTest::newRow("a name longer than a scan gives")
            << Text("a.olm") + Le(2, 8) + Record(1, 2, 3, "x/") + Record(4, 5, 6, QString(1024, u'n') + "/")
            << "The name of entry 2 of 2 is longer than any archive's entry names.";
        // A zip signature read as the path's length claims more than the file holds.
        QTest::newRow("a foreign file") << QByteArray("PK\x03\x04 this is a zip file, not a snapshot")
                                        << "The archive path is longer than the file.";
    }

    void damagedAndHostileSnapshotsAreRefusedWithAMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, detail);
        Open(WriteFixtureArchive());
        apptest::Shell().Clear();
        WriteAll(Path("damaged.OLMKEEP"), bytes);
        Load(Path("damaged.OLMKEEP"));
        QCOMPARE(apptest::Shell().Texts(), QStringList{kDamaged + detail});
        QCOMPARE(LogLines().last(), kDamaged + detail);
        // A refused snapshot empties the tree, the entries and the grid.
        QCOMPARE(Tree()->GetCount(), 0);
        QVERIFY(Entries().empty());
        QCOMPARE(Frame()->GetGrid()->GetRowCount(), 0);
        // The archive opened before stays open; its path is unchanged.
        QVERIFY(Frame()->m_itemReader.m_scanner.m_archiveFile.IsOpen());
        QCOMPARE(theApp().m_strOlmPath, ui::FromQString(Path("fixture.olm")));
    }

    void failuresToOpenAndCancelledPrompts()
    {
        Open(WriteFixtureArchive());
        const QStringList tree = TreeDump();
        const std::vector<OlmArchiveEntry> entries = Entries();

        // Cancelled load: nothing changes.
        RunCommand(ID_RIBBON_SNAPSHOT_LOAD, {});
        QVERIFY(apptest::Shell().boxes.empty());
        QCOMPARE(TreeDump(), tree);
        QVERIFY(Entries() == entries);

        // Cancelled save: its message, nothing changes.
        RunCommand(ID_RIBBON_SNAPSHOT_SAVE, {});
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Please select valid file path to save snapshot."});
        QCOMPARE(TreeDump(), tree);

        // A snapshot that cannot be created: the log and a box say so.
        apptest::Shell().Clear();
        Save(Path("no-such-folder/a.OLMKEEP"));
        // The box adds the system's reason on a second line; the log line has only the first line.
        QCOMPARE(apptest::Shell().Texts(),
                 QStringList{"Failed to create snapshot file to save recovery snapshot.\nNo such file or directory"});
        QCOMPARE(LogLines().last(), "Failed to create snapshot file to save recovery snapshot.");

        // A snapshot that cannot be opened.
        apptest::Shell().Clear();
        Load(Path("missing.OLMKEEP"));
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Failed to open snapshot file to load recovery snapshot."});
        QCOMPARE(LogLines().last(), "Failed to open snapshot file to load recovery snapshot.");
        // A snapshot that cannot be opened still empties the tree, while the archive file stays
        // open.
        QCOMPARE(Tree()->GetCount(), 0);
        QVERIFY(Frame()->m_itemReader.m_scanner.m_archiveFile.IsOpen());

        // A snapshot whose archive is gone: the view is empty, the flag clear, no box.
        Open(WriteFixtureArchive());
        apptest::Shell().Clear();
        // The named archive does not exist.
        WriteAll(Path("gone.OLMKEEP"), Text(Path("gone.olm")) + Le(1, 8) + Record(39, 0, 0, "Accounts/"));
        Load(Path("gone.OLMKEEP"));
        QVERIFY(apptest::Shell().boxes.empty());
        QCOMPARE(Tree()->GetCount(), 0);
        QVERIFY(Entries().empty());
        // A snapshot whose archive is gone closes the previous archive without a box, yet leaves
        // the application's path on the fixture.
        QVERIFY(!Frame()->m_itemReader.m_scanner.m_archiveFile.IsOpen());
        QCOMPARE(theApp().m_strOlmPath, ui::FromQString(Path("fixture.olm")));

        // Saving needs an archive in the tree.
        apptest::Shell().Clear();
        // The tree is empty after the failed load above, so the save is refused before any prompt
        // or worker.
        Frame()->GetCommand(ID_RIBBON_SNAPSHOT_SAVE)->trigger();
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Please select file to continue the process."});
        QCOMPARE(theApp().LiveWorkers(), 0);
    }

    // FIFOs, as the snapshot or as the archive a snapshot names, fail as
    // files that cannot be opened do, without waiting for a writer.
    void fifosFailWithoutWaiting()
    {
        Open(WriteFixtureArchive());
        {
            testsupport::FifoWatchdog fifo(platform::ToPath(ui::FromQString(Path("pipe.OLMKEEP"))));
            QVERIFY(fifo.Made());
            Load(Path("pipe.OLMKEEP"));
            // Fired reports that the load waited in its open for a writer, as the check's message
            // says.
            QVERIFY2(!fifo.Fired(), "the load waited in its open for a writer");
            QCOMPARE(apptest::Shell().Texts(), QStringList{"Failed to open snapshot file to load recovery snapshot."});
            QCOMPARE(LogLines().last(), "Failed to open snapshot file to load recovery snapshot.");
            QCOMPARE(Tree()->GetCount(), 0);
        }

        Open(WriteFixtureArchive());
        testsupport::FifoWatchdog fifo(platform::ToPath(ui::FromQString(Path("pipe.olm"))));
        QVERIFY(fifo.Made());
        // This snapshot names a FIFO as its archive.
        WriteAll(Path("names-a-fifo.OLMKEEP"), Text(Path("pipe.olm")) + Le(1, 8) + Record(39, 0, 0, "Accounts/"));
        Load(Path("names-a-fifo.OLMKEEP"));
        QVERIFY2(!fifo.Fired(), "the load waited in the archive's open for a writer");
        // A FIFO archive ends like a missing one: no box, an empty view and a closed archive file.
        QVERIFY(apptest::Shell().boxes.empty());
        QCOMPARE(Tree()->GetCount(), 0);
        QVERIFY(Entries().empty());
        QVERIFY(!Frame()->m_itemReader.m_scanner.m_archiveFile.IsOpen());
        QCOMPARE(theApp().m_strOlmPath, ui::FromQString(Path("fixture.olm")));
    }

    // A snapshot is saved to a regular file only: a FIFO no one reads, a
    // device or a folder fails at once with the save's own message, and the
    // worker never waits for the other end; a file there already is replaced.
    void savingOntoWhatIsNoRegularFileFailsAtOnce()
    {
        Open(WriteFixtureArchive());
        testsupport::FifoWatchdog fifo(platform::ToPath(ui::FromQString(Path("pipe-out.OLMKEEP"))),
                                       testsupport::FifoWatchdog::Waiter::Writer);
        QVERIFY(fifo.Made());
        const struct {
            QString path;
            QString reason;
        } targets[] = {
            {Path("pipe-out.OLMKEEP"), "Not a regular file"},
            {"/dev/null", "Not a regular file"},
            {m_dir.path(), "Is a directory"},
        };
        for (const auto& target : targets) {
            apptest::Shell().Clear();
            Save(target.path);
            // Each target fails with the save's message and a reason line: not a regular file, or
            // is a directory.
            QCOMPARE(apptest::Shell().Texts(),
                     QStringList{"Failed to create snapshot file to save recovery snapshot.\n" + target.reason});
            QCOMPARE(LogLines().last(), "Failed to create snapshot file to save recovery snapshot.");
        }
        QVERIFY2(!fifo.Fired(), "the save waited in its open for a reader");
        // The FIFO is left in place, not replaced by a regular file.
        QCOMPARE(QFileInfo(Path("pipe-out.OLMKEEP")).isFile(), false);

        const QString there = Path("there-already.OLMKEEP");
        // 4096 bytes already in the file; the saved file must equal the encoding exactly, with
        // none of the old bytes left.
        WriteAll(there, QByteArray(4096, 'x'));
        apptest::Shell().Clear();
        Save(there);
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Saving of Snapshot has been completed successfully."});
        QCOMPARE(ReadAll(there), Saved(Path("fixture.olm"), Entries()));
    }

    void stopDuringTheRebuildEndsItEarly()
    {
        const QString archive = WriteFixtureArchive();
        constexpr int kFolders = 300;
        QByteArray bytes = Text(archive) + Le(kFolders, 8);
        // All 300 folder records share one offset and have no sizes; only their names differ.
        for (int i = 0; i < kFolders; ++i) bytes += Record(39, 0, 0, QStringLiteral("Folder %1/").arg(i));
        WriteAll(Path("many.OLMKEEP"), bytes);

        // Stop is given while the first folder nodes go in (the folders reach
        // the tree in batches, the first at once); the nodes then in stay alone.
        apptest::Shell().answer = QMessageBox::Yes;
        int atStop = 0;
        const QMetaObject::Connection stop =
            connect(Tree()->model(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex& parent) {
                // The archive node's insertion has an invalid parent and is skipped; the stop is
                // given only once, at the first folder insertion.
                if (!parent.isValid() || atStop != 0) return;
                Frame()->OnStopProcess();
                // The node count right after the stop, which the tree must still have when the
                // load ends.
                atStop = Tree()->GetCount();
            });
        Load(Path("many.OLMKEEP"));
        disconnect(stop);
        QVERIFY(atStop > 1 && atStop < 1 + kFolders);
        QCOMPARE(Tree()->GetCount(), atStop);
        // All entries are kept even though the tree stopped early.
        QCOMPARE(Entries().size(), std::size_t{kFolders});
        // The confirmation is followed by the normal completion message.
        QCOMPARE(apptest::Shell().Texts(),
                 (QStringList{"Are you sure to stop the running process?", "Loading snapshot process completed."}));
        QCOMPARE(LogLines().last(), "Loading snapshot process completed.");
    }

    // Stop after several batches of a large rebuild, once a quarter of the
    // folders are in: the rebuild ends there and no folder comes after it.
    void stopLateInALargeRebuildEndsItThere()
    {
        const QString archive = WriteFixtureArchive();
        constexpr int kFolders = 40'000;
        QByteArray bytes = Text(archive) + Le(kFolders, 8);
        for (int i = 0; i < kFolders; ++i) bytes += Record(39, 0, 0, QStringLiteral("Folder %1/").arg(i));
        WriteAll(Path("many-more.OLMKEEP"), bytes);

        apptest::Shell().answer = QMessageBox::Yes;
        int atStop = 0;
        const QMetaObject::Connection stop =
            connect(Tree()->model(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex& parent) {
                // Waits until at least 10,000 folders, a quarter, are under the archive node
                // before stopping.
                if (!parent.isValid() || atStop != 0 || Tree()->GetCount() - 1 < kFolders / 4) return;
                Frame()->OnStopProcess();
                atStop = Tree()->GetCount();
            });
        Load(Path("many-more.OLMKEEP"));
        disconnect(stop);
        QVERIFY2(atStop > 1 + kFolders / 4 && atStop < 1 + kFolders, qPrintable(QString::number(atStop)));
        QCOMPARE(Tree()->GetCount(), atStop);
        const HTREEITEM root = Tree()->GetRootItem();
        QCOMPARE(root->childCount(), atStop - 1);
        // The last child is "Folder N" with N equal to atStop - 2, so the folders arrived in order
        // with none skipped.
        QCOMPARE(root->child(atStop - 2)->text(0), QStringLiteral("Folder %1").arg(atStop - 2));
        QCOMPARE(apptest::Shell().Texts(),
                 (QStringList{"Are you sure to stop the running process?", "Loading snapshot process completed."}));
        QCOMPARE(LogLines().last(), "Loading snapshot process completed.");
        // The busy flag is cleared after a stopped load.
        QCOMPARE(theApp().IsBusy(), 0);
    }

    // An Open that chose another archive and then was cancelled leaves the
    // dialog's path on that archive while the window keeps the first one:
    // a snapshot names the first, and its "Local" folder still lists nothing.
    void aCancelledOpenLeavesTheLoadedArchiveInCharge()
    {
        const QString loaded = Path("loaded.olm");
        {
            testsupport::ZipWriter zip(platform::ToPath(ui::FromQString(loaded)));
            zip.Add("Local/", "");
            zip.Add("Local/m1.xml", listingtest::SimpleMail("Top"));
            zip.Add("Local/Inbox/", "");
            zip.Finish();
        }
        Open(loaded);
        const std::vector<OlmArchiveEntry> entries = Entries();

        const QString other = WriteFixtureArchive();
        const QString vanishing = Path("vanishing-temp");
        QVERIFY(QDir().mkpath(vanishing));
        // The first path answers the archive browse, the second the temporary-folder browse.
        apptest::Shell().paths = {other, vanishing};
        apptest::WhenModal<CCorvaneFileSettingDlg>([&](CCorvaneFileSettingDlg* dialog) {
            apptest::Click(dialog->BrowseOlmButton());
            apptest::Click(dialog->BrowseTempButton());
            // The temporary folder is removed before OK, so OK is refused and Cancel closes the
            // dialog.
            QDir(vanishing).removeRecursively();
            apptest::Click(dialog->OkButton());  // refused: the folder is gone
            apptest::Click(dialog->CancelButton());
        });
        Frame()->GetCommand(ID_RIBBON_OPEN)->trigger();
        // The application's path now names the other archive, while the entries are those of the
        // loaded one.
        QCOMPARE(theApp().m_strOlmPath, ui::FromQString(other));
        QVERIFY(Entries() == entries);
        apptest::Shell().Clear();

        const QString snapshot = Path("kept.OLMKEEP");
        Save(snapshot);
        // The snapshot names the loaded archive and its entries, not the path left by the dialog.
        QCOMPARE(ReadAll(snapshot), Saved(loaded, entries));

        listingtest::ListFolder(Frame(), {"Local"});
        QCOMPARE(Frame()->GetGrid()->GetRowCount(), 0);
    }

    void commandsAreRefusedWhileBusy()
    {
        // The busy flag is set directly; both commands must refuse with one box, no prompt and no
        // worker.
        theApp().SetBusy(1);
        for (int id : {ID_RIBBON_SNAPSHOT_LOAD, ID_RIBBON_SNAPSHOT_SAVE}) {
            apptest::Shell().Clear();
            Frame()->GetCommand(id)->trigger();
            QCOMPARE(apptest::Shell().Texts(), QStringList{"Please stop the running process to continue the process."});
            QVERIFY(apptest::Shell().prompts.empty());
            QCOMPARE(theApp().LiveWorkers(), 0);
        }
        theApp().SetBusy(0);
    }

private:
    // Holds what StartMainWindow returned, for the whole run.
    std::unique_ptr<CInstanceMutex> m_instance;
    // Every archive and snapshot the tests write goes into this temporary folder.
    QTemporaryDir m_dir;
};

LUMERIS_APP_TEST_MAIN(SnapshotsTest)
#include "test_Snapshots.moc"
