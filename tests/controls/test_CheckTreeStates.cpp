// Folder tree: node records, counts, check propagation, insertion and the folder images.
#include "CheckTreeTestTree.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Short aliases for the check image indices, so the ExpectNode rows stay compact; each is compared
// with both the computed index and the image the view stores.
constexpr int U = CCheckTreeCtrl::kStateUnchecked;
constexpr int C = CCheckTreeCtrl::kStateChecked;
constexpr int M = CCheckTreeCtrl::kStateMixed;

} // namespace

// Each test gets a fresh tree from init and a model tester that watches every model change the
// tree makes, so a broken model contract fails the running test even when the test's own checks
// pass.
class CheckTreeStates : public QObject {
    Q_OBJECT

    std::unique_ptr<TestTree> m_tree;
    // Observes the tree's model, so cleanup destroys it before the tree.
    std::unique_ptr<QAbstractItemModelTester> m_modelTester;

    // Folders added this way start checked and expand their parent. The later tests rely on both:
    // a root with three folders below it reports a checked count of 3. Items added by AddItem with
    // images 10, 10 start unchecked instead.
    HTREEITEM Folder(const char* name, HTREEITEM parent)
    {
        return m_tree->AddFolder(QString::fromUtf8(name), parent);
    }

    // Counts and looks of one node: descendants, checked below, own value, image index.
    void ExpectNode(HTREEITEM item, int descendants, int checkedBelow, int checked, int image)
    {
        // QVERIFY and QCOMPARE return only from this helper, so a null node stops the helper
        // before it is dereferenced, while the calling test goes on to its next line.
        const CHECKTREEDATA* node = m_tree->Node(item);
        QVERIFY(node != nullptr);
        QCOMPARE(node->descendantCount, descendants);
        QCOMPARE(node->checkedCount, checkedBelow);
        QCOMPARE(node->checked, checked);
        // The computed index and the stored state image are checked together, so a count update
        // that forgets to refresh the image shows up here.
        QCOMPARE(m_tree->CheckImageIndex(item), image);
        QCOMPARE(TestTree::StateImageOf(item), image);
    }

private slots:
    // The tester is attached before SetUpAsPane, so the model changes made by the setup are
    // checked too.
    void init()
    {
        m_tree = std::make_unique<TestTree>();
        m_modelTester = std::make_unique<QAbstractItemModelTester>(
            m_tree->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_tree->SetUpAsPane();
    }

    void cleanup()
    {
        m_modelTester.reset();
        m_tree.reset();
    }

    // The root R with A and B below it and D below A, checked in the order A, D, B.
    void workedExample()
    {
        // Trace: checking A under R makes R checked (1 of 1 below). Adding an unchecked D under A
        // pulls A and R down, because a parent counts as checked only when every descendant is.
        // Checking D brings them back. Adding an unchecked B leaves R with 2 of 3 below checked,
        // which is drawn mixed.
        QSignalSpy clicked(m_tree.get(), &CCheckTreeCtrl::checkboxClicked);
        HTREEITEM top = m_tree->AddItem("T", 0, 0);  // shows the delta that leaves R
        HTREEITEM r = m_tree->AddItem("R", 0, 0, top);
        ExpectNode(r, 0, 0, 0, U);

        // A childless item's own value is what shows, so checking A sets A to 1 and lifts R's
        // checked count from 0 to 1.
        HTREEITEM a = m_tree->AddItem("A", 10, 10, r);
        m_tree->ApplyCheck(a, 1);
        ExpectNode(a, 0, 0, 1, C);
        ExpectNode(r, 1, 1, 1, C);

        HTREEITEM d = m_tree->AddItem("D", 10, 10, a);
        ExpectNode(a, 1, 0, 0, U);
        ExpectNode(r, 2, 0, 0, U);

        m_tree->ApplyCheck(d, 1);
        ExpectNode(a, 1, 1, 1, C);
        ExpectNode(r, 2, 2, 1, C);
        QCOMPARE(m_tree->Node(top)->checkedCount, 3);

        // B arrives unchecked: R keeps its descendant counts 3 and 2, its own value drops to 0,
        // and it is drawn mixed.
        HTREEITEM b = m_tree->AddItem("B", 10, 10, r);
        ExpectNode(r, 3, 2, 0, M);
        m_tree->ApplyCheck(b, 1);
        ExpectNode(r, 3, 3, 1, C);
        ExpectNode(top, 4, 4, 1, C);

        // Clearing A: delta -2 for D and A, R turns unchecked and passes on -3.
        m_tree->ApplyCheck(a, 0);
        ExpectNode(d, 0, 0, 0, U);
        ExpectNode(a, 1, 0, 0, U);
        ExpectNode(r, 3, 1, 0, M);
        ExpectNode(top, 4, 1, 0, M);
        QCOMPARE(m_tree->IsItemChecked(r), 0);

        // Four ApplyCheck calls with valid items give four notices, each carrying the item and its
        // new value; AddItem sends none.
        QCOMPARE(clicked.count(), 4);
        QCOMPARE(clicked.last().at(0).value<HTREEITEM>(), a);
        QCOMPARE(clicked.last().at(1).toInt(), 0);
    }

    // Both folders from Folder() start checked, so the root is checked before the unchecked
    // AddItem child arrives. The child makes its parent mixed, and the root stops being checked.
    // Checking the child restores both.
    void newUncheckedFolderUnchecksItsAncestors()
    {
        HTREEITEM root = m_tree->AddItem("archive.olm", 0, 0);
        HTREEITEM parent = Folder("Inbox", root);
        Folder("Old", parent);
        QCOMPARE(m_tree->IsItemChecked(root), 1);

        HTREEITEM added = m_tree->AddItem("New", 10, 10, parent);
        QCOMPARE(m_tree->IsItemChecked(parent), 0);
        QCOMPARE(m_tree->IsItemChecked(root), 0);
        QCOMPARE(m_tree->CheckImageIndex(parent), M);
        m_tree->ApplyCheck(added, 1);
        QCOMPARE(m_tree->IsItemChecked(parent), 1);
        QCOMPARE(m_tree->IsItemChecked(root), 1);
    }

    // Clearing Y1 also clears Y, which has no other child, so the parent has 0 of 3 checked.
    // Checking Y1 again lifts Y with it: 2 of 3, which is mixed.
    void checkingAMixedParentChecksItsSubtree()
    {
        HTREEITEM root = m_tree->AddItem("archive.olm", 0, 0);
        HTREEITEM parent = Folder("Mail", root);
        HTREEITEM x = Folder("X", parent);
        HTREEITEM y = Folder("Y", parent);
        HTREEITEM y1 = Folder("Y1", y);
        m_tree->ApplyCheck(x, 0);
        m_tree->ApplyCheck(y1, 0);
        ExpectNode(parent, 3, 0, 0, U);
        m_tree->ApplyCheck(y1, 1);
        ExpectNode(parent, 3, 2, 0, M);
        QCOMPARE(m_tree->Node(root)->checkedCount, 2);

        // The toggle of a click reads the parent's own value (0): it checks all.
        m_tree->ApplyCheck(parent, 1);
        ExpectNode(parent, 3, 3, 1, C);
        ExpectNode(x, 0, 0, 1, C);
        // Delta: the one unchecked item below plus the parent itself.
        QCOMPARE(m_tree->Node(root)->checkedCount, 4);
        QCOMPARE(m_tree->IsItemChecked(root), 1);
    }

    // The root starts with a count of 3 (the parent, A and B). Clearing A also unchecks the
    // parent, so the root loses 2 and keeps only B.
    void clearingALeafMakesItsParentMixed()
    {
        HTREEITEM root = m_tree->AddItem("archive.olm", 0, 0);
        HTREEITEM parent = Folder("Mail", root);
        HTREEITEM leaf = Folder("A", parent);
        Folder("B", parent);
        QCOMPARE(m_tree->Node(root)->checkedCount, 3);

        m_tree->ApplyCheck(leaf, 0);
        QCOMPARE(m_tree->CheckImageIndex(parent), M);
        QCOMPARE(m_tree->IsItemChecked(parent), 0);
        QCOMPARE(m_tree->Node(root)->checkedCount, 1);  // lost the leaf and the parent
    }

    // The own value is written by hand here. A parent's image and IsItemChecked come from its
    // counts, so its value of 1 stays hidden; a childless node shows its value directly.
    void ownValueShowsOnlyWithoutChildren()
    {
        HTREEITEM root = m_tree->AddItem("archive.olm", 0, 0);
        HTREEITEM parent = Folder("Mail", root);
        HTREEITEM child = Folder("A", parent);
        m_tree->ApplyCheck(child, 0);
        m_tree->Node(parent)->checked = 1;
        QCOMPARE(m_tree->CheckImageIndex(parent), U);
        QCOMPARE(m_tree->IsItemChecked(parent), 0);

        HTREEITEM lone = m_tree->AddItem("Lone", 10, 10, root);
        m_tree->Node(lone)->checked = 1;
        QCOMPARE(m_tree->CheckImageIndex(lone), C);
        QCOMPARE(m_tree->IsItemChecked(lone), 1);
    }

    // The counts are zeroed by hand, so clearing the leaf would subtract 2 from 0. The expected
    // result shows the subtraction stops at 0 instead of wrapping or going negative.
    void checkedCountNeverGoesBelowZero()
    {
        HTREEITEM root = m_tree->AddItem("archive.olm", 0, 0);
        HTREEITEM parent = Folder("Mail", root);
        HTREEITEM leaf = Folder("A", parent);
        m_tree->Node(root)->checkedCount = 0;
        m_tree->Node(parent)->checkedCount = 0;
        m_tree->ApplyCheck(leaf, 0);
        QCOMPARE(m_tree->Node(parent)->checkedCount, 0);
        QCOMPARE(m_tree->Node(root)->checkedCount, 0);
    }

    // A disabled node is drawn with its base image plus kStateDisabled. A separator is flagged
    // directly on its node record.
    void disabledAndSeparatorNodesKeepTheirValues()
    {
        HTREEITEM root = m_tree->AddItem("archive.olm", 0, 0);
        HTREEITEM parent = m_tree->AddItem("Mail", 10, 10, root);
        HTREEITEM off = m_tree->AddItem("Off", 10, 10, parent);
        HTREEITEM below = m_tree->AddItem("Below", 10, 10, off);
        HTREEITEM line = m_tree->AddItem("", 10, 10, parent);
        m_tree->Disable(off);
        m_tree->Node(line)->separator = 1;
        QCOMPARE(m_tree->CheckImageIndex(off), U + CCheckTreeCtrl::kStateDisabled);

        // Checks aimed straight at a disabled node or a separator are refused without a notice.
        QSignalSpy clicked(m_tree.get(), &CCheckTreeCtrl::checkboxClicked);
        m_tree->ApplyCheck(off, 1);
        m_tree->ApplyCheck(line, 1);
        QCOMPARE(clicked.count(), 0);

        m_tree->ApplyCheck(parent, 1);
        QCOMPARE(m_tree->Node(off)->checked, 0);
        QCOMPARE(TestTree::StateImageOf(off), U + CCheckTreeCtrl::kStateDisabled);
        QCOMPARE(m_tree->Node(below)->checked, 1);  // the walk passes through the disabled node
        QCOMPARE(m_tree->Node(line)->checked, 0);
        // The separator's state image stays 0 after its parent is checked, so it gets no check box
        // image.
        QCOMPARE(TestTree::StateImageOf(line), 0);
    }

    // Five folders start checked: the root, A, A1, A2 and B. Clearing A1 leaves A and the root
    // only partly checked, and CountChecked counts a parent only when it is fully checked.
    void countCheckedCountsFullyCheckedParentsOnly()
    {
        HTREEITEM root = m_tree->AddItem("archive.olm", 0, 0);
        HTREEITEM a = Folder("A", root);
        HTREEITEM a1 = Folder("A1", a);
        Folder("A2", a);
        Folder("B", root);
        m_tree->ChangeExpansion(a, CCheckTreeCtrl::TVE_COLLAPSE);  // collapsed branches count too
        QCOMPARE(m_tree->CountChecked(), 5);
        m_tree->ApplyCheck(a1, 0);
        QCOMPARE(m_tree->CountChecked(), 2);  // A2 and B; not A, not the root

        // Setup(false, false) empties the tree, so the count below starts from a new item.
        m_tree->Setup(false, false);
        QCOMPARE(m_tree->GetCount(), 0);
        HTREEITEM plain = m_tree->AddItem("plain", 0, 0);
        m_tree->Node(plain)->checked = 1;
        QCOMPARE(m_tree->CountChecked(), 0);  // no check boxes, nothing checked
        QCOMPARE(m_tree->IsItemChecked(plain), 0);
    }

    // A null handle and a handle from another tree are both ignored. ApplyCheck sends no notice
    // and leaves the other tree's node untouched. AddItem under a foreign parent returns null. The
    // getters return empty text, image 0, data 0 and a null parent.
    void foreignAndNullItemsAreIgnored()
    {
        TestTree other;
        other.SetUpAsPane();
        HTREEITEM foreign = other.AddItem("elsewhere", 0, 0);
        HTREEITEM root = m_tree->AddItem("archive.olm", 0, 0);

        QSignalSpy clicked(m_tree.get(), &CCheckTreeCtrl::checkboxClicked);
        m_tree->ApplyCheck(nullptr, 1);
        m_tree->ApplyCheck(foreign, 1);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(other.Node(foreign)->checked, 0);

        QCOMPARE(m_tree->AddItem("child", 10, 10, foreign), nullptr);
        QCOMPARE(m_tree->GetCount(), 1);
        QCOMPARE(m_tree->ItemText(foreign), QString());
        QCOMPARE(m_tree->ItemText(nullptr), QString());
        QCOMPARE(m_tree->CheckImageIndex(foreign), 0);
        QCOMPARE(m_tree->GetItemData(foreign), quint64{0});
        QVERIFY(!m_tree->SetItemData(foreign, 7));
        QCOMPARE(m_tree->GetParentItem(foreign), nullptr);
        // TVI_LAST is an insertion marker, not an item, so it has no sibling.
        QCOMPARE(m_tree->GetNextSiblingItem(CCheckTreeCtrl::TVI_LAST), nullptr);
        QVERIFY(!m_tree->ChangeExpansion(foreign, CCheckTreeCtrl::TVE_EXPAND));
        // A null parent stands for the top level, so its first child is the root.
        QCOMPARE(m_tree->GetChildItem(nullptr), root);
    }

    // Resulting order: A (TVI_FIRST), AB (inserted after the handle A), B (appended first) and C
    // (TVI_LAST).
    void insertionPlacesItemsAndKeepsTheirValues()
    {
        HTREEITEM root = m_tree->AddItem("archive.olm", 0, 0);
        HTREEITEM b = m_tree->AddItem("B", 7, 3, root);
        HTREEITEM a = m_tree->AddItem("A", 10, 10, root, CCheckTreeCtrl::TVI_FIRST);
        HTREEITEM c = m_tree->AddItem("C", 10, 10, root, CCheckTreeCtrl::TVI_LAST);
        HTREEITEM ab = m_tree->AddItem("AB", 10, 10, root, a);
        QCOMPARE(m_tree->GetChildItem(root), a);
        QCOMPARE(m_tree->GetNextSiblingItem(a), ab);
        QCOMPARE(m_tree->GetNextSiblingItem(ab), b);
        QCOMPARE(m_tree->GetNextSiblingItem(b), c);
        QCOMPARE(m_tree->GetNextSiblingItem(c), nullptr);
        QCOMPARE(m_tree->GetPrevSiblingItem(ab), a);
        QCOMPARE(m_tree->GetParentItem(c), root);
        QCOMPARE(m_tree->GetParentItem(root), nullptr);
        QCOMPARE(m_tree->ItemText(ab), QStringLiteral("AB"));

        QCOMPARE(b->data(0, CCheckTreeCtrl::ImageRole).toInt(), 7);
        QCOMPARE(b->data(0, CCheckTreeCtrl::SelectedImageRole).toInt(), 3);
        QCOMPARE(m_tree->GetItemData(b), quint64{0});
        // The value has a bit set above the low 32 bits, so the round trip shows that item data
        // keeps the full 64 bits.
        QVERIFY(m_tree->SetItemData(b, 0x1'0000'0002ULL));
        QCOMPARE(m_tree->GetItemData(b), 0x1'0000'0002ULL);

        // With item images turned off, later items store kNoImage in both roles, whatever indices
        // AddItem was given.
        m_tree->EnableItemImages(false);
        HTREEITEM bare = m_tree->AddItem("bare", 7, 7, root);
        QCOMPARE(bare->data(0, CCheckTreeCtrl::ImageRole).toInt(), CCheckTreeCtrl::kNoImage);
        QCOMPARE(bare->data(0, CCheckTreeCtrl::SelectedImageRole).toInt(), CCheckTreeCtrl::kNoImage);
    }

    // Each step gives an expansion code, the expected flag and whether the view shows the item
    // expanded. A reset collapse on its own clears the flag but leaves the view open. Only a
    // combined collapse with reset closes both.
    void expansionFlagFollowsTheCodes()
    {
        HTREEITEM root = m_tree->AddItem("archive.olm", 0, 0);
        HTREEITEM leaf = Folder("A", root);
        QSignalSpy expanded(m_tree.get(), &CCheckTreeCtrl::itemExpandedChanged);
        QCOMPARE(m_tree->Node(root)->expanded, 1);  // Folder() expanded it
        QVERIFY(root->isExpanded());

        struct Step {
            unsigned code;
            int flag;
            bool view;
        };
        const Step steps[] = {
            {CCheckTreeCtrl::TVE_EXPAND, 1, true},     {CCheckTreeCtrl::TVE_TOGGLE, 0, false},
            {CCheckTreeCtrl::TVE_TOGGLE, 1, true},     {CCheckTreeCtrl::TVE_COLLAPSE, 0, false},
            {CCheckTreeCtrl::TVE_EXPAND, 1, true},     {CCheckTreeCtrl::TVE_COLLAPSERESET, 0, true},
            {CCheckTreeCtrl::TVE_COLLAPSE | CCheckTreeCtrl::TVE_COLLAPSERESET, 0, false},
        };
        // The expected flags run 1, 0, 1, 0, 1, 0, 0, starting from 1. That is five changes, and
        // the signal fires only on those changes.
        int changes = 0;
        int flag = 1;
        for (const Step& step : steps) {
            m_tree->ChangeExpansion(root, step.code);
            QCOMPARE(m_tree->Node(root)->expanded, step.flag);
            QCOMPARE(root->isExpanded(), step.view);
            if (step.flag != flag) ++changes;
            flag = step.flag;
        }
        QCOMPARE(expanded.count(), changes);
        QCOMPARE(root->childCount(), 1);  // a reset collapse keeps the children

        // An item without children keeps its flag at 0.
        m_tree->ChangeExpansion(leaf, CCheckTreeCtrl::TVE_EXPAND);
        QCOMPARE(m_tree->Node(leaf)->expanded, 0);
    }

    // Emptying the tree also clears the drop highlight, the root and the checked count.
    void removeAllItemsEmptiesTree()
    {
        HTREEITEM root = m_tree->AddItem("archive.olm", 0, 0);
        HTREEITEM a = Folder("A", root);
        m_tree->SelectDropTarget(a);
        m_tree->RemoveAllItems();
        QCOMPARE(m_tree->GetCount(), 0);
        QCOMPARE(m_tree->topLevelItemCount(), 0);
        QCOMPARE(m_tree->GetRootItem(), nullptr);
        QCOMPARE(m_tree->GetDropHilightItem(), nullptr);
        QCOMPARE(m_tree->CountChecked(), 0);

        // A new tree starts with fresh counts.
        HTREEITEM again = m_tree->AddItem("again.olm", 0, 0);
        Folder("B", again);
        // A count of 1, not 2, shows the counts were reset rather than carried over from the
        // removed tree.
        QCOMPARE(m_tree->Node(again)->descendantCount, 1);
    }

    // The match is against the whole name and ignores case for A to Z only. An unknown, extended
    // or empty name falls back to index 10, as does the row named no folding beyond ASCII. Several
    // search-style names share index 15.
    void folderImageIndexByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("image");
        QTest::newRow("inbox") << "Inbox" << 3;
        QTest::newRow("case of A to Z") << "iNBOX" << 3;
        QTest::newRow("junk") << "Junk E-mail" << 14;
        QTest::newRow("outbox") << "Outbox" << 6;
        QTest::newRow("rss") << "RSS Feeds" << 17;
        QTest::newRow("sent") << "SENT ITEMS" << 7;
        QTest::newRow("drafts") << "Drafts" << 2;
        QTest::newRow("deleted") << "Deleted Items" << 16;
        QTest::newRow("large mail") << "Large Mail" << 15;
        QTest::newRow("unread mail") << "Unread Mail" << 15;
        QTest::newRow("categorized") << "Categorized Mail" << 15;
        QTest::newRow("search folders") << "Search Folders" << 15;
        QTest::newRow("search") << "search" << 15;
        QTest::newRow("calendar") << "Calendar" << 1;
        QTest::newRow("tasks") << "Tasks" << 8;
        QTest::newRow("journal") << "Journal" << 4;
        QTest::newRow("notes") << "Notes" << 5;
        QTest::newRow("contacts") << "Contacts" << 11;
        QTest::newRow("address book") << "Address Book" << 11;
        QTest::newRow("whole name only") << "Inbox 2" << 10;
        QTest::newRow("not a prefix") << "Searches" << 10;
        QTest::newRow("no folding beyond ASCII") << QString::fromUtf8("\xC4\xB0nbox") << 10;
        QTest::newRow("empty") << "" << 10;
    }

    void folderImageIndexByName()
    {
        QFETCH(QString, name);
        QFETCH(int, image);
        QCOMPARE(CCheckTreeCtrl::FolderImageIndex(name), image);
    }

    // Each icon must render at 16 by 16 with more than 40 of its 256 pixels having nonzero alpha,
    // so a blank or nearly empty image fails.
    void folderImagesAreAllThere()
    {
        const QList<QIcon> images = CCheckTreeCtrl::FolderImages();
        QCOMPARE(images.size(), int{CCheckTreeCtrl::kFolderImageCount});
        for (const QIcon& icon : images) {
            const QImage image = icon.pixmap(16, 16).toImage();
            QVERIFY(!image.isNull());
            QCOMPARE(image.size(), QSize(16, 16));
            int painted = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            QVERIFY(painted > 40);
        }
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with init before it and
// cleanup after it.
QTEST_MAIN(CheckTreeStates)
#include "test_CheckTreeStates.moc"
