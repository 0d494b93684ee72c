// The dialog "Select OLM file".
#include "app/CCorvaneFileSettingDlg.h"

#include "app/CCorvaneSearchFilesDlg.h"
#include "app/CTessalyApp.h"
#include "app/TempFolder.h"
#include "controls/CImageButton.h"
#include "controls/ReadOnlyLook.h"
#include "platform/File.h"
#include "platform/qt/QtText.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char kCaption[] = "Select OLM file";
constexpr char kSearchTip[] = "Search file(s)...";
constexpr char kFolderPromptTitle[] = "Select location to select OLM file(s).";
constexpr char kInvalidOlmPath[] = "Please select valid OLM file path to continue the process.";
constexpr char kInvalidTempFolder[] =
    "Please select valid temporary folder path to create temporary files during process.";
constexpr char kInvalidSearchResult[] = "Please select valid file path to continue the process.";
constexpr char kInvalidFolder[] = "Please select valid folder path.";

// The user cannot type into these edits; only the prompts and the search fill them.
QLineEdit* MakePathEdit(const QString& objectName, const QString& accessibleName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setAccessibleName(accessibleName);
    edit->setReadOnly(true);
    controls::ShowReadOnlyLook(edit);
    return edit;
}

// Converts to the platform's text form before checking whether the path exists.
bool Exists(const QString& path)
{
    return platform::PathExists(ui::FromQString(path));
}

} // namespace

CCorvaneFileSettingDlg::CCorvaneFileSettingDlg(QWidget* parent) : CCorvaneDialog(parent)
{
    setObjectName("IDD_FILE_SETTING");
    setWindowTitle(kCaption);
    setAccessibleName(kCaption);

    m_editOlmPath = MakePathEdit("IDC_OLM_PATH", "OLM file path");
    m_editTempPath = MakePathEdit("IDC_TEMP_PATH", "Temporary folder path");
    m_btnSearch = new CImageButton;
    m_btnSearch->setObjectName("IDC_SEARCH_FILES");
    m_btnSearch->setAccessibleName("Search OLM files");
    // A child of this dialog, created once and shown again at each search; its DoModal resets it
    // through its own OnInitDialog.
    m_dlgSearch = new CCorvaneSearchFilesDlg(this);
    m_btnBrowseOlm = MakeButton("...", "IDC_BROWSE_OLM", "Browse for OLM file");
    m_btnBrowseTemp = MakeButton("...", "IDC_BROWSE_TEMP", "Browse for temporary folder");
    m_btnOk = MakeButton("OK", "IDOK", "OK");
    m_btnOk->setDefault(true);
    m_btnCancel = MakeButton("Cancel", "IDCANCEL", "Cancel");

    auto* group = new QGroupBox("Select required files:");
    group->setAccessibleName("Select required files:");
    auto* olmLabel = new QLabel("Select OLM File:");
    olmLabel->setBuddy(m_editOlmPath);
    auto* tempLabel = new QLabel("Select temp path:");
    tempLabel->setBuddy(m_editTempPath);
    auto* grid = new QGridLayout(group);
    grid->addWidget(olmLabel, 0, 0);
    grid->addWidget(m_editOlmPath, 0, 1);
    grid->addWidget(m_btnBrowseOlm, 0, 2);
    grid->addWidget(m_btnSearch, 0, 3);
    grid->addWidget(tempLabel, 1, 0);
    grid->addWidget(m_editTempPath, 1, 1);
    grid->addWidget(m_btnBrowseTemp, 1, 2);
    grid->setColumnStretch(1, 1);
    // Both "..." buttons get the same width of 25 dialog units.
    const int browseWidth = DialogUnits(25, 0).width();
    m_btnBrowseOlm->setFixedWidth(browseWidth);
    m_btnBrowseTemp->setFixedWidth(browseWidth);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(CenteredButtons({m_btnOk, m_btnCancel}, 55));
    // Starts at 387 by 86 dialog units, but never smaller than the layout needs.
    resize(DialogUnits(387, 86).expandedTo(sizeHint()));

    connect(m_btnBrowseOlm, &QPushButton::clicked, this, &CCorvaneFileSettingDlg::OnBrowseOlmFile);
    connect(m_btnSearch, &QPushButton::clicked, this, &CCorvaneFileSettingDlg::OnSearchFiles);
    connect(m_btnBrowseTemp, &QPushButton::clicked, this, &CCorvaneFileSettingDlg::OnBrowseTempFolder);
    connect(m_btnOk, &QPushButton::clicked, this, &CCorvaneFileSettingDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CCorvaneFileSettingDlg::OnCancel);
}

CCorvaneFileSettingDlg::~CCorvaneFileSettingDlg() = default;

bool CCorvaneFileSettingDlg::OnInitDialog()
{
    // Every showing starts with an empty archive path.
    m_editOlmPath->clear();
    // The system temporary folder as this user's own: a shared one would let
    // another user take the private subfolder's name first.
    const QString folder = QDir::cleanPath(ui::ToQString(platform::FromPath(app::UserTempFolder())));
    m_editTempPath->setText(QDir::toNativeSeparators(folder) + QDir::separator());
    m_btnSearch->AssignIcons(":/images/app-search.svg", CImageButton::NormalIcon::Darker);
    m_btnSearch->AssignTooltip(kSearchTip, true);
    m_btnSearch->UseParentBackground(false);
    return true;
}

void CCorvaneFileSettingDlg::OnBrowseOlmFile()
{
    // A cancelled prompt returns an empty path, and the edit then keeps its text.
    CTessalyApp::PathRequest request;
    request.kind = CTessalyApp::PathPrompt::OpenFile;
    request.filter = ".olm Files (*.olm)";
    request.defaultSuffix = "olm";
    const QString path = theApp().AskPath(this, request);
    if (!path.isEmpty()) m_editOlmPath->setText(path);
}

void CCorvaneFileSettingDlg::OnSearchFiles()
{
    // On OK, the search dialog writes the chosen path to theApp().m_strOlmPath, and it is read
    // back from there; a search that does not end with OK leaves the edit as it was.
    if (m_dlgSearch->DoModal() != QDialog::Accepted) return;
    const QString path = ui::ToQString(theApp().m_strOlmPath);
    m_editOlmPath->setText(path);
    // The path goes into the edit even if it no longer exists; the message then follows.
    if (!Exists(path)) ShowMessage(kInvalidSearchResult);
}

void CCorvaneFileSettingDlg::OnBrowseTempFolder()
{
    CTessalyApp::PathRequest request;
    request.kind = CTessalyApp::PathPrompt::Folder;
    request.title = kFolderPromptTitle;
    const QString path = theApp().AskPath(this, request).trimmed();
    // Only an existing folder replaces the edit's text; the message below follows whenever the
    // returned path does not exist.
    if (platform::IsFolder(ui::FromQString(path))) m_editTempPath->setText(path);
    if (!Exists(path)) ShowMessage(kInvalidFolder);
}

void CCorvaneFileSettingDlg::OnOK()
{
    const QString path = m_editOlmPath->text();
    // The test looks for ".OLM" anywhere in the upper-cased path and checks that the path exists;
    // "C:/mail/Box.Olm" upper-cases to "C:/MAIL/BOX.OLM" and passes if the file is there.
    if (!path.toUpper().contains(".OLM") || !Exists(path)) {
        ShowMessage(kInvalidOlmPath);
        return;
    }
    theApp().m_strOlmPath = ui::FromQString(path);
    const QString folder = m_editTempPath->text();
    if (!Exists(folder)) {
        // The archive path is stored already and stays so, also after Cancel.
        ShowMessage(kInvalidTempFolder);
        return;
    }
    // The folder is stored exactly as shown, including the trailing separator.
    theApp().m_strTempFolder = ui::FromQString(folder);
    // Reached only when both paths were checked and stored, so DoModal returns QDialog::Accepted.
    accept();
}

void CCorvaneFileSettingDlg::OnCancel()
{
    reject();
}
