// The dialog "Select OLM file": its checks on OK, the file and folder
// prompts, Enter and Esc, the close box and the accessible names.
#include "AppTestHarness.h"
#include "DialogDriver.h"

#include "app/CCorvaneFileSettingDlg.h"
#include "controls/CImageButton.h"
#include "tests/support/ZipWriter.h"

#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The expected message texts; each test compares the whole list of shown texts against them.
constexpr char kInvalidOlmPath[] = "Please select valid OLM file path to continue the process.";
constexpr char kInvalidTempFolder[] =
    "Please select valid temporary folder path to create temporary files during process.";
constexpr char kInvalidFolder[] = "Please select valid folder path.";

// Writes a two-byte file under the test base folder and returns its path; the bytes only make the
// file exist.
QString MakeFile(const QString& name)
{
    const QString path = apptest::TempBase().filePath(name);
    testsupport::WriteFileBytes(path.toStdString(), "PK");
    return path;
}

} // namespace

// init sets both stored paths to "before", so a test can tell whether the dialog stored anything.
class FileSettingDlgTest : public QObject {
    Q_OBJECT

    // Shows the dialog modally, runs act inside, and returns the dialog's result.
    int Run(const std::function<void(CCorvaneFileSettingDlg*)>& act)
    {
        CCorvaneFileSettingDlg dialog;
        apptest::WhenModal<CCorvaneFileSettingDlg>(act);
        return dialog.DoModal();
    }

private slots:
    void initTestCase()
    {
        // Points TMPDIR at the test base, so the system temporary folder the dialog starts with is
        // that path plus a trailing slash.
        qputenv("TMPDIR", apptest::TempBase().path().toLocal8Bit());
    }

    void init()
    {
        apptest::Shell().Clear();
        theApp().m_strOlmPath = u"before";
        theApp().m_strTempFolder = u"before";
    }

    void startsWithTheSystemTemporaryFolder()
    {
        QString shownTemp;
        QString shownOlm = "x";
        bool controlsNamed = true;
        const int result = Run([&](CCorvaneFileSettingDlg* dialog) {
            shownTemp = dialog->TempPathEdit()->text();
            shownOlm = dialog->OlmPathEdit()->text();
            QVERIFY(dialog->OlmPathEdit()->isReadOnly() && dialog->TempPathEdit()->isReadOnly());
            QCOMPARE(dialog->windowTitle(), QString("Select OLM file"));
            QCOMPARE(dialog->SearchButton()->TooltipText(), QString("Search file(s)..."));
            // Every focusable child must have an accessible name; each one without a name is
            // logged by its object name before the check fails.
            for (QWidget* control : dialog->findChildren<QWidget*>()) {
                if (control->focusPolicy() != Qt::NoFocus && control->accessibleName().isEmpty()) {
                    controlsNamed = false;
                    qWarning("no accessible name: %s", qPrintable(control->objectName()));
                }
            }
            apptest::Click(dialog->CancelButton());
        });
        QCOMPARE(result, int{QDialog::Rejected});
        // The shown folder keeps a trailing '/' after the base path.
        QCOMPARE(shownTemp, apptest::TempBase().path() + '/');
        QCOMPARE(shownOlm, QString());
        QVERIFY(controlsNamed);
        QCOMPARE(theApp().m_strOlmPath, std::u16string(u"before"));  // Cancel stores nothing
    }

    // The archive path checks on OK, in their order; the temporary folder is valid.
    void okChecksTheArchivePath_data()
    {
        QTest::addColumn<QString>("chosen");  // empty: no path chosen
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("missing") << apptest::TempBase().filePath("missing.olm") << false;
        QTest::newRow("no .olm") << MakeFile("archive.zip") << false;
        // Accepted although it has upper-case letters and does not end in .olm, and a folder named
        // .olm is accepted too.
        QTest::newRow("any case, anywhere") << MakeFile("a.OLM.bak") << true;
        QTest::newRow("a folder") << [] {
            QDir(apptest::TempBase().path()).mkpath("folder.olm");
            return apptest::TempBase().filePath("folder.olm");
        }() << true;
    }

    void okChecksTheArchivePath()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, accepted);
        // The next file prompt answers with the first queued path; the empty row queues nothing
        // and never opens the prompt.
        if (!chosen.isEmpty()) apptest::Shell().paths.push_back(chosen);
        bool stayedOpen = false;
        const int result = Run([&](CCorvaneFileSettingDlg* dialog) {
            if (!chosen.isEmpty()) apptest::Click(dialog->BrowseOlmButton());
            apptest::Click(dialog->OkButton());
            stayedOpen = dialog->isVisible();
        });
        QCOMPARE(result == QDialog::Accepted, accepted);
        // A refused OK keeps the dialog open, and an accepted one closes it.
        QCOMPARE(stayedOpen, !accepted);
        if (accepted) {
            QVERIFY(apptest::Shell().boxes.empty());
            QCOMPARE(QString::fromStdU16String(theApp().m_strOlmPath), chosen);
            // Accepting also stores the temporary folder, here the default one.
            QCOMPARE(QString::fromStdU16String(theApp().m_strTempFolder), apptest::TempBase().path() + '/');
        } else {
            // Refused: exactly the archive-path message, and the stored path stays "before".
            QCOMPARE(apptest::Shell().Texts(), QStringList{kInvalidOlmPath});
            QCOMPARE(theApp().m_strOlmPath, std::u16string(u"before"));
        }
    }

    void theFilePromptAsksForAnArchive()
    {
        const QString path = MakeFile("chosen.olm");
        // Only one path is queued, so the second Browse finds none and acts as a cancelled prompt.
        apptest::Shell().paths = {path};
        QString afterChoice;
        QString afterCancel;
        Run([&](CCorvaneFileSettingDlg* dialog) {
            apptest::Click(dialog->BrowseOlmButton());
            afterChoice = dialog->OlmPathEdit()->text();
            apptest::Click(dialog->BrowseOlmButton());  // cancelled: the edit keeps the path
            afterCancel = dialog->OlmPathEdit()->text();
            apptest::Click(dialog->CancelButton());
        });
        QCOMPARE(afterChoice, path);
        QCOMPARE(afterCancel, path);
        // Both prompts are recorded; only the first one's request is checked.
        QCOMPARE(apptest::Shell().prompts.size(), std::size_t{2});
        const CTessalyApp::PathRequest& request = apptest::Shell().prompts.front().request;
        QCOMPARE(request.kind, CTessalyApp::PathPrompt::OpenFile);
        QCOMPARE(request.filter, QString(".olm Files (*.olm)"));
        QCOMPARE(request.defaultSuffix, QString("olm"));
        QVERIFY(apptest::Shell().boxes.empty());
    }

    void theFolderPromptChecksTheFolder()
    {
        const QString folder = apptest::TempBase().filePath("chosen-temp");
        QVERIFY(QDir().mkpath(folder));
        // Three answers in turn: a folder padded with spaces, an empty answer (cancel), and an
        // existing file that is not a folder.
        apptest::Shell().paths = {"  " + folder + "  ", QString(), MakeFile("not-a-folder.olm")};
        QStringList shown;
        QStringList boxes;
        Run([&](CCorvaneFileSettingDlg* dialog) {
            for (int i = 0; i < 3; ++i) {
                apptest::Click(dialog->BrowseTempButton());
                shown << dialog->TempPathEdit()->text();
                // The box count after each click shows which answer produced the message.
                boxes << QString::number(apptest::Shell().boxes.size());
            }
            apptest::Click(dialog->CancelButton());
        });
        // Trimmed and taken; cancelled: told; a file: neither taken nor told.
        QCOMPARE(shown, (QStringList{folder, folder, folder}));
        QCOMPARE(apptest::Shell().Texts(), QStringList{kInvalidFolder});
        QCOMPARE(boxes, (QStringList{"0", "1", "1"}));
        const CTessalyApp::PathRequest& request = apptest::Shell().prompts.front().request;
        QCOMPARE(request.kind, CTessalyApp::PathPrompt::Folder);
        QCOMPARE(request.title, QString("Select location to select OLM file(s)."));
    }

    void aVanishedTemporaryFolderKeepsTheDialogOpen()
    {
        const QString archive = MakeFile("kept.olm");
        const QString folder = apptest::TempBase().filePath("vanishing-temp");
        QVERIFY(QDir().mkpath(folder));
        apptest::Shell().paths = {archive, folder};
        bool stayedOpen = false;
        const int result = Run([&](CCorvaneFileSettingDlg* dialog) {
            apptest::Click(dialog->BrowseOlmButton());
            apptest::Click(dialog->BrowseTempButton());
            // Removed after it was chosen, so the check on OK must test the folder again at that
            // moment.
            QDir(folder).removeRecursively();
            apptest::Click(dialog->OkButton());
            stayedOpen = dialog->isVisible();
            apptest::Click(dialog->CancelButton());
        });
        QVERIFY(stayedOpen);
        QCOMPARE(result, int{QDialog::Rejected});
        QCOMPARE(apptest::Shell().Texts(), QStringList{kInvalidTempFolder});
        // The archive path was stored before the folder test, and Cancel keeps it.
        QCOMPARE(QString::fromStdU16String(theApp().m_strOlmPath), archive);
        // The temporary folder is not stored when its check fails.
        QCOMPARE(theApp().m_strTempFolder, std::u16string(u"before"));
    }

    void enterAndEscDoNothingTheCloseBoxCancels()
    {
        apptest::Shell().paths = {MakeFile("keys.olm")};
        bool openAfterKeys = false;
        bool openAfterClose = true;
        const int result = Run([&](CCorvaneFileSettingDlg* dialog) {
            apptest::Click(dialog->BrowseOlmButton());
            // Return, Enter and Escape go to the dialog, its OK button and the path edit in turn;
            // none of them may close it.
            for (QWidget* target : {static_cast<QWidget*>(dialog), static_cast<QWidget*>(dialog->OkButton()),
                                    static_cast<QWidget*>(dialog->OlmPathEdit())}) {
                target->setFocus();
                QTest::keyClick(target, Qt::Key_Return);
                QTest::keyClick(target, Qt::Key_Enter);
                QTest::keyClick(target, Qt::Key_Escape);
            }
            openAfterKeys = dialog->isVisible();
            // The close box alone ends the dialog, giving Rejected.
            dialog->close();
            openAfterClose = dialog->isVisible();
        });
        QVERIFY(openAfterKeys);
        QVERIFY(!openAfterClose);
        QCOMPARE(result, int{QDialog::Rejected});
        QVERIFY(apptest::Shell().boxes.empty());
        // Nothing is shown and nothing stored by the keys or the close box.
        QCOMPARE(theApp().m_strOlmPath, std::u16string(u"before"));
    }

    // Both path fields refuse typing, so they look it: the greyed window colour
    // of read-only fields, not the white of an edit; the path can still be
    // selected and copied with the keys.
    void pathFieldsLookReadOnlyAndCanBeCopied()
    {
        // A name with a space, so the copied text must be the whole path.
        const QString archive = MakeFile("copy me.olm");
        apptest::Shell().paths.push_back(archive);
        QColor olmBack;
        QColor tempBack;
        QColor window;
        QColor base;
        QString typed;
        QString copied;
        Run([&](CCorvaneFileSettingDlg* dialog) {
            apptest::Click(dialog->BrowseOlmButton());
            QLineEdit* olm = dialog->OlmPathEdit();
            // The edit's own Window colour against the application's Base colour; the check below
            // needs them to differ, or the pixel comparison would prove nothing.
            window = olm->palette().color(QPalette::Window);
            base = QApplication::palette().color(QPalette::Base);
            // A point inside the frame, right of the text.
            const auto backAt = [](QLineEdit* edit) {
                // Renders the edit and samples the pixel 6 pixels in from its right edge at half
                // its height.
                return edit->grab().toImage().pixelColor(edit->width() - 6, edit->height() / 2);
            };
            olmBack = backAt(olm);
            tempBack = backAt(dialog->TempPathEdit());

            olm->setFocus(Qt::TabFocusReason);
            // The typing is ignored because the field is read-only, so the text stays the chosen
            // path.
            QTest::keyClicks(olm, "typed");
            typed = olm->text();
            // Ctrl+A selects the whole path and Ctrl+C copies it to the clipboard, read back
            // below.
            QTest::keyClick(olm, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(olm, Qt::Key_C, Qt::ControlModifier);
            copied = QApplication::clipboard()->text();
            apptest::Click(dialog->CancelButton());
        });
        QVERIFY(window != base);
        QCOMPARE(olmBack, window);
        QCOMPARE(tempBack, window);
        QCOMPARE(typed, archive);
        QCOMPARE(copied, archive);
    }
};

LUMERIS_APP_TEST_MAIN(FileSettingDlgTest)
#include "test_FileSettingDlg.moc"
