// Starts the main window as the program does, waits for it to settle and
// saves a picture of it. Usage: app-shot OUT.png [WAIT_MS] [--sample]
// (--sample puts a few folders, log lines and a caption in, to judge the look;
// --widget NAME saves only the child with that object name)
#include "app/CInstanceMutex.h"
#include "app/CMainFrame.h"
#include "app/CRibbonStatusBarCls.h"
#include "app/CTessalyApp.h"
#include "controls/CCheckTreeCtrl.h"

#include <QProgressBar>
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
    if (QCoreApplication::arguments().contains("--sample")) {
        CCheckTreeCtrl* tree = frame->GetFolderTree();
        HTREEITEM root = tree->AddItem("/home/user/Archive.olm", 0, 0);
        HTREEITEM local = tree->AddItem("Local", 10, 10, root);
        HTREEITEM accounts = tree->AddItem("Accounts", 12, 12, local);
        HTREEITEM mail = tree->AddItem("user@example.org", 13, 13, accounts);
        for (const char* folder : {"Inbox", "Sent Items", "Drafts", "Deleted Items", "Junk E-mail", "Outbox"}) {
            const int image = CCheckTreeCtrl::FolderImageIndex(QString::fromUtf8(folder));
            tree->ApplyCheck(tree->AddItem(QString::fromUtf8(folder), image, image, mail), 1);
        }
        for (const char* folder : {"Calendar", "Contacts", "Notes", "Tasks"}) {
            const int image = CCheckTreeCtrl::FolderImageIndex(QString::fromUtf8(folder));
            tree->ApplyCheck(tree->AddItem(QString::fromUtf8(folder), image, image, local), 1);
        }
        tree->ExpandSubtree(root);
        frame->OnShowOutputTab(0);
        frame->OnSetCaptionText(u"/home/user/Archive.olm");
        frame->OnAppendLogLine(u"/home/user/Archive.olm File is selected for scanning....");
        frame->OnAppendLogLine(u"Lumeris process starts.  Jun-21-2018(03-26-46-AM)");
        frame->OnProgressRange(0, 1000);
        frame->OnProgressPos(420);
        frame->GetStatusBar()->m_wndProgress->show();
    }
    QTimer::singleShot(wait, [&] {
        QWidget* target = frame;
        const qsizetype named = QCoreApplication::arguments().indexOf("--widget");
        if (named >= 0 && named + 1 < QCoreApplication::arguments().size()) {
            target = frame->findChild<QWidget*>(QCoreApplication::arguments().at(named + 1));
            if (target == nullptr) target = frame;
        }
        const bool saved = target->grab().save(out);
        std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(out));
        app.m_shell.endProcess(saved ? 0 : 1);
    });
    return CTessalyApp::exec();
}
