// Log list and output tabs: rows, worker hand-over, no context menus.
#include "controls/CCorvaneListCtrl.h"
#include "controls/CTabWnd.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// Counts the context-menu requests that reach a widget.
struct MenuCounter : QObject {
    // Counts ContextMenu events that reach the watched object.
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ContextMenu) ++count;
        // Returning false lets the event continue, so counting never changes what the widget does.
        return false;
    }
};

} // namespace

class LogListTest : public QObject {
    Q_OBJECT
private slots:
    void appendsLinesWithoutScrolling()
    {
        CCorvaneListCtrl log;
        log.resize(300, 120);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        QCOMPARE(log.selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(log.font(), QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        QVERIFY(!log.accessibleName().isEmpty());

        // AddLine returns the new row's index, here equal to i.
        for (int i = 0; i < 50; ++i) QCOMPARE(log.AddLine(QString("line %1").arg(i)), i);
        QCOMPARE(log.GetItemCount(), 50);
        QCOMPARE(log.GetItemText(49), QString("line 49"));
        // An index past the end gives an empty string.
        QCOMPARE(log.GetItemText(50), QString());
        QCOMPARE(log.GetAllLines().size(), 50);
        QCOMPARE(log.verticalScrollBar()->value(), 0);  // appending does not scroll
        log.EnsureVisible(49);
        // EnsureVisible on the last row must move the scroll bar that appending left at 0.
        QVERIFY(log.verticalScrollBar()->value() > 0);

        // A line longer than the list gets the horizontal scroll bar, not an ellipsis.
        log.AddLine(QString(300, u'w'));
        // The scroll range is updated after layout, so the check polls.
        QTRY_VERIFY(log.horizontalScrollBar()->maximum() > 0);

        log.DeleteAllItems();
        QCOMPARE(log.GetItemCount(), 0);
    }

    // All list and tab calls are made from a worker thread.
    void workerCallsRunOnTheUiThread()
    {
        CCorvaneListCtrl log;
        CTabWnd tabs;
        tabs.AddTab(new QLabel("log"), "Log Window");
        tabs.AddTab(new QLabel("viewer"), "File Viewer");
        std::atomic<bool> done{false};
        // These are written only by the worker and read only after join, which orders the
        // accesses.
        int count = -1, active = -1;
        QString last;
        std::thread worker([&] {
            log.AddLine("from the worker");
            log.AddLine("and another");
            count = log.GetItemCount();
            last = log.GetItemText(count - 1);
            log.EnsureVisible(count - 1);
            tabs.SetActiveTab(CTabWnd::kFileViewerTab);
            active = tabs.GetActiveTab();
            done = true;
        });
        // QTRY keeps the event loop running while it waits, which lets any work the worker hands
        // to the UI thread get done. Joining first would stop that loop.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        worker.join();
        QCOMPARE(count, 2);
        QCOMPARE(last, QString("and another"));
        // kFileViewerTab is expected to be 1, the index of the second tab added.
        QCOMPARE(active, 1);
    }

    void tabsSitAtTheBottom()
    {
        CTabWnd tabs;
        auto* page = new QLabel("log");
        // AddTab returns the index of the new tab.
        QCOMPARE(tabs.AddTab(page, "Log Window"), 0);
        QCOMPARE(tabs.AddTab(new QLabel("viewer"), "File Viewer"), 1);
        QCOMPARE(tabs.tabPosition(), QTabWidget::South);
        QVERIFY(!tabs.tabsClosable());
        QCOMPARE(tabs.tabText(1), QString("File Viewer"));
        // AddTab also gives the page its tab label as accessible name.
        QCOMPARE(page->accessibleName(), QString("Log Window"));
        tabs.SetActiveTab(1);
        QCOMPARE(tabs.GetActiveTab(), 1);
        tabs.SetActiveTab(0);
        // An out-of-range index leaves the current tab unchanged.
        tabs.SetActiveTab(7);  // out of range: nothing
        QCOMPARE(tabs.GetActiveTab(), 0);
    }

    void noContextMenuReachesTheParent()
    {
        QWidget parent;
        auto* tabs = new CTabWnd(&parent);
        auto* log = new CCorvaneListCtrl(tabs);
        tabs->AddTab(log, "Log Window");
        parent.resize(400, 300);
        tabs->resize(400, 300);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        MenuCounter atParent, atTabs;
        parent.installEventFilter(&atParent);
        tabs->installEventFilter(&atTabs);

        // Right click and keyboard requests, on the list and on the tab bar.
        for (QWidget* target : {static_cast<QWidget*>(log->viewport()), static_cast<QWidget*>(tabs->tabBar())}) {
            QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
            QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(target, &mouse);
            QApplication::sendEvent(target, &keyboard);
        }
        // The requests must be consumed before any ancestor sees them, and no popup menu may open.
        QCOMPARE(atParent.count, 0);
        QCOMPARE(atTabs.count, 0);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
    }
};

QTEST_MAIN(LogListTest)
#include "test_LogList.moc"
