// The frame messages sent from a worker thread: each handler runs on the
// user-interface thread while the worker waits, with its effect on the bars and panes.
#include "AppTestHarness.h"

#include "app/AppTexts.h"
#include "app/CCaptionBar.h"
#include "app/CMainFrame.h"
#include "app/CRibbonStatusBarCls.h"
#include "controls/CCorvaneListCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CCorvaneWebBrowser.h"
#include "controls/CTabWnd.h"

#include <QProgressBar>

#include <atomic>
#include <functional>

// Each case calls a frame handler from a worker thread through OnWorker, then checks the widgets
// on this thread. All cases share one main window, started once in initTestCase.
class FrameMessagesTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }

    // Runs fn on a worker thread and waits (the event loop running) until it returns.
    void OnWorker(const std::function<void()>& fn)
    {
        // Atomic because the worker thread writes it while this thread polls it.
        std::atomic<bool> done{false};
        theApp().StartWorker([&] {
            fn();
            done = true;
        });
        // QTRY_VERIFY keeps running the event loop while it polls, so the handlers the worker
        // calls can run on this thread; a plain blocking wait would stall both threads.
        QTRY_VERIFY(done.load());
        // Waits until no worker is left, so the next case never starts while this one's worker is
        // still running.
        QTRY_COMPARE(theApp().LiveWorkers(), 0);
    }

private slots:
    void initTestCase()
    {
        // Held in m_instance for the whole run; a null result means the window did not start, and
        // every case would fail.
        m_instance = apptest::StartMainWindow("messages");
        QVERIFY(m_instance != nullptr);
    }

    // Clears the recorded message boxes, so each case's box checks see only the boxes it caused.
    void init() { apptest::Shell().Clear(); }

    void progressTakesFullRangesAndOnlyPositivePositions()
    {
        QProgressBar* progress = Frame()->GetStatusBar()->m_wndProgress;
        OnWorker([&] {
            Frame()->ShowProgress(true);
            // More than 65,535 item files: the bound is kept whole.
            Frame()->OnProgressRange(0, 70000);
            Frame()->OnProgressPos(69000);
        });
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->maximum(), 70000);
        QCOMPARE(progress->value(), 69000);
        // A zero or negative position is dropped, so the bar keeps 69000.
        OnWorker([&] {
            Frame()->OnProgressPos(0);
            Frame()->OnProgressPos(-5);
        });
        QCOMPARE(progress->value(), 69000);
        // Back to a range of 0 to 1000 and hidden: the checks below expect the position to read 0.
        OnWorker([&] {
            Frame()->OnProgressRange(0, 1000);
            Frame()->ShowProgress(false);
        });
        QCOMPARE(progress->value(), 0);
        QCOMPARE(progress->maximum(), 1000);
        QVERIFY(!progress->isVisible());
    }

    void textsTravelWithTheCall()
    {
        const int before = Frame()->GetLogList()->GetItemCount();
        OnWorker([&] {
            Frame()->OnSetCaptionText(u"Inbox [12]");
            Frame()->OnAppendLogLine(u"first line");
            Frame()->OnAppendLogLine(u"Ünïcode line");
        });
        QCOMPARE(Frame()->GetCaptionBar()->Text(), QString("Inbox [12]"));
        CCorvaneListCtrl* log = Frame()->GetLogList();
        QCOMPARE(log->GetItemCount(), before + 2);
        QCOMPARE(log->GetItemText(before), QString("first line"));
        QCOMPARE(log->GetItemText(before + 1), QString("Ünïcode line"));
    }

    void outputTabComesToTheFront()
    {
        CTabWnd* tabs = Frame()->GetOutputTabs();
        OnWorker([&] { Frame()->OnShowOutputTab(0); });
        QCOMPARE(tabs->currentIndex(), 0);
        OnWorker([&] { Frame()->OnShowOutputTab(1); });
        QCOMPARE(tabs->currentIndex(), 1);
        // Asking again for the tab already in front keeps it there.
        OnWorker([&] { Frame()->OnShowOutputTab(1); });
        QCOMPARE(tabs->currentIndex(), 1);
    }

    void previewShowsTheFileInTheAllowedFolder()
    {
        std::u16string page;
        OnWorker([&] {
            page = Frame()->CreateBlankPreviewFile();
            Frame()->OnShowPreviewFile(page);
        });
        QVERIFY(!page.empty());
        CCorvaneWebBrowser* browser = Frame()->GetFileViewer()->Browser();
        // The start's blank page may still be committing: the view names it
        // until the file's own load commits.
        QTRY_COMPARE(browser->url(), QUrl::fromLocalFile(QString::fromStdU16String(page)));
        // The browser may open only files in the frame's temp folder, where the preview page was
        // written.
        QCOMPARE(browser->AllowedFolder(), QString::fromStdU16String(Frame()->GetTempFolder()));
    }

    void boxesAreShownOnTheUiThreadWhileTheWorkerWaits()
    {
        // The recording shell gives this answer to any question box, so ShowMessage returns Yes
        // without a user.
        apptest::Shell().answer = QMessageBox::Yes;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        OnWorker([&] {
            Frame()->OnScanMessage(u"Unable to open file.");
            answer = Frame()->ShowMessage("Continue?", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
        });
        QCOMPARE(answer, QMessageBox::Yes);
        const auto& boxes = apptest::Shell().boxes;
        // Two boxes are expected: the scan message first, then the question.
        QCOMPARE(boxes.size(), 2u);
        QCOMPARE(boxes[0].text, QString("Unable to open file."));
        QCOMPARE(boxes[0].icon, QMessageBox::Warning);  // the scanner's plain OK box
        for (const auto& box : boxes) {
            QVERIFY(box.onUiThread);
            QCOMPARE(box.parent, static_cast<QWidget*>(Frame()));
        }
    }

    void rowRightClickWaitsOnlyWhileBusy()
    {
        int idle = -1;
        int busy = -1;
        OnWorker([&] { idle = Frame()->OnItemRClicked(3); });
        // When idle the handler returns 1 and shows no box.
        QCOMPARE(idle, 1);
        QVERIFY(apptest::Shell().boxes.empty());
        // The busy flag is cleared right after the call and before the checks, so a failing check
        // cannot leave the app busy for later cases.
        theApp().SetBusy(1);
        OnWorker([&] { busy = Frame()->OnItemRClicked(3); });
        theApp().SetBusy(0);
        QCOMPARE(busy, 0);
        // When busy it returns 0 and shows exactly one box, the wait-for-process text.
        QCOMPARE(apptest::Shell().Texts(), QStringList{app::text::kWaitForProcess});
    }

    void folderRightClickChangesNothing()
    {
        // The caption and row count are taken before the call, so the checks can show that nothing
        // changed.
        const QString caption = Frame()->GetCaptionBar()->Text();
        const int rows = Frame()->GetLogList()->GetItemCount();
        OnWorker([&] { Frame()->OnFolderRClicked(); });
        QCOMPARE(Frame()->GetCaptionBar()->Text(), caption);
        QCOMPARE(Frame()->GetLogList()->GetItemCount(), rows);
        QVERIFY(apptest::Shell().boxes.empty());
    }

private:
    std::unique_ptr<CInstanceMutex> m_instance;
};

LUMERIS_APP_TEST_MAIN(FrameMessagesTest)
#include "test_FrameMessages.moc"
