// Folder tree: mouse and key reactions, selection rules and the signals they emit.
#include "CheckTreeTestTree.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

using Tree = CCheckTreeCtrl;

class CheckTreeInput : public QObject {
    Q_OBJECT

    std::unique_ptr<TestTree> m_tree;
    QObject m_frame;  // notify target
    HTREEITEM m_root = nullptr;
    HTREEITEM m_a = nullptr;
    HTREEITEM m_a1 = nullptr;
    HTREEITEM m_a2 = nullptr;
    HTREEITEM m_b = nullptr;
    HTREEITEM m_c = nullptr;

    QWidget* View() const { return m_tree->viewport(); }

    QPoint At(HTREEITEM item, unsigned flags) const
    {
        const QPoint pos = m_tree->PointOn(item, flags);
        if (pos.x() < 0) qWarning("no point with flags 0x%x", flags);
        return pos;
    }

    void Click(HTREEITEM item, unsigned flags, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(View(), button, {}, At(item, flags));
    }

    // Press, release, double click, release: what the window system delivers.
    void DoubleClick(const QPoint& pos)
    {
        QTest::mousePress(View(), Qt::LeftButton, {}, pos);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, pos);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, View()->mapToGlobal(pos), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &dbl);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, pos);
    }

    void Key(Qt::Key key) { QTest::keyClick(m_tree.get(), key); }

private slots:
    void init()
    {
        m_tree = std::make_unique<TestTree>();
        m_tree->SetUpAsPane();
        m_tree->SetNotifyWnd(&m_frame);
        m_root = m_tree->AddItem("/archives/mail.olm", 0, 0);
        m_a = m_tree->AddFolder("Inbox", m_root);
        m_a1 = m_tree->AddFolder("Projects", m_a);
        m_a2 = m_tree->AddFolder("Receipts", m_a);
        m_b = m_tree->AddFolder("Sent Items", m_root);
        m_c = m_tree->AddFolder("Drafts", m_root);
        m_tree->resize(320, 400);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
    }

    void cleanup()
    {
        m_tree.reset();
    }

    void labelClickListsTheFolderEachTime()
    {
        QSignalSpy clicked(m_tree.get(), &Tree::folderClicked);
        HTREEITEM selectedAtSignal = nullptr;
        HTREEITEM dropAtSignal = nullptr;
        connect(m_tree.get(), &Tree::folderClicked, this, [&] {
            selectedAtSignal = m_tree->GetSelectedItem();
            dropAtSignal = m_tree->GetDropHilightItem();
        });

        Click(m_b, Tree::TVHT_ONITEMLABEL);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).value<HTREEITEM>(), m_b);
        QCOMPARE(clicked.at(0).at(1).toUInt(), Tree::TVHT_ONITEMLABEL);
        QCOMPARE(selectedAtSignal, m_b);
        QCOMPARE(dropAtSignal, m_b);
        QCOMPARE(m_tree->GetItemState(m_b, Tree::TVIS_SELECTED | Tree::TVIS_DROPHILITED),
                 Tree::TVIS_SELECTED | Tree::TVIS_DROPHILITED);

        Click(m_b, Tree::TVHT_ONITEMLABEL);
        QCOMPARE(clicked.count(), 2);

        m_tree->SetNotifyWnd(nullptr);
        Click(m_c, Tree::TVHT_ONITEMLABEL);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(m_tree->GetSelectedItem(), m_c);
    }

    void clicksBesideTheLabelListNothing_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<unsigned>("flags");
        QTest::newRow("check box") << 1 << Tree::TVHT_ONITEMSTATEICON;
        QTest::newRow("image") << 1 << Tree::TVHT_ONITEMICON;
        QTest::newRow("right of the label") << 1 << Tree::TVHT_ONITEMRIGHT;
        QTest::newRow("expand button") << 0 << Tree::TVHT_ONITEMBUTTON;
        QTest::newRow("indent") << 2 << Tree::TVHT_ONITEMINDENT;
    }

    void clicksBesideTheLabelListNothing()
    {
        QFETCH(int, which);
        QFETCH(unsigned, flags);
        HTREEITEM item = which == 0 ? m_a : which == 1 ? m_b : m_a1;
        QSignalSpy clicked(m_tree.get(), &Tree::folderClicked);
        Click(item, flags);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(m_tree->GetSelectedItem(), item);
        QCOMPARE(m_tree->GetDropHilightItem(), item);
    }

    void checkBoxClickTogglesSelectsAndStaysHot()
    {
        m_tree->ChooseItem(m_b);
        QSignalSpy clicked(m_tree.get(), &Tree::folderClicked);
        QSignalSpy checks(m_tree.get(), &Tree::checkboxClicked);

        Click(m_a, Tree::TVHT_ONITEMSTATEICON);
        QCOMPARE(checks.count(), 1);
        QCOMPARE(checks.at(0).at(0).value<HTREEITEM>(), m_a);
        QCOMPARE(checks.at(0).at(1).toInt(), 0);
        QCOMPARE(m_tree->IsItemChecked(m_a1), 0);
        QCOMPARE(m_tree->GetSelectedItem(), m_a);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(TestTree::StateImageOf(m_a), Tree::kStateUnchecked + Tree::kStateHot);

        // A check below sets the image again: plain, mixed.
        m_tree->ApplyCheck(m_a1, 1);
        QCOMPARE(TestTree::StateImageOf(m_a), Tree::kStateMixed);

        // The toggle reads the mixed parent's own value: the whole subtree is checked.
        Click(m_a, Tree::TVHT_ONITEMSTATEICON);
        QCOMPARE(m_tree->IsItemChecked(m_a2), 1);
        QCOMPARE(TestTree::StateImageOf(m_a), Tree::kStateChecked + Tree::kStateHot);

        m_tree->SetChecksReadOnly(true);
        Click(m_c, Tree::TVHT_ONITEMSTATEICON);
        QCOMPARE(m_tree->IsItemChecked(m_c), 1);
        QCOMPARE(checks.count(), 3);
    }

    void rightClicks()
    {
        TestTree empty;
        empty.SetUpAsPane();
        empty.resize(200, 200);
        empty.show();
        QVERIFY(QTest::qWaitForWindowExposed(&empty));
        QSignalSpy emptySpy(&empty, &Tree::folderRClicked);
        QTest::mouseClick(empty.viewport(), Qt::RightButton, {}, QPoint(50, 50));
        QCOMPARE(emptySpy.count(), 0);

        QSignalSpy right(m_tree.get(), &Tree::folderRClicked);
        QSignalSpy left(m_tree.get(), &Tree::folderClicked);
        Click(m_b, Tree::TVHT_ONITEMLABEL, Qt::RightButton);
        QCOMPARE(right.count(), 1);
        QCOMPARE(right.at(0).at(0).value<HTREEITEM>(), m_b);
        QCOMPARE(right.at(0).at(1).toUInt(), Tree::TVHT_ONITEMLABEL);
        QCOMPARE(m_tree->GetSelectedItem(), m_b);
        QCOMPARE(m_tree->GetDropHilightItem(), m_b);

        QTest::mouseClick(View(), Qt::RightButton, {}, QPoint(100, View()->height() - 5));
        QCOMPARE(right.count(), 2);
        QCOMPARE(right.at(1).at(0).value<HTREEITEM>(), nullptr);
        QCOMPARE(right.at(1).at(1).toUInt(), Tree::TVHT_NOWHERE);
        QCOMPARE(m_tree->GetDropHilightItem(), nullptr);
        QCOMPARE(m_tree->GetSelectedItem(), m_b);
        QCOMPARE(left.count(), 0);
    }

    void spaceBar()
    {
        HTREEITEM spaced = m_tree->AddFolder(" Spaced", m_root);
        m_tree->setCurrentItem(nullptr);
        QSignalSpy checks(m_tree.get(), &Tree::checkboxClicked);

        // No selection: nothing changes, and the key is not passed on (no type-ahead).
        Key(Qt::Key_Space);
        QCOMPARE(checks.count(), 0);
        QCOMPARE(m_tree->GetSelectedItem(), nullptr);

        m_tree->ChooseItem(m_c);
        Key(Qt::Key_Space);
        QCOMPARE(m_tree->IsItemChecked(m_c), 0);
        Key(Qt::Key_Space);
        QCOMPARE(m_tree->IsItemChecked(m_c), 1);
        QCOMPARE(checks.count(), 2);

        // Read-only boxes: the space goes to the view, whose type-ahead finds " Spaced".
        m_tree->SetChecksReadOnly(true);
        m_tree->setCurrentItem(nullptr);
        Key(Qt::Key_Space);
        QCOMPARE(checks.count(), 2);
        QCOMPARE(m_tree->GetSelectedItem(), spaced);
    }

    void rightAndLeftKeepTheExpandedFlag()
    {
        QSignalSpy expanded(m_tree.get(), &Tree::itemExpandedChanged);
        QCOMPARE(m_tree->Node(m_a)->expanded, 1);

        // Collapsed by a double click, opened again by its button.
        DoubleClick(At(m_a, Tree::TVHT_ONITEMLABEL));
        QCOMPARE(m_tree->Node(m_a)->expanded, 0);
        QVERIFY(!m_a->isExpanded());
        QCOMPARE(expanded.count(), 1);
        Click(m_a, Tree::TVHT_ONITEMBUTTON);
        QVERIFY(m_a->isExpanded());
        QCOMPARE(m_tree->Node(m_a)->expanded, 0);
        QCOMPARE(m_tree->GetSelectedItem(), m_a);

        Key(Qt::Key_Right);  // only the flag
        QCOMPARE(m_tree->Node(m_a)->expanded, 1);
        QCOMPARE(expanded.count(), 2);
        QCOMPARE(expanded.last().at(1).toInt(), 1);
        QCOMPARE(m_tree->GetSelectedItem(), m_a);
        Key(Qt::Key_Right);  // the view moves to the first child
        QCOMPARE(m_tree->GetSelectedItem(), m_a1);

        Key(Qt::Key_Left);  // a leaf: to its parent
        QCOMPARE(m_tree->GetSelectedItem(), m_a);
        Key(Qt::Key_Left);  // collapses, through the flag
        QCOMPARE(m_tree->Node(m_a)->expanded, 0);
        QVERIFY(!m_a->isExpanded());
        QCOMPARE(m_tree->GetSelectedItem(), m_a);
        Key(Qt::Key_Left);  // collapsed: to its parent
        QCOMPARE(m_tree->GetSelectedItem(), m_root);
    }

    void upAndDownSkipDisabledItems()
    {
        m_tree->Disable(m_a1);
        m_tree->ChooseItem(m_a);
        Key(Qt::Key_Down);
        QCOMPARE(m_tree->GetSelectedItem(), m_a2);
        Key(Qt::Key_Up);
        QCOMPARE(m_tree->GetSelectedItem(), m_a);

        m_tree->ChooseItem(m_c);
        Key(Qt::Key_Down);  // the last visible item: the view keeps it
        QCOMPARE(m_tree->GetSelectedItem(), m_c);

        // The view's own moves and clicks are kept off disabled items too.
        m_tree->Disable(m_c);
        m_tree->ChooseItem(m_b);
        Key(Qt::Key_End);
        QCOMPARE(m_tree->GetSelectedItem(), m_b);
        Click(m_a1, Tree::TVHT_ONITEMLABEL);
        QCOMPARE(m_tree->GetSelectedItem(), m_b);
        m_tree->ChooseItem(m_a1);
        QCOMPARE(m_tree->GetSelectedItem(), m_b);
    }

    void keysDoNotMoveTheDropHighlight()
    {
        QSignalSpy clicked(m_tree.get(), &Tree::folderClicked);
        Click(m_b, Tree::TVHT_ONITEMLABEL);
        Key(Qt::Key_Down);
        QCOMPARE(m_tree->GetSelectedItem(), m_c);
        QCOMPARE(m_tree->GetDropHilightItem(), m_b);
        QCOMPARE(clicked.count(), 1);  // moving never lists
    }

    // Return and Enter list the selected folder as a click on its label does;
    // the arrows that got there list nothing on the way.
    void returnAndEnterListTheSelectedFolder()
    {
        QSignalSpy clicked(m_tree.get(), &Tree::folderClicked);
        m_tree->setCurrentItem(nullptr);
        QVERIFY(m_tree->GetSelectedItem() == nullptr);
        Key(Qt::Key_Return);
        QCOMPARE(clicked.count(), 0);

        m_tree->ChooseItem(m_root);
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        QCOMPARE(m_tree->GetSelectedItem(), m_a1);
        QCOMPARE(clicked.count(), 0);
        Key(Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).value<HTREEITEM>(), m_a1);
        QCOMPARE(clicked.at(0).at(1).value<unsigned>(), Tree::TVHT_ONITEMLABEL);
        QCOMPARE(m_tree->GetDropHilightItem(), m_a1);  // drawn as the listed folder

        QTest::keyClick(m_tree.get(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicked.count(), 2);  // again, as a second click would

        // Without a notify target nothing is reported.
        m_tree->SetNotifyWnd(nullptr);
        Key(Qt::Key_Return);
        QCOMPARE(clicked.count(), 2);
    }

    void asteriskPlusAndMinus()
    {
        m_tree->ChangeExpansion(m_a, Tree::TVE_COLLAPSE);
        m_tree->ChangeExpansion(m_root, Tree::TVE_COLLAPSE);
        m_tree->ChooseItem(m_root);

        QTest::keyClick(m_tree.get(), Qt::Key_Asterisk, Qt::KeypadModifier);
        QVERIFY(m_root->isExpanded());
        QVERIFY(m_a->isExpanded());
        QCOMPARE(m_tree->Node(m_a)->expanded, 1);
        QCOMPARE(m_tree->horizontalScrollBar()->value(), m_tree->horizontalScrollBar()->minimum());

        QTest::keyClick(m_tree.get(), Qt::Key_Minus, Qt::KeypadModifier);
        QVERIFY(!m_root->isExpanded());
        QCOMPARE(m_tree->Node(m_root)->expanded, 0);
        QTest::keyClick(m_tree.get(), Qt::Key_Plus, Qt::KeypadModifier);
        QVERIFY(m_root->isExpanded());
        QCOMPARE(m_tree->Node(m_root)->expanded, 1);
    }

    void doubleClicks()
    {
        QSignalSpy expanded(m_tree.get(), &Tree::itemExpandedChanged);
        QSignalSpy checks(m_tree.get(), &Tree::checkboxClicked);

        // On the check box: the check toggles once, the expansion once.
        DoubleClick(At(m_a, Tree::TVHT_ONITEMSTATEICON));
        QCOMPARE(checks.count(), 1);
        QCOMPARE(expanded.count(), 1);
        QVERIFY(!m_a->isExpanded());

        // A disabled item neither flips its flag nor lets the view expand it.
        DoubleClick(At(m_a, Tree::TVHT_ONITEMLABEL));
        QVERIFY(m_a->isExpanded());
        m_tree->Disable(m_a);
        DoubleClick(At(m_a, Tree::TVHT_ONITEMLABEL));
        QVERIFY(m_a->isExpanded());
        QCOMPARE(m_tree->Node(m_a)->expanded, 1);
        QCOMPARE(expanded.count(), 2);

        // A leaf has no flag to flip.
        DoubleClick(At(m_b, Tree::TVHT_ONITEMLABEL));
        QCOMPARE(expanded.count(), 2);
    }

    // The second click of a double click that lands on the next row is no new click.
    void doubleClickAcrossRowsListsOnce()
    {
        QSignalSpy clicked(m_tree.get(), &Tree::folderClicked);
        const QPoint first = At(m_b, Tree::TVHT_ONITEMLABEL);
        const QPoint second = At(m_c, Tree::TVHT_ONITEMLABEL);
        QTest::mousePress(View(), Qt::LeftButton, {}, first);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, first);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, second, View()->mapToGlobal(second),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &dbl);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, second);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).value<HTREEITEM>(), m_b);
    }

    // A click on the box of a large folder: the folder and its ancestors take
    // the change at once, its subfolders in budgeted steps with the window's
    // own events between them, and none with a model notice of its own (each
    // makes the model search the subfolder's row among its siblings). A
    // reader takes a spread still going to its end first.
    void aClickSpreadsOverALargeFolderInSteps()
    {
        constexpr int kChildren = 3000;
        constexpr int kNodesPerStep = 15;  // with no time at all: one clock read in 16 nodes
        {
            Tree::InsertBatch batch(*m_tree);
            for (int i = 0; i < kChildren; ++i) m_tree->AddFolder(QString("Folder %1").arg(i), m_b);
        }
        HTREEITEM last = m_b->child(kChildren - 1);
        m_tree->SetSpreadBudget(std::chrono::nanoseconds(0));
        QSignalSpy notices(m_tree->model(), &QAbstractItemModel::dataChanged);
        const std::uint64_t stepsBefore = m_tree->SpreadStepCount();
        int turns = 0;
        QTimer window;
        connect(&window, &QTimer::timeout, this, [&] { ++turns; });
        window.start(0);

        Click(m_b, Tree::TVHT_ONITEMSTATEICON);
        QVERIFY(m_tree->IsSpreading());
        QCOMPARE(m_tree->Node(m_b)->checked, 0);
        QCOMPARE(TestTree::StateImageOf(m_root), Tree::kStateMixed);
        QCOMPARE(TestTree::StateImageOf(last), Tree::kStateChecked);  // not reached yet
        const int turnsAtClick = turns;
        QTRY_VERIFY(!m_tree->IsSpreading());
        const std::uint64_t steps = m_tree->SpreadStepCount() - stepsBefore;
        QVERIFY2(steps >= kChildren / kNodesPerStep, qPrintable(QString::number(steps)));
        QVERIFY2(turns - turnsAtClick >= static_cast<int>(steps / 2), qPrintable(QString::number(turns)));
        QVERIFY2(notices.count() < 20, qPrintable(QString::number(notices.count())));
        QCOMPARE(TestTree::StateImageOf(last), Tree::kStateUnchecked);
        QCOMPARE(m_tree->Node(last)->checked, 0);

        Click(m_b, Tree::TVHT_ONITEMSTATEICON);
        QVERIFY(m_tree->IsSpreading());
        QCOMPARE(m_tree->CountChecked(), m_tree->GetCount());
        QVERIFY(!m_tree->IsSpreading());
        QCOMPARE(TestTree::StateImageOf(last), Tree::kStateChecked);
    }

    // A slot of checkboxClicked may empty the tree while the click's check is
    // on its way: the check ends there, and the tree takes new items and clicks.
    void aSlotMayEmptyTheTreeAtACheckNotice()
    {
        int notices = 0;
        connect(m_tree.get(), &Tree::checkboxClicked, this, [&] {
            if (++notices == 1) m_tree->RemoveAllItems();
        });
        Click(m_a, Tree::TVHT_ONITEMSTATEICON);
        QCOMPARE(notices, 1);
        QCOMPARE(m_tree->GetCount(), 0);
        QVERIFY(!m_tree->IsSpreading());

        HTREEITEM root = m_tree->AddItem("/archives/other.olm", 0, 0);
        HTREEITEM inbox = m_tree->AddFolder("Inbox", root);
        Click(inbox, Tree::TVHT_ONITEMSTATEICON);
        QCOMPARE(notices, 3);  // the folder's check as it came, then the click's
        QCOMPARE(m_tree->IsItemChecked(inbox), 0);
        QCOMPARE(TestTree::StateImageOf(inbox), Tree::kStateUnchecked + Tree::kStateHot);
    }

    void oneSelectionNoticePerChoice()
    {
        m_tree->ChooseItem(m_root);
        QSignalSpy notices(m_tree.get(), &Tree::selectionNotified);
        m_tree->ChooseItem(m_b);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).value<HTREEITEM>(), m_b);
        m_tree->ChooseItem(m_b);
        QCOMPARE(notices.count(), 1);
        Click(m_c, Tree::TVHT_ONITEMLABEL);
        QCOMPARE(notices.count(), 2);
        QCOMPARE(notices.at(1).at(0).value<HTREEITEM>(), m_c);
        m_tree->ChooseItem(nullptr);
        QCOMPARE(m_tree->GetSelectedItem(), m_c);
        QCOMPARE(notices.count(), 2);
    }
};

QTEST_MAIN(CheckTreeInput)
#include "test_CheckTreeInput.moc"
