// What the user sees of texts that Qt may take as markup, and a walk over the texts a window hands to Qt.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QList>
#include <QString>
#include <QTabBar>
#include <QTextDocument>
#include <QToolTip>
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

// The label Qt draws the shown tooltip with; null while none shows.
inline QLabel* ShownTipLabel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible()) return qobject_cast<QLabel*>(widget);
    return nullptr;
}

// What the shown tooltip draws.
inline QString ShownTip()
{
    const QLabel* label = ShownTipLabel();
    return label != nullptr ? Shown(label->text(), label->textFormat()) : QStringLiteral("<no tooltip>");
}

// How the application's tooltips take their texts: one is shown and its label asked.
inline Qt::TextFormat TipFormat()
{
    QToolTip::showText(QPoint(0, 0), QStringLiteral("tip"));
    const QLabel* label = ShownTipLabel();
    const Qt::TextFormat format = label != nullptr ? label->textFormat() : Qt::AutoText;
    QToolTip::hideText();
    return format;
}

struct Text {
    QString where;
    QString text;          // as handed to Qt
    Qt::TextFormat format; // how Qt takes it
};

namespace detail {

inline void AddModelTexts(QList<Text>& texts, const QString& where, const QAbstractItemModel& model,
                          Qt::TextFormat tipFormat, const QModelIndex& parent = {})
{
    // Tooltips of items are shown by Qt's tooltip, what's-this texts by Qt's
    // what's-this window, which guesses markup; the cells themselves are drawn as text.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            const QString cell = QStringLiteral("%1 [%2,%3]").arg(where).arg(row).arg(column);
            texts.push_back({cell, index.data(Qt::DisplayRole).toString(), Qt::PlainText});
            texts.push_back({cell + " tip", index.data(Qt::ToolTipRole).toString(), tipFormat});
            texts.push_back({cell + " what's this", index.data(Qt::WhatsThisRole).toString(), Qt::AutoText});
            if (column == 0 && model.hasChildren(index)) AddModelTexts(texts, where, model, tipFormat, index);
        }
    }
}

} // namespace detail

// Every text under root (root included) that Qt draws: labels, tooltips and
// what's-this texts of widgets and tabs, and the cells, item tips and header
// tips of item views. Tooltips are taken as the application's tooltip takes them.
inline QList<Text> TextsOf(const QWidget* root)
{
    const Qt::TextFormat tipFormat = TipFormat();
    QList<Text> texts;
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<QWidget*>()) widgets.push_back(child);
    for (const QWidget* widget : widgets) {
        const QString where = QString::fromLatin1(widget->metaObject()->className()) + " " + widget->objectName();
        texts.push_back({where + " tooltip", widget->toolTip(), tipFormat});
        texts.push_back({where + " what's this", widget->whatsThis(), Qt::AutoText});
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts.push_back({where + " text", label->text(), label->textFormat()});
        if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts.push_back({where + " tab tooltip", tabs->tabToolTip(i), tipFormat});
        }
        if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
            if (const QAbstractItemModel* model = header->model()) {
                for (int section = 0; section < header->count(); ++section) {
                    texts.push_back({where + " header tip",
                                     model->headerData(section, header->orientation(), Qt::ToolTipRole).toString(),
                                     tipFormat});
                    texts.push_back(
                        {where + " header what's this",
                         model->headerData(section, header->orientation(), Qt::WhatsThisRole).toString(),
                         Qt::AutoText});
                }
            }
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
            if (view->model() != nullptr) detail::AddModelTexts(texts, where, *view->model(), tipFormat);
        }
    }
    return texts;
}

} // namespace shown
