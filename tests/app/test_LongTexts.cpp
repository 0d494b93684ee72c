// A mail whose subject and sender run to megabytes, through the main window:
// the grid and the preview header show them cut to one line, the preview
// page keeps the whole text.
#include "ListingFixture.h"

#include "app/CCaptionBar.h"
#include "controls/CCorvaneListCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CCorvaneWebBrowser.h"
#include "platform/Text.h"
#include "platform/qt/QtText.h"

using namespace listingtest;

namespace {

constexpr std::size_t kHuge = 3 * 1024 * 1024;

// What a line shows of text: its first units up to the bound, then "…".
QString Cut(const QString& text)
{
    return text.left(static_cast<qsizetype>(platform::kLineTextMax) - 1) + QChar(0x2026);
}

} // namespace

class LongTextsTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }
    CCorvaneGridCtrl* Grid() { return Frame()->GetGrid(); }
    CCorvaneStaticViewer* Viewer() { return Frame()->GetFileViewer(); }

private slots:
    void initTestCase()
    {
        m_instance = apptest::StartMainWindow("longtexts");
        QVERIFY(m_instance != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(Frame()));

        // The subject is UTF-8 (a multi-byte letter up front), the sender's
        // name plain ASCII, so both decoding roads are taken.
        m_subject = "Gr\xC3\xBC\xC3\x9F" "e " + std::string(kHuge, 's');
        m_sender = std::string(kHuge, 'n');
        XmlNode email("email");
        email.Add("OPFMessageCopyHTMLBody", "<p>" + m_subject + "</p>");
        AddAddress(email, "OPFMessageCopyFromAddresses", m_sender, "sender@example.com");
        email.Add("OPFMessageCopySubject", m_subject);
        email.Add("OPFMessageCopyModDate", "2018-03-01T09:00:00");

        const std::filesystem::path archive =
            std::filesystem::path(apptest::TempBase().path().toStdString()) / "long.olm";
        testsupport::ZipWriter zip(archive);
        testsupport::ZipEntryOptions deflated;
        deflated.method = testsupport::ZipMethod::Deflated;
        zip.Add("Local/", "");
        zip.Add("Local/Inbox/", "");
        zip.Add("Local/Inbox/message_00000.xml", MailDocument(std::move(email)), deflated);
        zip.Finish();
        apptest::OpenArchive(QString::fromStdString(archive.string()));
        QVERIFY(!QTest::currentTestFailed());
    }

    void init() { apptest::Shell().Clear(); }

    void listingAndPreviewCutTheLineButNotThePage()
    {
        ListFolder(Frame(), {"Local", "Inbox"});
        QCOMPARE(Grid()->GetRowCount(), 1);
        const QString subject = QString::fromUtf8(m_subject);
        const QString from = QString::fromLatin1(m_sender);
        QCOMPARE(Grid()->GetCellText(0, CCorvaneGridCtrl::ColSubject), Cut(subject));
        QCOMPARE(Grid()->GetCellText(0, CCorvaneGridCtrl::ColFrom), Cut(from));

        ClickRow(Grid(), 0);
        QVERIFY(WaitForWork());
        const CCorvaneStaticViewer::HeaderTexts header = Viewer()->GetHeaderTexts();
        QCOMPARE(header.subject, Cut(subject));
        QCOMPARE(header.from, Cut(from));

        const QByteArray page = QByteArray("\xFF\xFE", 2) + apptest::Utf16Le("<p>" + subject + "</p>");
        QTRY_COMPARE_WITH_TIMEOUT(apptest::ReadAll(Viewer()->Browser()->url().toLocalFile()), page, 20000);
        QVERIFY(apptest::Shell().boxes.empty());
    }

    // The caption bar and the log take what the workers send, whatever its length.
    void captionAndLogLinesAreCut()
    {
        const QString huge(2 * 1024 * 1024, u'c');
        Frame()->OnSetCaptionText(ui::FromQString(huge));
        QCOMPARE(Frame()->GetCaptionBar()->Text(), Cut(huge));
        Frame()->OnSetCaptionText(u"Inbox [1]");
        QCOMPARE(Frame()->GetCaptionBar()->Text(), QStringLiteral("Inbox [1]"));

        CCorvaneListCtrl* log = Frame()->GetLogList();
        Frame()->OnAppendLogLine(ui::FromQString(huge));
        QCOMPARE(log->GetItemText(log->GetItemCount() - 1), Cut(huge));
    }

private:
    std::unique_ptr<CInstanceMutex> m_instance;
    std::string m_subject;
    std::string m_sender;
};

LUMERIS_APP_TEST_MAIN(LongTextsTest)
#include "test_LongTexts.moc"
