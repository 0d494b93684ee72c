// The dialog "Search OLM files": walks a folder tree for archives on a worker.
#pragma once

#include "app/CCorvaneDialog.h"

#include <QSet>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CImageButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
namespace ui {
class HandOverBudget;
}

// OK stores the path of the row at the selection mark in
// CTessalyApp::m_strOlmPath; Cancel empties it. The walk runs on a worker and
// uses the application's busy flag as its running mark and its stop signal;
// it reaches the dialog only through hand-overs to the user-interface thread
// (the archives found in paced ones), and ends quietly should the dialog be gone.
class CCorvaneSearchFilesDlg : public CCorvaneDialog {
    Q_OBJECT
public:
    static constexpr int IDT_PROGRESS = 1000;
    static constexpr int kProgressPeriodMs = 100;

    explicit CCorvaneSearchFilesDlg(QWidget* parent = nullptr);
    ~CCorvaneSearchFilesDlg() override;

    // Handlers of the buttons "...", search, Stop, OK and Cancel; user-interface thread.
    void OnBrowse();
    void OnSearch();
    void OnStop();
    void OnOK();
    void OnCancel();
    // Timer IDT_PROGRESS: one step of the progress bar, and the path being visited.
    void OnTimer();
    // true when no row of the list equals path, character for character:
    // file names here are told apart by every byte, so "Case.olm" and
    // "case.olm" are two archives.
    bool IsNotListed(const QString& path) const;

    // The controls, for the tests.
    QLabel* StatusLine() const { return m_lblStatus; }
    QLineEdit* FolderEdit() const { return m_editFolder; }
    QPushButton* BrowseButton() const { return m_btnBrowse; }
    CImageButton* SearchButton() const { return m_btnSearch; }
    QPushButton* StopButton() const { return m_btnStop; }
    QProgressBar* ProgressBar() const { return m_progress; }
    QTableWidget* FoundList() const { return m_listFound; }
    QPushButton* OkButton() const { return m_btnOk; }
    QPushButton* CancelButton() const { return m_btnCancel; }

protected:
    // A new showing: empty list and folder, initial status, idle controls.
    bool OnInitDialog() override;
    // Cancel, except while a search runs (Cancel is disabled then).
    void OnCloseBox() override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct SearchState;
    struct Walk;

    // The worker: checks the folder, marks the dialog busy, walks, restores
    // the controls and reports the count. 1 when it walked, 0 otherwise.
    static int SearchThreadProc(std::shared_ptr<SearchState> state);
    // Walks folder depth first for files whose extension equals extension
    // (any case); ends each level when the busy flag is clear. Folder links
    // are not followed; unreadable folders yield nothing.
    static void SearchFolder(Walk& walk, const std::filesystem::path& folder, const std::u16string& extension);
    // One hand-over of the walk: the paths of found from next on, each
    // appended as a row unless listed already, as many as fit budget (one at
    // least); the last one taken goes to the status line. Returns the first
    // path not taken.
    std::size_t AddFoundWithin(const std::vector<QString>& found, std::size_t next, const ui::HandOverBudget& budget);
    void SetSearching(bool searching);
    void StopProgress();
    int SelectionMark() const;

    std::shared_ptr<SearchState> m_state;
    int m_timerId = 0;
    QTableWidget* m_listFound = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnBrowse = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    CImageButton* m_btnSearch = nullptr;
    QLineEdit* m_editFolder = nullptr;
    QLabel* m_lblStatus = nullptr;
    QSet<QString> m_listed;  // the rows' paths
};
