// Gallery page: the output tabs with the log list.
#include "GalleryPage.h"

#include "controls/CCorvaneListCtrl.h"
#include "controls/CTabWnd.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Builds the page: a tab window holding the log list and a centred label. The page owns the layout
// and the tabs, and the tabs own both tab contents, so deleting the page frees them all.
QWidget* MakePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* tabs = new CTabWnd(page);
    auto* log = new CCorvaneListCtrl(tabs);
    auto* viewer = new QLabel("The preview pane goes here.", tabs);
    viewer->setAlignment(Qt::AlignCenter);
    tabs->AddTab(log, "Log Window");
    tabs->AddTab(viewer, "File Viewer");
    // Picks the tab by the control's own constant instead of by the order of the AddTab calls
    // above.
    tabs->SetActiveTab(CTabWnd::kLogWindowTab);
    layout->addWidget(tabs);

    // Sample log lines. The second-to-last is longer than the list is wide, so the list's
    // horizontal scroll bar has something to scroll.
    const char* lines[] = {
        "Scanning process started for: /home/ada/Archives/Outlook for Mac Archive.olm",
        "Scanning started at Jun-21-2018(03-26-46-AM)",
        "Scanning process completed for selected olm file, click on folder to see email items.",
        "Please wait while Inbox folder is scanning....",
        "Inbox [214] Items found. Click on emails items to see preview.",
        "Please wait while Contacts folder is scanning....",
        "Contacts [38] Items found. Click on emails items to see preview.",
        "Please wait while Drafts folder is scanning....",
        "Select another folder to recover items.",
        "Saving snapshot started at Jun-21-2018(03-31-02-AM) to /home/ada/Archives/Outlook for Mac "
        "Archive.OLMKEEP, a long line that needs the horizontal scroll bar to be read to its end.",
        "Log for Lumeris process has been saved.",
    };
    // Each line is decoded from UTF-8 into a QString before the list gets it.
    for (const char* line : lines) log->AddLine(QString::fromUtf8(line));
    return page;
}

// Registered under the title shown on its tab. main sorts all pages by title before adding the
// tabs.
const gallery::Registration reg{"Log and tabs", MakePage};

} // namespace
