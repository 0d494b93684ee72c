// The output pane's tab window: flat tabs at the bottom, no close buttons.
#pragma once

#include <QString>
#include <QTabWidget>

class CTabWnd : public QTabWidget {
    Q_OBJECT
public:
    // Tab indexes of the output pane, in the order the pane adds them.
    static constexpr int kLogWindowTab = 0;    // "Log Window"
    static constexpr int kFileViewerTab = 1;   // "File Viewer"

    explicit CTabWnd(QWidget* parent = nullptr);
    ~CTabWnd() override;

    // Adds page as the last tab; the page gets label as its accessible name when
    // it has none. Returns the tab's index.
    int AddTab(QWidget* page, const QString& label);
    // Brings a tab to the front; any thread (a worker waits). Out of range: nothing.
    void SetActiveTab(int index);
    int GetActiveTab() const;
};
