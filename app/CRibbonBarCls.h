// The ribbon: an application button, category tabs and, below them, the
// panels of the current category with their large buttons.
#pragma once

#include <QWidget>

class QAction;
class QHBoxLayout;
class QIcon;
class QTabBar;
class QToolButton;

class CRibbonBarCls : public QWidget {
    Q_OBJECT
public:
    explicit CRibbonBarCls(QWidget* parent = nullptr);

    // The button left of the tabs; it opens no menu.
    void SetApplicationButton(const QIcon& image, const QString& tooltip);
    // Adds a category tab (the ribbon shows one category's panels).
    void AddCategory(const QString& name);
    // Adds a panel with a title under its buttons; icon is its collapsed image.
    QWidget* AddPanel(const QString& title, const QIcon& icon);
    // Adds a large button (image above label) that triggers command and
    // follows its text, tooltip and enabled state.
    QToolButton* AddButton(QWidget* panel, QAction* command);

    QToolButton* ApplicationButton() const { return m_appButton; }
    QTabBar* Categories() const { return m_categories; }
    QList<QWidget*> Panels() const;
    static QString PanelTitle(const QWidget* panel);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QToolButton* m_appButton;
    QTabBar* m_categories;
    QHBoxLayout* m_panelRow;
};
