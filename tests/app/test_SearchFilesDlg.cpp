// The dialog "Search OLM files": the walk finding ".olm" files in a temporary
// tree, a second search, paths told apart by every byte (case counts), many
// archives listed in few insertions, Stop, the refusals of Search and OK,
// Cancel, the close box while searching, Enter and Esc.
#include "AppTestHarness.h"
#include "DialogDriver.h"

#include "app/AppTexts.h"
#include "app/CCorvaneSearchFilesDlg.h"
#include "controls/CImageButton.h"
#include "platform/qt/HandOver.h"
#include "tests/support/ZipWriter.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>

#include <algorithm>
#include <filesystem>

namespace {

// Shown before any search, after a search given a file instead of a folder, and again on each new
// showing.
constexpr char kInitialStatus[] =
    "Click Browse button to select path for OLM file. After selecting path for OLM file, "
    "click search button to find OLM file.";
// The folder "many" holds this many archives, "many/part" kPartArchives of them.
constexpr int kManyArchives = 1000;
// With 1000 and 300, indices 0 to 299 go into many/part and 300 to 999 into many itself. A search
// of many therefore finds all 1000 archives, and a search of many/part finds 300.
constexpr int kPartArchives = 300;

} // namespace

class SearchFilesDlgTest : public QObject {
    Q_OBJECT

    QString m_root;             // the tree searched
    QStringList m_expected;     // the archives in it, sorted
    QString m_many;             // a folder of many archives
    QStringList m_manyExpected; // the archives in it, sorted

    // Creates any missing parent folders first, so a path several levels deep is touched in one
    // call. The two bytes make each archive a non-empty file.
    static void Touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        testsupport::WriteFileBytes(path.toStdString(), "PK");
    }

    // Reads the first column of each row in list order; callers sort when the order does not
    // matter.
    static QStringList Rows(CCorvaneSearchFilesDlg* dialog)
    {
        QStringList rows;
        for (int row = 0; row < dialog->FoundList()->rowCount(); ++row) {
            rows << dialog->FoundList()->item(row, 0)->text();
        }
        return rows;
    }

    // Clears the edit so only this folder is searched. The folder is typed like a user would when
    // every character is ASCII; for example, "é" is 0xE9, at least 0x80, so such a folder is
    // pasted. It then searches and waits until the walk ends.
    static void Search(CCorvaneSearchFilesDlg* dialog, const QString& folder)
    {
        dialog->FolderEdit()->clear();
        // Typed as a user would; a name the test's keys cannot type is pasted.
        if (std::all_of(folder.begin(), folder.end(), [](QChar c) { return c.unicode() < 0x80; }))
            QTest::keyClicks(dialog->FolderEdit(), folder);
        else
            dialog->FolderEdit()->setText(folder);
        apptest::Click(dialog->SearchButton());
        WaitIdle(dialog);
    }

    // The walk has ended and the controls are back.
    static void WaitIdle(CCorvaneSearchFilesDlg* dialog)
    {
        // Polls until no worker is left, within QTRY's timeout, and only then checks the busy
        // state and the controls. A failed check ends only WaitIdle, and the caller goes on.
        QTRY_COMPARE(theApp().LiveWorkers(), 0);
        QCOMPARE(theApp().IsBusy(), 0);
        QVERIFY(dialog->SearchButton()->isVisible());
        QVERIFY(dialog->StopButton()->isHidden());
        QVERIFY(dialog->ProgressBar()->isHidden());
        for (QWidget* control : {static_cast<QWidget*>(dialog->OkButton()),
                                 static_cast<QWidget*>(dialog->CancelButton()),
                                 static_cast<QWidget*>(dialog->SearchButton()),
                                 static_cast<QWidget*>(dialog->FolderEdit()),
                                 static_cast<QWidget*>(dialog->BrowseButton())}) {
            QVERIFY(control->isEnabled());
        }
    }

    // Uses a new dialog on each run. The handler is set before DoModal because DoModal blocks
    // until the dialog ends, and the handler must end it. Returns the dialog's result.
    int Run(const std::function<void(CCorvaneSearchFilesDlg*)>& act)
    {
        CCorvaneSearchFilesDlg dialog;
        apptest::WhenModal<CCorvaneSearchFilesDlg>(act);
        return dialog.DoModal();
    }

private slots:
    void initTestCase()
    {
        m_root = apptest::TempBase().filePath("tree");
        // Four archives: the case of ".OLM" does not matter, and ".olm" alone as a name counts. If
        // the loop link below were followed, a/loop/a/x.OLM would add a fifth row and break the
        // count of 4.
        for (const char* archive : {"a/x.OLM", "a/b/c/y.olm", "e.olm", "f/.olm"}) {
            Touch(m_root + '/' + archive);
            m_expected << m_root + '/' + archive;
        }
        m_expected.sort();
        // These are not archives: a name ending in ".bak", a name with no dot, and a folder named
        // like an archive. None may be listed.
        Touch(m_root + "/z.olm.bak");
        Touch(m_root + "/olm");
        QDir().mkpath(m_root + "/d.olm");
        // A link back up the tree must not be walked (it would never end).
        std::filesystem::create_directory_symlink(m_root.toStdString(), (m_root + "/a/loop").toStdString());

        m_many = apptest::TempBase().filePath("many");
        for (int i = 0; i < kManyArchives; ++i) {
            // For example, i = 299 goes to many/part/mailbox-299.olm and i = 300 to
            // many/mailbox-300.olm.
            const QString folder = i < kPartArchives ? m_many + "/part" : m_many;
            m_manyExpected << folder + QString("/mailbox-%1.olm").arg(i);
            Touch(m_manyExpected.back());
        }
        m_manyExpected.sort();
    }

    void init()
    {
        apptest::Shell().Clear();
        // A known value, so that OK can be seen to replace it and Cancel to empty it.
        theApp().m_strOlmPath = u"before";
    }

    void cleanup()
    {
        theApp().SetBusy(0);
        // Waits for the workers so that one test's walk cannot run into the next test.
        QTRY_COMPARE(theApp().LiveWorkers(), 0);
    }

    void findsArchivesOnceEachAndCountsAllRows()
    {
        QStringList first;
        QStringList second;
        QString firstStatus;
        QString secondStatus;
        bool controlsNamed = true;
        Run([&](CCorvaneSearchFilesDlg* dialog) {
            // A fresh dialog shows the initial status, with Stop and the progress bar hidden.
            QCOMPARE(dialog->StatusLine()->text(), QString(kInitialStatus));
            QVERIFY(dialog->StopButton()->isHidden() && dialog->ProgressBar()->isHidden());
            // Only the dialog's direct children that can take focus need accessible names. Every
            // child without one is logged before the test fails.
            for (QWidget* control : dialog->findChildren<QWidget*>()) {
                if (control->focusPolicy() != Qt::NoFocus && control->accessibleName().isEmpty() &&
                    control->parentWidget() == dialog) {
                    controlsNamed = false;
                    qWarning("no accessible name: %s", qPrintable(control->objectName()));
                }
            }
            Search(dialog, m_root);
            first = Rows(dialog);
            firstStatus = dialog->StatusLine()->text();
            // The same folder searched twice still gives four rows, not eight: a path already
            // listed is not listed again.
            Search(dialog, m_root);
            second = Rows(dialog);
            secondStatus = dialog->StatusLine()->text();
            apptest::Click(dialog->CancelButton());
        });
        QVERIFY(controlsNamed);
        first.sort();
        QCOMPARE(first, m_expected);
        second.sort();
        QCOMPARE(second, m_expected);
        // The status counts the rows listed.
        QCOMPARE(firstStatus, QString("Number of files found: 4"));
        QCOMPARE(secondStatus, QString("Number of files found: 4"));
        QVERIFY(apptest::Shell().boxes.empty());
    }

    // Paths are told apart as the file system tells names apart, by every
    // byte: two paths that differ only by case, or by a character's form,
    // are two archives, both listed; the same path found again is listed once.
    void pathsAreListedOnceEachAsTheFileSystemTellsThemApart_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("ascii") << "Mail" << "mAIL";
        QTest::newRow("accented") << QStringLiteral("\u00e9t\u00e9") << QStringLiteral("\u00c9T\u00c9");
        QTest::newRow("kelvin sign") << "k" << QStringLiteral("\u212a");
        QTest::newRow("long s") << "s" << QStringLiteral("\u017f");
        QTest::newRow("final sigma") << QStringLiteral("\u03c3") << QStringLiteral("\u03c2");
        QTest::newRow("outside the BMP") << QStringLiteral("\U00010428") << QStringLiteral("\U00010400");
        QTest::newRow("sharp s") << "ss" << QStringLiteral("\u00df");
        QTest::newRow("dotted capital I") << "i" << QStringLiteral("\u0130");
        QTest::newRow("decomposed") << QStringLiteral("\u00e9") << QStringLiteral("e\u0301");
        QTest::newRow("other letter") << "mail" << "maim";
        QTest::newRow("the same") << "mail" << "mail";
    }

    void pathsAreListedOnceEachAsTheFileSystemTellsThemApart()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Each data row gets its own folder under case/<tag>, so pairs from different rows never
        // meet.
        const QString base = apptest::TempBase().filePath(QString("case/") + QTest::currentDataTag());
        const QString firstArchive = base + '/' + first + "/x.olm";
        const QString secondArchive = base + '/' + second + "/x.olm";
        Touch(firstArchive);
        Touch(secondArchive);
        QStringList rows;
        QString status;
        Run([&](CCorvaneSearchFilesDlg* dialog) {
            // Rows stay across the two searches, so the second folder's archive is added after the
            // first's. "Mail" and "mAIL" give two rows; for "the same", both Touch calls and both
            // searches hit one path, which is listed once.
            Search(dialog, base + '/' + first);
            Search(dialog, base + '/' + second);
            rows = Rows(dialog);
            status = dialog->StatusLine()->text();
            apptest::Click(dialog->CancelButton());
        });
        const bool same = first == second;
        // Not sorted: the rows keep the order in which they were found.
        QCOMPARE(rows, (same ? QStringList{firstArchive} : QStringList{firstArchive, secondArchive}));
        QCOMPARE(status, QString("Number of files found: %1").arg(rows.size()));
    }

    // Names of one folder that differ only by case, or by a letter that
    // folds to another, are as many archives, each one listed.
    void namesThatDifferOnlyByCaseAreEachListed()
    {
        // Five names that differ only by case, or by the Kelvin sign against "k", each touched as
        // its own file; five rows are expected.
        const QString folder = apptest::TempBase().filePath("case-names");
        QStringList expected;
        for (const QString& name : {QStringLiteral("Case.olm"), QStringLiteral("case.olm"), QStringLiteral("CASE.OLM"),
                                    QStringLiteral("k.olm"), QStringLiteral("\u212a.olm")}) {
            expected << folder + '/' + name;
            Touch(expected.back());
        }
        expected.sort();
        QStringList rows;
        QString status;
        Run([&](CCorvaneSearchFilesDlg* dialog) {
            Search(dialog, folder);
            rows = Rows(dialog);
            status = dialog->StatusLine()->text();
            apptest::Click(dialog->CancelButton());
        });
        rows.sort();
        QCOMPARE(rows, expected);
        QCOMPARE(status, QString("Number of files found: 5"));
    }

    // The archives found reach the list in batches, not one insertion each.
    void manyArchivesAreListedOnceEachInFewInsertions()
    {
        QStringList rows;
        int insertions = 0;
        Run([&](CCorvaneSearchFilesDlg* dialog) {
            // Counts rowsInserted signals. Using the dialog as the context object drops the
            // connection along with the dialog.
            connect(dialog->FoundList()->model(), &QAbstractItemModel::rowsInserted, dialog, [&] { ++insertions; });
            Search(dialog, m_many);
            rows = Rows(dialog);
            apptest::Click(dialog->CancelButton());
        });
        rows.sort();
        QCOMPARE(rows, m_manyExpected);
        // For 1000 archives at most 50 insertions pass, since 50 × 20 = 1000; one insertion per
        // archive would make 1000.
        QVERIFY2(insertions * 20 <= kManyArchives, qPrintable(QString("%1 insertions").arg(insertions)));
    }

    // Stop while found archives wait for the list: they are listed all the same.
    void stopKeepsTheArchivesFound()
    {
        QStringList rows;
        QString status;
        Run([&](CCorvaneSearchFilesDlg* dialog) {
            int insertions = 0;
            connect(dialog->FoundList()->model(), &QAbstractItemModel::rowsInserted, dialog, [&, dialog] {
                // The first archive goes over at once; the rest, found by
                // then, goes over once the walk has ended. Stop comes in the
                // middle of that, and the window is slow: the hand-over ends
                // with archives still waiting.
                if (++insertions != 2) return;
                // Yes is queued before the click, so the stop question is answered at once.
                apptest::Shell().answer = QMessageBox::Yes;
                apptest::Click(dialog->StopButton());
                QThread::msleep(static_cast<unsigned long>((ui::kHandOverBudget + std::chrono::milliseconds(10)).count()));
            });
            // A search of many/part alone, so exactly 300 archives are expected.
            Search(dialog, m_many + "/part");
            rows = Rows(dialog);
            status = dialog->StatusLine()->text();
            apptest::Click(dialog->CancelButton());
        });
        // The stop question is the only box raised.
        QCOMPARE(apptest::Shell().Texts(), QStringList{app::text::kAskStop});
        rows.sort();
        // All 300 archives under part are listed, even though Stop came while they were waiting.
        QCOMPARE(rows, m_manyExpected.filter("/part/"));
        QCOMPARE(status, QString("Number of files found: %1").arg(kPartArchives));
    }

    void stopEndsTheWalkWithTheRowsFoundSoFar()
    {
        QStringList rows;
        QString status;
        bool closedWhileSearching = false;
        Run([&](CCorvaneSearchFilesDlg* dialog) {
            // At the first row the worker waits for the hand-over: press Stop then.
            connect(dialog->FoundList()->model(), &QAbstractItemModel::rowsInserted, dialog, [&, dialog] {
                // The guard and the "stopping" marker make this run at the first insertion only;
                // Rows replaces the marker after the walk.
                if (!rows.isEmpty()) return;
                rows << "stopping";
                QVERIFY(dialog->StopButton()->isVisible());
                QVERIFY(!dialog->CancelButton()->isEnabled());
                dialog->close();  // the close box does nothing while searching
                // True only if close() hid the dialog; the test expects false.
                closedWhileSearching = !dialog->isVisible();
                apptest::Shell().answer = QMessageBox::Yes;
                apptest::Click(dialog->StopButton());
            });
            QTest::keyClicks(dialog->FolderEdit(), m_root);
            apptest::Click(dialog->SearchButton());
            WaitIdle(dialog);
            rows = Rows(dialog);
            status = dialog->StatusLine()->text();
            apptest::Click(dialog->CancelButton());
        });
        QVERIFY(!closedWhileSearching);
        // Stop ended the walk after the first archive, which gives one row and a count of 1.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(status, QString("Number of files found: 1"));
        QCOMPARE(apptest::Shell().Texts(), QStringList{app::text::kAskStop});
        // The stop question offers Yes and No.
        QCOMPARE(apptest::Shell().boxes.front().buttons, QMessageBox::Yes | QMessageBox::No);
    }

    void searchRefusesWhatIsNotAFolder()
    {
        QStringList texts;
        Run([&](CCorvaneSearchFilesDlg* dialog) {
            // A path that does not exist is refused with a box before any search starts.
            QTest::keyClicks(dialog->FolderEdit(), m_root + "/missing");
            apptest::Click(dialog->SearchButton());
            QCOMPARE(apptest::Shell().Texts(), QStringList{"Please select folder path to search the files."});
            QVERIFY(dialog->ProgressBar()->isHidden());
            // An existing file: the bar shows, then stops again; no message, no search.
            Search(dialog, m_root + "/e.olm");
            QCOMPARE(dialog->FoundList()->rowCount(), 0);
            QCOMPARE(dialog->StatusLine()->text(), QString(kInitialStatus));
            // A folder without archives.
            Search(dialog, m_root + "/d.olm");
            texts << dialog->StatusLine()->text();
            apptest::Click(dialog->CancelButton());
        });
        // There is one box across all three cases: only the missing path raised one.
        QCOMPARE(apptest::Shell().boxes.size(), std::size_t{1});
        QCOMPARE(texts, QStringList{"No olm file found. Please select another path to search olm files."});
    }

    // OK refuses twice, first before any search and then with nothing selected. After that it
    // takes the row clicked last: clicking row 0 and Ctrl-clicking row 2 selects both, and row 2's
    // path becomes m_strOlmPath.
    void okTakesTheRowAtTheSelectionMark()
    {
        QString chosen;
        const int result = Run([&](CCorvaneSearchFilesDlg* dialog) {
            apptest::Click(dialog->OkButton());  // nothing searched yet
            Search(dialog, m_root);
            apptest::Click(dialog->OkButton());  // nothing selected
            QTableWidget* list = dialog->FoundList();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              list->visualRect(list->model()->index(2, 0)).center());
            chosen = list->item(2, 0)->text();
            apptest::Click(dialog->OkButton());
        });
        // The dialog is accepted only on the third OK.
        QCOMPARE(result, int{QDialog::Accepted});
        QCOMPARE(apptest::Shell().Texts(), (QStringList{"Please search OLM file to continue the process.",
                                                         "Please select OLM file to continue the process."}));
        QCOMPARE(QString::fromStdU16String(theApp().m_strOlmPath), chosen);
    }

    // Cancel rejects the dialog and empties the path that init set to "before", even with a row
    // selected.
    void cancelEmptiesTheArchivePath()
    {
        const int result = Run([&](CCorvaneSearchFilesDlg* dialog) {
            Search(dialog, m_root);
            QTableWidget* list = dialog->FoundList();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
            apptest::Click(dialog->CancelButton());
        });
        QCOMPARE(result, int{QDialog::Rejected});
        QVERIFY(theApp().m_strOlmPath.empty());
    }

    void browseFillsTheFolderAndTheStatus()
    {
        // The shell's answers to the folder prompt are queued: first the root with a space on each
        // side, then an empty answer for the cancelled second browse.
        apptest::Shell().paths = {' ' + m_root + ' ', QString()};
        QString edit;
        QString status;
        Run([&](CCorvaneSearchFilesDlg* dialog) {
            apptest::Click(dialog->BrowseButton());
            edit = dialog->FolderEdit()->text();
            status = dialog->StatusLine()->text();
            apptest::Click(dialog->BrowseButton());  // cancelled
            apptest::Click(dialog->CancelButton());
        });
        // The spaces are trimmed, so the edit and the status both show the bare root.
        QCOMPARE(edit, m_root);
        QCOMPARE(status, m_root);
        // The only box raised across both browses is this refusal. The first prompt asks for a
        // folder and carries this title.
        QCOMPARE(apptest::Shell().Texts(), QStringList{"Please select valid folder path."});
        QCOMPARE(apptest::Shell().prompts.front().request.kind, CTessalyApp::PathPrompt::Folder);
        QCOMPARE(apptest::Shell().prompts.front().request.title, QString("Select folder to search file(s)"));
    }

    // One dialog object is shown twice, to prove that a second DoModal starts with an empty list,
    // the initial status and an empty folder.
    void enterAndEscDoNothingAndEachShowingStartsAnew()
    {
        CCorvaneSearchFilesDlg dialog;
        bool openAfterKeys = false;
        apptest::WhenModal<CCorvaneSearchFilesDlg>([&](CCorvaneSearchFilesDlg* shown) {
            Search(shown, m_root);
            // Return and Escape on the edit, on OK and on the dialog itself leave the dialog open
            // and raise no box.
            for (QWidget* target : {static_cast<QWidget*>(shown->FolderEdit()),
                                    static_cast<QWidget*>(shown->OkButton()), static_cast<QWidget*>(shown)}) {
                target->setFocus();
                QTest::keyClick(target, Qt::Key_Return);
                QTest::keyClick(target, Qt::Key_Escape);
            }
            openAfterKeys = shown->isVisible();
            shown->close();  // the close box cancels
        });
        // When no search is running, closing by the close box returns Rejected.
        QCOMPARE(dialog.DoModal(), int{QDialog::Rejected});
        QVERIFY(openAfterKeys);
        QVERIFY(apptest::Shell().boxes.empty());

        int rows = -1;
        QString status;
        // These start with values the handler must overwrite, so a handler that never ran is
        // noticed.
        QString folder = "x";
        apptest::WhenModal<CCorvaneSearchFilesDlg>([&](CCorvaneSearchFilesDlg* shown) {
            rows = shown->FoundList()->rowCount();
            status = shown->StatusLine()->text();
            folder = shown->FolderEdit()->text();
            apptest::Click(shown->CancelButton());
        });
        dialog.DoModal();
        QCOMPARE(rows, 0);
        QCOMPARE(status, QString(kInitialStatus));
        QCOMPARE(folder, QString());
    }
};

LUMERIS_APP_TEST_MAIN(SearchFilesDlgTest)
#include "test_SearchFilesDlg.moc"
