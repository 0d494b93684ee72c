// The dialog "Select OLM file": the archive and the temporary folder for Open.
#pragma once

#include "app/CCorvaneDialog.h"

class CCorvaneSearchFilesDlg;
class CImageButton;
class QLineEdit;
class QPushButton;

// Ends with OK only after it stored the archive path in
// CTessalyApp::m_strOlmPath and the temporary folder in
// CTessalyApp::m_strTempFolder. User-interface thread.
class CCorvaneFileSettingDlg : public CCorvaneDialog {
    Q_OBJECT
public:
    explicit CCorvaneFileSettingDlg(QWidget* parent = nullptr);
    ~CCorvaneFileSettingDlg() override;

    // Handlers of the buttons "...", search, "..." (temporary folder), OK, Cancel.
    void OnBrowseOlmFile();
    void OnSearchFiles();
    void OnBrowseTempFolder();
    void OnOK();
    void OnCancel();

    // The controls, for the tests.
    QLineEdit* OlmPathEdit() const { return m_editOlmPath; }
    QLineEdit* TempPathEdit() const { return m_editTempPath; }
    CImageButton* SearchButton() const { return m_btnSearch; }
    QPushButton* BrowseOlmButton() const { return m_btnBrowseOlm; }
    QPushButton* BrowseTempButton() const { return m_btnBrowseTemp; }
    QPushButton* OkButton() const { return m_btnOk; }
    QPushButton* CancelButton() const { return m_btnCancel; }
    CCorvaneSearchFilesDlg* SearchDialog() const { return m_dlgSearch; }

protected:
    // Archive path empty, the system's temporary folder, the search button's look.
    bool OnInitDialog() override;
    void OnCloseBox() override { OnCancel(); }

private:
    QLineEdit* m_editOlmPath = nullptr;   // read-only: only the prompt or the search fill it
    QLineEdit* m_editTempPath = nullptr;  // read-only: only the folder prompt changes it
    CImageButton* m_btnSearch = nullptr;
    CCorvaneSearchFilesDlg* m_dlgSearch = nullptr;  // lives as long as this dialog
    QPushButton* m_btnBrowseOlm = nullptr;
    QPushButton* m_btnBrowseTemp = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
