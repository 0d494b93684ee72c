// Building the folder tree from a worker thread, as the archive scan does.
#include "controls/CCheckTreeCtrl.h"
#include "platform/qt/UiThread.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

HTREEITEM FindChild(const CCheckTreeCtrl& tree, const QString& text, HTREEITEM parent)
{
    for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
        if (tree.ItemText(item) == text) return item;
    return nullptr;
}

// The folders of entry i: "Group <i / fan>/Folder <i>".
void AddFolders(CCheckTreeCtrl& tree, HTREEITEM root, int i, int fan)
{
    HTREEITEM parent = root;
    for (const QString& name : {QStringLiteral("Group %1").arg(i / fan), QStringLiteral("Folder %1").arg(i)}) {
        HTREEITEM child = FindChild(tree, name, parent);
        if (child == nullptr) {
            child = tree.AddItem(name, 10, 10, parent);
            tree.SetItemData(child, static_cast<quint64>(i));
            tree.ApplyCheck(child, 1);
            tree.ChangeExpansion(parent, CCheckTreeCtrl::TVE_EXPAND);
        }
        parent = child;
    }
}

// range(0): folders, range(1): folders per group, range(2): 1 for one hand-over
// per entry path, 0 for one per tree operation.
void BuildTreeFromWorker(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int fan = static_cast<int>(state.range(1));
    const bool perPath = state.range(2) != 0;
    QWidget pane;  // hosted like the "Folder List" pane hosts it
    CCheckTreeCtrl tree(&pane);
    tree.SetImageList(CCheckTreeCtrl::FolderImages());
    tree.Setup(true, true);
    tree.EnableCheckPropagation(true);
    tree.resize(400, 600);
    pane.resize(400, 600);
    pane.show();
    for (auto _ : state) {
        tree.RemoveAllItems();
        QEventLoop loop;
        QThread* worker = QThread::create([&] {
            HTREEITEM root = tree.AddItem(QStringLiteral("/archives/big.olm"), 0, 0);
            for (int i = 0; i < count; ++i) {
                if (perPath)
                    ui::Send(&tree, [&] { AddFolders(tree, root, i, fan); });
                else
                    AddFolders(tree, root, i, fan);
            }
        });
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
        worker->wait();
        delete worker;
    }
    state.counters["items"] = tree.GetCount();
}

} // namespace

BENCHMARK(BuildTreeFromWorker)
    ->Args({1000, 50, 1})
    ->Args({1000, 50, 0})
    ->Args({5000, 50, 1})
    ->Args({10000, 50, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
