// The item preview: a grid-row click and the worker that shows the row's
// mail, contact, group, event or note in the preview pane.
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "app/ItemDisplay.h"
#include "app/WorkerFaults.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CTabWnd.h"
#include "platform/qt/HandOver.h"
#include "platform/qt/UiThread.h"
#include "reader/ItemFiles.h"
#include "reader/OlmText.h"

#include <filesystem>
#include <string>

namespace {

constexpr char kExceptionThrown[] = "Exception Thrown";
constexpr char kContactPicture[] = "ContactPicture.jpg";

// The preview of one grid row, on the worker's thread.
class ItemPreview {
public:
    ItemPreview(CMainFrame* frame, int rowId)
        : m_frame(frame), m_viewer(frame->GetFileViewer()), m_reader(frame->m_itemReader), m_rowId(rowId)
    {
    }

    // 1, or 0 after "Exception Thrown".
    int Run()
    {
        const std::optional<controls::GridRow> row = m_frame->GetGrid()->FindRowById(m_rowId);

        // The blank page stays until the subfolder is next emptied: the
        // browser loads it after this call has returned.
        m_frame->OnShowPreviewFile(m_frame->CreateBlankPreviewFile());
        m_frame->OnShowOutputTab(CTabWnd::kFileViewerTab);
        if (!row) return 1;

        const auto cell = [&row](int column) {
            return controls::GridValueText(row->cells[static_cast<std::size_t>(column)].value);
        };
        m_viewer->SetHeaderTexts({cell(CCorvaneGridCtrl::ColSubject), cell(CCorvaneGridCtrl::ColFrom),
                                  cell(CCorvaneGridCtrl::ColTo), cell(CCorvaneGridCtrl::ColDateTime)});

        app::InjectWorkerFault(app::WorkerStep::Preview, static_cast<std::uint64_t>(m_rowId));
        const std::vector<OlmArchiveEntry>& entries = m_reader.m_scanner.m_entries;
        if (row->locator.entryIndex >= entries.size()) return 1;
        const OlmArchiveEntry entry = entries[row->locator.entryIndex];
        if (entry.name.find(u".xml") == std::u16string::npos) return 1;

        std::optional<EntryBuffer> buffer;
        try {
            buffer = m_reader.m_scanner.ExtractEntry(entry, m_frame->m_strArchivePath);
        } catch (...) {
            return Failed();
        }
        const auto length = static_cast<int>(static_cast<std::uint32_t>(entry.uncompressedSize));
        if (!buffer) return Failed();
        const reader::ItemFileKind kind = reader::PreviewKind(entry.name);
        if (kind == reader::ItemFileKind::Mail) {
            if (m_reader.ParseItemXml(std::move(*buffer), length) == 0) return Failed();
            ShowMail();
            m_reader.ClearDocument();
            return 1;
        }

        // The row's element of a collection file: the ordinal-th child of the
        // root, counted from 1. The file is parsed up to it, one element held
        // at a time; none is shown when there is none. One past a bound was
        // never read: it fails as a damaged file does.
        const std::uint32_t ordinal = row->locator.ordinal;
        bool shown = false;
        bool unread = false;
        const auto read = m_reader.ParseItemXmlChildren(
            std::move(*buffer), length, [&](TiXmlElement* element, std::uint32_t at) {
                if (at != ordinal) return true;
                unread = element == nullptr;
                if (!unread) Show(kind, element);
                shown = true;
                return false;
            });
        if (read == COlmXmlDocument::ChildRead::Failed || unread) return Failed();
        if (!shown) Show(kind, nullptr);
        return 1;
    }

private:
    int Failed()
    {
        m_frame->ShowMessage(kExceptionThrown);
        return 0;
    }

    // The text box, shown and emptied; the Name/Value list too, but hidden
    // for a note; then the item of element, when there is one.
    void Show(reader::ItemFileKind kind, TiXmlElement* element)
    {
        const bool note = kind == reader::ItemFileKind::Notes;
        m_viewer->ShowNotes(true);
        m_viewer->SetNotesText({});
        m_viewer->ShowProperties(!note);
        if (!note) m_viewer->DeleteAllProperties();
        if (element != nullptr) reader::ReadItem(m_reader, kind, element, ShowRecord{this, kind});
    }

    // A record read: the Name/Value list when the read succeeded (a note
    // has none), and the text box from the record's text or else its plain
    // twin; a contact's picture is listed as an attachment.
    struct ShowRecord {
        ItemPreview* self;
        reader::ItemFileKind kind;

        void operator()(const ContactRecord& record, int read) const
        {
            const bool group = kind == reader::ItemFileKind::Groups;
            if (read == 1 && group) self->m_frame->FillGroupMembers();
            if (read == 1 && !group) self->m_frame->FillContactProperties();
            self->ShowNotesText(record.notes ? record.notes : record.notesPlain, record.notesPlain);
            if (!group && record.addPicture) self->m_viewer->AddAttachment(kContactPicture);
        }

        void operator()(const CalendarRecord& record, int read) const
        {
            if (read == 1) self->m_frame->FillCalendarProperties();
            self->ShowNotesText(record.description ? record.description : record.descriptionPlain,
                                record.descriptionPlain);
            MakeCalendarFolder();
        }

        void operator()(const MessageRecord& note, int) const
        {
            self->ShowNotesText(note.body ? note.body : note.htmlBody, note.body);
        }
    };

    void ShowMail()
    {
        reader::ReadMailItem(m_reader, [this](const MessageRecord& mail, int) {
            if (mail.attachments) ShowAttachmentNames(*mail.attachments);
            // A fresh file of our own in the private subfolder, replaced by the page.
            const std::u16string page = m_frame->CreateBlankPreviewFile();
            std::optional<std::size_t> cut;
            if (!page.empty() && COlmItemReader::WriteHtmlBodyFile(page, &mail, &cut) == 1) {
                m_viewer->SetPaneVisibility(true, false);
                m_frame->OnShowPreviewFile(page);
                // Said outside the page, where nothing in the body can hide it.
                if (cut) m_viewer->ShowCutNotice(*cut);
            }
        });
    }

    using Text = std::optional<std::string>;

    // The readable form of chosen, decoded only as far as the text box shows it.
    void ShowNotesText(const Text& chosen, const Text& plainTwin)
    {
        Text visibleText;
        const app::BoxText box = app::DisplayBox(app::ReadableText(chosen, plainTwin, visibleText));
        m_viewer->SetNotesText(box.start, box.fullLength);
    }

    // The names go over as the window's time lets: one hand-over each would
    // keep it busy for minutes with a mail of a million names, and all in
    // one would hold it for seconds. A Stop handled meanwhile ends the list.
    void ShowAttachmentNames(const std::vector<AttachmentEntry>& attachments)
    {
        ui::HandOverInSteps<controls::LineTexts>(
            m_viewer, attachments,
            [](const AttachmentEntry& attachment, controls::LineTexts& names) {
                if (!attachment.name) return false;
                names.Append({Utf8ToCStringLine(attachment.name->c_str())});
                return true;
            },
            [] { return theApp().IsBusy() != 0; },
            [this](const controls::LineTexts& names, std::size_t next, const ui::HandOverBudget& budget) {
                return m_viewer->TakeAttachments(names, next, budget);
            });
    }

    // A folder "temp" in the system temporary folder, as every event preview
    // has always left one; nothing is written into it.
    static void MakeCalendarFolder()
    {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        std::filesystem::create_directory(base / "temp", ec);
    }

    CMainFrame* m_frame;
    CCorvaneStaticViewer* m_viewer;
    COlmItemReader& m_reader;
    int m_rowId;
};

} // namespace

int CMainFrame::OnItemClicked(int rowId)
{
    return ui::Send(this, [&] {
        if (RefuseWhileBusy()) return 0;
        m_nSelectedRow = rowId;
        theApp().SetBusy(1);
        if (m_pFileViewer != nullptr) m_pFileViewer->ResetContents();
        DeleteFolderContents(GetTempFolder());
        theApp().StartWorker([this] { PreviewItemThreadProc(this); });
        return 1;
    });
}

int PreviewItemThreadProc(CMainFrame* frame)
{
    int result = 0;
    try {
        result = ItemPreview(frame, frame->m_nSelectedRow).Run();
    } catch (...) {
        // An exception here would end the program: the preview ends as failed,
        // the document left for the next parse to empty.
        try {
            frame->ShowMessage(kExceptionThrown);
        } catch (...) {
        }
    }
    theApp().SetBusy(0);
    return result;
}
