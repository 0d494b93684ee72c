// The application object: start-up, the shared busy flag and paths, the
// worker threads' bookkeeping and the desktop services the program uses.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CInstanceMutex;
class CMainFrame;
class CTessalyDoc;

class CTessalyApp : public QApplication {
    Q_OBJECT
public:
    // The file and folder prompts the program shows.
    enum class PathPrompt {
        OpenFile,  // an existing file
        SaveFile,  // a file to write; an existing one is confirmed first
        Folder,    // an existing folder (a name may be typed)
    };
    struct PathRequest {
        PathPrompt kind = PathPrompt::OpenFile;
        QString title;          // empty: the prompt's own title
        QString filter;         // file prompts: "Description (*.ext)", empty for all files
        QString defaultSuffix;  // file prompts: added to a name typed without one
    };

    // Desktop services, replaceable in tests. Each runs on the user-interface thread.
    struct Shell {
        // Shows a box with the caption "Lumeris"; returns the button pressed.
        std::function<QMessageBox::StandardButton(QWidget* parent, const QString& text,
                                                  QMessageBox::Icon icon,
                                                  QMessageBox::StandardButtons buttons)>
            messageBox;
        // Opens an address in the default browser; false when that failed.
        std::function<bool(const QUrl&)> openUrl;
        // Ends the program with the exit code (by default: leaves the event loop).
        std::function<void(int)> endProcess;
        // Asks for a file or folder path; empty when the user cancelled.
        std::function<QString(QWidget* parent, const PathRequest& request)> askPath;
    };

    // Process-wide attributes that must be set before the object is built.
    static void PrepareProcess();

    // Also starts the MIME library (its charset and coder registries).
    CTessalyApp(int& argc, char** argv);
    ~CTessalyApp() override;

    // Settings key, the single-instance test (a second copy is told so and
    // refused), the document and the main window, shown then maximised.
    // false ends the program without an event loop.
    bool InitInstance(const CInstanceMutex& instance);

    // The busy flag: 1 while an operation runs. Any thread.
    void SetBusy(int value);
    int IsBusy() const { return m_bBusy.load(); }

    // Starts proc on a worker thread of its own, never joined; the thread
    // counts as live until proc returns. Any thread.
    void StartWorker(std::function<void()> proc);
    int LiveWorkers() const { return m_liveWorkers.load(); }
    // A command that starts work must wait: the flag is set, or a stopped
    // worker has not ended yet (it would share the reader and the folders).
    bool IsWorkPending() const { return IsBusy() != 0 || LiveWorkers() > 0; }
    // Runs the event loop until no worker is live; user-interface thread only.
    void WaitForWorkers();

    // A message box with the product caption, shown on the user-interface
    // thread; from a worker the caller waits for the answer.
    QMessageBox::StandardButton MessageBox(QWidget* parent, const QString& text,
                                           QMessageBox::Icon icon = QMessageBox::Information,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // Opens url through the shell service; failures are ignored by callers.
    bool OpenUrl(const QUrl& url);
    // A file or folder prompt over parent, shown on the user-interface thread;
    // from a worker the caller waits for it. Empty when cancelled.
    QString AskPath(QWidget* parent, const PathRequest& request);

    CMainFrame* GetMainFrame() const { return m_pMainWnd.get(); }
    CTessalyDoc* GetDocument() const { return m_pDocument.get(); }

    Shell m_shell;
    unsigned m_nAppLook = 0;   // user-interface thread
    int m_bHiColorIcons = 1;   // selects the output pane's small icon
    // The archive chosen last and the chosen temporary folder (empty: the
    // system's). Written while no worker runs, or by the one worker that runs.
    std::u16string m_strOlmPath;
    std::u16string m_strTempFolder;

signals:
    // The busy flag changed; queued to the receivers' thread when set by a worker.
    void busyChanged();
    // A worker's procedure returned.
    void workerEnded();

private:
    std::atomic<int> m_bBusy{0};
    std::atomic<int> m_liveWorkers{0};
    std::vector<QPointer<QThread>> m_workers;  // user-interface thread only
    std::unique_ptr<CTessalyDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};

// The one application object.
CTessalyApp& theApp();
