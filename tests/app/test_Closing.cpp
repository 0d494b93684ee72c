// Closing: refused while busy, asked, and after the Yes the stopped worker is
// awaited, the temporary subfolder removed and the product page opened.
#include "AppTestHarness.h"

#include "app/AppSettings.h"
#include "app/AppTexts.h"
#include "app/CMainFrame.h"
#include "controls/CCorvaneListCtrl.h"
#include "platform/File.h"

#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>

using namespace app;
namespace fs = std::filesystem;

// Every test uses one main window started in initTestCase; there is no cleanup slot, so each test
// resets whatever state it changes.
class ClosingTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }
    // The frame's temporary folder string as a filesystem path, so std::filesystem can check it.
    fs::path TempFolder() { return platform::ToPath(Frame()->GetTempFolder()); }

private slots:
    void initTestCase()
    {
        m_instance = apptest::StartMainWindow("closing");
        QVERIFY(m_instance != nullptr);
    }

    void init() { apptest::Shell().Clear(); }

    void refusedWhileBusy()
    {
        theApp().SetBusy(1);
        // close() returns false when the close event is refused, and the window stays visible.
        QVERIFY(!Frame()->close());  // the close box, Alt+F4
        // Cleared before the checks, because a failing QCOMPARE returns at once and would leave
        // the flag set for the later tests.
        theApp().SetBusy(0);
        QCOMPARE(apptest::Shell().Texts(), QStringList{text::kStopToClose});
        QCOMPARE(apptest::Shell().boxes.front().icon, QMessageBox::Information);
        QVERIFY(apptest::Shell().endedWith.empty());
        QVERIFY(Frame()->isVisible());
    }

    void noKeepsEverything()
    {
        const fs::path folder = TempFolder();
        // A file placed in the temporary folder shows that No leaves its contents alone.
        std::ofstream(folder / "keep.html") << "x";
        const int rows = Frame()->GetLogList()->GetItemCount();
        apptest::Shell().answer = QMessageBox::No;
        // OnClose returns false when the answer is No.
        QVERIFY(!Frame()->OnClose());
        QCOMPARE(apptest::Shell().Texts(), QStringList{text::kAskClose});
        QCOMPARE(apptest::Shell().boxes.front().icon, QMessageBox::Question);
        QCOMPARE(apptest::Shell().boxes.front().buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(fs::exists(folder / "keep.html"));
        QCOMPARE(Frame()->GetLogList()->GetItemCount(), rows);
        QVERIFY(apptest::Shell().opened.empty());
        QVERIFY(apptest::Shell().endedWith.empty());
    }

    // Last: after it the program counts as ended.
    void yesWaitsForTheStoppedWorkerThenCleansUp()
    {
        const fs::path folder = TempFolder();
        // A nested subfolder shows that the removal is recursive.
        fs::create_directories(folder / "nested");
        std::ofstream(folder / "nested" / "old.html") << "x";

        // A stopped worker still finishing: it hands a log line to the
        // user-interface thread (which must stay responsive) and writes one
        // more preview file before it ends.
        QSemaphore started;
        std::atomic<bool> ended{false};
        // The worker signals, then sleeps, so OnClose starts while it is still running; OnClose
        // must wait for it and must handle the log line it sends while waiting.
        theApp().StartWorker([&] {
            started.release();
            QThread::msleep(50);
            theApp().GetMainFrame()->OnAppendLogLine(u"worker finishing");
            std::ofstream(folder / "late.html") << "x";
            ended = true;
        });
        // Blocks until the worker runs, so OnClose cannot start before it.
        started.acquire();

        apptest::Shell().answer = QMessageBox::Yes;
        QVERIFY(Frame()->OnClose());
        QVERIFY(ended.load());
        // late.html is written by the worker just before it ends, so the folder being gone shows
        // the removal came after the wait.
        QVERIFY(!fs::exists(folder));
        CCorvaneListCtrl* log = Frame()->GetLogList();
        QCOMPARE(log->GetItemText(log->GetItemCount() - 1), QString(text::kClosedLogLine));
        // The worker's line comes just before the closing line, so it was handled during the wait.
        QCOMPARE(log->GetItemText(log->GetItemCount() - 2), QString("worker finishing"));
        QCOMPARE(apptest::Shell().opened, std::vector<QUrl>{WebPageUrl()});
        // The program ended with exit code 0, after opening the product page exactly once.
        QCOMPARE(apptest::Shell().endedWith, std::vector<int>{0});
    }

private:
    std::unique_ptr<CInstanceMutex> m_instance;
};

LUMERIS_APP_TEST_MAIN(ClosingTest)
#include "test_Closing.moc"
