// Item preview through the main window: a click on a grid row shows the
// item's header, attachments, page, Name/Value list or text; the preview
// files stay in the private subfolder; a damaged item says so; huge notes
// are cut and many attachment names go over in batches.
#include "ListingFixture.h"

#include "app/AppTexts.h"
#include "app/ItemDisplay.h"
#include "app/PropertyLists.h"
#include "app/WorkerFaults.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CCorvaneWebBrowser.h"
#include "controls/CTabWnd.h"
#include "platform/Text.h"
#include "platform/qt/QtText.h"
#include "reader/PreviewPage.h"
#include "tests/support/LargestAllocation.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

#include <fstream>
#include <stdexcept>

using namespace listingtest;
using Row = CCorvaneStaticViewer::PropertyRow;

namespace {

// A mail of `names` attachment names, or a group of as many members.
std::pair<std::string, std::string> LongList(bool group, int count)
{
    if (group) {
        XmlNode root("groups");
        XmlNode& members = root.Add("group").Add("OPFGroupCopyMemberList");
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            members.Add("groupMember")
                .Attr("OPFContactEmailAddressAddress", "m" + n + "@example.com")
                .Attr("OPFContactEmailAddressName", "Member " + n)
                .Attr("OPFContactEmailAddressType", "0");
        }
        return {"Local/Long/Groups.xml", Document(std::move(root))};
    }
    XmlNode email("email");
    XmlNode& list = email.Add("OPFMessageCopyAttachmentList");
    for (int i = 0; i < count; ++i) list.Add("messageAttachment").Attr("OPFAttachmentName", "Member " + std::to_string(i));
    return {"Local/Long/m1.xml", MailDocument(std::move(email))};
}

// A page as the program writes it: FF FE, then UTF-16LE.
QByteArray Utf16LePage(const QString& text)
{
    return QByteArray("\xFF\xFE", 2) + apptest::Utf16Le(text);
}

// Writes an archive of the given entries (name, content), every header ZIP64,
// and opens it in the main window.
void OpenOwnArchive(const char* name, const std::vector<std::pair<std::string, std::string>>& entries)
{
    const auto path = std::filesystem::path(apptest::TempBase().path().toStdString()) / name;
    {
        testsupport::ZipWriter zip(path);
        testsupport::ZipEntryOptions o;
        o.zip64 = true;
        for (const auto& [entry, content] : entries) zip.Add(entry, content, o);
        zip.Finish();
    }
    apptest::OpenArchive(QString::fromStdString(path.string()));
}

} // namespace

class ItemPreviewTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }
    CCorvaneGridCtrl* Grid() { return Frame()->GetGrid(); }
    CCorvaneStaticViewer* Viewer() { return Frame()->GetFileViewer(); }
    QString PreviewFolder() { return ui::ToQString(Frame()->GetTempFolder()); }

    void List(const QStringList& labels) { ListFolder(Frame(), labels); }

    void Preview(int rowId)
    {
        ClickRow(Grid(), rowId);
        QVERIFY(WaitForWork());
        QCOMPARE(Frame()->GetOutputTabs()->GetActiveTab(), CTabWnd::kFileViewerTab);
    }

    QString Property(const QString& name)
    {
        for (const Row& row : Viewer()->GetProperties())
            if (row.name == name) return row.value;
        return QStringLiteral("<missing>");
    }

    // "name: value" per row of the Name/Value list.
    QStringList Properties()
    {
        QStringList rows;
        for (const Row& row : Viewer()->GetProperties()) rows << row.name + ": " + row.value;
        return rows;
    }

    QStringList PreviewFiles() { return QDir(PreviewFolder()).entryList(QDir::Files); }

private slots:
    void initTestCase()
    {
        // The system temporary folder, where an event preview leaves "temp".
        m_systemTemp = apptest::TempBase().path() + "/system";
        QVERIFY(QDir().mkpath(m_systemTemp));
        qputenv("TMPDIR", m_systemTemp.toLocal8Bit());

        m_instance = StartWithArchive("preview", "preview.olm", m_archive);
        QVERIFY(m_instance != nullptr);
    }

    void init() { apptest::Shell().Clear(); }

    void cleanup()
    {
        theApp().SetBusy(0);
        QVERIFY(WaitForWork());
        app::g_workerFault = nullptr;
    }

    void mailShowsHeaderAttachmentsAndPage()
    {
        List({"Local", "Inbox"});
        Preview(0);
        const auto header = Viewer()->GetHeaderTexts();
        QCOMPARE(header.subject, QStringLiteral("Lunch plans"));
        QCOMPARE(header.from, QStringLiteral("Anna Berg<anna@example.com>"));
        QCOMPARE(header.to, QStringLiteral("Jan M\u00fcller<jan@example.de>,Eva<eva@example.org>"));
        QCOMPARE(header.date, QStringLiteral("21/06/2018 12:30:00"));
        // The attachment without a name is passed over; names are UTF-8.
        QCOMPARE(Viewer()->AttachmentNames(), (QStringList{"Quarterly report.pdf", "Budget \u00dcbersicht.xlsx"}));
        QVERIFY(Viewer()->Notes()->isHidden());
        QVERIFY(Viewer()->Properties()->isHidden());
        QVERIFY(!Viewer()->Browser()->isHidden());

        // The browser shows the mail's page, a file of the private subfolder.
        const QByteArray mailPage = Utf16LePage("<html><body><p>Caf\u00e9 at noon</p></body></html>");
        QTRY_COMPARE_WITH_TIMEOUT(apptest::ReadAll(Viewer()->Browser()->url().toLocalFile()), mailPage, 10000);
        const QFileInfo page(Viewer()->Browser()->url().toLocalFile());
        QCOMPARE(page.absolutePath() + "/", PreviewFolder());
        QVERIFY(page.fileName().startsWith("Tmp") && page.fileName().endsWith(".html"));
        QCOMPARE(theApp().IsBusy(), 0);
    }

    void eachPreviewEmptiesTheSubfolderAndKeepsItsBlankPage()
    {
        List({"Local", "Inbox"});
        Preview(0);
        const QStringList mailFiles = PreviewFiles();
        QCOMPARE(mailFiles.size(), 2);  // the blank page and the mail's page

        List({"Local", "Notes"});
        Preview(0);
        // The earlier files are gone; the blank page is still there for the
        // browser, which loads it after the worker has gone on.
        const QStringList files = PreviewFiles();
        QCOMPARE(files.size(), 1);
        QVERIFY(!mailFiles.contains(files.front()));
        QCOMPARE(apptest::ReadAll(PreviewFolder() + files.front()),
                 Utf16LePage("<html><head><title></title></head><body></body></html>"));
    }

    void contactShowsItsSixtySixRows()
    {
        List({"Local", "Address Book"});
        Preview(0);
        QCOMPARE(Viewer()->GetProperties().size(), 66);
        QCOMPARE(Property("Full Name"), QStringLiteral("Ann Berg Ann Berg "));
        QCOMPARE(Property("Company"), QStringLiteral("Berg & S\u00f6hne"));
        QCOMPARE(Property("Mobile Phone Number"), QStringLiteral("+49 170 1234567"));
        QCOMPARE(Property("Note"), QStringLiteral("Met at the fair in M\u00fcnchen"));
        QCOMPARE(Property("Birthday"), QStringLiteral("1965,07,04"));  // before 1970, shown
        QCOMPARE(Property("Wedding Anniversary"), QStringLiteral("4501,05,06"));
        QCOMPARE(Property("Age"), QStringLiteral("53"));
        QCOMPARE(Property("Categories"), QStringLiteral("Family,Work"));
        QCOMPARE(Property("Group Name"), QString());
        QCOMPARE(Viewer()->GetNotesText(), QStringLiteral("Met at the fair in M\u00fcnchen"));
        QCOMPARE(Viewer()->AttachmentNames(), QStringList{"ContactPicture.jpg"});
        QVERIFY(!Viewer()->Notes()->isHidden());
        QVERIFY(!Viewer()->Properties()->isHidden());
        QCOMPARE(Viewer()->GetHeaderTexts().subject, QStringLiteral("Ann"));

        // Only a display name and a last name: every other value is empty,
        // and so are the text box and the attachment list.
        Preview(1);
        const QList<Row> rows = Viewer()->GetProperties();
        QCOMPARE(rows.size(), 66);
        for (const Row& row : rows) {
            const QString expected = row.name == "Full Name"             ? QStringLiteral("Dr. Eva Nilsson ")
                                     : row.name == "Display Name prefix" ? QStringLiteral("Dr. Eva")
                                                                         : QString();
            QCOMPARE(row.value, expected);
        }
        QCOMPARE(Viewer()->GetNotesText(), QString());
        QVERIFY(Viewer()->AttachmentNames().isEmpty());
    }

    void groupShowsItsMembers()
    {
        List({"Local", "Address Book"});
        Preview(3);
        QCOMPARE(Properties(), (QStringList{"Anna Berg: SMTP,anna@example.com", "Jan M\u00fcller: SMTP,jan@example.de"}));
        QCOMPARE(Viewer()->GetNotesText(), QStringLiteral("The project team"));
        QVERIFY(Viewer()->AttachmentNames().isEmpty());
        Preview(4);
        QVERIFY(Viewer()->GetProperties().isEmpty());
    }

    void eventShowsItsFifteenRows()
    {
        QDir(m_systemTemp).rmdir("temp");
        List({"Local", "Calendar"});
        Preview(0);
        QCOMPARE(Properties(), (QStringList{
                                    "Time Zone String: Europe/Berlin",
                                    "Appointment Start: 20180704T163000",
                                    "Appointment End: 20180704T173000",
                                    "Location: Salle \u00e0 Z\u00fcrich",
                                    "Show As: STATUS:CONFIRMED",
                                    "Organizer: anna@example.com",
                                    "Alarm Minutes: 15",
                                    "To Attendee's: Jan<jan@example.de>",
                                    "Summary: R\u00e9union d'\u00e9quipe",
                                    "Description: Plain description",
                                    "Modify date: 2018,06,21",
                                    "Is Recurring: 1",
                                    "Recurrence Start Date: 1965,07,04",
                                    "Recurrence End Date: ",
                                    "All Day Event: 0",
                                }));
        // The description is HTML: its plain twin shows instead.
        QCOMPARE(Viewer()->GetNotesText(), QStringLiteral("Plain description"));
        QVERIFY(QFileInfo(m_systemTemp + "/temp").isDir());

        // Free/busy 4, no reminder, a date past 9999 once local.
        Preview(1);
        QCOMPARE(Property("Show As"), QString());
        QCOMPARE(Property("Alarm Minutes"), QString());
        QCOMPARE(Property("Appointment Start"), QStringLiteral("Invalid DateTime"));
        QCOMPARE(Property("Modify date"), QStringLiteral("Invalid DateTime"));
        QCOMPARE(Property("Is Recurring"), QStringLiteral("0"));
        QCOMPARE(Property("All Day Event"), QStringLiteral("0"));
        QCOMPARE(Viewer()->GetHeaderTexts().date, QStringLiteral("Invalid DateTime"));
    }

    void noteShowsItsText()
    {
        List({"Local", "Notes"});
        Preview(0);
        QCOMPARE(Viewer()->GetNotesText(), QStringLiteral("Milk, K\u00e4se, bread"));
        QVERIFY(!Viewer()->Notes()->isHidden());
        QVERIFY(Viewer()->Properties()->isHidden());
        QVERIFY(Viewer()->AttachmentNames().isEmpty());
        Preview(1);  // no plain text: the rich text, as it reads
        QCOMPARE(Viewer()->GetNotesText(), QStringLiteral("Rich"));
    }

    void aRowClickWhilePreviewRunsIsRefused()
    {
        List({"Local", "Inbox"});
        ClickRow(Grid(), 0);
        QCOMPARE(theApp().IsBusy(), 1);  // the worker waits for this thread
        ClickRow(Grid(), 1);
        QCOMPARE(apptest::Shell().Texts(), QStringList{app::text::kStopToContinue});
        QCOMPARE(Grid()->SelectedRowId(), 1);
        QVERIFY(WaitForWork());
        QCOMPARE(Viewer()->GetHeaderTexts().subject, QStringLiteral("Lunch plans"));
    }

    void aDamagedItemSaysExceptionThrown()
    {
        List({"Local", "Inbox"});
        // The file changes on disk after the listing: the mail no longer parses.
        const OlmArchiveEntry entry = Frame()->m_itemReader.m_scanner.m_entries[Layout::kInboxMailA];
        std::string original(static_cast<std::size_t>(entry.compressedSize), '\0');
        {
            std::fstream file(m_archive, std::ios::in | std::ios::out | std::ios::binary);
            file.seekg(static_cast<std::streamoff>(entry.dataOffset));
            file.read(original.data(), static_cast<std::streamsize>(original.size()));
            file.seekp(static_cast<std::streamoff>(entry.dataOffset));
            file.write("\0\0\0\0", 4);
        }
        Preview(0);
        {
            std::fstream file(m_archive, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(entry.dataOffset));
            file.write(original.data(), static_cast<std::streamsize>(original.size()));
        }
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Exception Thrown"});
        const apptest::RecordedBox& box = apptest::Shell().boxes.front();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.parent, static_cast<QWidget*>(Frame()));
        QVERIFY(box.onUiThread);
        QCOMPARE(theApp().IsBusy(), 0);
        QCOMPARE(Viewer()->GetHeaderTexts().subject, QStringLiteral("Lunch plans"));
        QVERIFY(Viewer()->AttachmentNames().isEmpty());

        Preview(0);  // whole again
        QVERIFY(apptest::Shell().boxes.size() == 1);
        QCOMPARE(Viewer()->AttachmentNames().size(), 2);
    }

    // An exception on the worker's thread ends the preview, not the program.
    void aWorkerExceptionEndsThePreview()
    {
        List({"Local", "Inbox"});
        app::g_workerFault = [](app::WorkerStep step, std::uint64_t) {
            if (step == app::WorkerStep::Preview) throw std::runtime_error("injected");
        };
        Preview(1);
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Exception Thrown"});
        QCOMPARE(theApp().IsBusy(), 0);
        QCOMPARE(Grid()->GetRowCount(), 3);
        QCOMPARE(Viewer()->GetHeaderTexts().subject, QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln"));

        app::g_workerFault = nullptr;
        Preview(0);
        QCOMPARE(Viewer()->AttachmentNames().size(), 2);
    }

    // Notes and descriptions stored as HTML read as text in the text box and
    // the Name/Value list; a plain twin is shown where there is one; plain
    // text stays as it is, stray "<" and all. Runs last: it opens its own archive.
    void htmlNotesShowReadableText()
    {
        const std::string word =
            "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><head><style>p{margin:0}</style></head>"
            "<body><p class=MsoNormal>Call &amp; visit<o:p></o:p></p><p class=MsoNormal>after 5&nbsp;pm</p></body></html>";
        XmlNode contacts("contacts");
        XmlNode& onlyHtml = contacts.Add("contact");
        onlyHtml.Add("OPFContactCopyDisplayName", "Html only");
        onlyHtml.Add("OPFContactCopyNotes", word);
        XmlNode& twin = contacts.Add("contact");
        twin.Add("OPFContactCopyDisplayName", "With twin");
        twin.Add("OPFContactCopyNotes", word);
        twin.Add("OPFContactCopyNotesPlain", "Plain twin");
        XmlNode& plain = contacts.Add("contact");
        plain.Add("OPFContactCopyDisplayName", "Plain");
        plain.Add("OPFContactCopyNotes", "a <b> c < d & <p>");
        XmlNode groups("groups");
        XmlNode& group = groups.Add("group");
        group.Add("OPFGroupCopyDisplayName", "Html group");
        group.Add("OPFGroupCopyNotes", "<p>Team&nbsp;notes</p>");
        XmlNode events("appointments");
        XmlNode& event = events.Add("appointment");
        event.Add("OPFCalendarEventCopySummary", "Html event");
        event.Add("OPFCalendarEventCopyDescription", word);
        event.Add("OPFCalendarEventCopyDescriptionPlain", "<div>Agenda<br>Minutes</div>");

        OpenOwnArchive("html-notes.olm", {{"Local/", ""},
                                          {"Local/Address Book/", ""},
                                          {"Local/Address Book/Contacts.xml", Document(std::move(contacts))},
                                          {"Local/Address Book/Groups.xml", Document(std::move(groups))},
                                          {"Local/Calendar/", ""},
                                          {"Local/Calendar/Calendar.xml", Document(std::move(events))}});
        const QString readable = QStringLiteral("Call & visit\nafter 5 pm");

        List({"Local", "Address Book"});
        Preview(0);
        QCOMPARE(Viewer()->GetNotesText(), readable);
        QCOMPARE(Property("Note"), readable);
        Preview(1);
        QCOMPARE(Viewer()->GetNotesText(), QStringLiteral("Plain twin"));
        QCOMPARE(Property("Note"), QStringLiteral("Plain twin"));
        Preview(2);
        QCOMPARE(Viewer()->GetNotesText(), QStringLiteral("a <b> c < d & <p>"));
        QCOMPARE(Property("Note"), QStringLiteral("a <b> c < d & <p>"));
        Preview(3);
        QCOMPARE(Viewer()->GetNotesText(), QStringLiteral("Team notes"));

        List({"Local", "Calendar"});
        Preview(0);
        // The plain twin is HTML as well: the description's visible text.
        QCOMPARE(Viewer()->GetNotesText(), readable);
        QCOMPARE(Property("Description"), QStringLiteral("Agenda\nMinutes"));
    }

    // A note, a description and a contact's notes just above the text box's
    // bound show their start and a last line with their whole length; the
    // Name/Value list shows the start of the same text. Opens its own archive.
    void notesAboveTheBoundAreCut()
    {
        // Two bytes for the umlaut, one character: the length counts characters.
        const std::string sentence = "Notiz \xC3\xA4 " + std::string(44, 'x') + ". ";
        const std::size_t sentenceLength = 54;
        std::string text;
        for (std::size_t length = 0; length <= platform::kBoxTextMax; length += sentenceLength) text += sentence;
        text += "The end";
        const QString whole = QString::fromUtf8(text);
        const QString expectedLast = QLocale().toString(static_cast<qlonglong>(whole.size()));

        XmlNode notes("notes");
        notes.Add("note").Add("OPFNoteCopyNonHTMLText", text);
        XmlNode events("appointments");
        events.Add("appointment").Add("OPFCalendarEventCopyDescriptionPlain", text);
        XmlNode contacts("contacts");
        contacts.Add("contact").Add("OPFContactCopyNotesPlain", text);
        OpenOwnArchive("huge-notes.olm", {{"Local/", ""},
                                          {"Local/Notes/", ""},
                                          {"Local/Notes/Notes.xml", Document(std::move(notes))},
                                          {"Local/Calendar/", ""},
                                          {"Local/Calendar/Calendar.xml", Document(std::move(events))},
                                          {"Local/Address Book/", ""},
                                          {"Local/Address Book/Contacts.xml", Document(std::move(contacts))}});

        for (const char* folder : {"Notes", "Calendar", "Address Book"}) {
            List({"Local", folder});
            Preview(0);
            const QString shown = Viewer()->GetNotesText();
            QVERIFY2(shown.left(platform::kBoxTextMax) == whole.left(platform::kBoxTextMax), folder);
            const QString last = shown.mid(platform::kBoxTextMax);
            QVERIFY2(last.startsWith(u'\n') && last.count(u'\n') == 1, qPrintable(last));
            QVERIFY2(last.contains(expectedLast), qPrintable(last));
        }
        QCOMPARE(Property("Note"), whole.left(platform::kLineTextMax - 1) + QChar(platform::kLineEllipsis));
    }

    // A mail with many attachments: every name arrives, in order, in a few
    // hand-overs rather than one per name. Opens its own archive.
    void manyAttachmentNamesArriveInBatches()
    {
        constexpr int kNames = 20'000;
        XmlNode email("email");
        XmlNode& list = email.Add("OPFMessageCopyAttachmentList");
        QStringList expected;
        for (int i = 0; i < kNames; ++i) {
            const std::string name = "Anlage " + std::to_string(i) + (i % 2 == 0 ? " \xC3\xBC.pdf" : ".txt");
            list.Add("messageAttachment").Attr("OPFAttachmentName", name);
            expected << QString::fromUtf8(name);
        }
        email.Add("OPFMessageCopySubject", "Many attachments");
        OpenOwnArchive("many-attachments.olm",
                       {{"Local/", ""}, {"Local/Inbox/", ""}, {"Local/Inbox/m1.xml", MailDocument(std::move(email))}});

        List({"Local", "Inbox"});
        QSignalSpy inserted(Viewer()->Attachments()->model(), &QAbstractItemModel::rowsInserted);
        Preview(0);
        QCOMPARE(Viewer()->AttachmentNames(), expected);
        QVERIFY2(inserted.size() < 100, qPrintable(QString::number(inserted.size())));
        QCOMPARE(Viewer()->GetHeaderTexts().subject, QStringLiteral("Many attachments"));
    }

    // A group's members and a mail's attachment names go over in steps, the
    // first at once, with the window's turn between any two; a Stop handled
    // meanwhile ends the list there. Opens its own archive.
    void longListsGoOverInStepsThatAStopEnds_data()
    {
        QTest::addColumn<bool>("group");
        QTest::newRow("group members") << true;
        QTest::newRow("attachment names") << false;
    }

    void longListsGoOverInStepsThatAStopEnds()
    {
        QFETCH(bool, group);
        constexpr int kCount = 30'000;
        const auto [entry, document] = LongList(group, kCount);
        OpenOwnArchive("long-list.olm", {{"Local/", ""}, {"Local/Long/", ""}, {entry, document}});
        List({"Local", "Long"});
        QAbstractItemModel* model = group ? Viewer()->Properties()->model() : Viewer()->Attachments()->model();

        // Turns of the window's event loop, counted at each hand-over's rows.
        int turns = 0;
        QTimer turn;
        connect(&turn, &QTimer::timeout, this, [&turns] { ++turns; });
        turn.start(0);
        QList<int> turnsAt;
        QList<int> rowsAt;
        const auto watch = connect(model, &QAbstractItemModel::rowsInserted, this,
                                   [&](const QModelIndex&, int first, int last) {
                                       turnsAt << turns;
                                       rowsAt << last - first + 1;
                                   });
        Preview(0);
        QVERIFY2(rowsAt.size() >= 2, qPrintable(QString::number(rowsAt.size())));
        QCOMPARE(rowsAt.front(), 1);  // the first step goes at once
        for (qsizetype i = 1; i < turnsAt.size(); ++i) QVERIFY(turnsAt[i] > turnsAt[i - 1]);
        QCOMPARE(model->rowCount(), kCount);
        QCOMPARE(model->index(kCount - 1, 0).data().toString(), QStringLiteral("Member %1").arg(kCount - 1));
        if (group) QCOMPARE(model->index(kCount - 1, 1).data().toString(), QStringLiteral("SMTP,m%1@example.com").arg(kCount - 1));
        disconnect(watch);

        // Stop (its question answered) as the first rows arrive.
        connect(model, &QAbstractItemModel::rowsInserted, this, [] { theApp().SetBusy(0); });
        Preview(0);
        QVERIFY2(model->rowCount() < kCount, qPrintable(QString::number(model->rowCount())));
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Member 0"));
        disconnect(model, &QAbstractItemModel::rowsInserted, this, nullptr);
    }

    // The Full Name row of a contact whose name parts are megabytes long
    // decodes only what the row shows: no block near a part's size is made.
    void fullNameDecodesOnlyWhatShows_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<int>("displayLength");
        QTest::newRow("legacy bytes") << QByteArray(3'000'000, '\xE9') << 3;
        QTest::newRow("UTF-8") << QByteArray("\xC3\xA9").repeated(1'500'000) << 3;
        // Display name and blank fill the line but for one unit: the first
        // name's first character, a pair, cannot show whole.
        QTest::newRow("pair at the cut") << QByteArray("\xF0\x9F\x98\x80").repeated(800'000)
                                         << static_cast<int>(platform::kLineTextMax) - 3;
    }

    void fullNameDecodesOnlyWhatShows()
    {
        QFETCH(QByteArray, first);
        QFETCH(int, displayLength);
        ContactRecord contact;
        contact.displayName = std::string(static_cast<std::size_t>(displayLength), 'D');
        contact.firstName = first.toStdString();
        contact.lastName = std::string(2'000'000, 'L');
        const QString whole =
            app::DisplayText(contact.displayName) + ' ' + app::DisplayText(contact.firstName) + ' ' +
            app::DisplayText(contact.lastName) + ' ';
        app::PropertyRows rows;
        const std::size_t largest = testsupport::LargestAllocationOf([&] { app::AppendContactProperties(contact, rows); });
        QVERIFY2(largest < 256 * 1024, qPrintable(QString::number(largest)));
        QCOMPARE(rows.front().name, QStringLiteral("Full Name"));
        QCOMPARE(rows.front().value, ui::ToLine(whole));
    }

    // A body past the page's bound: whatever the body leaves open where the
    // page is cut, a line under the page, outside it, says that the message
    // was cut and how long it is. An uncut mail has no such line, and the
    // next item's preview takes it away. Opens its own archive.
    void aCutMailSaysSoUnderThePage()
    {
        const std::vector<std::string> openings = {
            "<!--", "<p title='", "<script>",
            // Shapes a model of the browser's reading would have to know:
            // CDATA in foreign content, a double-escaped script, a comment
            // ended by "--!>", an attribute named ="x.
            "<svg><![CDATA[", "<script><!--<script>", "<!-- a --!>", "<p =\"x",
            // Ancestors that would hide a line in the page.
            "<div style=\"display:none\">", "<details><p>"};
        std::vector<std::pair<std::string, std::string>> entries = {{"Local/", ""}, {"Local/Inbox/", ""}};
        std::vector<std::size_t> lengths;
        for (std::size_t i = 0; i < openings.size(); ++i) {
            const std::string body = "<html><body><p>Start</p>" + openings[i] +
                                     std::string(reader::kPageTextMax, 'x') + "<p>End</p></body></html>";
            lengths.push_back(body.size());
            XmlNode email("email");
            email.Add("OPFMessageCopyHTMLBody", body);
            entries.emplace_back("Local/Inbox/m" + std::to_string(i) + ".xml", MailDocument(std::move(email)));
        }
        XmlNode whole("email");
        whole.Add("OPFMessageCopyHTMLBody", "<html><body><p>Whole</p></body></html>");
        entries.emplace_back("Local/Inbox/whole.xml", MailDocument(std::move(whole)));
        OpenOwnArchive("cut-bodies.olm", entries);
        List({"Local", "Inbox"});
        const int wholeRow = static_cast<int>(openings.size());

        CCorvaneWebBrowser* browser = Viewer()->Browser();
        auto* notice = browser->findChild<QLabel*>("cutNotice");
        QVERIFY(notice != nullptr);
        for (int row = 0; row < wholeRow; ++row) {
            const char* opening = openings[static_cast<std::size_t>(row)].c_str();
            Preview(row);
            QVERIFY2(notice->isVisible(), opening);
            QCOMPARE(notice->text(), ui::ToQString(reader::PageCutNote(lengths[static_cast<std::size_t>(row)])));
            // In the browser's view, beside the page's drawing child, not over it.
            QVERIFY2(browser->rect().contains(notice->geometry()) && notice->height() > 0, opening);
            QVERIFY(browser->focusProxy() != nullptr);
            QVERIFY2(!notice->geometry().intersects(browser->focusProxy()->geometry()), opening);

            Preview(wholeRow);
            QVERIFY2(!notice->isVisible(), opening);
            QVERIFY(!browser->CutNoticeShown());
        }
    }

private:
    std::unique_ptr<CInstanceMutex> m_instance;
    std::filesystem::path m_archive;
    QString m_systemTemp;
};

LUMERIS_APP_TEST_MAIN(ItemPreviewTest)
#include "test_ItemPreview.moc"
