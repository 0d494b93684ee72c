// Start-up: the MIME registries, the main window with every bar and pane, their texts and enabling rules.
#include "AppTestHarness.h"

#include "app/AppSettings.h"
#include "app/CCaptionBar.h"
#include "app/CMainFrame.h"
#include "app/CRibbonBarCls.h"
#include "app/CRibbonStatusBarCls.h"
#include "app/CommandIds.h"
#include "controls/CCorvaneGridCtrl.h"
#include "app/CTessalyView.h"
#include "controls/CCorvaneListCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CCorvaneWebBrowser.h"
#include "controls/CTabWnd.h"
#include "mime/MimeGlobals.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSettings>
#include <QTabBar>
#include <QWindow>
#include <QToolButton>

#include <string>
#include <vector>

using namespace app;

namespace {

// Notes the main window's first show: its native window and whether the
// preview's browser can already draw.
struct FirstShow {
    // Counts every Show event of a CMainFrame while the filter is installed, not only the first,
    // so a second show stays detectable.
    int shows = 0;
    bool browserReady = false;
    WId winId = 0;
};

// Installed on the whole application during start-up, so it sees events of every object, not just
// the main window.
struct FirstShowWatch : QObject {
    FirstShow seen;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The qobject_cast check keeps Show events of other widgets out, which makes the
        // static_cast that follows sound.
        if (event->type() == QEvent::Show && qobject_cast<CMainFrame*>(watched) != nullptr) {
            auto* frame = static_cast<CMainFrame*>(watched);
            // Post-increment: only the first show records the browser and window state, and later
            // shows just raise the count.
            if (seen.shows++ == 0) {
                seen.browserReady = frame->GetFileViewer()->Browser()->HasSurface();
                // Records 0 when there is no QWindow yet, which then fails the non-zero check in
                // mainWindowIsReadyToPaintWhenFirstShown.
                seen.winId = frame->windowHandle() != nullptr ? frame->windowHandle()->winId() : 0;
            }
        }
        // Returning false lets every event go on to its target, so the watch only observes.
        return false;
    }
};

} // namespace

// QtTest runs initTestCase first, then the slots in the order declared. All of them share the one
// main window it starts, and the first-show record it saves.
class StartupTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }

private slots:
    void initTestCase()
    {
        // A look stored by an earlier run has no visible effect: 215 comes back.
        QCoreApplication::setOrganizationName(kSettingsKey);
        // Names the QSettings store, so that every later QSettings() here reads and writes the
        // same place as the application.
        QCoreApplication::setApplicationName(kApplicationName);
        // Written before the window starts, so that start-up finds the stored look when it reads
        // its settings.
        QSettings().setValue(kApplicationLookKey, 212);

        // What the main window is like when it first goes on screen.
        FirstShowWatch watch;
        qApp->installEventFilter(&watch);
        m_instance = apptest::StartMainWindow("startup");
        // Removed at once after start-up, so that only shows during StartMainWindow are counted.
        qApp->removeEventFilter(&watch);
        QVERIFY(m_instance != nullptr);
        // Copied out of the local watch, which ends with this method, for later slots to check.
        m_firstShow = watch.seen;
        QVERIFY(Frame() != nullptr);
        QVERIFY(Frame()->isVisible());
        QVERIFY(apptest::Shell().boxes.empty());
    }

    void mimeRegistriesAreFilled()
    {
        // By start-up itself: nothing in this test has looked them up yet.
        QVERIFY(mime::HasStarted());
        // Compared as ordered vectors, so the registration order matters as well as the names.
        QCOMPARE(mime::CoderNames(), (std::vector<std::string>{"base64", "quoted-printable"}));
        QCOMPARE(mime::FieldCoderNames(),
                 (std::vector<std::string>{"Content-Disposition", "Content-Type", "Resent-Reply-To", "Reply-To",
                                           "Resent-Bcc", "Bcc", "Resent-Cc", "Cc", "Resent-To", "To", "From",
                                           "Content-Description", "Comments", "Subject"}));
    }

    // The window that goes on screen is the one that paints: the page's drawing
    // child is there before the first show, so the window is never made anew
    // (a made-anew window sits unpainted until its first frame).
    void mainWindowIsReadyToPaintWhenFirstShown()
    {
        // A count above 1 would mean the window was shown again after its first show.
        QCOMPARE(m_firstShow.shows, 1);
        QVERIFY(m_firstShow.browserReady);
        QVERIFY(m_firstShow.winId != 0);
        // The native handle now must equal the one seen at first show, so the window was not made
        // anew in between.
        QCOMPARE(Frame()->windowHandle()->winId(), m_firstShow.winId);
        QVERIFY(Frame()->isMaximized());
    }

    void titleAndLook()
    {
        QCOMPARE(Frame()->windowTitle(), QString("Lumeris"));
        QCOMPARE(theApp().m_nAppLook, 215u);
        QCOMPARE(QSettings().value(kApplicationLookKey).toInt(), 215);
        // Exactly one look command, 215, may be checked in the whole range, and every other one
        // must be unchecked.
        for (int id = ID_VIEW_APPLOOK_FIRST; id <= ID_VIEW_APPLOOK_LAST; ++id) {
            QCOMPARE(Frame()->GetCommand(id)->isChecked(), id == 215);
        }
        // No menu bar and no context menu of the docks and bars.
        QVERIFY(Frame()->createPopupMenu() == nullptr);
        // Searches all descendants, so a menu bar anywhere under the frame fails the test.
        QVERIFY(Frame()->findChild<QMenuBar*>() == nullptr);
    }

    void ribbonHasItsCategoryPanelsAndButtons()
    {
        CRibbonBarCls* ribbon = Frame()->GetRibbonBar();
        QCOMPARE(ribbon->ApplicationButton()->toolTip(), QString("Lumeris"));
        QVERIFY(!ribbon->ApplicationButton()->icon().isNull());
        QCOMPARE(ribbon->Categories()->count(), 1);
        QCOMPARE(ribbon->Categories()->tabText(0), QString("Lumeris"));

        struct Expected {
            const char* label;
            const char* tooltip;
        };
        // Listed in panel order, and buttons in the order findChildren returns them, since both
        // are compared by index.
        const std::vector<std::pair<QString, std::vector<Expected>>> expected = {
            {"Lumeris",
             {{"Open", "Select file."},
              {"Stop", "Stop the process."},
              {"Save", "Select folders to save data."},
              {"Export", "Save list data to HTML file.."},
              {"Log", "Save log file for the recovery process."}}},
            {"Recovery Snapshots", {{"Load", "Load Lumeris Snapshot."}, {"Save", "Save Lumeris Snapshot."}}},
            {"About Lumeris", {{"Help", "Help for Lumeris."}, {"About", "About Lumeris."}}},
        };
        const QList<QWidget*> panels = ribbon->Panels();
        QCOMPARE(panels.size(), 3);
        for (std::size_t p = 0; p < expected.size(); ++p) {
            QWidget* panel = panels[static_cast<int>(p)];
            QCOMPARE(CRibbonBarCls::PanelTitle(panel), expected[p].first);
            QVERIFY(!panel->windowIcon().isNull());
            const auto buttons = panel->findChildren<QToolButton*>();
            // The counts must match exactly, so an added or missing button fails before the texts
            // are compared.
            QCOMPARE(buttons.size(), static_cast<qsizetype>(expected[p].second.size()));
            for (int b = 0; b < buttons.size(); ++b) {
                QToolButton* button = buttons[b];
                const Expected& want = expected[p].second[static_cast<std::size_t>(b)];
                QCOMPARE(button->text(), QString(want.label));
                QCOMPARE(button->toolTip(), QString(want.tooltip));
                QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
                QCOMPARE(button->iconSize(), QSize(32, 32));
                QVERIFY(!button->icon().isNull());
                QVERIFY(!button->accessibleName().isEmpty());
            }
        }
    }

    void onlyStopFollowsTheBusyFlag()
    {
        // Every ribbon command except Stop, which must be enabled whether or not the application
        // is busy.
        const int always[] = {ID_RIBBON_OPEN,          ID_RIBBON_SAVE,          ID_RIBBON_EXPORT,
                              ID_RIBBON_LOG,           ID_RIBBON_SNAPSHOT_LOAD, ID_RIBBON_SNAPSHOT_SAVE,
                              ID_RIBBON_HELP,          ID_RIBBON_ABOUT};
        QAction* stop = Frame()->GetCommand(ID_RIBBON_STOP);
        QVERIFY(!stop->isEnabled());
        for (int id : always) QVERIFY(Frame()->GetCommand(id)->isEnabled());

        // Set and cleared by a worker, as the operations do.
        theApp().StartWorker([] { theApp().SetBusy(1); });
        // QTRY_ polls while processing events, since the flag is changed from a worker and the
        // action's state follows later.
        QTRY_VERIFY(stop->isEnabled());
        for (int id : always) QVERIFY(Frame()->GetCommand(id)->isEnabled());
        theApp().StartWorker([] { theApp().SetBusy(0); });
        QTRY_VERIFY(!stop->isEnabled());
        // Waits until both workers have ended, so that later slots do not start with one still
        // live.
        QTRY_COMPARE(theApp().LiveWorkers(), 0);
    }

    void statusBarPaneAndProgressPlace()
    {
        CRibbonStatusBarCls* bar = Frame()->GetStatusBar();
        // Found by object name, so renaming the pane breaks this lookup.
        auto* pane = bar->findChild<QLabel*>("StatusPane120");
        QVERIFY(pane != nullptr);
        QCOMPARE(pane->text(), QString("Lumeris"));
        // The progress bar stays hidden while the application is idle.
        QVERIFY(!bar->m_wndProgress->isVisible());

        // A separate bar, not the frame's, so resizing it leaves the main window alone.
        CRibbonStatusBarCls wide;
        wide.resize(1000, 24);
        wide.show();
        // 280 + 440 + 280 = 1000, so the bar is expected centred with 280 on each side. With those
        // margins a 560-wide bar leaves 560 - 560 = 0.
        QCOMPARE(wide.m_wndProgress->geometry(), QRect(280, 3, 440, 17));
        wide.resize(560, 24);  // 560 or narrower: no visible width
        QCOMPARE(wide.m_wndProgress->width(), 0);
    }

    void captionBarShowsTheTitle()
    {
        // Shown, not just created.
        QVERIFY(Frame()->GetCaptionBar()->isVisible());
        QCOMPARE(Frame()->GetCaptionBar()->Text(), QString("Lumeris"));
    }

    void panesAreDockedWithoutButtons()
    {
        auto* folders = Frame()->findChild<QDockWidget*>("FolderListPane");
        auto* output = Frame()->findChild<QDockWidget*>("OutputPane");
        QVERIFY(folders != nullptr && output != nullptr);
        QCOMPARE(folders->windowTitle(), QString("Folder List"));
        // Checks the folder and output docks' areas: folders on the left, output at the bottom.
        QCOMPARE(Frame()->dockWidgetArea(folders), Qt::LeftDockWidgetArea);
        QCOMPARE(Frame()->dockWidgetArea(output), Qt::BottomDockWidgetArea);
        for (QDockWidget* dock : {folders, output}) {
            // No features means no close, float or move buttons on either dock.
            QCOMPARE(dock->features(), QDockWidget::NoDockWidgetFeatures);
            QVERIFY(dock->isVisible());
        }
        // The output pane shows no caption.
        QVERIFY(output->titleBarWidget() != nullptr);
        // Either a zero size hint or a zero height counts as an empty caption.
        QCOMPARE(output->titleBarWidget()->sizeHint().height() <= 0 ||
                     output->titleBarWidget()->height() == 0,
                 true);
        QVERIFY(!output->windowIcon().isNull());
        // Every dock and bar can be told apart by name.
        for (QWidget* w : Frame()->findChildren<QDockWidget*>()) QVERIFY(!w->objectName().isEmpty());
        // The status bar is found through QMainWindow::statusBar(), so this is the bar the frame
        // really uses.
        QVERIFY(!Frame()->statusBar()->objectName().isEmpty());
        QVERIFY(!Frame()->GetRibbonBar()->objectName().isEmpty());
        QVERIFY(!Frame()->GetCaptionBar()->objectName().isEmpty());
    }

    void outputTabsAndEmptyControls()
    {
        CTabWnd* tabs = Frame()->GetOutputTabs();
        QVERIFY(tabs != nullptr);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QString("Log Window"));
        QCOMPARE(tabs->tabText(1), QString("File Viewer"));
        // Cast to QWidget* because QCOMPARE needs both sides to be of the same type.
        QCOMPARE(tabs->widget(0), static_cast<QWidget*>(Frame()->GetLogList()));
        QCOMPARE(tabs->widget(1), static_cast<QWidget*>(Frame()->GetFileViewer()));
        // Creation ends with "File Viewer" in front.
        QCOMPARE(tabs->currentIndex(), 1);
        // Freshly started: the log has no items and the grid no rows.
        QCOMPARE(Frame()->GetLogList()->GetItemCount(), 0);
        QVERIFY(Frame()->GetGrid() != nullptr);
        QCOMPARE(Frame()->GetGrid()->GetRowCount(), 0);
        // The grid's view fills the centre, and the docks sit around it.
        QCOMPARE(Frame()->centralWidget(), static_cast<QWidget*>(Frame()->GetGridView()));
    }

    void everyButtonOfTheBarsHasAnAccessibleName()
    {
        for (QWidget* bar : {static_cast<QWidget*>(Frame()->GetRibbonBar()),
                             static_cast<QWidget*>(Frame()->GetStatusBar()),
                             static_cast<QWidget*>(Frame()->GetCaptionBar())}) {
            // Each bar needs a name of its own, as well as names for its buttons.
            QVERIFY(!bar->accessibleName().isEmpty());
            for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) {
                // Only buttons visible relative to the frame are checked, so hidden buttons may go
                // without names.
                if (button->isVisibleTo(Frame())) QVERIFY(!button->accessibleName().isEmpty());
            }
        }
    }

    void pageAddressesAreShippedLocalPages()
    {
        // Both default addresses must be local files whose names exist in the source tree's
        // app/pages folder.
        for (const QUrl& url : {HelpPageUrl(), WebPageUrl()}) {
            QVERIFY(url.isLocalFile());
            const QString name = QFileInfo(url.toLocalFile()).fileName();
            QVERIFY(QFileInfo::exists(qEnvironmentVariable("LUMERIS_SOURCE") + "/app/pages/" + name));
        }
        // A stored address replaces the default one as it stands.
        QSettings().setValue(kHelpPageKey, "https://example.org/help");
        QCOMPARE(HelpPageUrl(), QUrl("https://example.org/help"));
        // Removed so that the override does not last into later runs, since QSettings persists
        // between them.
        QSettings().remove(kHelpPageKey);
    }

private:
    // Holds what StartMainWindow returned for the whole run; initTestCase fails if it is null.
    std::unique_ptr<CInstanceMutex> m_instance;
    FirstShow m_firstShow;
};

LUMERIS_APP_TEST_MAIN(StartupTest)
#include "test_Startup.moc"
