// Start-up shared by the benchmarks that run the whole program.
#pragma once

#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "platform/File.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>

#include <unistd.h>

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

} // namespace bench
