// Folder tree: building in batches gives the tree that one insertion at a
// time gives, children are found by label, and a batch reaches the view once.
#include "CheckTreeTestTree.h"

#include "platform/qt/QtText.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

namespace {

// A shuffled mix: nested folders met before and after their parents, the same
// paths again, names differing only in case, empty parts, one wide folder.
QStringList MixedPaths()
{
    QStringList paths;
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 5; ++b) {
            for (int c = 0; c < 4; ++c) paths << QString("Account %1/Mail %2/Box %3/").arg(a).arg(b).arg(c);
            paths << QString("Account %1/Mail %2/").arg(a).arg(b);
        }
        paths << QString("Account %1/").arg(a) << QString("Account %1/Inbox/").arg(a)
              << QString("Account %1/inbox/").arg(a) << QString("Account %1//Sent Items/").arg(a)
              << QString("Account %1/Deep/Sub/readme.txt").arg(a);
    }
    for (int i = 0; i < 450; ++i) paths << QString("Wide/Folder %1/").arg(i % 300);
    paths << "/Leading/" << "Wide/" << "Wide/Folder 7/Below/" << "Local/Deep/";
    std::mt19937 random(13);
    std::shuffle(paths.begin(), paths.end(), random);
    return paths;
}

// Item pointers of tree, in pre-order, with their "/"-joined label paths.
std::map<HTREEITEM, QString> PathsOf(const CCheckTreeCtrl& tree)
{
    std::map<HTREEITEM, QString> paths;
    std::vector<std::pair<HTREEITEM, QString>> pending;
    for (int i = tree.topLevelItemCount() - 1; i >= 0; --i)
        pending.emplace_back(tree.topLevelItem(i), tree.topLevelItem(i)->text(0));
    while (!pending.empty()) {
        const auto [item, path] = pending.back();
        pending.pop_back();
        paths[item] = path;
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.emplace_back(item->child(i), path + '/' + item->child(i)->text(0));
    }
    return paths;
}

// What the tree reports while it is built: check and expansion notices.
struct Notices {
    std::vector<std::tuple<char, HTREEITEM, int>> seen;

    explicit Notices(CCheckTreeCtrl& tree)
    {
        QObject::connect(&tree, &CCheckTreeCtrl::checkboxClicked, &tree,
                         [this](HTREEITEM item, int value) { seen.emplace_back('c', item, value); });
        QObject::connect(&tree, &CCheckTreeCtrl::itemExpandedChanged, &tree,
                         [this](HTREEITEM item, int value) { seen.emplace_back('e', item, value); });
    }

    QStringList Text(const CCheckTreeCtrl& tree) const
    {
        const auto paths = PathsOf(tree);
        QStringList lines;
        for (const auto& [kind, item, value] : seen) lines << QString("%1 %2 %3").arg(kind).arg(paths.at(item)).arg(value);
        return lines;
    }
};

// "a/" depth times: a path of depth nested folders "a".
QString Chain(int depth)
{
    QString chain;
    for (int k = 0; k < depth; ++k) chain += QStringLiteral("a/");
    return chain;
}

// The folders of one entry path as the scan adds them, children found by the index.
void AddIndexedPath(CCheckTreeCtrl& tree, const QString& name)
{
    AddFolderPath(tree, name, 1, [&tree](const QString& text, HTREEITEM parent) { return tree.FindChildItem(text, parent); });
}

} // namespace

class CheckTreeBatches : public QObject {
    Q_OBJECT

    // Node for node: labels and order, images, item data, check looks and
    // states, node records, the tree's and the view's expansion.
    void ExpectSameTree(TestTree& built, TestTree& expected)
    {
        std::vector<std::pair<HTREEITEM, HTREEITEM>> pending;
        QCOMPARE(built.topLevelItemCount(), expected.topLevelItemCount());
        for (int i = 0; i < built.topLevelItemCount(); ++i)
            pending.emplace_back(built.topLevelItem(i), expected.topLevelItem(i));
        const auto paths = PathsOf(expected);
        int compared = 0;
        while (!pending.empty()) {
            const auto [a, b] = pending.back();
            pending.pop_back();
            const QString& where = paths.at(b);
            QVERIFY2(a->text(0) == b->text(0), qPrintable(where));
            QVERIFY2(a->childCount() == b->childCount(), qPrintable(where));
            for (int role : {int{CCheckTreeCtrl::ImageRole}, int{CCheckTreeCtrl::SelectedImageRole},
                             int{CCheckTreeCtrl::ItemDataRole}, int{CCheckTreeCtrl::StateImageRole},
                             int{CCheckTreeCtrl::LabelWidthRole}, int{Qt::CheckStateRole}})
                QVERIFY2(a->data(0, role) == b->data(0, role), qPrintable(QString("%1 role %2").arg(where).arg(role)));
            const CHECKTREEDATA* x = built.Node(a);
            const CHECKTREEDATA* y = expected.Node(b);
            QVERIFY2(x != nullptr && y != nullptr, qPrintable(where));
            QVERIFY2(x->checked == y->checked && x->expanded == y->expanded &&
                         x->descendantCount == y->descendantCount && x->checkedCount == y->checkedCount,
                     qPrintable(where));
            QVERIFY2(a->isExpanded() == b->isExpanded(), qPrintable(where));
            QVERIFY2(built.IsItemChecked(a) == expected.IsItemChecked(b), qPrintable(where));
            for (int i = 0; i < a->childCount(); ++i) pending.emplace_back(a->child(i), b->child(i));
            ++compared;
        }
        QCOMPARE(compared, expected.GetCount());
        QCOMPARE(built.GetCount(), expected.GetCount());
        QCOMPARE(built.header()->sectionSize(0), expected.header()->sectionSize(0));
    }

private slots:
    void batchesBuildTheTreeThatSingleInsertionsBuild_data()
    {
        QTest::addColumn<int>("batchSize");  // 0: random sizes
        QTest::newRow("all in one batch") << 1'000'000;
        QTest::newRow("batches of random size") << 0;
        QTest::newRow("one path per batch") << 1;
    }

    void batchesBuildTheTreeThatSingleInsertionsBuild()
    {
        QFETCH(int, batchSize);
        const QStringList paths = MixedPaths();

        TestTree expected;
        expected.SetUpAsPane();
        expected.resize(300, 400);
        Notices expectedNotices(expected);
        expected.AddItem("/archives/mixed.olm", 0, 0);
        for (int i = 0; i < paths.size(); ++i)
            AddFolderPath(expected, paths[i], static_cast<quint64>(i));

        TestTree built;
        built.SetUpAsPane();
        built.resize(300, 400);
        Notices builtNotices(built);
        built.AddItem("/archives/mixed.olm", 0, 0);
        std::mt19937 random(7);
        for (int i = 0; i < paths.size();) {
            const int size = batchSize > 0 ? batchSize : std::uniform_int_distribution<int>(1, 400)(random);
            CCheckTreeCtrl::InsertBatch batch(built);
            for (const int end = std::min<int>(i + size, paths.size()); i < end; ++i)
                AddFolderPath(built, paths[i], static_cast<quint64>(i), [&](const QString& text, HTREEITEM parent) {
                    return built.FindChildItem(text, parent);
                });
        }

        ExpectSameTree(built, expected);
        QCOMPARE(builtNotices.Text(built), expectedNotices.Text(expected));

        // The index answers as the walk does, for every label below every node and for absent ones.
        for (const auto& [item, path] : PathsOf(built)) {
            for (int i = 0; i < item->childCount(); ++i) {
                const QString label = item->child(i)->text(0);
                QCOMPARE(built.FindChildItem(label, item), WalkForChild(built, label, item));
            }
            QCOMPARE(built.FindChildItem("absent", item), nullptr);
        }
    }

    // Every attach makes the view lay out all its rows again. A folder
    // filled batch after batch attaches its new subfolders as the tree grows
    // by a share of itself, so the rows laid out stay linear in the
    // folders; an attach per batch lays out about N * N / (2 * batch) rows.
    // The subfolders that wait are found, counted and checked meanwhile.
    void aLargeFolderIsLaidOutInLinearWork()
    {
        constexpr int kFolders = 20'000;
        constexpr int kPerBatch = 100;
        CCheckTreeCtrl tree;
        tree.SetImageList(CCheckTreeCtrl::FolderImages());
        tree.Setup(true, true);
        tree.EnableCheckPropagation(true);
        tree.SetAttachInterval(std::chrono::hours(1));
        const auto addFolder = [&tree](const QString& name, HTREEITEM parent) {
            HTREEITEM item = tree.AddItem(name, 10, 10, parent);
            tree.ApplyCheck(item, 1);
            tree.ChangeExpansion(parent, CCheckTreeCtrl::TVE_EXPAND);
            return item;
        };
        HTREEITEM root = tree.AddItem("/archives/flat.olm", 0, 0);
        HTREEITEM folders = addFolder("Folders", root);
        std::uint64_t laidOut = 0;
        connect(tree.model(), &QAbstractItemModel::rowsInserted, this,
                [&] { laidOut += static_cast<std::uint64_t>(tree.GetCount()); });
        for (int i = 0; i < kFolders; i += kPerBatch) {
            CCheckTreeCtrl::InsertBatch batch(tree);
            for (int k = i; k < i + kPerBatch; ++k) addFolder(QString("Folder %1").arg(k), folders);
        }
        QVERIFY(tree.WaitingItems() > 0);
        QCOMPARE(tree.GetCount(), kFolders + 2);
        QVERIFY(tree.FindChildItem("Folder 19999", folders) != nullptr);
        QCOMPARE(tree.CountChecked(), kFolders + 2);
        tree.AttachWaiting();
        QCOMPARE(folders->childCount(), kFolders);
        QVERIFY2(laidOut <= 20u * kFolders, qPrintable(QString::number(laidOut)));
    }

    // The index keeps the first child of each label through insertions at
    // either end, after an item, inside a batch, and through emptying.
    void theFirstChildWithALabelIsFound()
    {
        TestTree tree;
        tree.SetUpAsPane();
        TestTree other;
        other.SetUpAsPane();
        HTREEITEM foreign = other.AddItem("R", 0, 0);

        HTREEITEM r = tree.AddItem("R", 0, 0);
        HTREEITEM second = tree.AddItem("R", 0, 0);
        QCOMPARE(tree.FindChildItem("R", nullptr), r);
        QCOMPARE(tree.FindChildItem("R", CCheckTreeCtrl::TVI_ROOT), r);
        QCOMPARE(tree.FindChildItem("R", foreign), nullptr);
        QCOMPARE(tree.FindChildItem("r", nullptr), nullptr);

        HTREEITEM a = tree.AddItem("A", 10, 10, r);
        tree.AddItem("A", 10, 10, r);                                 // appended: a stays first
        QCOMPARE(tree.FindChildItem("A", r), a);
        HTREEITEM front = tree.AddItem("A", 10, 10, r, CCheckTreeCtrl::TVI_FIRST);
        QCOMPARE(tree.FindChildItem("A", r), front);
        tree.AddItem("A", 10, 10, r, front);                          // after the first: it stays
        QCOMPARE(tree.FindChildItem("A", r), front);
        QCOMPARE(tree.FindChildItem("A", second), nullptr);

        {
            CCheckTreeCtrl::InsertBatch batch(tree);
            HTREEITEM waiting = tree.AddItem("B", 10, 10, r);
            HTREEITEM below = tree.AddItem("C", 10, 10, waiting);
            QCOMPARE(tree.FindChildItem("B", r), waiting);
            QCOMPARE(tree.FindChildItem("C", waiting), below);
            QCOMPARE(tree.GetParentItem(waiting), r);
            HTREEITEM first = tree.AddItem("B", 10, 10, r, CCheckTreeCtrl::TVI_FIRST);
            QCOMPARE(tree.FindChildItem("B", r), first);
            QCOMPARE(WalkForChild(tree, "B", r), first);
        }

        tree.RemoveAllItems();
        for (const char* label : {"R", "A", "B"}) QCOMPARE(tree.FindChildItem(label, nullptr), nullptr);
        QCOMPARE(tree.FindChildItem("A", r), nullptr);
        HTREEITEM again = tree.AddItem("R", 0, 0);
        QCOMPARE(tree.FindChildItem("R", nullptr), again);
    }

    // Inside a batch every reader answers as after it, from what the batch
    // holds: nothing reaches the view before the batch ends, and the counts
    // wait for the ancestors as they were.
    void readersSeeTheItemsABatchHolds()
    {
        TestTree tree;
        tree.SetUpAsPane();
        HTREEITEM shownRoot = tree.AddItem("/archives/shown.olm", 0, 0);
        QSignalSpy inserted(tree.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(tree.model(), &QAbstractItemModel::dataChanged);
        const std::uint64_t updates = tree.AncestorUpdateCount();
        CCheckTreeCtrl::InsertBatch batch(tree);
        HTREEITEM root = tree.AddItem("/archives/waiting.olm", 0, 0);
        HTREEITEM first = tree.AddFolder("First", root);
        HTREEITEM second = tree.AddFolder("Second", root);
        HTREEITEM below = tree.AddFolder("Below", second);
        QCOMPARE(tree.GetRootItem(), shownRoot);
        QCOMPARE(tree.GetChildItem(nullptr), shownRoot);
        QCOMPARE(tree.GetNextSiblingItem(shownRoot), root);
        QCOMPARE(tree.GetPrevSiblingItem(root), shownRoot);
        QCOMPARE(tree.GetNextSiblingItem(root), nullptr);
        QCOMPARE(tree.GetChildItem(root), first);
        QCOMPARE(tree.GetChildItem(second), below);
        QCOMPARE(tree.GetParentItem(below), second);
        QVERIFY(tree.ItemHasChildren(second));
        QCOMPARE(tree.CountChecked(), 4);

        QCOMPARE(tree.GetNextSiblingItem(first), second);
        QCOMPARE(tree.GetPrevSiblingItem(second), first);
        QCOMPARE(tree.GetPrevSiblingItem(first), nullptr);
        QCOMPARE(tree.GetNextSiblingItem(below), nullptr);
        QCOMPARE(tree.GetItemState(second, CCheckTreeCtrl::TVIS_EXPANDED), CCheckTreeCtrl::TVIS_EXPANDED);
        QCOMPARE(tree.GetItemState(first, CCheckTreeCtrl::TVIS_EXPANDED), 0u);

        // An unchecked folder below makes its ancestors unchecked or mixed.
        tree.AddItem("Unchecked", 10, 10, below);
        QCOMPARE(tree.IsItemChecked(below), 0);
        QCOMPARE(tree.CheckImageIndex(second), int{CCheckTreeCtrl::kStateUnchecked});
        QCOMPARE(tree.CheckImageIndex(root), int{CCheckTreeCtrl::kStateMixed});
        QCOMPARE(tree.GetItemState(root, CCheckTreeCtrl::TVIS_STATEIMAGEMASK),
                 unsigned{CCheckTreeCtrl::kStateMixed} << 12);
        QCOMPARE(tree.CountChecked(), 1);  // First
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(tree.AncestorUpdateCount(), updates);
    }

    // A path of D new levels added in one batch, as the scan adds a path,
    // updates each ancestor once: about D updates, where walking every
    // ancestor of every new level takes about D * D. The tree is the one that
    // one insertion at a time gives.
    void aDeepPathUpdatesEachAncestorOnce()
    {
        constexpr int kDepth = 200;
        QString path;
        for (int i = 0; i < kDepth; ++i) path += QStringLiteral("a/");

        TestTree expected;
        expected.SetUpAsPane();
        expected.resize(300, 400);
        expected.AddItem("/archives/deep.olm", 0, 0);
        AddFolderPath(expected, path, 1);
        AddFolderPath(expected, path + "b/", 2);

        TestTree built;
        built.SetUpAsPane();
        built.resize(300, 400);
        built.AddItem("/archives/deep.olm", 0, 0);
        const auto find = [&](const QString& text, HTREEITEM parent) { return built.FindChildItem(text, parent); };
        // The second path's one new level updates the whole path above it.
        for (const auto& [name, index, updates] :
             {std::tuple{path, 1, kDepth}, std::tuple{path + "b/", 2, kDepth + 1}}) {
            const std::uint64_t before = built.AncestorUpdateCount();
            {
                CCheckTreeCtrl::InsertBatch batch(built);
                AddFolderPath(built, name, static_cast<quint64>(index), find);
            }
            QCOMPARE(built.AncestorUpdateCount() - before, static_cast<std::uint64_t>(updates));
        }
        ExpectSameTree(built, expected);
    }

    // Items nest no deeper than kMaxLevels. The view lays out an expanded
    // branch by recursing once per level, and tens of thousands of levels
    // take that past the end of the stack: a branch built 35,000 levels deep
    // through the tree's own calls ends at the limit and lays out.
    void aBranchEndsAtTheDeepestLevel()
    {
        TestTree tree;
        tree.SetUpAsPane();
        tree.resize(300, 400);
        tree.show();
        HTREEITEM parent = tree.AddItem("/archives/deep.olm", 0, 0);
        int levels = 1;
        {
            CCheckTreeCtrl::InsertBatch batch(tree);
            for (; levels < 35'000; ++levels) {
                HTREEITEM item = tree.AddItem("a", 10, 10, parent);
                if (item == nullptr) break;
                tree.ApplyCheck(item, 1);
                tree.ChangeExpansion(parent, CCheckTreeCtrl::TVE_EXPAND);
                parent = item;
            }
        }
        tree.doItemsLayout();
        tree.scrollToItem(parent);
        tree.viewport()->repaint();
        QVERIFY(tree.NodeRect(parent, false).isValid());

        QCOMPARE(levels, int{CCheckTreeCtrl::kMaxLevels});
        QCOMPARE(tree.GetCount(), int{CCheckTreeCtrl::kMaxLevels});
        QCOMPARE(tree.Node(parent)->level, int{CCheckTreeCtrl::kMaxLevels});
        QCOMPARE(tree.AddItem("b", 10, 10, parent), nullptr);
        QCOMPARE(tree.GetCount(), int{CCheckTreeCtrl::kMaxLevels});
        QCOMPARE(tree.IsItemChecked(tree.GetRootItem()), 1);
        QCOMPARE(tree.Node(tree.GetRootItem())->descendantCount, CCheckTreeCtrl::kMaxLevels - 1);
    }

    // A name longer than one line is drawn cut but stays whole for lookups:
    // two paths below it meet in one node, found by walk or by index.
    void aNameAboveTheLineBoundMakesOneNode_data()
    {
        QTest::addColumn<bool>("byIndex");
        QTest::addColumn<bool>("batched");
        QTest::newRow("walk") << false << false;
        QTest::newRow("index") << true << false;
        QTest::newRow("index in a batch") << true << true;
    }
    void aNameAboveTheLineBoundMakesOneNode()
    {
        QFETCH(bool, byIndex);
        QFETCH(bool, batched);
        const QString name = QString(5000, u'n') + QStringLiteral(" end");
        TestTree tree;
        tree.SetUpAsPane();
        HTREEITEM root = tree.AddItem("/archives/long.olm", 0, 0);
        {
            std::optional<CCheckTreeCtrl::InsertBatch> batch;
            if (batched) batch.emplace(tree);
            for (const QString& below : {QStringLiteral("a"), QStringLiteral("b")}) {
                const QString path = name + '/' + below + '/';
                if (byIndex)
                    AddFolderPath(tree, path, 1, [&](const QString& text, HTREEITEM parent) {
                        return tree.FindChildItem(text, parent);
                    });
                else
                    AddFolderPath(tree, path, 1);
            }
        }
        HTREEITEM node = tree.GetChildItem(root);
        QVERIFY(node != nullptr);
        QCOMPARE(tree.GetNextSiblingItem(node), nullptr);
        QCOMPARE(tree.ItemText(node), name);
        QCOMPARE(tree.FindChildItem(name, root), node);
        QCOMPARE(tree.Node(node)->descendantCount, 2);
        QCOMPARE(tree.ItemText(tree.GetChildItem(node)), QStringLiteral("a"));
        // What is drawn and measured is the label cut to one line.
        QCOMPARE(node->text(0), ui::ToLine(name));
        QVERIFY(node->text(0).size() < name.size());
    }

    // The scan expands the parent of every folder it adds. Each layout of
    // the view walks from every open item up to the root, so an open chain
    // of D levels costs D * D / 2 steps a layout, and a build lays the tree
    // out again and again. Opened only above kShownLevels, the rows a layout
    // takes stay at that depth whatever the folders' depth; the deeper
    // parents take their expanded flag all the same, and a key opens them.
    void deepFoldersStayClosedInTheView()
    {
        constexpr int kChains = 20;
        constexpr int kDepth = 60;
        TestTree tree;
        tree.SetUpAsPane();
        tree.resize(300, 400);
        tree.show();
        tree.AddItem("/archives/chains.olm", 0, 0);
        for (const bool batched : {true, false}) {
            std::optional<CCheckTreeCtrl::InsertBatch> batch;
            if (batched) batch.emplace(tree);
            for (int i = 0; i < kChains / 2; ++i)
                AddIndexedPath(tree, QString("Local/d%1/%2").arg(i + (batched ? 0 : kChains / 2)).arg(Chain(kDepth)));
        }
        tree.doItemsLayout();
        QCOMPARE(tree.GetCount(), 2 + kChains * (1 + kDepth));

        int rows = 0;
        int deepest = 0;
        for (QModelIndex index = tree.model()->index(0, 0); index.isValid(); index = tree.indexBelow(index)) {
            ++rows;
            deepest = std::max(deepest, tree.Node(tree.itemFromIndex(index))->level);
        }
        QCOMPARE(deepest, int{CCheckTreeCtrl::kShownLevels});
        QCOMPARE(rows, 2 + kChains * (CCheckTreeCtrl::kShownLevels - 2));
        int flagged = 0;
        for (const auto& [item, path] : PathsOf(tree))
            if (item->childCount() > 0) flagged += tree.Node(item)->expanded;
        QCOMPARE(flagged, 2 + kChains * kDepth);

        HTREEITEM closed = tree.GetChildItem(tree.GetChildItem(tree.GetRootItem()));
        while (tree.Node(closed)->level < CCheckTreeCtrl::kShownLevels) closed = tree.GetChildItem(closed);
        QVERIFY(!closed->isExpanded());
        tree.setFocus();
        tree.ChooseItem(closed);
        QTest::keyClick(&tree, Qt::Key_Plus);
        QVERIFY(closed->isExpanded());
    }

    // In a large tree new items wait for an attach until they are a share
    // of the rows a layout takes. Items put below a waiting one wait with
    // it and count: a deep path brings all its levels to the attach, and
    // no attach brings more than the share and one batch, where counting
    // the waiting paths alone left every level for one attach at the end.
    void anAttachBringsAShareOfTheRows()
    {
        constexpr int kChains = 40;
        constexpr int kDepth = 100;
        TestTree tree;
        tree.SetUpAsPane();
        tree.resize(300, 400);
        tree.SetAttachInterval(std::chrono::hours(1));
        HTREEITEM root = tree.AddItem("/archives/wide.olm", 0, 0);
        HTREEITEM wide = tree.AddFolder("Wide", root);
        {
            CCheckTreeCtrl::InsertBatch batch(tree);
            for (int i = 0; i < 5000; ++i) tree.AddFolder(QString("Folder %1").arg(i), wide);
        }
        QCOMPARE(tree.WaitingItems(), std::size_t{0});
        int largest = 0;
        connect(tree.model(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex& parent, int first, int last) {
            int brought = 0;
            for (int row = first; row <= last; ++row) {
                std::vector<HTREEITEM> pending{tree.itemFromIndex(tree.model()->index(row, 0, parent))};
                while (!pending.empty()) {
                    HTREEITEM item = pending.back();
                    pending.pop_back();
                    ++brought;
                    for (int i = 0; i < item->childCount(); ++i) pending.push_back(item->child(i));
                }
            }
            largest = std::max(largest, brought);
        });
        for (int i = 0; i < kChains; ++i) {
            CCheckTreeCtrl::InsertBatch batch(tree);
            AddIndexedPath(tree, QString("Deep %1/%2").arg(i).arg(Chain(kDepth)));
            if (i == 0) QCOMPARE(tree.WaitingItems(), std::size_t{1 + kDepth});
        }
        tree.AttachWaiting();
        QCOMPARE(tree.GetCount(), 5002 + kChains * (1 + kDepth));
        const int rows = 5002 + kChains * (CCheckTreeCtrl::kShownLevels - 1);
        QVERIFY2(largest <= rows / 8 + 1 + kDepth, qPrintable(QString::number(largest)));
    }

    // A folder costs about its name and a few hundred bytes: the view's own
    // item keeps each of a folder's seven values as a role and value pair,
    // some 1 KB a folder all told. Measured on the heap while 20,000 nested
    // folders are built as the scan builds them and laid out, those the view
    // shows included; what the tree counts it holds covers it.
    void aFolderCostsAboutItsName()
    {
        constexpr int kChains = 100;
        constexpr int kDepth = 199;
        const QString chain = Chain(kDepth);
        TestTree tree;
        tree.SetUpAsPane();
        tree.resize(300, 400);
        tree.show();
        const auto heap = [] {
            const struct mallinfo2 info = mallinfo2();
            return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
        };
        const std::int64_t before = heap();
        tree.AddItem("/archives/chains.olm", 0, 0);
        for (int i = 0; i < kChains; i += 10) {
            CCheckTreeCtrl::InsertBatch batch(tree);
            for (int k = i; k < i + 10; ++k) AddIndexedPath(tree, QString("d%1/%2").arg(k).arg(chain));
        }
        tree.AttachWaiting();
        tree.doItemsLayout();
        tree.viewport()->repaint();
        const std::int64_t held = heap() - before;
        const int folders = tree.GetCount();
        QCOMPARE(folders, 1 + kChains * (1 + kDepth));
        QVERIFY2(held <= static_cast<std::int64_t>(tree.HeldBytes()),
                 qPrintable(QString("%1 bytes held, %2 counted").arg(held).arg(tree.HeldBytes())));
        QVERIFY(CCheckTreeCtrl::kItemBytes <= 512);
        QVERIFY2(tree.HeldBytes() <= static_cast<std::uint64_t>(folders) * (CCheckTreeCtrl::kItemBytes + 2) + 2'000,
                 qPrintable(QString::number(tree.HeldBytes())));
    }

    // A batch reaches the view as one insertion per parent, and a shown
    // parent's look changes once, not with every child put below it.
    void aBatchReachesTheViewOnce()
    {
        TestTree tree;
        tree.SetUpAsPane();
        HTREEITEM root = tree.AddItem("/archives/wide.olm", 0, 0);
        HTREEITEM local = tree.AddFolder("Local", root);
        QSignalSpy inserted(tree.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(tree.model(), &QAbstractItemModel::dataChanged);
        {
            CCheckTreeCtrl::InsertBatch batch(tree);
            for (int i = 0; i < 2000; ++i) {
                HTREEITEM folder = tree.AddFolder(QString("Folder %1").arg(i), local);
                if (i % 2 == 0) tree.AddFolder("Below", folder);
            }
            QCOMPARE(inserted.count(), 0);
            QCOMPARE(changed.count(), 0);
        }
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.front().at(0).value<QModelIndex>(), tree.indexFromItem(local));
        QCOMPARE(changed.count(), 0);  // root and Local were checked before and are again
        QCOMPARE(local->childCount(), 2000);
        QVERIFY(local->isExpanded() && local->child(0)->isExpanded() && !local->child(1)->isExpanded());
        QCOMPARE(tree.IsItemChecked(root), 1);
        QCOMPARE(tree.Node(root)->descendantCount, 3001);
    }
};

QTEST_MAIN(CheckTreeBatches)
#include "test_CheckTreeBatches.moc"
