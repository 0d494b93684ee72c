// Start-up shared by the benchmarks that run the whole program.
#pragma once

#include "app/CTessalyApp.h"

#include <QMessageBox>
#include <QUrl>
#include <QtGlobal>

#include <unistd.h>

#include <cstdio>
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

} // namespace bench
