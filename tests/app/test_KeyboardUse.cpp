// The main job without a mouse: list a folder and preview an item with keys
// alone, and see where the keyboard focus is.
#include "ListingFixture.h"

#include "app/AppTexts.h"
#include "app/CMainFrame.h"
#include "app/CRibbonBarCls.h"
#include "app/CommandIds.h"
#include "controls/CCheckTreeCtrl.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/CCorvaneStaticViewer.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

#include <filesystem>

class KeyboardUseTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }

    // Tab from the focused widget until target has the focus; false when a
    // whole round of the window's focus chain never reaches it.
    static bool TabTo(QWidget* target)
    {
        for (int i = 0; i < 200 && !target->hasFocus(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            if (focused == nullptr) return false;
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        return target->hasFocus();
    }

private slots:
    void initTestCase()
    {
        m_instance = listingtest::StartWithArchive("keyboard", "keys.olm", m_archive);
        QVERIFY(m_instance != nullptr);
        Frame()->activateWindow();
        QTRY_VERIFY(Frame()->isActiveWindow());
    }

    QToolButton* RibbonButton(int command)
    {
        return Frame()->GetRibbonBar()->findChild<QToolButton*>(QStringLiteral("RibbonButton%1").arg(command));
    }

    // The keyboard starts on Open, and Tab goes through the ribbon's
    // commands to the folders, then to the items.
    void tabFollowsTheWork()
    {
        QWidget* open = RibbonButton(app::ID_RIBBON_OPEN);
        QVERIFY(open != nullptr);
        QCOMPARE(QApplication::focusWidget(), open);
        QStringList walked;
        for (int i = 0; i < 9 && !Frame()->GetFolderTree()->hasFocus(); ++i) {
            walked << QApplication::focusWidget()->accessibleName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Stop is disabled while nothing runs: Tab passes it by.
        QCOMPARE(walked, (QStringList{"Open", "Save", "Export", "Log", "Load", "Save", "Help", "About"}));
        QVERIFY(Frame()->GetFolderTree()->hasFocus());
        QTest::keyClick(Frame()->GetFolderTree(), Qt::Key_Tab);
        QVERIFY(Frame()->GetGrid()->hasFocus());
    }

    void ribbonButtonsShowTheKeyboardFocus()
    {
        QToolButton* open = RibbonButton(app::ID_RIBBON_OPEN);
        Frame()->GetFolderTree()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!open->hasFocus());
        const QImage plain = open->grab().toImage();
        open->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(open->hasFocus());
        QVERIFY(open->grab().toImage() != plain);
    }

    // Arrows choose, Return lists; Tab reaches the grid, arrows choose, Enter previews.
    void listAndPreviewWithKeysAlone()
    {
        CCheckTreeCtrl* tree = Frame()->GetFolderTree();
        CCorvaneGridCtrl* grid = Frame()->GetGrid();
        QSignalSpy listed(tree, &CCheckTreeCtrl::folderClicked);
        tree->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tree->hasFocus());
        tree->ChooseItem(tree->GetRootItem());
        const HTREEITEM mixed = listingtest::FindFolder(tree, {"Local", "Mixed"});
        QVERIFY(mixed != nullptr);
        for (int i = 0; i < 20 && tree->GetSelectedItem() != mixed; ++i) QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(tree->GetSelectedItem(), mixed);
        QCOMPARE(listed.count(), 0);  // moving lists nothing

        QTest::keyClick(tree, Qt::Key_Return);
        QVERIFY(listingtest::WaitForWork());
        QCOMPARE(listed.count(), 1);
        QCOMPARE(grid->GetRowCount(), 2 + 3);  // two mails and the three contacts of Mixed
        QTRY_COMPARE(grid->model()->rowCount(), 2 + 3);  // shown a moment later

        QVERIFY(TabTo(grid));
        QTest::keyClick(grid, Qt::Key_Down);
        const int current = grid->ShownRowIds().at(static_cast<std::size_t>(grid->currentIndex().row()));
        QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(listingtest::WaitForWork());
        QCOMPARE(Frame()->GetFileViewer()->GetHeaderTexts().subject,
                 grid->GetCellText(current, CCorvaneGridCtrl::ColSubject));
        QVERIFY(!grid->GetCellText(current, CCorvaneGridCtrl::ColSubject).isEmpty());

        // Back and forth from a row in the middle: the grid lets Tab go
        // rather than walking the row's cells.
        grid->setCurrentIndex(grid->model()->index(1, CCorvaneGridCtrl::ColTo));
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_Tab);
        QVERIFY(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), grid->FilterEdit(CCorvaneGridCtrl::ColTo));
    }

    // Keys follow the same busy rule as clicks.
    void keysAreRefusedWhileBusy()
    {
        CCheckTreeCtrl* tree = Frame()->GetFolderTree();
        CCorvaneGridCtrl* grid = Frame()->GetGrid();
        apptest::Shell().Clear();
        theApp().SetBusy(1);
        QTest::keyClick(tree, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Return);
        theApp().SetBusy(0);
        QCOMPARE(apptest::Shell().Texts(),
                 QStringList({app::text::kStopToContinue, app::text::kStopToContinue}));
    }

private:
    std::unique_ptr<CInstanceMutex> m_instance;
    std::filesystem::path m_archive;
};

LUMERIS_APP_TEST_MAIN(KeyboardUseTest)
#include "test_KeyboardUse.moc"
