// One copy per machine: the instance name, its release, and the refusal at start-up.
#include "AppTestHarness.h"

#include "app/CMainFrame.h"

#include <sys/wait.h>
#include <unistd.h>

// Runs single-instance checks on CInstanceMutex within one process, across a forked child, and
// through the application's start-up with a name already held.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void secondHolderOfTheNameIsRefused()
    {
        const std::string name = apptest::UniqueInstanceName("holder");
        // Held through a unique_ptr so that reset() can destroy it partway through the test, which
        // releases the name before the third holder asks for it.
        auto first = std::make_unique<CInstanceMutex>(name.c_str());
        QVERIFY(!first->IsAlreadyRunning());
        QCOMPARE(first->LastError(), 0u);
        CInstanceMutex second(name.c_str());
        QVERIFY(second.IsAlreadyRunning());
        // A second holder of a live name sees it as already running and reports
        // kErrorAlreadyExists.
        QCOMPARE(second.LastError(), CInstanceMutex::kErrorAlreadyExists);
        // A different name is unaffected by the held one.
        CInstanceMutex other((name + "-other").c_str());
        QVERIFY(!other.IsAlreadyRunning());

        // Closing the holder releases the name.
        first.reset();
        // After first is destroyed, the name can be taken again as if no one held it.
        CInstanceMutex third(name.c_str());
        QVERIFY(!third.IsAlreadyRunning());
    }

    void theNameGoesWithADeadProcess()
    {
        const std::string name = apptest::UniqueInstanceName("dead");
        int ready[2];
        // The pipe makes the parent wait until the child holds the name; without it, the check
        // below could run before the child has taken it.
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // Holds the name and dies without closing anything.
            CInstanceMutex held(name.c_str());
            // The child answers 'y' only if it was the first holder of the name.
            const char ok = held.IsAlreadyRunning() ? 'n' : 'y';
            (void)!::write(ready[1], &ok, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char ok = 0;
        // Blocks until the child has written its one byte.
        QCOMPARE(::read(ready[0], &ok, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(ok, 'y');
        // A temporary mutex that asks and is destroyed at the end of the statement, so the parent
        // holds nothing afterwards.
        QVERIFY(CInstanceMutex(name.c_str()).IsAlreadyRunning());
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The name is free once its holder has died, even though nothing released it.
        QVERIFY(!CInstanceMutex(name.c_str()).IsAlreadyRunning());
    }

    void aSecondCopyShowsTheMessageAndMakesNoWindow()
    {
        const std::string name = apptest::UniqueInstanceName("copy");
        // running holds the name, so second sees it as taken.
        CInstanceMutex running(name.c_str());
        CInstanceMutex second(name.c_str());
        apptest::Shell().Clear();
        // InitInstance must fail for a second copy, and no main frame may exist afterwards.
        QVERIFY(!theApp().InitInstance(second));
        QVERIFY(theApp().GetMainFrame() == nullptr);
        // Exactly one message box is recorded by the shell.
        QCOMPARE(apptest::Shell().boxes.size(), 1u);
        const auto& box = apptest::Shell().boxes.front();
        QCOMPARE(box.text, QString("Another instance of application is already running"));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // No main frame exists, so the box has no parent.
        QVERIFY(box.parent == nullptr);
    }
};

LUMERIS_APP_TEST_MAIN(SingleInstanceTest)
#include "test_SingleInstance.moc"
