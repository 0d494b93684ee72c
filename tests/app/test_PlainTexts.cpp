// Archive, file and folder names and item texts that look like markup are shown as text in every
// place of the main window, the search dialog and the message boxes.
#include "ListingFixture.h"

#include "app/CCorvaneSearchFilesDlg.h"
#include "controls/CCorvaneGridCtrl.h"
#include "tests/controls/ShownText.h"

#include <QDir>
#include <QMessageBox>

using namespace listingtest;

namespace {

// One value per place it comes from; each would draw (and read) an image if
// it were taken as markup. Names of files and folders hold no "/".
struct Hostile {
    // from names the place a value is put and also becomes that value's data row tag in
    // valuesShowAsText_data; value is the text put there.
    const char* from;
    const char* value;
};
// Each entry is used twice: initTestCase puts its value somewhere in the window, the search dialog
// or a message box, and valuesShowAsText checks it as one data row. An entry whose value
// initTestCase never puts anywhere fails with "shown nowhere".
constexpr Hostile kHostile[] = {
    {"archive file name", "<img src=archive.png>mail"},
    {"folder name", "<img src=folder.png>Inbox"},
    {"subject", "<img src=\"file:///etc/hostname\">Lunch"},
    {"sender", "<b>Anna</b><img src=sender.png>"},
    {"recipient", "<i>Jan</i><img src=recipient.png>"},
    {"attachment name", "<img src=attachment.png>report.pdf"},
    {"first name", "<img src=\"file:///etc/hostname\">Ann"},
    {"company", "<table><tr><td><img src=company.png>Berg</td></tr></table>"},
    {"home city", "<a href=\"https://example.org\"><img src=city.png>Bonn</a>"},
    {"notes", "<img src=notes.png>Met at the fair"},
    {"category", "<u>Family</u><img src=category.png>"},
    {"searched folder", "<img src=searched.png>archives"},
    {"message box", "<img src=box.png> cannot be read"},
};

// Returns the value of the first entry whose from matches exactly. A name not in the table falls
// through to an empty string, so initTestCase must spell each name as the table does.
std::string Value(const char* from)
{
    for (const Hostile& hostile : kHostile)
        if (std::string_view(hostile.from) == from) return hostile.value;
    return {};
}

QString QValue(const char* from)
{
    return QString::fromStdString(Value(from));
}

} // namespace

class PlainTextsTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }

    // Appends rather than replaces, so m_texts grows over the whole walk. Each call records what
    // root shows at that moment, which is why initTestCase collects after each step before the
    // next step replaces the view.
    void Collect(const QWidget* root) { m_texts += shown::TextsOf(root); }

private slots:
    // Walks one archive of hostile values through the window, collecting every text handed to Qt.
    void initTestCase()
    {
        m_instance = apptest::StartMainWindow("plaintexts");
        QVERIFY(m_instance != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(Frame()));

        // One mail whose attachment name, sender, recipient and subject all hold table values. The
        // body's markup is not in the table, so it is not checked.
        XmlNode email("email");
        email.Add("OPFMessageCopyAttachmentList")
            .Add("messageAttachment")
            .Attr("OPFAttachmentName", Value("attachment name"))
            .Attr("OPFAttachmentContentType", "application/pdf");
        email.Add("OPFMessageCopyHTMLBody", "<p>noon</p>");
        AddAddress(email, "OPFMessageCopyFromAddresses", Value("sender"), "anna@example.com");
        AddAddress(email, "OPFMessageCopyToAddresses", Value("recipient"), "jan@example.de");
        email.Add("OPFMessageCopySubject", Value("subject"));
        email.Add("OPFMessageCopyModDate", "2018-06-21T10:30:00");
        XmlNode contacts("contacts");
        XmlNode& contact = contacts.Add("contact");
        contact.Add("OPFContactCopyFirstName", Value("first name"));
        contact.Add("OPFContactCopyBusinessCompany", Value("company"));
        contact.Add("OPFContactCopyHomeCity", Value("home city"));
        contact.Add("OPFContactCopyNotesPlain", Value("notes"));
        contact.Add("OPFMessageCopyCategoryList").Add("category").Attr("OPFCategoryCopyName", Value("category"));

        const QDir base(apptest::TempBase().path());
        // The folder and the archive's own file name hold markup too, so the folder tree and any
        // path shown carry it. Neither contains "/", which would split the path.
        const std::string folder = "Local/" + Value("folder name") + "/";
        const auto archive = std::filesystem::path(base.filePath(QValue("archive file name") + ".olm").toStdString());
        {
            // The enclosing block ends the writer before OpenArchive reads the file.
            testsupport::ZipWriter zip(archive);
            zip.Add("Local/", "");
            zip.Add(folder, "");
            zip.Add(folder + "message_00000.xml", MailDocument(std::move(email)));
            zip.Add("Local/Address Book/", "");
            zip.Add("Local/Address Book/Contacts.xml", Document(std::move(contacts)));
            zip.Finish();
        }
        apptest::OpenArchive(QString::fromStdString(archive.string()));
        Collect(Frame());

        // Listing the folder puts the mail's texts into the grid. Clicking row 0 previews the
        // mail, and WaitForWork must succeed before collecting so that the preview already shows
        // it.
        ListFolder(Frame(), {"Local", QValue("folder name")});
        Collect(Frame());
        ClickRow(Frame()->GetGrid(), 0);
        QVERIFY(WaitForWork());
        Collect(Frame());

        ListFolder(Frame(), {"Local", "Address Book"});
        ClickRow(Frame()->GetGrid(), 0);
        QVERIFY(WaitForWork());
        Collect(Frame());

        // The folder is named by a table value and queued in Shell().paths as the answer the
        // Browse button gets, so the dialog shows that path.
        const QString searched = base.filePath(QValue("searched folder"));
        QVERIFY(QDir().mkpath(searched));
        apptest::Shell().paths.push_back(searched);
        // WhenModal is set up before DoModal because DoModal blocks until the dialog ends; the
        // handler runs inside it, browses, then collects the dialog's texts.
        apptest::WhenModal<CCorvaneSearchFilesDlg>([this](CCorvaneSearchFilesDlg* dialog) {
            apptest::Click(dialog->BrowseButton());
            Collect(dialog);
        });
        CCorvaneSearchFilesDlg search(Frame());
        search.DoModal();

        // The program's own message box, not the recording stand-in.
        apptest::WhenModal<QMessageBox>([this](QMessageBox* box) { Collect(box); });
        // Shown through Shell().real so that a real QMessageBox is built and its texts are
        // collected.
        apptest::Shell().real.messageBox(Frame(), QValue("message box"), QMessageBox::Warning, QMessageBox::Ok);
    }

    void valuesShowAsText_data()
    {
        QTest::addColumn<QString>("value");
        for (const Hostile& hostile : kHostile) QTest::newRow(hostile.from) << QString::fromUtf8(hostile.value);
    }

    // A collected text may hold the value's characters only if the form shown::Shown gives for
    // that text in its format also contains them. For example, a rich-text label holding the
    // sender value would draw "Anna" in bold; the shown form then lacks the value, and the check
    // fails naming the place.
    void valuesShowAsText()
    {
        QFETCH(QString, value);
        int shownAsText = 0;
        for (const shown::Text& text : std::as_const(m_texts)) {
            const bool asText = shown::Shown(text.text, text.format).contains(value);
            QVERIFY2(asText || !text.text.contains(value), qPrintable(text.where + " draws as markup: " + text.text));
            if (asText) ++shownAsText;
        }
        QVERIFY2(shownAsText > 0, "shown nowhere"); // the walk reached the value's places
    }

private:
    std::unique_ptr<CInstanceMutex> m_instance;
    QList<shown::Text> m_texts;
};

LUMERIS_APP_TEST_MAIN(PlainTextsTest)
#include "test_PlainTexts.moc"
