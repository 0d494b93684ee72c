// Folder tree: the operations the scan and snapshot workers call, driven from a real worker thread.
#include "CheckTreeTestTree.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

// Each test builds a tree on the main thread, calls its operations from a worker through OnWorker,
// and checks the captured results on the main thread only after the worker has been joined.
class CheckTreeThreads : public QObject {
    Q_OBJECT

    // Runs fn on a worker thread while this thread keeps its event loop going.
    template <typename F>
    void OnWorker(F fn)
    {
        // Atomic because the worker writes it while the main thread polls it.
        std::atomic_bool done{false};
        // The lambda captures fn and done by reference. That holds because this frame outlives the
        // thread: it is joined before OnWorker returns.
        QThread* worker = QThread::create([&] {
            fn();
            done = true;
        });
        worker->start();
        // QTRY polls while processing this thread's events, for up to 10 s. Anything the worker
        // hands to the main thread's event loop therefore still runs. A bare wait() would block
        // that loop.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        // done is set just before the thread function returns, so the thread may still be running.
        // Deleting a running QThread is an error, so it must be joined first.
        worker->wait();
        delete worker;
    }

private slots:
    void scanBuildsTheTreeFromAWorker()
    {
        TestTree tree;
        tree.SetUpAsPane();
        tree.resize(300, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));

        std::vector<QThread*> signalThreads;
        connect(&tree, &CCheckTreeCtrl::checkboxClicked, &tree,
                [&] { signalThreads.push_back(QThread::currentThread()); });
        connect(&tree, &CCheckTreeCtrl::itemExpandedChanged, &tree,
                [&] { signalThreads.push_back(QThread::currentThread()); });

        const QStringList entries = {
            "Accounts/",
            "Accounts/Mail/",
            "Accounts/Mail/Inbox/",
            "Accounts/Mail/Inbox/m1.xml",
            "Accounts/Mail/Inbox/com.microsoft.__Attachments/a1",
            "Local/Sent Items/",
        };
        // These are written by the worker and read only after OnWorker has returned.
        HTREEITEM root = nullptr;
        int checked = 0;
        QString rootText;
        QThread* workerThread = nullptr;
        OnWorker([&] {
            workerThread = QThread::currentThread();
            tree.RemoveAllItems();
            root = tree.AddItem("/archives/mail.olm", 0, 0);
            for (int i = 0; i < entries.size(); ++i) {
                const QString& name = entries[i];
                if (!name.contains(".xml") && !name.contains("com.microsoft.__Attachments"))
                    AddFolderPath(tree, name, static_cast<quint64>(i));
            }
            checked = tree.CountChecked();
            rootText = tree.ItemText(root);
        });
        QVERIFY(workerThread != QApplication::instance()->thread());

        QCOMPARE(rootText, QStringLiteral("/archives/mail.olm"));
        // Six items: the root, Accounts, Mail, Inbox, Local and Sent Items. Local has no entry of
        // its own, so the test expects it to be made on the way to Sent Items.
        QCOMPARE(tree.GetCount(), 6);
        // All six items come out checked.
        QCOMPARE(checked, 6);
        HTREEITEM accounts = WalkForChild(tree, "Accounts", root);
        HTREEITEM mail = WalkForChild(tree, "Mail", accounts);
        HTREEITEM inbox = WalkForChild(tree, "Inbox", mail);
        HTREEITEM sent = WalkForChild(tree, "Sent Items", WalkForChild(tree, "Local", root));
        QVERIFY(inbox != nullptr && sent != nullptr);
        QCOMPARE(tree.GetItemData(accounts), quint64{0});
        QCOMPARE(tree.GetItemData(mail), quint64{1});
        QCOMPARE(tree.GetItemData(inbox), quint64{2});
        QCOMPARE(tree.GetItemData(sent), quint64{5});
        QCOMPARE(inbox->data(0, CCheckTreeCtrl::ImageRole).toInt(), 3);
        QCOMPARE(sent->data(0, CCheckTreeCtrl::ImageRole).toInt(), 7);
        QCOMPARE(tree.GetChildItem(inbox), nullptr);  // nothing for the mail and the attachment
        // Both the tree's own node record and the widget must agree that Mail is expanded.
        QCOMPARE(tree.Node(mail)->expanded, 1);
        QVERIFY(mail->isExpanded());
        QCOMPARE(tree.IsItemChecked(root), 1);

        // The list must be non-empty, so the worker's build raised at least one of the two
        // signals. Otherwise the thread check below would pass vacuously.
        QVERIFY(!signalThreads.empty());
        for (QThread* thread : signalThreads) QCOMPARE(thread, QApplication::instance()->thread());
    }

    void walksAndStatesFromAWorker()
    {
        TestTree tree;
        tree.SetUpAsPane();
        // The tree is built on the main thread; only the reads and changes below run on the
        // worker.
        HTREEITEM root = tree.AddItem("/a.olm", 0, 0);
        HTREEITEM a = tree.AddFolder("A", root);
        HTREEITEM b = tree.AddFolder("B", root);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QSignalSpy notices(&tree, &CCheckTreeCtrl::selectionNotified);

        HTREEITEM parent = nullptr;
        HTREEITEM next = nullptr;
        HTREEITEM selected = nullptr;
        HTREEITEM dropped = nullptr;
        bool hasChildren = false;
        unsigned state = 0;
        int image = 0;
        OnWorker([&] {
            parent = tree.GetParentItem(b);
            next = tree.GetNextSiblingItem(a);
            hasChildren = tree.ItemHasChildren(root);
            tree.ApplyCheck(a, 0);
            image = tree.CheckImageIndex(root);
            tree.ChooseItem(b);
            selected = tree.GetSelectedItem();
            tree.SelectDropTarget(b);
            tree.SetItemState(b, CCheckTreeCtrl::TVIS_SELECTED, CCheckTreeCtrl::TVIS_SELECTED);
            dropped = tree.GetDropHilightItem();
            // Both flags were set on B by the two calls above, so the masked state holds both.
            state = tree.GetItemState(b, CCheckTreeCtrl::TVIS_SELECTED | CCheckTreeCtrl::TVIS_DROPHILITED);
            tree.ExpandSubtree(root);
            tree.RemoveAllItems();
        });
        QCOMPARE(parent, root);
        QCOMPARE(next, b);
        QVERIFY(hasChildren);
        QCOMPARE(image, CCheckTreeCtrl::kStateMixed);
        QCOMPARE(selected, b);
        QCOMPARE(dropped, b);
        QCOMPARE(state, CCheckTreeCtrl::TVIS_SELECTED | CCheckTreeCtrl::TVIS_DROPHILITED);
        // At least one notice is required; the test does not fix how many the calls above raise.
        QVERIFY(notices.count() >= 1);
        // After RemoveAllItems, the control's own count and the widget's top-level count must both
        // be zero.
        QCOMPARE(tree.GetCount(), 0);
        QCOMPARE(tree.topLevelItemCount(), 0);
    }
};

QTEST_MAIN(CheckTreeThreads)
#include "test_CheckTreeThreads.moc"
