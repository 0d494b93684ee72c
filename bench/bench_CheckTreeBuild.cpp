// Building the folder tree as the archive scan does, on screen (offscreen platform):
// on the user-interface thread itself, and from a worker with one hand-over per
// entry path or one per tree operation.
// Usage: bench_CheckTreeBuild [FOLDERS] [PER_GROUP]   (prints milliseconds per run)
#include "BenchUtil.h"

#include "controls/CCheckTreeCtrl.h"
#include "platform/qt/UiThread.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The folders of entry i: "Group <i / perGroup>/Folder <i>".
void AddFolders(CCheckTreeCtrl& tree, HTREEITEM root, int i, int perGroup)
{
    HTREEITEM parent = root;
    for (const QString& name : {QStringLiteral("Group %1").arg(i / perGroup), QStringLiteral("Folder %1").arg(i)}) {
        HTREEITEM child = tree.FindChildItem(name, parent);
        if (child == nullptr) {
            child = tree.AddItem(name, 10, 10, parent);
            tree.SetItemData(child, static_cast<quint64>(i));
            tree.ApplyCheck(child, 1);
            tree.ChangeExpansion(parent, CCheckTreeCtrl::TVE_EXPAND);
        }
        parent = child;
    }
}

enum class Mode { UiThread, PerPath, PerOperation };

void Build(CCheckTreeCtrl& tree, int folders, int perGroup, Mode mode)
{
    HTREEITEM root = tree.AddItem(QStringLiteral("/archives/big.olm"), 0, 0);
    for (int i = 0; i < folders; ++i) {
        if (mode == Mode::PerPath)
            ui::Send(&tree, [&] { AddFolders(tree, root, i, perGroup); });
        else
            AddFolders(tree, root, i, perGroup);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int folders = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int perGroup = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    QWidget pane;  // hosted as the "Folder List" pane hosts it
    CCheckTreeCtrl tree(&pane);
    tree.SetImageList(CCheckTreeCtrl::FolderImages());
    tree.Setup(true, true);
    tree.EnableCheckPropagation(true);
    tree.resize(400, 700);
    pane.resize(400, 700);
    pane.show();

    const double bare = 1000 * bench::Time([&] { Build(tree, folders, perGroup, Mode::UiThread); });
    std::printf("%d folders, on the UI thread:           %9.1f ms (%d items)\n", folders, bare, tree.GetCount());

    std::thread worker([&] {
        for (Mode mode : {Mode::PerPath, Mode::PerOperation}) {
            tree.RemoveAllItems();
            const double ms = 1000 * bench::Time([&] { Build(tree, folders, perGroup, mode); });
            std::printf("%d folders, worker, one hand-over per %s %9.1f ms (%.1fx; %d items)\n", folders,
                        mode == Mode::PerPath ? "path:     " : "operation:", ms, ms / bare, tree.GetCount());
        }
        QMetaObject::invokeMethod(&app, &QApplication::quit, Qt::QueuedConnection);
    });
    const int result = QApplication::exec();
    worker.join();
    return result;
}
