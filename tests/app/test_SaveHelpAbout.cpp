// The Save, Help and About commands through the main window: Save's three
// refusals, Help opening the help page through the shell, the About box and
// the addresses its links open.
#include "AppTestHarness.h"
#include "DialogDriver.h"

#include "app/AppSettings.h"
#include "app/AppTexts.h"
#include "app/CCorvaneAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CommandIds.h"
#include "controls/CCheckTreeCtrl.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

using namespace app;

class SaveHelpAboutTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }
    CCheckTreeCtrl* Tree() { return Frame()->GetFolderTree(); }

    // Clears the shell's records, triggers Save and returns the texts of the boxes Save raised, in
    // order. An empty list means Save raised no box.
    QStringList SaveBoxes()
    {
        apptest::Shell().Clear();
        Frame()->GetCommand(ID_RIBBON_SAVE)->trigger();
        return apptest::Shell().Texts();
    }

    // What one showing of the About box shows.
    struct AboutTexts {
        // Holds everything one showing reads, compared as a whole by the defaulted == to prove
        // that a later showing is the same.
        QString caption, title, rights, site, support, sales;
        QStringList tips;
        bool hasCloseButton = true;
        bool openAfterKeys = false;
        friend bool operator==(const AboutTexts&, const AboutTexts&) = default;
    };

    // WhenModal is set up before the About command because the dialog runs modally inside
    // trigger(). The handler reads the texts, presses Return and Escape on the dialog and on OK,
    // records whether the dialog stayed open, runs more, and then closes it with OK.
    AboutTexts ShowAbout(const std::function<void(CCorvaneAboutDlg*)>& more = {})
    {
        AboutTexts seen;
        apptest::WhenModal<CCorvaneAboutDlg>([&](CCorvaneAboutDlg* about) {
            seen.caption = about->windowTitle();
            seen.title = about->TitleLabel()->text();
            seen.rights = about->RightsLabel()->text();
            seen.site = about->WebSiteLink()->text();
            seen.support = about->SupportLink()->text();
            seen.sales = about->SalesLink()->text();
            for (QPushButton* link : {about->WebSiteLink(), about->SupportLink(), about->SalesLink()}) {
                seen.tips << link->toolTip();
                QCOMPARE(link->accessibleName(), link->toolTip());
            }
            seen.hasCloseButton = about->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            for (QWidget* target : {static_cast<QWidget*>(about), static_cast<QWidget*>(about->OkButton())}) {
                target->setFocus();
                QTest::keyClick(target, Qt::Key_Return);
                QTest::keyClick(target, Qt::Key_Escape);
            }
            seen.openAfterKeys = about->isVisible();
            if (more) more(about);
            apptest::Click(about->OkButton());
        });
        Frame()->GetCommand(ID_RIBBON_ABOUT)->trigger();
        return seen;
    }

private slots:
    void initTestCase()
    {
        m_instance = apptest::StartMainWindow("savehelpabout");
        QVERIFY(m_instance != nullptr);
    }

    void init() { apptest::Shell().Clear(); }

    // Resets the busy flag even after a failure, so no later test starts out refused.
    void cleanup() { theApp().SetBusy(0); }

    // The refusals come in a fixed order: busy first, even with no file, then no archive in the
    // tree, then no folder checked.
    void saveChecksBusyThenTreeThenChecks()
    {
        Tree()->RemoveAllItems();
        theApp().SetBusy(1);
        // The tree is empty, yet the busy message wins, which shows that busy is checked first.
        QCOMPARE(SaveBoxes(), QStringList{text::kStopToContinue});
        theApp().SetBusy(0);
        QCOMPARE(SaveBoxes(), QStringList{"Please select file."});

        // Builds a tree of four nodes from fake scanner entries: the archive node plus three added
        // by AddEntryFolders. The entries are cleared afterwards so that no scanner state is left.
        Frame()->AddArchiveNode(u"/archive.olm");
        std::vector<OlmArchiveEntry>& entries = Frame()->m_itemReader.m_scanner.m_entries;
        entries = {{u"m1.xml"}, {u"Accounts/Mail/"}, {u"Local/"}};
        theApp().SetBusy(1);
        Frame()->AddEntryFolders();
        theApp().SetBusy(0);
        entries.clear();
        HTREEITEM root = Tree()->GetRootItem();
        QCOMPARE(Tree()->GetCount(), 4);
        // The new folders come checked, so Save meets none of its refusals.
        QVERIFY(SaveBoxes().isEmpty());  // checked folders: nothing refused

        // Unchecking the root leaves nothing checked, which gives the last of Save's three
        // refusals. Its box is an information box parented to the main window.
        Tree()->ApplyCheck(root, 0);
        QCOMPARE(Tree()->CountChecked(), 0);
        QCOMPARE(SaveBoxes(), QStringList{"Please select folder(s) to save."});
        QCOMPARE(apptest::Shell().boxes.front().icon, QMessageBox::Information);
        QCOMPARE(apptest::Shell().boxes.front().parent, static_cast<QWidget*>(Frame()));
        Tree()->RemoveAllItems();
    }

    // Help is not refused while busy: it opens HelpPageUrl once through the shell and shows no
    // box.
    void helpOpensTheHelpPageAlsoWhileBusy()
    {
        theApp().SetBusy(1);
        Frame()->GetCommand(ID_RIBBON_HELP)->trigger();
        QCOMPARE(apptest::Shell().opened.size(), std::size_t{1});
        QCOMPARE(apptest::Shell().opened.front(), HelpPageUrl());
        QVERIFY(apptest::Shell().boxes.empty());
    }

    // A second showing must equal the first field by field. Return and Escape leave the dialog
    // open, and it has no close box.
    void aboutShowsTheSameBoxEveryTime()
    {
        const AboutTexts first = ShowAbout();
        // The caption and the title both show the program's name; the three links show the default
        // addresses as text.
        QCOMPARE(first.caption, QString("Lumeris"));
        QCOMPARE(first.title, QString("Lumeris"));
        QVERIFY(!first.rights.isEmpty());
        QCOMPARE(first.site, QString(kDefaultCompanySite));
        QCOMPARE(first.support, QString(kDefaultSupportAddress));
        QCOMPARE(first.sales, QString(kDefaultSalesAddress));
        QCOMPARE(first.tips, (QStringList{"Company website", "Support email address", "Sales email address"}));
        QVERIFY(!first.hasCloseButton);
        QVERIFY(first.openAfterKeys);
        QVERIFY(ShowAbout() == first);
        QVERIFY(apptest::Shell().boxes.empty());
    }

    void linksOpenThroughTheShell()
    {
        ShowAbout([](CCorvaneAboutDlg* about) {
            apptest::Click(about->WebSiteLink());
            apptest::Click(about->SupportLink());
            apptest::Click(about->SalesLink());
        });
        // The clicks open the three addresses in click order, and the two mail addresses gain a
        // mailto: prefix.
        QCOMPARE(apptest::Shell().opened,
                 (std::vector<QUrl>{QUrl(kDefaultCompanySite), QUrl("mailto:support@lumeris.example"),
                                    QUrl("mailto:sales@lumeris.example")}));
    }

    void linkAddressesAreSafe_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");  // empty: nothing opens
        QTest::newRow("site") << "" << "https://lumeris.example/" << "https://lumeris.example/";
        QTest::newRow("plain http") << "" << "http://lumeris.example/about" << "http://lumeris.example/about";
        QTest::newRow("mail") << "mailto:" << "support@lumeris.example" << "mailto:support@lumeris.example";
        QTest::newRow("added recipients") << "mailto:" << "a@b.example?cc=c@d.example" << "";
        QTest::newRow("two addresses") << "mailto:" << "a@b.example,c@d.example" << "";
        QTest::newRow("blank") << "mailto:" << "a b@c.example" << "";
        QTest::newRow("no domain") << "mailto:" << "support" << "";
        QTest::newRow("script") << "" << "javascript:alert(1)" << "";
        QTest::newRow("local file") << "" << "file:///etc/passwd" << "";
        QTest::newRow("user info") << "" << "http://user:pw@lumeris.example/" << "";
        QTest::newRow("other prefix") << "ftp:" << "lumeris.example" << "";
        QTest::newRow("empty") << "" << "" << "";
    }

    void linkAddressesAreSafe()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, address);
        QFETCH(QString, opened);
        const QUrl url = CCorvaneAboutDlg::LinkUrl(prefix, address);
        // The URL is valid exactly when something should open, and it must then match that text.
        QCOMPARE(url.isValid(), !opened.isEmpty());
        if (!opened.isEmpty()) QCOMPARE(url.toString(), opened);
    }

private:
    std::unique_ptr<CInstanceMutex> m_instance;
};

LUMERIS_APP_TEST_MAIN(SaveHelpAboutTest)
#include "test_SaveHelpAbout.moc"
