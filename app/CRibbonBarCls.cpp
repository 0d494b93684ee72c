// The ribbon: application button, category tabs, panels and large buttons.
#include "app/CRibbonBarCls.h"

#include "controls/PlainTip.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The dynamic property under which AddPanel stores each panel's title; PanelTitle reads it back.
constexpr char kPanelTitleProperty[] = "ribbonPanelTitle";

// Applied to the whole ribbon. Its selectors match the object names set in the constructor,
// AddPanel and AddButton, so renaming one of those objects drops its look.
constexpr char kRibbonStyle[] = R"(
#RibbonTabStrip { background: #2b3e5c; }
#RibbonApplicationButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3f7fd8, stop:1 #2a5fb0);
    border: none; border-top-left-radius: 3px; border-top-right-radius: 3px;
    margin: 3px 6px 0 4px; padding: 2px 14px;
}
#RibbonApplicationButton:hover { background: #4a8ae6; }
#RibbonCategories QTabBar::tab {
    color: #e8eef7; background: transparent; border: none;
    padding: 5px 18px 6px 18px; margin-top: 3px; font-weight: 600;
}
#RibbonCategories QTabBar::tab:selected {
    color: #1f3b63; background: #f7f9fc;
    border-top-left-radius: 3px; border-top-right-radius: 3px;
}
#RibbonBody {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7f9fc, stop:1 #e4eaf2);
    border-bottom: 1px solid #b7c3d3;
}
#RibbonPanel { border-right: 1px solid #cdd6e2; }
#RibbonPanelTitle { color: #5a6b82; padding: 1px 4px 3px 4px; }
#RibbonBody QToolButton {
    color: #1f2937; border: 1px solid transparent; border-radius: 3px;
    padding: 3px 4px 2px 4px; min-width: 50px;
}
#RibbonBody QToolButton:hover { background: #dce8f8; border-color: #9ab8e0; }
#RibbonBody QToolButton:pressed { background: #c4d8f2; border-color: #6f98cf; }
#RibbonBody QToolButton:disabled { color: #9aa5b4; }
#RibbonBody QToolButton:focus { border: 1px dotted #1f3b63; }
)";

} // namespace

// Stacks two rows: a strip with the application button and the category tabs, and a body holding
// the panel row. The panel row starts with only a stretch item, which AddPanel keeps last.
CRibbonBarCls::CRibbonBarCls(QWidget* parent)
    : QWidget(parent), m_appButton(new QToolButton), m_categories(new QTabBar), m_panelRow(new QHBoxLayout)
{
    setObjectName("RibbonBar");
    setAccessibleName("Ribbon");
    setStyleSheet(kRibbonStyle);

    auto* strip = new QWidget;
    strip->setObjectName("RibbonTabStrip");
    // A plain QWidget paints a style-sheet background only with this attribute.
    strip->setAttribute(Qt::WA_StyledBackground);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    m_appButton->setObjectName("RibbonApplicationButton");
    m_appButton->setAccessibleName("Application button");
    m_appButton->setIconSize(QSize(22, 22));
    m_appButton->setAutoRaise(true);
    m_appButton->setFocusPolicy(Qt::NoFocus);  // it opens nothing: no stop for the keyboard
    m_categories->setObjectName("RibbonCategories");
    m_categories->setAccessibleName("Ribbon categories");
    m_categories->setDrawBase(false);
    m_categories->setExpanding(false);
    m_categories->setFocusPolicy(Qt::NoFocus);
    stripLayout->addWidget(m_appButton, 0, Qt::AlignBottom);
    stripLayout->addWidget(m_categories, 0, Qt::AlignBottom);
    // The stretch keeps the button and the tabs at the left edge.
    stripLayout->addStretch(1);

    auto* body = new QWidget;
    body->setObjectName("RibbonBody");
    body->setAttribute(Qt::WA_StyledBackground);
    m_panelRow->setContentsMargins(4, 3, 4, 0);
    m_panelRow->setSpacing(0);
    // The trailing stretch that AddPanel inserts before, so panels stay left-aligned in the order
    // they were added.
    m_panelRow->addStretch(1);
    body->setLayout(m_panelRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(body);
}

void CRibbonBarCls::SetApplicationButton(const QIcon& image, const QString& tooltip)
{
    m_appButton->setIcon(image);
    m_appButton->setToolTip(tooltip);
}

// Only adds a tab; nothing here ties a tab to the panels shown.
void CRibbonBarCls::AddCategory(const QString& name)
{
    m_categories->addTab(name);
}

// Each panel has a vertical layout. Its item 0 is the button row, with stretch 1, and the title
// label sits below it. AddButton relies on that item order. The title is also kept as the
// accessible name and as a property.
QWidget* CRibbonBarCls::AddPanel(const QString& title, const QIcon& icon)
{
    auto* panel = new QWidget;
    panel->setObjectName("RibbonPanel");
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setAccessibleName(title);
    panel->setWindowIcon(icon);
    panel->setProperty(kPanelTitleProperty, title);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 4, 0);
    buttons->setSpacing(2);
    auto* label = controls::AsPlainText(new QLabel(title));
    label->setObjectName("RibbonPanelTitle");
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons, 1);
    layout->addWidget(label);

    // Example: with panels A and B, count() is 3 (A, B, stretch), so the new panel goes to index
    // 2, just before the stretch.
    m_panelRow->insertWidget(m_panelRow->count() - 1, panel);
    return panel;
}

// The panel must come from AddPanel, because the cast and itemAt(0) assume its layout.
// setDefaultAction makes the button follow the command's text, icon and enabled state. The object
// name uses the command's data as an int: data 32771 gives "RibbonButton32771", and data that is
// not an int gives "RibbonButton0".
QToolButton* CRibbonBarCls::AddButton(QWidget* panel, QAction* command)
{
    auto* button = new QToolButton;
    button->setDefaultAction(command);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    button->setAccessibleName(command->text());
    button->setObjectName(QStringLiteral("RibbonButton%1").arg(command->data().toInt()));
    auto* buttons = static_cast<QVBoxLayout*>(panel->layout())->itemAt(0)->layout();
    buttons->addWidget(button);
    return button;
}

QList<QWidget*> CRibbonBarCls::Panels() const
{
    QList<QWidget*> panels;
    for (int i = 0; i < m_panelRow->count(); ++i) {
        // The stretch item has no widget, so only panels are collected, in their row order.
        if (QWidget* w = m_panelRow->itemAt(i)->widget()) panels.append(w);
    }
    return panels;
}

QString CRibbonBarCls::PanelTitle(const QWidget* panel)
{
    // Empty for a widget that did not come from AddPanel.
    return panel->property(kPanelTitleProperty).toString();
}

void CRibbonBarCls::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();  // the ribbon has no context menu
}
