// The Log command's save-as prompt: asks for a file name to write a text file to.
#pragma once

#include <QString>

#include <string>

class QWidget;

class CSaveFileHelper {
public:
    // Capacity of the file-name and file-title buffers, in characters.
    static constexpr int kMaxPath = 2600;

    // The save dialog's parameters; PromptForPath sets the texts and flags.
    struct SaveDialogParams {
        QWidget* owner = nullptr;  // none: the prompt belongs to no window
        QString filter;            // "Description (pattern)"
        QString defaultExtension;  // added to a name typed without one
        QString title;             // empty: the system's own title
        bool overwritePrompt = false;
    };

    CSaveFileHelper() = default;
    ~CSaveFileHelper() = default;
    CSaveFileHelper(const CSaveFileHelper&) = delete;
    CSaveFileHelper& operator=(const CSaveFileHelper&) = delete;

    // Empties both names, stores the texts, asks to confirm before an existing
    // file is replaced and shows the save-as dialog (through the application's
    // shell, user-interface thread). true when a name was chosen; its full
    // path is then in m_szFileName and the name without its folder in
    // m_szFileTitle. A path longer than kMaxPath characters counts as none.
    bool PromptForPath(const QString& filter, const QString& defaultExtension, const QString& title = {});

    SaveDialogParams m_ofn;
    std::u16string m_szFileTitle;
    std::u16string m_szFileName;
};
