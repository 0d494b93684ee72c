// Starts the main window as the program does, waits for it to settle and
// saves a picture of it. Usage: app-shot OUT.png [WAIT_MS]
#include "app/CInstanceMutex.h"
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"

#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: app-shot OUT.png [WAIT_MS]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int wait = argc > 2 ? std::atoi(argv[2]) : 2500;

    // Its own instance name, so a running copy of the program does not matter.
    const std::string name = "lumeris-app-shot-" + std::to_string(::getpid());
    CInstanceMutex instance(name.c_str());
    CTessalyApp::PrepareProcess();
    CTessalyApp app(argc, argv);
    if (!app.InitInstance(instance)) return 1;
    // Without a window manager (a bare virtual X server) nothing maximises the
    // window: give it the screen as a maximised window would have it.
    CMainFrame* frame = app.GetMainFrame();
    frame->setGeometry(frame->screen()->availableGeometry());
    QTimer::singleShot(wait, [&] {
        const bool saved = frame->grab().save(out);
        std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(out));
        app.m_shell.endProcess(saved ? 0 : 1);
    });
    return CTessalyApp::exec();
}
