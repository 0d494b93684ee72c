// Start-up shared by the benchmarks that run the whole program.
#pragma once

#include "app/CInstanceMutex.h"
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "bench/BenchUtil.h"
#include "controls/CCheckTreeCtrl.h"
#include "platform/File.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace bench {

// Offscreen unless a platform is set; the web view without GPU or sandbox.
inline void PrepareQtEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
}

// Message boxes are printed and answered OK; no address is opened.
inline void QuietShell(CTessalyApp& app)
{
    app.m_shell.messageBox = [](QWidget*, const QString& text, QMessageBox::Icon, QMessageBox::StandardButtons) {
        std::printf("message: %s\n", qPrintable(text));
        return QMessageBox::Ok;
    };
    app.m_shell.openUrl = [](const QUrl&) { return false; };
}

// A single-instance name of this process alone, so a running program is no obstacle.
inline std::string InstanceName()
{
    return "lumeris-bench-" + std::to_string(::getpid());
}

// The program started as main starts it, without dialogs: message boxes
// printed, the private temporary folder inside tempFolder, and a
// single-instance name of this process alone.
class QuietProgram {
public:
    QuietProgram(int& argc, char** argv, const std::filesystem::path& tempFolder)
        : m_app(Prepared(argc), argv), m_instanceName(InstanceName()), m_instance(m_instanceName.c_str())
    {
        QuietShell(m_app);
        m_app.m_strTempFolder = tempFolder.u16string();
        m_started = m_app.InitInstance(m_instance);
    }

    bool Started() const { return m_started; }
    CTessalyApp& App() { return m_app; }
    CMainFrame* Frame() { return m_app.GetMainFrame(); }

private:
    // The process is prepared before the application object exists.
    static int& Prepared(int& argc)
    {
        CTessalyApp::PrepareProcess();
        return argc;
    }

    CTessalyApp m_app;
    std::string m_instanceName;
    CInstanceMutex m_instance;
    bool m_started = false;
};

// Scans the archive into the frame and builds its folder tree as opening it
// does, without the dialogs; the archive's node, or null when the scan fails.
inline HTREEITEM LoadArchive(CTessalyApp& app, CMainFrame* frame, const std::filesystem::path& path)
{
    const std::u16string archive = platform::FromPath(path);
    app.m_strOlmPath = archive;
    frame->m_strArchivePath = archive;
    if (!frame->m_itemReader.m_scanner.Scan(archive)) {
        std::fprintf(stderr, "scan of %s failed\n", path.c_str());
        return nullptr;
    }
    app.SetBusy(1);
    const HTREEITEM root = frame->AddArchiveNode(archive);
    frame->AddEntryFolders();
    app.SetBusy(0);
    return root;
}

// Runs the event loop until done() holds.
inline void RunUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(1);
    loop.exec();
}

// Loads the archive at path and lists its one folder (the first below the
// archive's first folder), running the event loop until the listing ends.
// false when the archive cannot be loaded.
inline bool ListOnlyFolder(CTessalyApp& app, CMainFrame* frame, const std::filesystem::path& path)
{
    const HTREEITEM root = LoadArchive(app, frame, path);
    if (root == nullptr) return false;
    const HTREEITEM folder = frame->GetFolderTree()->GetChildItem(frame->GetFolderTree()->GetChildItem(root));
    frame->OnFolderClicked(folder, CCheckTreeCtrl::TVHT_ONITEMLABEL);
    RunUntil([] { return !theApp().IsWorkPending(); });
    return true;
}

// The folder called name directly under "Local".
inline HTREEITEM LocalFolder(CMainFrame* frame, const char16_t* name)
{
    HTREEITEM local = frame->FindChildItem(u"Local", frame->GetFolderTree()->GetRootItem());
    return frame->FindChildItem(name, local);
}

struct Measure {
    double seconds = 0;
    qint64 longestGapMs = 0;
};

// Runs start, then the event loop until the work it started has ended and
// 300 ms more for the screen, with a 10 ms heartbeat whose longest gap tells
// how long the window stood still.
inline Measure RunMeasured(const std::function<void()>& start)
{
    Measure m;
    QElapsedTimer beat;
    QTimer heart;
    QObject::connect(&heart, &QTimer::timeout, [&] { m.longestGapMs = std::max(m.longestGapMs, beat.restart()); });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!theApp().IsWorkPending()) loop.quit();
    });
    m.seconds = Time([&] {
        beat.start();
        heart.start(10);
        poll.start(1);
        start();
        loop.exec();
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
    });
    return m;
}

// The folder called name under "Local" listed, then its first row
// previewed, each measured.
struct ListedAndPreviewed {
    Measure list;
    Measure preview;
};
inline ListedAndPreviewed ListAndPreviewFirst(CMainFrame* frame, const char16_t* name)
{
    const HTREEITEM folder = LocalFolder(frame, name);
    ListedAndPreviewed m;
    m.list = RunMeasured([&] { frame->OnFolderClicked(folder, CCheckTreeCtrl::TVHT_ONITEMLABEL); });
    m.preview = RunMeasured([&] { frame->OnItemClicked(0); });
    return m;
}

} // namespace bench
