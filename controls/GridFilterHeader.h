// Column header of the item grid with the filter bar, a row of line edits, under the titles.
#pragma once

#include <QHeaderView>
#include <QString>

#include <vector>

class QLineEdit;

namespace controls {

class GridFilterHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridFilterHeader(QWidget* parent = nullptr);

    // Puts a filter box (prompt "<Filter>") over each of these columns; call once
    // the model is set.
    void SetFilterColumns(const std::vector<int>& columns);
    QLineEdit* Editor(int column) const;
    // Height of the title row alone (the filter bar lies below it).
    int TitleHeight() const;

    QSize sizeHint() const override;
    // Lays the filter boxes out under their columns again (after a scroll).
    void PlaceEditors();

signals:
    void filterTextChanged(int column, const QString& text);

protected:
    void updateGeometries() override;

private:
    int BarHeight() const;

    std::vector<QLineEdit*> m_editors;  // by column; null where there is no filter
};

} // namespace controls
