// Starts the main window as the program does, waits for it to settle and
// saves a picture of it. Usage: app-shot OUT.png [WAIT_MS] [--sample]
// (--sample puts a few folders, log lines and a caption in, to judge the look;
// --widget NAME saves only the child with that object name;
// --open ARCHIVE opens the archive through Open as a user would, the prompts
// answered with ARCHIVE and the system temporary folder, boxes with OK;
// --dialog NAME saves the first shown dialog of that object name instead,
// e.g. IDD_FILE_SETTING with --open, IDD_ABOUTBOX, or IDD_SEARCH_FILES after
// a search of the folder given by --search FOLDER)
#include "app/CCorvaneAboutDlg.h"
#include "app/CCorvaneFileSettingDlg.h"
#include "app/CCorvaneSearchFilesDlg.h"
#include "app/CInstanceMutex.h"
#include "app/CMainFrame.h"
#include "app/CRibbonStatusBarCls.h"
#include "app/CTessalyApp.h"
#include "app/CommandIds.h"
#include "controls/CCheckTreeCtrl.h"
#include "controls/CImageButton.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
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
    const QStringList args = QCoreApplication::arguments();
    const auto option = [&](const char* flag) {
        const qsizetype at = args.indexOf(flag);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    const QString archive = option("--open");
    const QString dialogName = option("--dialog");
    const QString searchFolder = option("--search");
    if (!archive.isEmpty() || !dialogName.isEmpty()) {
        app.m_shell.askPath = [archive](QWidget*, const CTessalyApp::PathRequest& request) {
            return request.kind == CTessalyApp::PathPrompt::Folder ? QDir::tempPath() : archive;
        };
        app.m_shell.messageBox = [](QWidget*, const QString& text, QMessageBox::Icon,
                                    QMessageBox::StandardButtons) {
            std::printf("box: %s\n", qPrintable(text));
            return QMessageBox::Ok;
        };
        // Acts in the dialogs as a user would; saves the named one once it is ready.
        auto* driver = new QTimer(&app);
        QObject::connect(driver, &QTimer::timeout, [&, driver, dialogName, searchFolder] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (modal == nullptr || !modal->isVisible() || modal->property("driven").toBool()) return;
            if (auto* search = qobject_cast<CCorvaneSearchFilesDlg*>(modal);
                search != nullptr && app.LiveWorkers() == 0 && search->FoundList()->rowCount() == 0) {
                search->FolderEdit()->setText(searchFolder);
                search->SearchButton()->click();
                return;
            }
            if (app.LiveWorkers() > 0) return;
            if (modal->objectName() == dialogName) {
                modal->setProperty("driven", true);
                const bool saved = modal->grab().save(out);
                std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(out));
                driver->stop();
                modal->reject();
                app.m_shell.endProcess(saved ? 0 : 1);
                return;
            }
            if (auto* settings = qobject_cast<CCorvaneFileSettingDlg*>(modal)) {
                if (!searchFolder.isEmpty()) {
                    // The search dialog's modal loop must not run inside this timer's slot.
                    modal->setProperty("driven", true);
                    QTimer::singleShot(0, settings->SearchButton(), &QPushButton::click);
                    return;
                }
                modal->setProperty("driven", true);
                settings->BrowseOlmButton()->click();
                settings->BrowseTempButton()->click();
                settings->OkButton()->click();
            }
        });
        driver->start(50);
        QTimer::singleShot(300, [frame, dialogName] {
            frame->GetCommand(dialogName == "IDD_ABOUTBOX" ? app::ID_RIBBON_ABOUT : app::ID_RIBBON_OPEN)
                ->trigger();
        });
        if (!dialogName.isEmpty()) return CTessalyApp::exec();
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
