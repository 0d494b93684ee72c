// The Log command's save-as prompt.
#include "app/CSaveFileHelper.h"

#include "app/CTessalyApp.h"
#include "platform/qt/QtText.h"

#include <QFileInfo>

bool CSaveFileHelper::PromptForPath(const QString& filter, const QString& defaultExtension, const QString& title)
{
    // Cleared before the prompt, so every false return leaves both names empty, whether the user
    // cancelled or the path was too long.
    m_szFileName.clear();
    m_szFileTitle.clear();
    m_ofn.filter = filter;
    m_ofn.defaultExtension = defaultExtension;
    m_ofn.title = title;
    m_ofn.overwritePrompt = true;

    CTessalyApp::PathRequest request;
    request.kind = CTessalyApp::PathPrompt::SaveFile;  // confirms an existing file
    request.title = m_ofn.title;
    request.filter = m_ofn.filter;
    request.defaultSuffix = m_ofn.defaultExtension;
    const QString chosen = theApp().AskPath(m_ofn.owner, request);
    if (chosen.isEmpty() || chosen.size() > kMaxPath) return false;
    m_szFileName = ui::FromQString(chosen);
    // QFileInfo::fileName keeps only the part after the last separator: for /home/u/log.txt the
    // title is log.txt.
    m_szFileTitle = ui::FromQString(QFileInfo(chosen).fileName());
    return true;
}
