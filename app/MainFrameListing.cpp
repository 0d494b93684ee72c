// The folder listing: a folder click and the worker that lists the folder's
// mails, contacts, groups, events and notes into the item grid.
#include "app/AppTexts.h"
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "app/ItemDisplay.h"
#include "app/WorkerFaults.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CTabWnd.h"
#include "platform/Memory.h"
#include "platform/OrderedPool.h"
#include "platform/Text.h"
#include "platform/qt/HandOver.h"
#include "platform/qt/QtText.h"
#include "platform/qt/UiThread.h"
#include "reader/CollectionGaps.h"
#include "reader/ItemFiles.h"
#include "reader/OlmText.h"
#include "reader/StopCheck.h"
#include "reader/XmlPrescan.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

using controls::GridRow;
using controls::GridValue;

namespace {

// Indices into the grid's cell image list.
enum CellImage : int {
    kImageGroup = 9,            // two people
    kImageContact = 10,         // a contact card
    kImageCalendar = 20,        // a calendar
    kImageUnread = 51,          // a closed envelope
    kImageRead = 52,            // an open envelope
    kImageHighPriority = 53,    // a red hooked arrow
    kImageNormalPriority = 54,  // a blue downward arrow
    kImageAttachment = 56,      // a paper clip
    kImageItem = 58,            // a blue hooked arrow
};

// Progress positions go over at the pace of kHandOverInterval, as rows do.
using ui::kHandOverInterval;

bool Contains(std::u16string_view name, std::u16string_view what)
{
    return name.find(what) != std::u16string_view::npos;
}

// Whether the entry lies directly in the folder whose path parts are folder:
// its non-empty "/"-separated parts are those of the folder and one more
// (empty parts are passed over, as the folder tree passes them over).
bool LiesDirectlyIn(std::u16string_view name, const std::vector<std::u16string>& folder)
{
    std::size_t matched = 0;
    bool file = false;
    std::size_t pos = 0;
    while (pos <= name.size()) {
        std::size_t end = name.find(u'/', pos);
        if (end == std::u16string_view::npos) end = name.size();
        const std::u16string_view part = name.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty()) continue;
        if (file) return false;  // a deeper entry
        if (matched < folder.size()) {
            if (part != folder[matched]) return false;
            ++matched;
        } else {
            file = true;
        }
    }
    return file;
}

// An absent text is an empty cell, not an empty text.
GridValue TextCell(const std::optional<std::string>& text)
{
    if (!text) return {};
    return app::DisplayLine(text);
}

int PriorityImage(int priority)
{
    if (priority == 4) return kImageItem;
    if (priority == 2) return kImageHighPriority;
    return kImageNormalPriority;
}

// A mail or a note: its priority, read state, attachments, addresses,
// subject and modification date.
GridRow MessageRow(const MessageRecord& m)
{
    GridRow row;
    row.cells[CCorvaneGridCtrl::ColSerial].image = PriorityImage(m.priority);
    const bool read = m.isRead != 0;
    row.cells[CCorvaneGridCtrl::ColItemType] = {QStringLiteral("Email"), read ? kImageRead : kImageUnread};
    if (m.attachments) row.cells[CCorvaneGridCtrl::ColAttachment] = {QStringLiteral("Yes"), kImageAttachment};
    row.cells[CCorvaneGridCtrl::ColTo].value = TextCell(m.toAddresses);
    row.cells[CCorvaneGridCtrl::ColFrom].value = TextCell(m.fromAddresses);
    row.cells[CCorvaneGridCtrl::ColSubject].value = TextCell(m.subject);
    row.cells[CCorvaneGridCtrl::ColDateTime].value = app::GridDateValue(m.modDate);
    return row;
}

// A row of one element of a collection file: the item type with its image,
// a paper clip when it has a picture, its subject and its date. The type is a
// literal: rows share its text instead of a copy each.
GridRow ElementRow(const QString& type, int typeImage, bool picture, const std::optional<std::string>& subject,
                   const std::optional<platform::FILETIME>& date)
{
    GridRow row;
    row.cells[CCorvaneGridCtrl::ColSerial].image = kImageItem;
    row.cells[CCorvaneGridCtrl::ColItemType] = {type, typeImage};
    if (picture) row.cells[CCorvaneGridCtrl::ColAttachment] = {QStringLiteral("Yes"), kImageAttachment};
    row.cells[CCorvaneGridCtrl::ColSubject].value = TextCell(subject);
    row.cells[CCorvaneGridCtrl::ColDateTime].value = app::GridDateValue(date);
    return row;
}

GridRow ContactRow(const ContactRecord& c)
{
    const auto& name = c.commonName ? c.commonName : c.firstName ? c.firstName : c.displayName;
    return ElementRow(QStringLiteral("Contact"), kImageContact, c.addPicture.has_value(), name, c.modDate);
}

GridRow GroupRow(const ContactRecord& g)
{
    return ElementRow(QStringLiteral("Email"), kImageGroup, g.addPicture.has_value(), g.groupName, g.modDate);
}

GridRow EventRow(const CalendarRecord& e)
{
    return ElementRow(QStringLiteral("IPM.Appointment"), kImageCalendar, false, e.summary, e.modDate);
}

// The row of element, a child of the root of a collection file of kind or a
// mail file's root, with its locator: made with whatever the reader filled,
// also when it failed.
GridRow ItemRow(COlmItemReader& reader, reader::ItemFileKind kind, TiXmlElement* element, std::uint64_t index,
                std::uint32_t ordinal)
{
    using reader::ItemFileKind;
    struct Build {
        ItemFileKind kind;
        GridRow operator()(const ContactRecord& c, int) const
        {
            return kind == ItemFileKind::Groups ? GroupRow(c) : ContactRow(c);
        }
        GridRow operator()(const MessageRecord& m, int) const { return MessageRow(m); }
        GridRow operator()(const CalendarRecord& e, int) const { return EventRow(e); }
    };
    GridRow row = reader::ReadItem(reader, kind, element, Build{kind});
    switch (kind) {
    case ItemFileKind::Contacts:
    case ItemFileKind::Calendar: row.locator = {index, ordinal, ROW_CONTACT_OR_EVENT}; break;
    case ItemFileKind::Groups: row.locator = {index, ordinal, ROW_GROUP}; break;
    case ItemFileKind::Notes: row.locator = {index, ordinal, ROW_NOTE}; break;
    case ItemFileKind::Mail: row.locator = {index, 0, ROW_MAIL}; break;
    }
    return row;
}

// What came of reading an item file.
enum class FileRead {
    Ended,    // stop came first: the rows handed on before it stand, the rest was not read
    Skipped,  // not extracted, or not well formed before its first row: no rows
    Read,     // every row; of a collection file damaged past its first rows, those before the damage
};

// Extracts the entry at index from archive, parses it with reader and hands
// each of its rows to onRow (serial number still unset) as it is read: a
// mail file's one row, or one per child element of a collection file's
// root, whatever its name (one past a bound gets an empty row). stop is
// asked before and during the extraction and the parse and before each
// element; once it has said so, it is not asked again (the answer may
// change as the listing moves on, and a half-read file must not pass for a
// skipped one). What a collection file left unread goes to gaps, when given.
//
// onRow answers false when the listing holds all it may: that item and the
// elements after it are then only counted into *notListed, when given.
template <class OnRow>
FileRead ReadItemFile(const COlmArchiveScanner& archive, const std::u16string& archivePath, COlmItemReader& reader,
                      std::uint64_t index, const reader::StopCheck& stop, OnRow&& onRow,
                      reader::CollectionGaps* gaps = nullptr, std::uint64_t* notListed = nullptr)
{
    app::InjectWorkerFault(app::WorkerStep::DecodeFile, index);
    const OlmArchiveEntry& entry = archive.m_entries[index];
    bool stopped = false;
    reader::StopCheck check;
    if (stop) check = [&stopped, &stop] { return stopped = stopped || stop(); };
    const auto unread = [&stopped] { return stopped ? FileRead::Ended : FileRead::Skipped; };

    if (reader::StopWanted(check)) return FileRead::Ended;
    std::optional<EntryBuffer> buffer;
    try {
        buffer = archive.ExtractEntry(entry, archivePath, check);
    } catch (...) {
        return unread();
    }
    if (!buffer) return unread();
    app::InjectWorkerFault(app::WorkerStep::ParseFile, index);
    const auto length = static_cast<int>(static_cast<std::uint32_t>(entry.uncompressedSize));
    const reader::ItemFileKind kind = reader::ListingKind(entry.name);

    if (kind == reader::ItemFileKind::Mail) {
        if (reader.ParseItemXml(std::move(*buffer), length, check) == 0) return unread();
        GridRow row = ItemRow(reader, kind, reader.m_document.RootElement(), index, 0);
        reader.ClearDocument();
        app::InjectWorkerFault(app::WorkerStep::FileParsed, index);
        if (!onRow(std::move(row)) && notListed != nullptr) *notListed = 1;
        return FileRead::Read;
    }
    // The file is parsed one element at a time and each row goes on as it
    // is made, so the first rows come at once and Stop ends the file
    // between two elements, after the element in hand.
    bool anyRow = false;
    reader::CollectionGaps notRead;
    std::uint64_t refused = 0;
    const auto visit = [&](TiXmlElement* element, std::uint32_t ordinal) {
        if (reader::StopWanted(check)) return false;
        // Followed past the listing's bound too: damage later in the file is
        // told where it lies.
        notRead.Met(element, ordinal);
        // Past the listing's bound the rest is counted for the log, not read.
        if (refused > 0) {
            ++refused;
            return true;
        }
        if (!onRow(ItemRow(reader, kind, element, index, ordinal))) {
            refused = 1;
            return true;
        }
        anyRow = true;
        app::InjectWorkerFault(app::WorkerStep::ElementRead, ordinal);
        return true;
    };
    const COlmXmlDocument::ChildRead read = reader.ParseItemXmlChildren(std::move(*buffer), length, visit, check);
    notRead.Ended(read, stopped);
    if (gaps != nullptr) *gaps = notRead;
    if (notListed != nullptr) *notListed = refused;
    switch (read) {
    case COlmXmlDocument::ChildRead::Whole:
    case COlmXmlDocument::ChildRead::Partial:
        app::InjectWorkerFault(app::WorkerStep::FileParsed, index);
        return FileRead::Read;
    case COlmXmlDocument::ChildRead::Ended: return FileRead::Ended;
    case COlmXmlDocument::ChildRead::Failed: break;
    }
    if (stopped) return FileRead::Ended;
    return anyRow ? FileRead::Read : FileRead::Skipped;
}

// A mail file read ahead on a decode thread.
struct DecodedMail {
    FileRead read = FileRead::Ended;  // Ended: not read there, left to the listing
    std::optional<GridRow> row;
};

// Threads that decode one listing's files: LUMERIS_LISTING_THREADS when it
// is set to a number from 1 to 64, else one per core the program may use.
unsigned DecodeThreads()
{
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("LUMERIS_LISTING_THREADS", &ok);
    if (ok && wanted >= 1 && wanted <= 64) return static_cast<unsigned>(wanted);
    return static_cast<unsigned>(std::max(1, QThread::idealThreadCount()));
}

// Files decoded ahead of the one being listed, per decode thread: enough to
// keep every thread busy while the listing hands rows over.
constexpr std::size_t kFilesAheadPerThread = 16;
// What the files being decoded at once may cost (reader::EstimatedParseBytes);
// a file over it is decoded alone, so a few huge files cost no more memory
// than one at a time.
constexpr std::uint64_t kDecodeBudget = std::uint64_t{256} << 20;

// One listing of one folder, on the worker's thread. The folder's mail files
// are read ahead on a pool of decode threads; every file is listed in file
// order here.
class FolderListing {
public:
    FolderListing(CMainFrame* frame, QString label, std::uint64_t start, std::vector<std::u16string> folder)
        : m_frame(frame), m_grid(frame->GetGrid()), m_reader(frame->m_itemReader),
          m_label(std::move(label)), m_start(start), m_folder(std::move(folder)),
          m_handOver(
              frame, [this](std::vector<GridRow>& rows, std::size_t next,
                            const ui::HandOverBudget& budget) { return TakeRows(rows, next, budget); },
              frame->m_handOverBudget)
    {
    }

    void Run()
    {
        std::vector<std::uint64_t> files;
        Walk([&files](std::uint64_t index) { files.push_back(index); });
        const auto count = static_cast<std::uint32_t>(files.size());
        m_fileCount = files.size();
        m_frame->ShowProgress(true);
        m_frame->OnProgressRange(0, static_cast<int>(count));

        ListFiles(files);
        platform::ReturnFreeMemory();  // what the decode threads' heaps kept
        HandOver();

        const QString rows = QString::number(m_rows);
        const QString text = m_rows > 0 ? m_label + QStringLiteral(" [") + rows + QStringLiteral("] Items found. ")
                                        : QString();
        const QString log = m_rows > 0 ? text + QStringLiteral("Click on emails items to see preview.")
                                       : QStringLiteral("Select another folder to recover items.");
        m_frame->OnAppendLogLine(ui::FromQString(log));
        m_frame->OnProgressPos(static_cast<int>(count));
        m_frame->ShowProgress(false);
        m_frame->OnSetCaptionText(ui::FromQString(text));
        for (const std::u16string& line : m_gapLines) m_frame->OnAppendLogLine(line);
        if (!m_boundLine.empty()) m_frame->OnAppendLogLine(m_boundLine);
    }

    // After a failure: the rows made so far are shown, the progress hidden.
    void Abandon()
    {
        try {
            HandOver();
        } catch (...) {
        }
        m_frame->ShowProgress(false);
    }

private:
    using Clock = std::chrono::steady_clock;

    enum class Step { Item, Skip, Stop };

    Step Classify(const std::u16string& name) const
    {
        if (Contains(name, u"com.microsoft.__Attachments")) return Step::Skip;
        const bool xml = Contains(name, u".xml");
        if (!xml && (Contains(name, u"Address Book") || Contains(name, u"Notes"))) return Step::Skip;
        if (!xml) return Step::Stop;
        // Items of a following folder are never this folder's.
        if (!LiesDirectlyIn(name, m_folder)) return Step::Stop;
        return Step::Item;
    }

    // The folder's item files: the entries after its start entry up to a
    // stop, or until Stop clears the busy flag.
    template <typename F>
    void Walk(F&& onItemFile)
    {
        const std::vector<OlmArchiveEntry>& entries = m_reader.m_scanner.m_entries;
        for (std::uint64_t i = m_start + 1; i < entries.size(); ++i) {
            if (theApp().IsBusy() == 0) return;
            const Step step = Classify(entries[i].name);
            if (step == Step::Skip) continue;
            if (step == Step::Stop) return;
            onItemFile(i);
        }
    }

    // The files found by the count pass, in order, until Stop. Mail files
    // are read ahead on a pool of decode threads; a collection file, which
    // may hold a million items, is read here, its rows handed over as they
    // are read. Nothing but this listing changes the entry list or the
    // archive meanwhile.
    void ListFiles(const std::vector<std::uint64_t>& files)
    {
        const unsigned threads = DecodeThreads();
        if (threads <= 1) {
            // One thread: this one, which spares the hand-over between threads.
            ListEach(files, [](std::uint64_t) { return DecodedMail{}; });
            return;
        }
        const COlmArchiveScanner& archive = m_reader.m_scanner;
        const std::u16string& path = m_frame->m_strArchivePath;
        const auto isMail = [&archive, &files](std::size_t k) {
            return reader::ListingKind(archive.m_entries[files[k]].name) == reader::ItemFileKind::Mail;
        };
        platform::OrderedPool<DecodedMail> pool(
            files.size(), threads, kFilesAheadPerThread * threads,
            [&archive, &path, &files, &isMail, &reached = m_reached] {
                return [&archive, &path, &files, &isMail, &reached, reader = std::make_shared<COlmItemReader>()](
                           std::size_t k, std::stop_token stop) {
                    DecodedMail mail;
                    if (!isMail(k)) return mail;
                    // A file the listing has not reached is given up at
                    // once on Stop, however large.
                    const auto giveUp = [&stop, &reached, k] {
                        return stop.stop_requested() || (theApp().IsBusy() == 0 && reached.load() <= k);
                    };
                    mail.read = ReadItemFile(archive, path, *reader, files[k], giveUp,
                                             [&mail](GridRow row) {
                                                 mail.row = std::move(row);
                                                 return true;
                                             });
                    return mail;
                };
            },
            [&archive, &files, &isMail](std::size_t k) -> std::uint64_t {
                if (!isMail(k)) return 0;
                return reader::EstimatedParseBytes(archive.m_entries[files[k]].uncompressedSize);
            },
            kDecodeBudget);
        ListEach(files, [&pool](std::uint64_t) { return pool.Take(); });
    }

    // Lists the files in order until Stop; decode(index) gives what a
    // decode thread read of each.
    template <typename Decode>
    void ListEach(const std::vector<std::uint64_t>& files, Decode&& decode)
    {
        for (const std::uint64_t index : files) {
            if (theApp().IsBusy() == 0) return;
            app::InjectWorkerFault(app::WorkerStep::ListFile, index);
            ++m_files;
            m_reached.store(static_cast<std::size_t>(m_files));
            if (m_files % 10 == 0 && Clock::now() - m_lastProgress >= kHandOverInterval) {
                m_frame->OnProgressPos(static_cast<int>(m_files));
                m_lastProgress = Clock::now();
            }
            if (!ListFile(index, decode(index))) return;
        }
    }

    // The log line of a collection file read in part or with an item left
    // unread, written after the end texts: its entry name and what was not read.
    void NoteGaps(std::uint64_t index, const reader::CollectionGaps& gaps)
    {
        m_gapLines.push_back(m_reader.m_scanner.m_entries[index].name + u": " +
                             platform::Utf8ToUtf16(gaps.Describe()));
    }

    // The rows of the file at index: those of a mail read ahead, or read
    // here. false when Stop ended the listing inside the file.
    bool ListFile(std::uint64_t index, DecodedMail mail)
    {
        // What it holds counts against the listing's bound from the start.
        m_readBytes += m_reader.m_scanner.m_entries[index].uncompressedSize;
        std::uint64_t notListed = 0;
        FileRead read = mail.read;
        if (read == FileRead::Ended) {
            // A collection file, or a mail left to this thread: with one
            // thread, or given up by a decode thread as Stop came when the
            // listing reached it (read as if Stop had come a moment later).
            // A mail reached is read; a collection file ends at Stop.
            const bool collection = reader::ListingKind(m_reader.m_scanner.m_entries[index].name) !=
                                    reader::ItemFileKind::Mail;
            reader::StopCheck stop;
            if (collection) stop = [] { return theApp().IsBusy() == 0; };
            reader::CollectionGaps gaps;
            read = ReadItemFile(m_reader.m_scanner, m_frame->m_strArchivePath, m_reader, index, stop,
                                [this](GridRow row) { return AddRow(std::move(row)); }, &gaps, &notListed);
            if (gaps.Any()) NoteGaps(index, gaps);
        } else if (mail.row && !AddRow(std::move(*mail.row))) {
            notListed = 1;
        }
        if (notListed > 0) {
            NoteBound(index, notListed, read == FileRead::Ended);
            read = FileRead::Ended;
        }
        if (read == FileRead::Skipped) return true;
        // Also after Stop: the caption counts the rows the file gave.
        m_captionRows = m_rows;
        m_captionPending = true;
        if (m_handOver.Due()) HandOverSome();
        return read == FileRead::Read;
    }

    // The log line of the item at which the listing came to its bound: the
    // file, how many of its items were not listed (counted, not read, up to
    // Stop when counted), and the item files after it.
    void NoteBound(std::uint64_t index, std::uint64_t notListed, bool counting)
    {
        std::u16string line = m_reader.m_scanner.m_entries[index].name + u": ";
        const bool collection =
            reader::ListingKind(m_reader.m_scanner.m_entries[index].name) != reader::ItemFileKind::Mail;
        line += collection ? platform::Utf8ToUtf16(std::to_string(notListed)) + (counting ? u" or more" : u"") +
                                 (notListed == 1 ? u" of its items was not listed" : u" of its items were not listed")
                           : std::u16string(u"not listed");
        const std::uint64_t after = m_fileCount - m_files;
        if (after > 0)
            line += u", nor the " + platform::Utf8ToUtf16(std::to_string(after)) +
                    (after == 1 ? u" item file after it" : u" item files after it");
        line += u": the listing holds as much as it may for its rows.";
        m_boundLine = std::move(line);
    }

    // What the listing may hold for its rows (controls::GridRowCost): 2.2
    // bytes for each byte of the entries read so far, and a base.
    std::uint64_t HeldBound() const
    {
        return m_readBytes / 5 * 11 + m_readBytes % 5 * 11 / 5 + m_frame->m_listingBaseBytes;
    }

    // false, keeping nothing, when the row would take the listing past its bound.
    bool AddRow(GridRow row)
    {
        row.cells[CCorvaneGridCtrl::ColSerial].value = static_cast<std::int64_t>(m_rows + 1);
        CCorvaneGridCtrl::PrepareRow(row);
        const std::uint64_t cost = controls::GridRowCost(row);
        if (m_heldBytes + cost > HeldBound()) return false;
        m_heldBytes += cost;
        ++m_rows;
        m_handOver.Waiting().push_back(std::move(row));
        // The window may take rows slower than they come: no more wait here
        // than it takes in a hand-over or so, which Stop then still shows.
        if (m_handOver.Due() || m_handOver.Left() >= m_backlog) HandOverSome();
        return true;
    }

    // UI thread, in a hand-over: the rows made since the last one, as many as
    // fit its budget, and the caption of the last file read once its rows are
    // shown. Returns the first row left.
    std::size_t TakeRows(std::vector<GridRow>& rows, std::size_t next, const ui::HandOverBudget& budget)
    {
        const std::size_t taken = m_grid->AppendRowsWithin(rows, next, budget);
        m_shown += static_cast<int>(taken);
        if (m_captionPending && m_shown >= m_captionRows) {
            m_captionPending = false;
            m_frame->OnSetCaptionText(
                ui::FromQString(m_label + QStringLiteral(" [") + QString::number(m_captionRows) + u']'));
        }
        return next + taken;
    }

    // One hand-over of rows (TakeRows), which sets how many may wait for the next.
    void HandOverSome()
    {
        const std::size_t taken = m_handOver.Step();
        // What the window takes in a hand-over bounds what may wait here; while
        // it takes all, it may take twice as many.
        const bool all = m_handOver.Left() == 0;
        m_backlog = std::max(kLeastBacklog, all ? std::max(m_backlog, 2 * taken) : taken);
    }

    // Every row made, and the caption, in as many hand-overs as they take;
    // also after Stop: they are a hand-over's worth or so (see AddRow).
    void HandOver()
    {
        while (m_handOver.Left() > 0 || m_captionPending) HandOverSome();
    }

    // Rows waiting on this thread before it hands over however recent the
    // last hand-over, at the least.
    static constexpr std::size_t kLeastBacklog = 256;

    CMainFrame* m_frame;
    CCorvaneGridCtrl* m_grid;
    COlmItemReader& m_reader;
    QString m_label;
    std::uint64_t m_start;
    std::vector<std::u16string> m_folder;  // the folder's path parts below the archive node

    std::uint64_t m_files = 0;  // item files walked by the listing pass
    std::atomic<std::size_t> m_reached{0};  // the same, for the decode threads
    int m_rows = 0;             // rows made, handed over or pending
    int m_shown = 0;            // rows handed over
    std::size_t m_backlog = kLeastBacklog;  // waiting rows that make a hand-over due
    int m_captionRows = 0;      // rows made when the last file was done
    bool m_captionPending = false;
    std::vector<std::u16string> m_gapLines;  // one per collection file read in part
    std::size_t m_fileCount = 0;       // item files of the count pass
    std::uint64_t m_readBytes = 0;     // of the entries read so far
    std::uint64_t m_heldBytes = 0;     // what the rows made may hold (controls::GridRowCost)
    std::u16string m_boundLine;        // the log line of the bound, once reached
    ui::HandOverQueue<std::vector<GridRow>> m_handOver;  // of rows and caption
    Clock::time_point m_lastProgress;  // of a position; none yet
};

} // namespace

int CMainFrame::OnFolderClicked(HTREEITEM item, unsigned /*hitFlags*/)
{
    return ui::Send(this, [&] {
        if (theApp().IsWorkPending()) {
            if (m_pFolderTree != nullptr && TreeHolds(m_hListedFolder)) {
                m_pFolderTree->ChooseItem(m_hListedFolder);
                m_pFolderTree->SelectDropTarget(m_hListedFolder);
                m_pFolderTree->SetItemState(m_hListedFolder, CCheckTreeCtrl::TVIS_SELECTED,
                                            CCheckTreeCtrl::TVIS_SELECTED);
            }
            ShowMessage(app::text::kStopToContinue);
            return 0;
        }
        m_hListedFolder = item;
        theApp().SetBusy(1);
        if (m_pFileViewer != nullptr) m_pFileViewer->ResetContents();
        m_pGrid->RemoveAll();
        m_pGrid->viewport()->update();
        OnShowPreviewFile(CreateBlankPreviewFile());
        OnShowOutputTab(CTabWnd::kLogWindowTab);
        FlushPendingMessages();

        const std::u16string label = ui::FromQString(m_pFolderTree->ItemText(item));
        OnSetCaptionText(label);
        OnAppendLogLine(u"Please wait while " + label + u" folder is scanning....");
        theApp().StartWorker([this] { LoadFolderItemsThreadProc(this); });
        return 1;
    });
}

void CMainFrame::FlushPendingMessages()
{
    QCoreApplication::processEvents();
}

std::u16string CMainFrame::Utf8ToString(const char* text)
{
    return Utf8ToCString(text);
}

int LoadFolderItemsThreadProc(CMainFrame* frame)
{
    // An exception here would end the program: it ends the listing instead,
    // with the rows made so far shown.
    std::optional<FolderListing> listing;
    try {
        CCheckTreeCtrl* tree = frame->m_pFolderTree;
        frame->m_pGrid->RemoveAll();
        frame->FreeRowLocators();

        const HTREEITEM folder = frame->m_hListedFolder;
        const QString label = tree->ItemText(folder);
        const std::uint64_t start = tree->GetItemData(folder);
        const HTREEITEM parent = tree->GetParentItem(folder);
        // The top-level "Local" folder holds only folders.
        if (label == QLatin1String("Local") && parent != nullptr &&
            tree->ItemText(parent) == ui::ToQString(frame->m_strArchivePath)) {
            theApp().SetBusy(0);
            return 0;
        }

        // The folder's path: the labels from below the archive node down to it.
        std::vector<std::u16string> path;
        for (HTREEITEM item = folder; item != nullptr;) {
            const HTREEITEM up = tree->GetParentItem(item);
            if (up == nullptr) break;  // the archive node
            path.insert(path.begin(), ui::FromQString(tree->ItemText(item)));
            item = up;
        }

        listing.emplace(frame, label, start, std::move(path));
        listing->Run();
    } catch (...) {
        try {
            if (listing) listing->Abandon();
            else frame->ShowProgress(false);
        } catch (...) {
        }
        theApp().SetBusy(0);
        return 0;
    }
    theApp().SetBusy(0);
    return 1;
}
