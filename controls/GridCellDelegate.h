// Draws item-grid cells: the sorted column tinted, and image-only cells where text cannot fit.
#pragma once

#include <QStyledItemDelegate>

class QHeaderView;

namespace controls {

class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // header tells which column the rows are sorted by.
    explicit GridCellDelegate(const QHeaderView* header, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const QHeaderView* m_header;
};

} // namespace controls
