// The whole road on an archive shaped like a real export, whole and cut
// short: every folder lists, every listed item previews, nothing fails.
#include "ListingFixture.h"

#include "app/CMainFrame.h"
#include "controls/CCheckTreeCtrl.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "tests/support/OlmSampleArchive.h"

#include <QFile>

#include <filesystem>

class SampleArchiveTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }

    // Every folder node, archive node first, in tree order.
    std::vector<HTREEITEM> Folders()
    {
        // Walks with a stack. An item's sibling is pushed before its child, so the child pops
        // first and each subtree is listed before the next sibling, which gives tree order. A
        // missing sibling or child is pushed as null and skipped when popped.
        CCheckTreeCtrl* tree = Frame()->GetFolderTree();
        std::vector<HTREEITEM> folders;
        std::vector<HTREEITEM> pending{tree->GetRootItem()};
        while (!pending.empty()) {
            HTREEITEM item = pending.back();
            pending.pop_back();
            if (item == nullptr) continue;
            folders.push_back(item);
            pending.push_back(tree->GetNextSiblingItem(item));
            pending.push_back(tree->GetChildItem(item));
        }
        return folders;
    }

private slots:
    void initTestCase()
    {
        m_instance = apptest::StartMainWindow("sample");
        QVERIFY(m_instance != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(Frame()));
    }

    void everyFolderListsAndEveryItemPreviews_data()
    {
        QTest::addColumn<double>("keep");  // the share of the archive's bytes kept
        QTest::newRow("whole") << 1.0;
        QTest::newRow("cut short") << 0.6;
    }

    void everyFolderListsAndEveryItemPreviews()
    {
        QFETCH(double, keep);
        const auto path = std::filesystem::path(apptest::TempBase().path().toStdString()) / "sample.olm";
        testsupport::WriteSampleOlm(path);
        // Keeps keep times the file's bytes, truncated to whole bytes: at 0.6 a 10,000-byte
        // archive is cut to 6,000 bytes, and at 1.0 the size stays as it is.
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(
                                               static_cast<double>(std::filesystem::file_size(path)) * keep));
        apptest::OpenArchive(QString::fromStdString(path.string()));
        // A check made inside a helper such as OpenArchive can only end that helper, so
        // currentTestFailed carries any such failure up to here.
        QVERIFY(!QTest::currentTestFailed());

        CCorvaneGridCtrl* grid = Frame()->GetGrid();
        // Sums the listed rows over all folders. When whole, the total is 120 + 9 + 3 + 6 + 4 + 1
        // = 143.
        int rows = 0;
        for (HTREEITEM folder : Folders()) {
            // Cleared for each folder so that the box check below covers only this folder's
            // listing and previews.
            apptest::Shell().Clear();
            QVERIFY(Frame()->OnFolderClicked(folder, CCheckTreeCtrl::TVHT_ONITEMLABEL) == 1);
            QVERIFY(listingtest::WaitForWork());
            const int listed = grid->GetRowCount();
            rows += listed;
            for (int id = 0; id < listed; ++id) {
                QVERIFY(Frame()->OnItemClicked(id) == 1);
                QVERIFY(listingtest::WaitForWork());
                // Each preview must show the subject its own row lists, which ties the preview to
                // the row that was clicked.
                QCOMPARE(Frame()->GetFileViewer()->GetHeaderTexts().subject,
                         grid->GetCellText(id, CCorvaneGridCtrl::ColSubject));
            }
            QVERIFY2(apptest::Shell().boxes.empty(), qPrintable(apptest::Shell().Texts().join('|')));
        }
        // 120 mails, 9 contacts, 3 groups, 6 events, 4 notes and one tasks
        // file (a mail row) when whole.
        if (keep == 1.0) QCOMPARE(rows, 120 + 9 + 3 + 6 + 4 + 1);
        else QVERIFY(rows > 0);
    }

private:
    std::unique_ptr<CInstanceMutex> m_instance;
};

LUMERIS_APP_TEST_MAIN(SampleArchiveTest)
#include "test_SampleArchive.moc"
