// The base of the program's own dialogs: Enter and Esc never close them, the
// caption's close box runs OnCloseBox, DoModal prepares the controls and runs
// the modal loop, boxes carry the product caption.
#pragma once

#include <QDialog>
#include <QMessageBox>

#include <initializer_list>

class QHBoxLayout;
class QPushButton;

class CCorvaneDialog : public QDialog {
    Q_OBJECT
public:
    explicit CCorvaneDialog(QWidget* parent = nullptr);
    ~CCorvaneDialog() override;

    // OnInitDialog, then the modal loop; QDialog::Accepted or QDialog::Rejected.
    // User-interface thread.
    int DoModal();

    // Pixels of a template's dialog units in the dialog's font (a horizontal
    // unit is a quarter of the average character width, a vertical one an
    // eighth of the line height).
    QSize DialogUnits(int x, int y) const;

protected:
    // Sets the controls up for a new showing; DoModal calls it every time.
    virtual bool OnInitDialog() { return true; }
    // The caption's close box (also the window manager's close): Cancel.
    virtual void OnCloseBox() { reject(); }
    // A box owned by this dialog: caption "Lumeris", the information icon.
    QMessageBox::StandardButton ShowMessage(const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // A push button that Enter never presses (the dialogs take no Enter).
    static QPushButton* MakeButton(const QString& text, const QString& objectName,
                                   const QString& accessibleName);
    // The row of the closing buttons, centred, each at least widthUnits dialog units wide.
    QHBoxLayout* CenteredButtons(std::initializer_list<QPushButton*> buttons, int widthUnits) const;

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Drops a key press of Enter or Esc meant for this dialog or any control
    // in it, before the control sees it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_filtering = false;
};
