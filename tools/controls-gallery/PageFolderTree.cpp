// Gallery page "Folder tree": the folder tree with a sample archive hierarchy and a log of its signals.
#include "GalleryPage.h"

#include "controls/CCheckTreeCtrl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Folder paths as an archive's entries name them; the tree gets one node per
// path element, like the scan builds it.
const char* const kSampleFolders[] = {
    "Accounts/jane.doe@example.com/com.microsoft.__Messages/Inbox/Projects/Lumeris launch/",
    "Accounts/jane.doe@example.com/com.microsoft.__Messages/Inbox/Receipts/",
    "Accounts/jane.doe@example.com/com.microsoft.__Messages/Inbox/Réunions d’équipe/",
    "Accounts/jane.doe@example.com/com.microsoft.__Messages/Sent Items/",
    "Accounts/jane.doe@example.com/com.microsoft.__Messages/Drafts/",
    "Accounts/jane.doe@example.com/com.microsoft.__Messages/Outbox/",
    "Accounts/jane.doe@example.com/com.microsoft.__Messages/Junk E-mail/",
    "Accounts/jane.doe@example.com/com.microsoft.__Messages/Deleted Items/",
    "Accounts/jane.doe@example.com/com.microsoft.__Messages/RSS Feeds/",
    "Accounts/jane.doe@example.com/Contacts/",
    "Accounts/jane.doe@example.com/Calendar/",
    "Accounts/jane.doe@example.com/Tasks/",
    "Accounts/jane.doe@example.com/Notes/",
    "Local/com.microsoft.__Messages/Inbox/",
    "Local/com.microsoft.__Messages/Müller & Söhne GmbH/",
    "Local/com.microsoft.__Messages/Входящие письма/",
    "Local/com.microsoft.__Messages/Εισερχόμενα 2021/",
    "Local/com.microsoft.__Messages/Correspondence with the regional planning committee about the "
    "riverside development, 2019 to 2023 (archived copies)/",
    "Local/com.microsoft.__Messages/Search Folders/Unread Mail/",
    "Local/Address Book/",
    "Local/Journal/",
};

// The root node's label; FillSample makes it the one top-level item, and every path in
// kSampleFolders hangs below it.
constexpr const char* kArchivePath = "/home/jane/Archives/Outlook for Mac Archive.olm";

// The child of parent labelled text, or null.
HTREEITEM FindChild(const CCheckTreeCtrl& tree, const QString& text, HTREEITEM parent)
{
    // Walks the direct children of parent in sibling order and returns the first whose text
    // matches exactly, so a later sibling with the same label is never found.
    for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
        if (tree.ItemText(item) == text) return item;
    return nullptr;
}

// Builds the sample tree through the operations the scan uses; safe from any thread.
void FillSample(CCheckTreeCtrl& tree)
{
    // Clearing first lets the rebuild button call this again without doubling every node.
    tree.RemoveAllItems();
    HTREEITEM root = tree.AddItem(QString::fromUtf8(kArchivePath), CCheckTreeCtrl::kImageArchive,
                                  CCheckTreeCtrl::kImageArchive);
    // index counts paths, not nodes: each node stores the index of the path that created it.
    // "Accounts" and every node down to the first path's last folder get 0, while the second path
    // adds only "Receipts" and tags it 1.
    quint64 index = 0;
    for (const char* path : kSampleFolders) {
        HTREEITEM parent = root;
        // SkipEmptyParts drops the empty piece after the trailing slash, so "Local/Journal/"
        // yields just "Local" and "Journal".
        for (const QString& name : QString::fromUtf8(path).split('/', Qt::SkipEmptyParts)) {
            // Nodes made by an earlier path are reused, which is how paths sharing a prefix merge
            // into one branch.
            HTREEITEM child = FindChild(tree, name, parent);
            if (child == nullptr) {
                const int image = CCheckTreeCtrl::FolderImageIndex(name);
                child = tree.AddItem(name, image, image, parent);
                tree.SetItemData(child, index);
                // New nodes start checked; the unchecks below take a few back out.
                tree.ApplyCheck(child, 1);
                // A parent is expanded as soon as it gains a child, so every branch of the sample
                // starts open.
                tree.ChangeExpansion(parent, CCheckTreeCtrl::TVE_EXPAND);
            }
            parent = child;
        }
        ++index;
    }
    // Some folders left out of a save: leaves unchecked make their parents mixed.
    const auto uncheck = [&](const QStringList& names) {
        // Follows names one level at a time from the root, each a label under the previous one,
        // then clears the check of the node reached.
        HTREEITEM item = root;
        for (const QString& name : names) item = FindChild(tree, name, item);
        tree.ApplyCheck(item, 0);
    };
    const QString messages = QStringLiteral("com.microsoft.__Messages");
    const QString account = QStringLiteral("jane.doe@example.com");
    // This walks Accounts, the account node, the messages node and Inbox, then unchecks Receipts
    // under it.
    uncheck({"Accounts", account, messages, "Inbox", "Receipts"});
    uncheck({"Accounts", account, messages, "Junk E-mail"});
    uncheck({"Accounts", account, messages, "Deleted Items"});
    uncheck({"Local", messages, "Search Folders"});
}

QString Describe(const CCheckTreeCtrl& tree, HTREEITEM item)
{
    // A null item is written as "(none)" rather than read for its text.
    return item ? QStringLiteral("\"%1\"").arg(tree.ItemText(item)) : QStringLiteral("(none)");
}

QWidget* MakePage()
{
    auto* page = new QWidget;
    auto* splitter = new QSplitter(Qt::Horizontal, page);

    auto* tree = new CCheckTreeCtrl(splitter);
    tree->SetImageList(CCheckTreeCtrl::FolderImages());
    tree->Setup(true, true);
    // Propagation is on before FillSample runs at the end of this function, so its checks and
    // unchecks happen with it enabled.
    tree->EnableCheckPropagation(true);
    tree->EnableItemImages(true);
    tree->SetChecksReadOnly(false);
    tree->SetNotifyWnd(page);

    auto* side = new QWidget(splitter);
    auto* log = new QPlainTextEdit(side);
    log->setReadOnly(true);
    log->setAccessibleName(QStringLiteral("Signal log"));
    auto* rebuild = new QPushButton(QStringLiteral("Rebuild on a worker thread"), side);
    rebuild->setAccessibleName(QStringLiteral("Rebuild on a worker thread"));
    auto* clear = new QPushButton(QStringLiteral("Clear log"), side);
    clear->setAccessibleName(QStringLiteral("Clear log"));
    auto* count = new QLabel(side);

    // Made without a parent; addLayout below hands it to sideLayout, which then owns it.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(rebuild);
    buttons->addWidget(clear);
    buttons->addStretch();
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel(QStringLiteral("Signals of the folder tree:"), side));
    sideLayout->addWidget(log, 1);
    sideLayout->addWidget(count);
    sideLayout->addLayout(buttons);
    splitter->addWidget(tree);
    splitter->addWidget(side);
    // Starting pane widths in pixels, about 38 and 62 per cent of 1000.
    splitter->setSizes({380, 620});

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(splitter);

    const auto write = [log](const QString& line) { log->appendPlainText(line); };
    // Recounts on demand: after each checkbox click, after each rebuild and once at the end of
    // setup.
    const auto showCount = [tree, count] {
        count->setText(QStringLiteral("Checked folders: %1 of %2")
                           .arg(tree->CountChecked())
                           .arg(tree->GetCount()));
    };
    // Each connection uses page as its context, so the lambdas stop being called once the page is
    // destroyed; the item data logged here is the index of the path that created the folder.
    QObject::connect(tree, &CCheckTreeCtrl::folderClicked, page,
                     [tree, write](HTREEITEM item, unsigned flags) {
                         write(QStringLiteral("folderClicked %1 flags 0x%2, entry %3")
                                   .arg(Describe(*tree, item), QString::number(flags, 16),
                                        QString::number(tree->GetItemData(item))));
                     });
    QObject::connect(tree, &CCheckTreeCtrl::folderRClicked, page,
                     [tree, write](HTREEITEM item, unsigned flags) {
                         write(QStringLiteral("folderRClicked %1 flags 0x%2")
                                   .arg(Describe(*tree, item), QString::number(flags, 16)));
                     });
    QObject::connect(tree, &CCheckTreeCtrl::checkboxClicked, page,
                     [tree, write, showCount](HTREEITEM item, int checked) {
                         write(QStringLiteral("checkboxClicked %1 checked %2")
                                   .arg(Describe(*tree, item), QString::number(checked)));
                         showCount();
                     });
    QObject::connect(tree, &CCheckTreeCtrl::itemExpandedChanged, page,
                     [tree, write](HTREEITEM item, int expanded) {
                         write(QStringLiteral("itemExpandedChanged %1 expanded %2")
                                   .arg(Describe(*tree, item), QString::number(expanded)));
                     });
    QObject::connect(tree, &CCheckTreeCtrl::displayTooltip, page,
                     [tree, write](HTREEITEM item, bool*) {
                         write(QStringLiteral("displayTooltip %1").arg(Describe(*tree, item)));
                     });
    QObject::connect(tree, &CCheckTreeCtrl::initTooltip, page,
                     [write] { write(QStringLiteral("initTooltip")); });

    QObject::connect(clear, &QPushButton::clicked, log, &QPlainTextEdit::clear);
    QObject::connect(rebuild, &QPushButton::clicked, page, [tree, rebuild, write, showCount] {
        // Disabled until the worker finishes, so this button starts at most one FillSample at a
        // time.
        rebuild->setEnabled(false);
        write(QStringLiteral("-- rebuilding on a worker thread"));
        // FillSample runs on the new thread against the same tree the GUI thread shows.
        QThread* worker = QThread::create([tree] { FillSample(*tree); });
        // With rebuild as context this slot runs in the GUI thread after the worker ends; it
        // re-enables the button and queues the QThread object for deletion.
        QObject::connect(worker, &QThread::finished, rebuild, [rebuild, worker, write, showCount] {
            worker->deleteLater();
            rebuild->setEnabled(true);
            write(QStringLiteral("-- rebuilt"));
            showCount();
        });
        worker->start();
    });

    // Fills the tree once on the GUI thread, then walks root, Local, the messages node and Inbox,
    // so the local Inbox is selected and highlighted rather than the account's.
    FillSample(*tree);
    HTREEITEM inbox = FindChild(*tree, QStringLiteral("Inbox"),
                                FindChild(*tree, QStringLiteral("com.microsoft.__Messages"),
                                          FindChild(*tree, QStringLiteral("Local"),
                                                    tree->GetRootItem())));
    tree->ChooseItem(inbox);
    tree->SelectDropTarget(inbox);
    showCount();
    // Whatever the setup wrote to the log is dropped, so the log starts empty.
    log->clear();
    return page;
}

// Constructing this namespace-scope object during static initialization adds the page to
// gallery::Pages().
const gallery::Registration registration{QStringLiteral("Folder tree"), MakePage};

} // namespace
