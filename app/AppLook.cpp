// The program's look.
#include "app/AppLook.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace app {

void ApplyLook(QApplication& application)
{
    // QStyleFactory::create returns null when no style of that name is available; the application
    // then keeps the style it already has.
    if (QStyle* fusion = QStyleFactory::create("Fusion")) application.setStyle(fusion);
    QPalette p;
    // The two-argument setColor sets a role in every colour group (active, inactive and disabled),
    // so the colours here also reach disabled widgets until the three disabled lines below
    // override them.
    p.setColor(QPalette::Window, QColor(0xee, 0xf2, 0xf7));
    p.setColor(QPalette::WindowText, QColor(0x1f, 0x29, 0x37));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf4, 0xf7, 0xfb));
    p.setColor(QPalette::Text, QColor(0x1f, 0x29, 0x37));
    p.setColor(QPalette::Button, QColor(0xf3, 0xf5, 0xf9));
    p.setColor(QPalette::ButtonText, QColor(0x1f, 0x29, 0x37));
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xf7, 0xf9, 0xfc));
    p.setColor(QPalette::Mid, QColor(0xc4, 0xce, 0xdb));
    p.setColor(QPalette::Dark, QColor(0xa3, 0xb0, 0xc2));
    p.setColor(QPalette::Shadow, QColor(0x70, 0x7c, 0x8c));
    p.setColor(QPalette::Highlight, QColor(0x35, 0x74, 0xd4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xfd, 0xfd, 0xf6));
    p.setColor(QPalette::ToolTipText, QColor(0x1f, 0x29, 0x37));
    p.setColor(QPalette::Link, QColor(0x1f, 0x5f, 0xbf));
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x95, 0xa5));
    // These three set the disabled group only; they must stay after the general calls for the same
    // roles, which would otherwise overwrite them.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9a, 0xa5, 0xb4));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0xa5, 0xb4));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0xa5, 0xb4));
    // Set on the application, the palette reaches every widget that has no palette of its own.
    application.setPalette(p);
}

const char* FrameStyleSheet()
{
    // The selectors match widgets by object name, such as CaptionBar and CaptionBarText set by the
    // caption bar; a widget with another name is not styled. The text is a string literal, so the
    // returned pointer stays valid for the program's whole run.
    return R"(
#PaneTitle {
    background: #3e5475; color: #ffffff; font-weight: 600;
    padding: 5px 8px;
}
#CaptionBar {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #eef2f8);
    border-bottom: 1px solid #c4cedb;
}
#CaptionBarText { color: #1f3b63; font-weight: 600; }
#StatusBar { background: #2b3e5c; color: #e8eef7; }
#StatusBar QLabel { color: #e8eef7; }
#StatusProgress {
    background: #1e2c42; border: 1px solid #5b7194; border-radius: 2px;
}
#StatusProgress::chunk { background: #5fa0f0; }
QMainWindow::separator { background: #d5dde8; width: 4px; height: 4px; }
)";
}

} // namespace app
