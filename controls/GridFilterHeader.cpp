// Column header of the item grid with the filter bar, a row of line edits, under the titles.
#include "controls/GridFilterHeader.h"

#include "controls/GridItemModel.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QScrollBar>

namespace controls {
namespace {
// With a line edit size hint of 22, the bar is 22 + 2 × 2 = 26 pixels.
constexpr int kBarPadding = 2;  // pixels above and below the filter boxes
} // namespace

GridFilterHeader::GridFilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Editors follow their sections when they are resized or dragged to a new place.
    connect(this, &QHeaderView::sectionResized, this, &GridFilterHeader::PlaceEditors);
    connect(this, &QHeaderView::sectionMoved, this, &GridFilterHeader::PlaceEditors);
}

void GridFilterHeader::SetFilterColumns(const std::vector<int>& columns)
{
    for (QLineEdit* editor : m_editors) delete editor;
    // The slots follow the model's column count, so a model must be set first. Example: with 5
    // columns, the columns {1, 3, 7} give editors at 1 and 3, and 7 is skipped.
    m_editors.assign(static_cast<std::size_t>(model() != nullptr ? model()->columnCount() : 0), nullptr);
    for (int column : columns) {
        if (column < 0 || column >= static_cast<int>(m_editors.size())) continue;
        auto* editor = new QLineEdit(this);
        editor->setPlaceholderText("<Filter>");
        editor->setClearButtonEnabled(true);
        editor->setFrame(true);
        const QString title = GridItemModel::ColumnTitle(column);
        editor->setAccessibleName("Filter " + title);
        editor->setToolTip("Show only rows whose " + title + " contains this text");
        connect(editor, &QLineEdit::textChanged, this,
                [this, column](const QString& text) { emit filterTextChanged(column, text); });
        m_editors[static_cast<std::size_t>(column)] = editor;
        editor->show();
    }
    // Reserves the bar's height and places the new editors right away.
    updateGeometries();
}

QLineEdit* GridFilterHeader::Editor(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_editors.size())) return nullptr;
    return m_editors[static_cast<std::size_t>(column)];
}

int GridFilterHeader::BarHeight() const
{
    // The first editor's size hint sets the bar height. With no editors it is 0, and the header
    // shows titles only.
    for (QLineEdit* editor : m_editors)
        if (editor != nullptr) return editor->sizeHint().height() + 2 * kBarPadding;
    return 0;
}

int GridFilterHeader::TitleHeight() const
{
    return QHeaderView::sizeHint().height();
}

QSize GridFilterHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The reported height is the titles' height plus the bar, so the view makes room for both.
    size.setHeight(size.height() + BarHeight());
    return size;
}

void GridFilterHeader::updateGeometries()
{
    // The titles are drawn in the viewport; the bar below it holds the editors.
    setViewportMargins(0, 0, 0, BarHeight());
    QHeaderView::updateGeometries();
    PlaceEditors();
}

void GridFilterHeader::PlaceEditors()
{
    const int bar = BarHeight();
    if (bar == 0) return;
    // Example: a header 50 high with a 26-pixel bar puts the editors' top at 50 - 26 + 2 = 26.
    const int top = height() - bar + kBarPadding;
    for (std::size_t column = 0; column < m_editors.size(); ++column) {
        QLineEdit* editor = m_editors[column];
        if (editor == nullptr) continue;
        const int logical = static_cast<int>(column);
        // An editor whose column is hidden is hidden too, and shown again once the column returns.
        if (isSectionHidden(logical)) {
            editor->hide();
            continue;
        }
        // The section's viewport position follows scrolling and moved sections. A 1-pixel inset on
        // each side keeps the editors off the section dividers.
        editor->setGeometry(sectionViewportPosition(logical) + 1, top, sectionSize(logical) - 2,
                            bar - 2 * kBarPadding);
        editor->show();
    }
}

} // namespace controls
