// The window while the item grid takes or gives large amounts of rows, in the
// program: listing 1,000,000 contacts of one file and 1,000,000 mails, with
// the grid unsorted and sorted by Subject first; a Subject header click on
// 100,000 mails whose subjects share their first 4,000 characters, and
// listing those into a grid already sorted by Subject; letters typed in the
// Subject filter of each listing; previewing the last of the contacts;
// exporting 1,000,000 rows as HTML; listing 1,500,000 contacts of one file,
// whole and stopped 2.5 s and 6 s in; and what listings hold against their
// bound: 8,000,000 empty elements in a contacts file, 1,000,000 contacts of
// one 16-letter name into a grid sorted by Subject, the 1,500,000 contacts
// above and 20,000 mails whose Subject, From and To hold 4,100 characters
// each, with the peak resident size above the open window, the rows and the
// log's last line. For each: the total time, the longest stall of
// the window (10 ms heartbeat), for the listings the time of the first row
// shown and the delay of a Stop clicked 2 s (2.5 s) after the click, with
// the rows it leaves, and for the preview and the export the memory they
// added.
// The bound's part on this machine (8 cores shared; part b alone, each
// listing after the rows before were freed and the heap trimmed):
//   8,000,000 <c/> (a 31 KB archive, 32 MB of text; bound 579 MiB):
//     2,079,695 rows listed, peak 250.7 MiB above the open window; the log:
//     "Local/Contacts/Contacts.xml: 5920305 of its items were not listed: ..."
//   1,000,000 contacts of one 16-letter name, sorted by Subject first:
//     all listed, peak 302.1 MiB (317 bytes a row, the file's 86 MB of text held
//     while it is read included); 566 MiB before rows were packed
//   1,500,000 contacts (the lean file of part f): all listed, peak 779.6 MiB
//   20,000 mails of 4,100-character Subject, From and To: all listed, peak 466.9 MiB
// Usage: bench_ListingStalls [DATA_DIR [PARTS]]   PARTS: any of c (contacts),
// m (mails), x (export, after m), s (long shared subjects), f (the first rows
// of 1,500,000 contacts), b (the listing's bound); all by default.
// Offscreen unless QT_QPA_PLATFORM is set.
#include "app/AppTexts.h"
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "app/CommandIds.h"
#include "bench/BenchApp.h"
#include "bench/BenchUtil.h"
#include "bench/MailBench.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/CCorvaneListCtrl.h"
#include "controls/GridFilterProxy.h"
#include "platform/Memory.h"
#include "tests/support/OlmSampleXml.h"
#include "tests/support/ZipWriter.h"

#include <QAction>
#include <QHeaderView>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kContacts = 1'000'000;
constexpr int kManyContacts = 1'500'000;
constexpr int kMails = 1'000'000;
constexpr int kLongSubjects = 100'000;
constexpr std::size_t kSharedPrefix = 4'000;
constexpr auto kStopAfter = std::chrono::milliseconds(2000);
constexpr auto kEarlyStopAfter = std::chrono::milliseconds(2500);
constexpr auto kLateStopAfter = std::chrono::milliseconds(6000);

// One contacts file of count contacts, each with its names, address and
// date; lean: without the address, so that more fit an entry's 1 GiB.
// An archive at path of one folder, "Contacts", of one contacts file of xml.
void WriteContactsArchive(const std::filesystem::path& path, const std::string& xml)
{
    testsupport::ZipWriter zip(path);
    testsupport::ZipEntryOptions options;
    options.zip64 = true;
    options.method = testsupport::ZipMethod::Deflated;
    for (const char* folder : {"Local/", "Local/Contacts/"}) zip.Add(folder, "", options);
    zip.Add("Local/Contacts/Contacts.xml", xml, options);
    zip.Finish();
}

std::filesystem::path ContactsArchive(const std::filesystem::path& dir, int count, bool lean = false)
{
    const std::string name = std::string(lean ? "contacts-lean-" : "contacts-") + std::to_string(count) + ".olm";
    return bench::MadeOnce(dir / name, [count, lean](const std::filesystem::path& partial) {
        testsupport::SampleRandom random(7);
        WriteContactsArchive(partial, testsupport::PlainContactsXml(random, count, !lean));
    });
}

// An archive at path of count sample mails in the mail folder, each changed
// by shape(random, mail) first.
void WriteMailsArchive(const std::filesystem::path& path, std::uint64_t seed, int count,
                       const std::function<void(testsupport::SampleRandom&, testsupport::SampleMail&)>& shape)
{
    testsupport::ZipWriter zip(path);
    testsupport::SampleRandom random(seed);
    testsupport::ZipEntryOptions options;
    options.zip64 = true;
    for (const char* folder : {"Local/", "Local/com.microsoft.__Messages/", bench::kMailFolder})
        zip.Add(folder, "", options);
    options.method = testsupport::ZipMethod::Deflated;
    for (int i = 0; i < count; ++i) {
        testsupport::SampleMail mail = testsupport::MakeSampleMail(random, i, 0);
        shape(random, mail);
        char name[96];
        std::snprintf(name, sizeof name, "%smessage_%06d.xml", bench::kMailFolder, i);
        zip.Add(name, testsupport::MailXml(mail), options);
    }
    zip.Finish();
}

// 100,000 mails whose subjects share their first 4,000 characters and end in
// a number, in shuffled order.
std::filesystem::path LongSubjectArchive(const std::filesystem::path& dir)
{
    return bench::MadeOnce(dir / "long-subjects-100000.olm", [](const std::filesystem::path& partial) {
        std::string prefix;
        while (prefix.size() < kSharedPrefix) prefix += "Quarterly figures and the minutes of the meeting ";
        prefix.resize(kSharedPrefix);
        WriteMailsArchive(partial, 4000, kLongSubjects,
                          [&prefix](testsupport::SampleRandom& random, testsupport::SampleMail& mail) {
                              mail.subject = prefix + std::to_string(random.Between(0, 9'999'999));
                          });
    });
}

std::filesystem::path MailArchive(const std::filesystem::path& dir)
{
    return bench::MadeOnce(dir / "mails-1000000.olm", [](const std::filesystem::path& partial) {
        bench::WriteMailArchive(partial, kMails, 0, true);
    });
}

struct Watched {
    double seconds = 0;        // start to the end of the work
    double longestStall = 0;   // the heartbeat's longest gap
    double firstRow = -1;      // start to the first row in the grid; < 0: none came
    double stopDelay = -1;     // Stop to the end of the listing; < 0: no Stop
    int rows = 0;              // rows in the grid at the end
};

// Runs start with the window's heartbeat until the worker has ended (or,
// with sorted, until the grid's sort is shown); Stop is clicked stopAfter
// after the start when withStop.
Watched Watch(CTessalyApp& app, const std::function<void()>& start, bool withStop = false, bool sorted = false,
              std::chrono::milliseconds stopAfter = kStopAfter)
{
    CMainFrame* frame = app.GetMainFrame();
    Clock::time_point begun;
    std::optional<Clock::time_point> ended;
    std::optional<Clock::time_point> stoppedAt;
    std::optional<Clock::time_point> firstRow;
    const QMetaObject::Connection inserted =
        QObject::connect(frame->GetGrid()->model(), &QAbstractItemModel::rowsInserted, [&] {
            if (!firstRow) firstRow = Clock::now();
        });
    QMetaObject::Connection end;
    if (sorted)
        end = QObject::connect(frame->GetGrid()->model(), &QAbstractItemModel::layoutChanged, [&] { ended = Clock::now(); });
    else
        end = QObject::connect(&app, &CTessalyApp::workerEnded, [&] { ended = Clock::now(); });
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [&] {
        if (ended) return;
        stoppedAt = Clock::now();
        frame->GetCommand(app::ID_RIBBON_STOP)->trigger();
    });
    const bench::Measure m = bench::RunMeasured([&] {
        begun = Clock::now();
        if (withStop) stop.start(stopAfter);
        start();
        // A sort shown at once, or one that changes no row's place, changes no layout.
        const auto* proxy = qobject_cast<const controls::GridFilterProxy*>(frame->GetGrid()->model());
        if (sorted) bench::RunUntil([&] { return ended.has_value() || !proxy->IsSorting(); });
        // A command that ran to its end on this thread.
        if (!ended && !app.IsWorkPending()) ended = Clock::now();
    });
    if (!ended) ended = Clock::now();
    QObject::disconnect(end);
    QObject::disconnect(inserted);
    Watched w;
    if (firstRow) w.firstRow = std::chrono::duration<double>(*firstRow - begun).count();
    w.seconds = std::chrono::duration<double>(*ended - begun).count();
    w.longestStall = static_cast<double>(m.longestGapMs) / 1000;
    if (stoppedAt) w.stopDelay = std::chrono::duration<double>(*ended - *stoppedAt).count();
    w.rows = frame->GetGrid()->GetRowCount();
    return w;
}

void Print(const char* what, const Watched& w)
{
    std::printf("  %-44s %8.2f s, longest stall %6.3f s", what, w.seconds, w.longestStall);
    if (w.firstRow >= 0) std::printf(", first row at %6.3f s", w.firstRow);
    if (w.stopDelay >= 0) std::printf(", Stop took %6.3f s", w.stopDelay);
    std::printf(", %d rows\n", w.rows);
    std::fflush(stdout);
}

// Two letters typed in the Subject filter one after the other, until the
// rows shown are those that pass; then the filter emptied.
void TypeInTheFilter(CTessalyApp& app, CCorvaneGridCtrl* grid)
{
    const auto* proxy = qobject_cast<const controls::GridFilterProxy*>(grid->model());
    const auto type = [&](const QString& text) {
        return [grid, proxy, text] {
            grid->SetFilterText(CCorvaneGridCtrl::ColSubject, text);
            bench::RunUntil([proxy] { return !proxy->IsFiltering(); });
        };
    };
    Print("\"e\" typed in the Subject filter", Watch(app, type(QStringLiteral("e"))));
    Print("then \"z\"", Watch(app, type(QStringLiteral("ez"))));
    Print("the filter emptied", Watch(app, type(QString())));
}

// Lists folder three ways: unsorted, sorted by Subject first, and stopped.
void ListThreeWays(CTessalyApp& app, HTREEITEM folder)
{
    CMainFrame* frame = app.GetMainFrame();
    CCorvaneGridCtrl* grid = frame->GetGrid();
    const auto click = [&] { frame->OnFolderClicked(folder, CCheckTreeCtrl::TVHT_ONITEMLABEL); };
    grid->RemoveAll();
    grid->sortByColumn(-1, Qt::AscendingOrder);
    Print("listed", Watch(app, click));
    TypeInTheFilter(app, grid);
    Print("listed, Stop clicked", Watch(app, click, true));
    grid->RemoveAll();
    grid->sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
    Print("listed into a grid sorted by Subject", Watch(app, click));
    Print("the same, Stop clicked", Watch(app, click, true));
    grid->RemoveAll();
    grid->sortByColumn(-1, Qt::AscendingOrder);
}

// The archive alone in the tree and the entry list, as Open leaves them.
bool Load(CTessalyApp& app, CMainFrame* frame, const std::filesystem::path& archive)
{
    frame->GetFolderTree()->RemoveAllItems();
    frame->GetGrid()->RemoveAll();
    frame->m_itemReader.m_scanner.m_entries.clear();
    return bench::LoadArchive(app, frame, archive) != nullptr;
}

HTREEITEM MailFolder(CMainFrame* frame);

// A contacts file of count elements made by element(i), alone in "Contacts".
std::filesystem::path ElementsArchive(const std::filesystem::path& dir, const std::string& name, int count,
                                      const std::function<std::string(int)>& element)
{
    return bench::MadeOnce(dir / name, [count, &element](const std::filesystem::path& partial) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<contacts>";
        for (int i = 0; i < count; ++i) xml += element(i);
        xml += "</contacts>";
        WriteContactsArchive(partial, xml);
    });
}

// 20,000 mails whose Subject, From and To hold 4,100 characters each.
std::filesystem::path LongFieldsArchive(const std::filesystem::path& dir)
{
    return bench::MadeOnce(dir / "long-fields-20000.olm", [](const std::filesystem::path& partial) {
        WriteMailsArchive(partial, 4100, 20'000, [](testsupport::SampleRandom& random, testsupport::SampleMail& mail) {
            const auto text = [&random](char letter) {
                std::string t(4'100, letter);
                for (std::size_t k = 0; k < t.size(); k += 7) t[k] = char('a' + random.Between(0, 25));
                return t;
            };
            mail.subject = text('s');
            mail.from.name = text('f');
            mail.to.resize(1);
            mail.to[0].name = text('t');
        });
    });
}

// Lists the one folder folder of archive, sorted by Subject first when
// sorted: the peak resident size above the open window, the rows and the
// log's last line.
void ListBounded(CTessalyApp& app, const char* what, const std::filesystem::path& archive, bool mails, bool sorted)
{
    CMainFrame* frame = app.GetMainFrame();
    if (!Load(app, frame, archive)) return;
    CCorvaneGridCtrl* grid = frame->GetGrid();
    grid->sortByColumn(sorted ? CCorvaneGridCtrl::ColSubject : -1, Qt::AscendingOrder);
    const HTREEITEM folder = mails ? MailFolder(frame) : bench::LocalFolder(frame, u"Contacts");
    // The rows before are freed on threads of their own, then the heap gives back what is free.
    QEventLoop wait;
    QTimer::singleShot(3000, &wait, &QEventLoop::quit);
    wait.exec();
    platform::ReturnFreeMemory();
    bench::ResetPeak();
    const long before = bench::StatusKiB("VmRSS");
    const Watched w = Watch(app, [&] { frame->OnFolderClicked(folder, CCheckTreeCtrl::TVHT_ONITEMLABEL); }, false, false);
    const auto* proxy = qobject_cast<const controls::GridFilterProxy*>(grid->model());
    bench::RunUntil([proxy] { return !proxy->IsSorting() && !proxy->IsPlacing(); });
    const double peak = static_cast<double>(bench::StatusKiB("VmHWM") - before) / 1024;
    Print(what, w);
    const QStringList log = frame->GetLogList()->GetAllLines();
    std::printf("  %-44s %8.1f MiB above the open window (%.0f bytes a row); log: %s\n", "peak", peak,
                w.rows > 0 ? peak * 1048576.0 / w.rows : 0.0, qPrintable(log.isEmpty() ? QString() : log.last().left(200)));
    std::fflush(stdout);
    grid->RemoveAll();
    grid->sortByColumn(-1, Qt::AscendingOrder);
}

HTREEITEM MailFolder(CMainFrame* frame)
{
    return frame->FindChildItem(u"Inbox", bench::LocalFolder(frame, u"com.microsoft.__Messages"));
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrepareQtEnvironment();
    const std::filesystem::path dir = bench::DataDir(argc, argv);
    const std::string parts = argc > 2 ? argv[2] : "cmxsfb";
    bench::QuietProgram program(argc, argv, dir);
    if (!program.Started()) return 1;
    CTessalyApp& app = program.App();
    CMainFrame* frame = program.Frame();
    // Stop's question is answered Yes; the export's prompt names its file.
    const auto quiet = app.m_shell.messageBox;
    app.m_shell.messageBox = [quiet](QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                     QMessageBox::StandardButtons buttons) {
        if (text == QLatin1String(app::text::kAskStop)) return QMessageBox::Yes;
        return quiet(parent, text, icon, buttons);
    };
    const QString exported = QString::fromStdString((dir / "export.html").string());
    app.m_shell.askPath = [&](QWidget*, const CTessalyApp::PathRequest&) { return exported; };

    if (parts.find('c') != std::string::npos) {
        std::printf("%d contacts in one file:\n", kContacts);
        if (!Load(app, frame, ContactsArchive(dir, kContacts))) return 1;
        ListThreeWays(app, bench::LocalFolder(frame, u"Contacts"));
        // The file is read up to the row's contact, one contact held at a time.
        Watch(app, [&] { frame->OnFolderClicked(bench::LocalFolder(frame, u"Contacts"), CCheckTreeCtrl::TVHT_ONITEMLABEL); });
        bench::ResetPeak();
        const long before = bench::StatusKiB("VmRSS");
        Print("the last contact previewed", Watch(app, [&] { frame->OnItemClicked(kContacts - 1); }));
        std::printf("  %-44s %8.1f MiB\n", "memory the preview added", static_cast<double>(bench::StatusKiB("VmHWM") - before) / 1024);
        frame->GetGrid()->RemoveAll();
    }
    if (parts.find('m') != std::string::npos) {
        std::printf("%d mails:\n", kMails);
        if (!Load(app, frame, MailArchive(dir))) return 1;
        ListThreeWays(app, MailFolder(frame));
        if (parts.find('x') != std::string::npos) {
            Watch(app, [&] { frame->OnFolderClicked(MailFolder(frame), CCheckTreeCtrl::TVHT_ONITEMLABEL); });
            bench::ResetPeak();
            const long before = bench::StatusKiB("VmRSS");
            const Watched w = Watch(app, [&] { frame->GetCommand(app::ID_RIBBON_EXPORT)->trigger(); });
            Print("exported as HTML", w);
            std::printf("  %-44s %8.1f MiB\n", "memory the export added", static_cast<double>(bench::StatusKiB("VmHWM") - before) / 1024);
            frame->GetGrid()->RemoveAll();
        }
    }
    if (parts.find('f') != std::string::npos) {
        std::printf("%d contacts in one file, the first rows:\n", kManyContacts);
        if (!Load(app, frame, ContactsArchive(dir, kManyContacts, true))) return 1;
        const auto click = [&] {
            frame->OnFolderClicked(bench::LocalFolder(frame, u"Contacts"), CCheckTreeCtrl::TVHT_ONITEMLABEL);
        };
        Print("listed", Watch(app, click));
        Print("listed, Stop clicked 2.5 s in", Watch(app, click, true, false, kEarlyStopAfter));
        Print("listed, Stop clicked 6 s in", Watch(app, click, true, false, kLateStopAfter));
        frame->GetGrid()->RemoveAll();
    }
    if (parts.find('s') != std::string::npos) {
        std::printf("%d mails, subjects sharing %zu characters:\n", kLongSubjects, kSharedPrefix);
        if (!Load(app, frame, LongSubjectArchive(dir))) return 1;
        CCorvaneGridCtrl* grid = frame->GetGrid();
        const auto click = [&] { frame->OnFolderClicked(MailFolder(frame), CCheckTreeCtrl::TVHT_ONITEMLABEL); };
        grid->RemoveAll();
        grid->sortByColumn(-1, Qt::AscendingOrder);
        Print("listed", Watch(app, click));
        Print("Subject header clicked",
              Watch(app, [&] { grid->sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder); }, false, true));
        Print("listed into the grid sorted by Subject", Watch(app, click));
        TypeInTheFilter(app, grid);
    }
    if (parts.find('b') != std::string::npos) {
        std::printf("the listing's bound (2.2 bytes a byte read and 512 MiB):\n");
        ListBounded(app, "8,000,000 <c/> in a contacts file",
                    ElementsArchive(dir, "empty-elements-8000000.olm", 8'000'000, [](int) { return std::string("<c/>"); }),
                    false, false);
        ListBounded(app, "1,000,000 contacts of one name, sorted",
                    ElementsArchive(dir, "one-name-contacts-1000000.olm", 1'000'000,
                                    [](int i) {
                                        char name[32];
                                        std::snprintf(name, sizeof name, "Contact %08d", (i * 7919) % 100'000'000);
                                        return std::string("<contact><OPFContactCopyFirstName>") + name +
                                               "</OPFContactCopyFirstName></contact>";
                                    }),
                    false, true);
        ListBounded(app, "1,500,000 contacts", ContactsArchive(dir, kManyContacts, true), false, false);
        ListBounded(app, "20,000 mails of 4,100-character fields", LongFieldsArchive(dir), true, false);
    }
    return 0;
}
