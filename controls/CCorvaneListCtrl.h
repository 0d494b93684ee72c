// The log list: one row per log line, one column, no header, single selection.
#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>

// The operations below may be called from any thread: from a worker they run on
// the user-interface thread while the worker waits.
class CCorvaneListCtrl : public QListWidget {
    Q_OBJECT
public:
    explicit CCorvaneListCtrl(QWidget* parent = nullptr);
    ~CCorvaneListCtrl() override;

    // Appends text, cut as one line shows it (ui::ToLine), as a new row after
    // the last; does not scroll. Returns its index.
    int AddLine(const QString& text);
    void DeleteAllItems();
    int GetItemCount() const;
    // The row's text; "" for no such row.
    QString GetItemText(int row) const;
    // Every row's text, first to last, in one hand-over.
    QStringList GetAllLines() const;
    // Scrolls so that the row is visible.
    void EnsureVisible(int row);
};
