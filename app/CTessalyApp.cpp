// The application object: start-up, busy flag, workers and desktop services.
#include "app/CTessalyApp.h"

#include "app/AppSettings.h"
#include "app/AppTexts.h"
#include "app/CInstanceMutex.h"
#include "app/CMainFrame.h"
#include "app/CTessalyDoc.h"
#include "controls/PlainTip.h"
#include "controls/PlainTextGuard.h"
#include "mime/MimeGlobals.h"
#include "platform/qt/UiThread.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QEventLoop>
#include <QIcon>
#include <QScreen>

#include <unistd.h>

namespace {

// Longest the start waits for the preview's browser before the first show.
constexpr int kFirstShowWaitMs = 5000;

QMessageBox::StandardButton ShowBox(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                    QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, app::text::kProductTitle, text, buttons, parent);
    controls::AsPlainText(&box); // texts carry archive and file names
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString AskPathWithDialog(QWidget* parent, const CTessalyApp::PathRequest& request)
{
    QFileDialog dialog(parent, request.title);
    switch (request.kind) {
    case CTessalyApp::PathPrompt::OpenFile:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case CTessalyApp::PathPrompt::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case CTessalyApp::PathPrompt::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (request.kind != CTessalyApp::PathPrompt::Folder) {
        if (!request.filter.isEmpty()) dialog.setNameFilter(request.filter);
        dialog.setDefaultSuffix(request.defaultSuffix);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void CTessalyApp::PrepareProcess()
{
    // The preview's web engine shares GL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web engine's own sandbox cannot start as root; the preview stays
    // locked down without it (no scripts, no remote loads, one folder).
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

CTessalyApp::CTessalyApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The MIME library's charset and coder registries come right after the
    // application object, before any start-up code runs.
    mime::StartUp();
    // Tooltips and Qt's own message boxes show mail, archive and file names
    // (a page's title attribute among them): none may draw as markup.
    controls::InstallPlainTextGuard(*this);
    m_shell.messageBox = ShowBox;
    m_shell.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    m_shell.endProcess = [](int code) { QCoreApplication::exit(code); };
    m_shell.askPath = AskPathWithDialog;
}

CTessalyApp::~CTessalyApp()
{
    // A worker may still wait on this thread for a hand-over: let it finish
    // through the event loop before the window and the threads go.
    WaitForWorkers();
    m_pMainWnd.reset();
    m_pDocument.reset();
    for (const auto& worker : m_workers) {
        if (worker) worker->wait();
    }
}

bool CTessalyApp::InitInstance(const CInstanceMutex& instance)
{
    setOrganizationName(app::kSettingsKey);
    setApplicationName(app::kApplicationName);
    setWindowIcon(QIcon(":/images/app-icon.svg"));

    if (instance.IsAlreadyRunning()) {
        MessageBox(nullptr, app::text::kAnotherInstance);
        return false;
    }

    m_pDocument = std::make_unique<CTessalyDoc>();
    if (!m_pDocument->OnNewDocument()) return false;
    m_pMainWnd = std::make_unique<CMainFrame>();
    if (!m_pMainWnd->Create()) {
        m_pMainWnd.reset();
        return false;
    }
    // Nothing unpainted goes on screen: the window is made ready to paint
    // (the splash covers the wait), then shown, painted at once, maximised.
    m_pMainWnd->PrepareFirstShow(kFirstShowWaitMs);
    // Shown at the size the maximise gives, so that it brings no unpainted area.
    if (const QScreen* screen = m_pMainWnd->screen()) m_pMainWnd->setGeometry(screen->availableGeometry());
    m_pMainWnd->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_pMainWnd->showMaximized();
    return true;
}

void CTessalyApp::SetBusy(int value)
{
    if (m_bBusy.exchange(value) != value) emit busyChanged();
}

void CTessalyApp::StartWorker(std::function<void()> proc)
{
    m_liveWorkers.fetch_add(1);
    QThread* thread = QThread::create([this, proc = std::move(proc)] {
        struct Ended {
            CTessalyApp* app;
            ~Ended()
            {
                app->m_liveWorkers.fetch_sub(1);
                emit app->workerEnded();
            }
        } ended{this};
        proc();
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    ui::Send(this, [this, thread] {
        std::erase_if(m_workers, [](const QPointer<QThread>& w) { return w.isNull(); });
        m_workers.emplace_back(thread);
    });
    thread->start();
}

void CTessalyApp::WaitForWorkers()
{
    QEventLoop loop;
    connect(this, &CTessalyApp::workerEnded, &loop, [this, &loop] {
        if (LiveWorkers() == 0) loop.quit();
    });
    if (LiveWorkers() > 0) loop.exec();
}

QMessageBox::StandardButton CTessalyApp::MessageBox(QWidget* parent, const QString& text,
                                                    QMessageBox::Icon icon,
                                                    QMessageBox::StandardButtons buttons)
{
    return ui::Send(this, [&] { return m_shell.messageBox(parent, text, icon, buttons); });
}

bool CTessalyApp::OpenUrl(const QUrl& url)
{
    return ui::Send(this, [&] { return m_shell.openUrl(url); });
}

QString CTessalyApp::AskPath(QWidget* parent, const PathRequest& request)
{
    return ui::Send(this, [&] { return m_shell.askPath(parent, request); });
}

CTessalyApp& theApp()
{
    return *static_cast<CTessalyApp*>(QCoreApplication::instance());
}
