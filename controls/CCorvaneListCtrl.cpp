// The log list: one row per log line, one column, no header, single selection.
#include "controls/CCorvaneListCtrl.h"

#include "platform/qt/QtText.h"
#include "platform/qt/UiThread.h"

#include <QFontDatabase>

CCorvaneListCtrl::CCorvaneListCtrl(QWidget* parent) : QListWidget(parent)
{
    setAccessibleName("Log Window");
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // No context menu, and the request is not passed on to the parent either.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

CCorvaneListCtrl::~CCorvaneListCtrl() = default;

int CCorvaneListCtrl::AddLine(const QString& fullText)
{
    const QString text = ui::ToLine(fullText);
    // Capturing text by reference holds because the caller waits while this runs; with three rows
    // already present, the new row's index is 3.
    return ui::Send(this, [this, &text] {
        addItem(text);
        return count() - 1;
    });
}

// Removes every row on the user-interface thread; any index returned earlier by AddLine no longer
// names a row.
void CCorvaneListCtrl::DeleteAllItems()
{
    ui::Send(this, [this] { clear(); });
}

int CCorvaneListCtrl::GetItemCount() const
{
    // The count is read on the user-interface thread, so it matches what AddLine and
    // DeleteAllItems left there.
    return ui::Send(this, [this] { return count(); });
}

QString CCorvaneListCtrl::GetItemText(int row) const
{
    return ui::Send(this, [this, row]() -> QString {
        // A negative or too-large row gets a null item, so the result is an empty string.
        const QListWidgetItem* line = item(row);
        return line != nullptr ? line->text() : QString();
    });
}

QStringList CCorvaneListCtrl::GetAllLines() const
{
    return ui::Send(this, [this] {
        QStringList lines;
        lines.reserve(count());
        // One hand-over gathers every row, not one wait per row.
        for (int row = 0; row < count(); ++row) lines.append(item(row)->text());
        return lines;
    });
}

void CCorvaneListCtrl::EnsureVisible(int row)
{
    ui::Send(this, [this, row] {
        // A row with no item leaves the scroll position unchanged.
        if (QListWidgetItem* line = item(row)) scrollToItem(line);
    });
}
