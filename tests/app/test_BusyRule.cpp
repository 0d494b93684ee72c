// The busy rule: every command that starts or changes work is refused while an
// operation runs, and also while a stopped worker has not ended yet; Stop
// follows the flag; Help and About ignore it.
#include "AppTestHarness.h"
#include "DialogDriver.h"

#include "app/AppTexts.h"
#include "app/CCorvaneAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CommandIds.h"

#include <QAction>
#include <QPushButton>
#include <QSemaphore>

using namespace app;

// QtTest runs the private slots in the order they are declared, all against one main window
// started in initTestCase; init empties the recorded shell calls and cleanup clears the flag and
// waits until no worker is live, so each test starts idle.
class BusyRuleTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }

    // Each guarded command, as the user gives it.
    std::vector<std::pair<QString, std::function<void()>>> GuardedCommands()
    {
        std::vector<std::pair<QString, std::function<void()>>> commands;
        // The six ribbon commands checked by ExpectEveryCommandRefused; a command is covered by
        // these tests only if it is listed here or below.
        for (int id : {ID_RIBBON_OPEN, ID_RIBBON_SAVE, ID_RIBBON_EXPORT, ID_RIBBON_LOG,
                       ID_RIBBON_SNAPSHOT_LOAD, ID_RIBBON_SNAPSHOT_SAVE}) {
            QAction* command = Frame()->GetCommand(id);
            // The action is captured by pointer and triggered later, and its id number becomes the
            // name shown when a check fails.
            commands.emplace_back(QString::number(id), [command] { command->trigger(); });
        }
        // The row click is a direct call rather than an action, and it is expected to return 0
        // while refused.
        commands.emplace_back("row click", [this] { QCOMPARE(Frame()->OnItemClicked(0), 0); });
        return commands;
    }

    // Passes only if every command shows exactly one box, holding the stop-to-continue text, as an
    // Information box parented to the main frame.
    void ExpectEveryCommandRefused()
    {
        for (const auto& [name, give] : GuardedCommands()) {
            // Cleared before each command so that boxes.front() below is that command's box and
            // not one left by the command before it.
            apptest::Shell().Clear();
            give();
            // Comparing the whole list requires exactly one message, and the name tells which
            // command was not refused.
            QVERIFY2(apptest::Shell().Texts() == QStringList{text::kStopToContinue}, qPrintable(name));
            QCOMPARE(apptest::Shell().boxes.front().icon, QMessageBox::Information);
            QCOMPARE(apptest::Shell().boxes.front().parent, static_cast<QWidget*>(Frame()));
        }
    }

private slots:
    void initTestCase()
    {
        // The returned CInstanceMutex is kept for the whole run; null means no window, and every
        // test below depends on it.
        m_instance = apptest::StartMainWindow("busy");
        QVERIFY(m_instance != nullptr);
    }

    void init() { apptest::Shell().Clear(); }

    void cleanup()
    {
        // Resetting here rather than in each test keeps a failed test from leaving later tests
        // busy; QTRY_COMPARE keeps processing events while it polls until the started workers have
        // ended.
        theApp().SetBusy(0);
        QTRY_COMPARE(theApp().LiveWorkers(), 0);
    }

    void commandsAreRefusedWhileBusy()
    {
        theApp().SetBusy(1);
        ExpectEveryCommandRefused();
        // Refusing must leave the flag as it was: still 1 after all seven commands.
        QCOMPARE(theApp().IsBusy(), 1);
    }

    void helpAboutAndLooksIgnoreTheFlag()
    {
        theApp().SetBusy(1);
        Frame()->GetCommand(ID_RIBBON_HELP)->trigger();
        QCOMPARE(apptest::Shell().opened.size(), std::size_t{1});
        bool aboutShown = false;
        // Registered before the trigger because the modal dialog blocks inside trigger(); clicking
        // OK lets the call return.
        apptest::WhenModal<CCorvaneAboutDlg>([&](CCorvaneAboutDlg* about) {
            aboutShown = true;
            about->OkButton()->click();
        });
        Frame()->GetCommand(ID_RIBBON_ABOUT)->trigger();
        QVERIFY(aboutShown);
        Frame()->GetCommand(ID_VIEW_APPLOOK_VS_2010)->trigger();
        Frame()->GetCommand(ID_VIEW_CAPTION_BAR)->trigger();
        // For the look and caption-bar commands only the absence of the refusal text is checked.
        QVERIFY(!apptest::Shell().Texts().contains(text::kStopToContinue));
    }

    void stopAsksThenClearsTheFlag()
    {
        QAction* stop = Frame()->GetCommand(ID_RIBBON_STOP);
        Frame()->OnStopProcess();  // idle: asks nothing
        QVERIFY(apptest::Shell().boxes.empty());

        theApp().SetBusy(1);
        // Polled, so events are processed before the action's enabled state is checked.
        QTRY_VERIFY(stop->isEnabled());
        apptest::Shell().answer = QMessageBox::No;
        stop->trigger();
        QCOMPARE(apptest::Shell().Texts(), QStringList{text::kAskStop});
        QCOMPARE(apptest::Shell().boxes.front().buttons, QMessageBox::Yes | QMessageBox::No);
        // Answering No leaves the flag at 1.
        QCOMPARE(theApp().IsBusy(), 1);

        apptest::Shell().answer = QMessageBox::Yes;
        stop->trigger();
        // Yes clears the flag before trigger() returns, so it is compared directly, while the
        // action's disabling is polled.
        QCOMPARE(theApp().IsBusy(), 0);
        QTRY_VERIFY(!stop->isEnabled());
    }

    void aStoppedWorkerStillBlocksNewWork()
    {
        // A worker that has not yet noticed Stop: it ends only when released.
        QSemaphore release;
        theApp().SetBusy(1);
        theApp().StartWorker([&release] {
            // The lambda holds release by reference, so the worker must have ended before this
            // function returns; the QTRY_COMPARE below ensures that.
            release.acquire();
            theApp().SetBusy(0);  // as a worker does on its way out
        });
        apptest::Shell().answer = QMessageBox::Yes;
        Frame()->GetCommand(ID_RIBBON_STOP)->trigger();
        // Stop clears the flag even though the worker is still running.
        QCOMPARE(theApp().IsBusy(), 0);
        QVERIFY(!Frame()->GetCommand(ID_RIBBON_STOP)->isEnabled());

        // The flag is 0 but one worker is still live, and every command must still be refused.
        ExpectEveryCommandRefused();

        release.release();
        QTRY_COMPARE(theApp().LiveWorkers(), 0);
        apptest::Shell().Clear();
        // Called directly: a false return with no box shown means new work is allowed again.
        QVERIFY(!Frame()->RefuseWhileBusy());
        QVERIFY(apptest::Shell().boxes.empty());
    }

private:
    std::unique_ptr<CInstanceMutex> m_instance;
};

LUMERIS_APP_TEST_MAIN(BusyRuleTest)
#include "test_BusyRule.moc"
