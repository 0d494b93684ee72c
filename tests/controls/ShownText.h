// What the user sees of texts that Qt may take as markup, and a walk over the texts a window hands to Qt.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QList>
#include <QString>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>

namespace shown {

// What Qt draws of text given in format: markup rendered, an image as one
// object character.
inline QString Shown(const QString& text, Qt::TextFormat format = Qt::AutoText)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

struct Text {
    QString where;
    QString text;          // as handed to Qt
    Qt::TextFormat format; // how Qt takes it
};

namespace detail {

inline void AddModelTexts(QList<Text>& texts, const QString& where, const QAbstractItemModel& model,
                          const QModelIndex& parent = {})
{
    // Tooltips and what's-this texts of items are shown by Qt's tooltip, which
    // guesses markup; the cells themselves are drawn as text.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            const QString cell = QStringLiteral("%1 [%2,%3]").arg(where).arg(row).arg(column);
            texts.push_back({cell, index.data(Qt::DisplayRole).toString(), Qt::PlainText});
            for (int role : {int(Qt::ToolTipRole), int(Qt::WhatsThisRole)})
                texts.push_back({cell + " tip", index.data(role).toString(), Qt::AutoText});
            if (column == 0 && model.hasChildren(index)) AddModelTexts(texts, where, model, index);
        }
    }
}

} // namespace detail

// Every text under root (root included) that Qt draws: labels, tooltips and
// what's-this texts of widgets and tabs, and the cells, item tips and header
// tips of item views.
inline QList<Text> TextsOf(const QWidget* root)
{
    QList<Text> texts;
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<QWidget*>()) widgets.push_back(child);
    for (const QWidget* widget : widgets) {
        const QString where = QString::fromLatin1(widget->metaObject()->className()) + " " + widget->objectName();
        texts.push_back({where + " tooltip", widget->toolTip(), Qt::AutoText});
        texts.push_back({where + " what's this", widget->whatsThis(), Qt::AutoText});
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts.push_back({where + " text", label->text(), label->textFormat()});
        if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts.push_back({where + " tab tooltip", tabs->tabToolTip(i), Qt::AutoText});
        }
        if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
            if (const QAbstractItemModel* model = header->model()) {
                for (int section = 0; section < header->count(); ++section)
                    for (int role : {int(Qt::ToolTipRole), int(Qt::WhatsThisRole)})
                        texts.push_back({where + " header tip",
                                         model->headerData(section, header->orientation(), role).toString(),
                                         Qt::AutoText});
            }
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
            if (view->model() != nullptr) detail::AddModelTexts(texts, where, *view->model());
        }
    }
    return texts;
}

} // namespace shown
