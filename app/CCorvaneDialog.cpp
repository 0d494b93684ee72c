// The base of the program's own dialogs.
#include "app/CCorvaneDialog.h"

#include "app/CTessalyApp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

CCorvaneDialog::CCorvaneDialog(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

CCorvaneDialog::~CCorvaneDialog()
{
    if (m_filtering) qApp->removeEventFilter(this);
}

int CCorvaneDialog::DoModal()
{
    OnInitDialog();
    return exec();
}

QSize CCorvaneDialog::DialogUnits(int x, int y) const
{
    const QFontMetrics metrics(font());
    return {x * metrics.averageCharWidth() / 4, y * metrics.height() / 8};
}

QMessageBox::StandardButton CCorvaneDialog::ShowMessage(const QString& text,
                                                        QMessageBox::StandardButtons buttons)
{
    return theApp().MessageBox(this, text, QMessageBox::Information, buttons);
}

QPushButton* CCorvaneDialog::MakeButton(const QString& text, const QString& objectName,
                                        const QString& accessibleName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setAccessibleName(accessibleName);
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* CCorvaneDialog::CenteredButtons(std::initializer_list<QPushButton*> buttons, int widthUnits) const
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons) {
        button->setMinimumWidth(DialogUnits(widthUnits, 0).width());
        row->addWidget(button);
    }
    row->addStretch(1);
    return row;
}

void CCorvaneDialog::closeEvent(QCloseEvent* event)
{
    if (!isVisible()) {
        event->accept();
        return;
    }
    OnCloseBox();
    if (isVisible()) {
        event->ignore();
    } else {
        event->accept();
    }
}

// The filter sits on the application while the dialog is shown, so it sees
// a key before the focused control does (a line edit or a default button
// would act on Enter, the dialog on Esc).
void CCorvaneDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

void CCorvaneDialog::hideEvent(QHideEvent* event)
{
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    QDialog::hideEvent(event);
}

bool CCorvaneDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            auto* widget = qobject_cast<QWidget*>(watched);
            // isAncestorOf stays inside one window: the dialog's own boxes
            // and prompts keep their keys.
            if (widget != nullptr && (widget == this || isAncestorOf(widget))) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
