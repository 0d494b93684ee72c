// The private temporary subfolder: its place, creation for this user alone,
// refusal of links and other users' folders, emptying without following
// links, and the blank preview page.
#include "AppTestHarness.h"
#include "DialogDriver.h"
#include "ListingFixture.h"

#include "app/CMainFrame.h"
#include "app/CommandIds.h"
#include "app/TempFolder.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CCorvaneWebBrowser.h"
#include "platform/File.h"
#include "platform/qt/QtText.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace app;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes with no newline translation; a file that cannot be opened
// yields an empty string.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Touch(const fs::path& p)
{
    // The temporary stream creates or truncates p, writes four bytes and closes at the end of the
    // statement, so the file is complete before the next line runs.
    std::ofstream(p) << "data";
}

// Returns only the permission bits, so the sticky and set-id bits never affect a comparison such
// as mode_t(0700).
mode_t Mode(const fs::path& p)
{
    // lstat reports the entry itself, so for a symlink this is the link's mode, not its target's.
    struct stat info {};
    ::lstat(p.c_str(), &info);
    return info.st_mode & 0777;
}

// Sets an environment variable (unsets it for a null value) while it lives.
class ScopedEnv {
public:
    // m_had records whether the variable existed, so the destructor can tell an unset variable
    // from one set to an empty value. The name pointer is read again in the destructor, so it must
    // outlive the object; the tests pass literals and c_str() of paths that outlive the scope.
    ScopedEnv(const char* name, const char* value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value != nullptr) qputenv(name, value);
        else qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had) qputenv(m_name, m_old);
        else qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TempFolderTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }
    // The folder lies under m_scratch and is removed with it. create_directories does nothing when
    // the folder exists, so the same name returns the same folder on every call.
    fs::path Scratch(const char* name)
    {
        const fs::path dir = fs::path(m_scratch.path().toStdString()) / name;
        fs::create_directories(dir);
        return dir;
    }

private slots:
    // Every test depends on the main window this starts. m_instance holds it until the test object
    // is destroyed.
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        m_instance = apptest::StartMainWindow("temp");
        QVERIFY(m_instance != nullptr);
    }

    // Clears the recorded shell output, so counts such as boxes.size() == 1 see only the current
    // test's messages.
    void init() { apptest::Shell().Clear(); }

    // A folder that everyone may write into, as /tmp is.
    fs::path Shared(const char* name)
    {
        // Mode 01777 makes the folder world-writable with the sticky bit set.
        const fs::path dir = Scratch(name);
        ::chmod(dir.c_str(), 01777);
        return dir;
    }

    void placeOfTheSubfolder()
    {
        // An empty base selects UserTempFolder(). A trailing slash on the base adds no empty path
        // part, as the next two lines show.
        QCOMPARE(PrivateFolderPath(u""), UserTempFolder() / "CorvaneLumerisTmpv2");
        QCOMPARE(PrivateFolderPath(u"/data/tmp"), fs::path("/data/tmp/CorvaneLumerisTmpv2"));
        QCOMPARE(PrivateFolderPath(u"/data/tmp/"), fs::path("/data/tmp/CorvaneLumerisTmpv2"));

        const std::u16string chosen = theApp().m_strTempFolder;
        const std::u16string path = Frame()->GetTempFolder();
        // GetTempFolder adds the subfolder name and a trailing slash to the chosen base.
        QCOMPARE(path, chosen + u"/CorvaneLumerisTmpv2/");
        QVERIFY(fs::is_directory(platform::ToPath(path)));
    }

    void createdForThisUserAlone()
    {
        const fs::path fresh = Scratch("fresh") / kPrivateFolderName;
        // A new folder is created with mode 0700 and no access for group or others.
        QCOMPARE(EnsurePrivateFolder(fresh), FolderState::Usable);
        QCOMPARE(Mode(fresh), mode_t(0700));
        // An own folder left open to others is closed again.
        const fs::path open = Scratch("open") / kPrivateFolderName;
        fs::create_directory(open);
        ::chmod(open.c_str(), 0777);
        QCOMPARE(EnsurePrivateFolder(open), FolderState::Usable);
        QCOMPARE(Mode(open), mode_t(0700));
        // The base folder "missing-base" is never created. EnsurePrivateFolder reports Missing and
        // does not create the parents.
        QCOMPARE(EnsurePrivateFolder(Scratch("x") / "missing-base" / kPrivateFolderName), FolderState::Missing);
    }

    void linksFilesAndOtherUsersFoldersAreNotUsed()
    {
        const fs::path target = Scratch("target");
        const fs::path link = Scratch("linked") / kPrivateFolderName;
        fs::create_directory_symlink(target, link);
        // A link to a real directory is refused rather than followed, even though the target is
        // usable.
        QCOMPARE(EnsurePrivateFolder(link), FolderState::Unsafe);
        const fs::path file = Scratch("file") / kPrivateFolderName;
        Touch(file);
        QCOMPARE(EnsurePrivateFolder(file), FolderState::Unsafe);
        // Changing the owner to another uid requires root, so the other-owner case runs only under
        // root.
        if (::geteuid() == 0) {
            const fs::path foreign = Scratch("foreign") / kPrivateFolderName;
            fs::create_directory(foreign);
            QCOMPARE(::chown(foreign.c_str(), 65534, 65534), 0);
            QCOMPARE(EnsurePrivateFolder(foreign), FolderState::Unsafe);
        }
    }

    // The subfolder is a link to a folder holding a file. The frame must not use it or empty it,
    // and it reports the problem in one message box over three calls.
    void theFrameRefusesAnUnsafeFolderAndSaysSoOnce()
    {
        const std::u16string saved = theApp().m_strTempFolder;
        const fs::path base = Scratch("hostile");
        const fs::path victim = Scratch("victim");
        Touch(victim / "precious.txt");
        fs::create_directory_symlink(victim, base / kPrivateFolderName);
        theApp().m_strTempFolder = platform::FromPath(base);

        QVERIFY(Frame()->GetTempFolder().empty());
        QVERIFY(Frame()->CreateBlankPreviewFile().empty());
        Frame()->RemoveTempFolder();
        QCOMPARE(apptest::Shell().boxes.size(), 1u);
        QVERIFY(apptest::Shell().boxes.front().text.contains("cannot be used"));
        QVERIFY(fs::exists(victim / "precious.txt"));
        QVERIFY(fs::is_symlink(base / kPrivateFolderName));

        // Restores the usable base so later tests start with a working subfolder.
        theApp().m_strTempFolder = saved;
        QVERIFY(!Frame()->GetTempFolder().empty());
    }

    // The system temporary folder is taken as this user's own: the session's
    // runtime folder, else the system temporary folder when no one else may
    // write into it, else a folder made for this process inside it.
    void theSystemTemporaryFolderIsTheUsersOwn()
    {
        const fs::path own = Scratch("own");
        ::chmod(own.c_str(), 0700);
        const fs::path shared = Shared("shared");
        const fs::path openToGroup = Scratch("open-to-group");
        ::chmod(openToGroup.c_str(), 0770);
        const fs::path foreign = Scratch("foreign-runtime");
        const bool root = ::geteuid() == 0;
        if (root) QCOMPARE(::chown(foreign.c_str(), 65534, 65534), 0);
        const fs::path made;  // stands for the folder made in the shared one
        // A runtime value of nullopt unsets XDG_RUNTIME_DIR. The system folder sets TMPDIR.
        const struct {
            const char* name;
            std::optional<fs::path> runtime;
            fs::path system;
            fs::path expected;
        } cases[] = {
            {"the runtime folder", own, shared, own},
            {"no runtime folder, an own system folder", std::nullopt, own, own},
            {"a runtime folder open to others", shared, own, own},
            {"a runtime folder open to the group", openToGroup, own, own},
            {"another user's runtime folder", root ? foreign : shared, own, own},
            {"a relative runtime folder", fs::path("relative"), own, own},
            {"a shared system folder", std::nullopt, shared, made},
            {"a shared system folder and another user's runtime folder", root ? foreign : shared, shared, made},
        };
        for (const auto& c : cases) {
            const ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime ? c.runtime->c_str() : nullptr);
            const ScopedEnv system("TMPDIR", c.system.c_str());
            const fs::path folder = UserTempFolder();
            // Cases with a fixed answer are compared directly. The remaining cases must yield a
            // new folder inside shared.
            if (c.expected != made) {
                QVERIFY2(folder == c.expected, c.name);
                continue;
            }
            // A fresh name, this user's alone, the same at every call.
            QVERIFY2(folder.parent_path() == shared, c.name);
            QVERIFY2(folder.filename().string().starts_with("CorvaneLumeris-"), c.name);
            struct stat info {};
            QCOMPARE(::lstat(folder.c_str(), &info), 0);
            QVERIFY(S_ISDIR(info.st_mode));
            // The created folder must belong to the running user and allow no access to anyone
            // else.
            QCOMPARE(info.st_uid, ::geteuid());
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
            // A second call returns the same folder and creates no new one.
            QCOMPARE(UserTempFolder(), folder);
            QCOMPARE(PrivateFolderPath(u""), folder / kPrivateFolderName);
        }

        // Closing removes every folder made, in each system folder used, when empty.
        std::vector<fs::path> folders;
        // Two different shared system folders each get their own created folder.
        // RemoveMadeTempFolder must remove every one of them.
        for (const fs::path& system : {shared, Shared("shared-too")}) {
            const ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
            const ScopedEnv env("TMPDIR", system.c_str());
            folders.push_back(UserTempFolder());
            QCOMPARE(folders.back().parent_path(), system);
        }
        RemoveMadeTempFolder();
        for (const fs::path& folder : folders) QVERIFY2(!fs::exists(folder), folder.c_str());
    }

    // Another user who made a folder of the subfolder's name in the shared
    // temporary folder before the start takes no preview's body away: the
    // file-setting dialog offers this user's own folder, and previews are whole.
    void anotherUsersFolderInTheSharedTemporaryFolderLeavesPreviewsWhole()
    {
        // Without root the foreign folder cannot be given to another owner, so the scenario cannot
        // be set up.
        if (::geteuid() != 0) QSKIP("needs root to give a folder to another user");
        QVERIFY(QTest::qWaitForWindowExposed(Frame()));
        const fs::path shared = Shared("shared-at-start");
        const fs::path foreign = shared / kPrivateFolderName;
        fs::create_directory(foreign);
        QCOMPARE(::chown(foreign.c_str(), 65534, 65534), 0);
        const ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        const ScopedEnv system("TMPDIR", shared.c_str());
        const std::u16string saved = theApp().m_strTempFolder;

        const fs::path archive = Scratch("archive") / "mailbox.olm";
        listingtest::WriteArchive(archive);
        // The archive path is queued for the shell to return when the dialog's browse button is
        // clicked.
        apptest::Shell().paths.push_back(QString::fromStdString(archive.string()));
        QString offered;
        // Runs when the file-setting dialog opens modally. It records the suggested temp path
        // before browsing and accepting.
        apptest::WhenModal<CCorvaneFileSettingDlg>([&](CCorvaneFileSettingDlg* dialog) {
            offered = dialog->TempPathEdit()->text();
            apptest::Click(dialog->BrowseOlmButton());
            apptest::Click(dialog->OkButton());
        });
        Frame()->GetCommand(ID_RIBBON_OPEN)->trigger();
        // Waits up to 30000 ms for the scan started by the open command to finish.
        QVERIFY(listingtest::WaitForWork(30000));
        QVERIFY2(!offered.startsWith(QString::fromStdString(foreign.string())), qPrintable(offered));
        const QStringList afterOpen = apptest::Shell().Texts();
        QVERIFY2(afterOpen == QStringList{"Scanning process completed for selected olm file, click on folder to see "
                                          "email items."},
                 qPrintable(afterOpen.join('\n')));
        apptest::Shell().Clear();
        listingtest::ListFolder(Frame(), {"Local", "Inbox"});
        listingtest::ClickRow(Frame()->GetGrid(), 0);
        QVERIFY(listingtest::WaitForWork());

        QVERIFY2(apptest::Shell().Texts().isEmpty(), qPrintable(apptest::Shell().Texts().join('\n')));
        const QString page = Frame()->GetFileViewer()->Browser()->url().toLocalFile();
        // The preview page is checked for the expected text encoded as UTF-16LE. QTRY polls up to
        // 10000 ms because the browser writes the page asynchronously.
        QTRY_VERIFY_WITH_TIMEOUT(apptest::ReadAll(page).contains(apptest::Utf16Le(QString::fromUtf8("Caf\xC3\xA9 at noon"))),
                                 10000);
        // The other user's folder is left as it was, empty and theirs.
        QVERIFY(fs::is_empty(foreign));
        QVERIFY(!page.startsWith(QString::fromStdString(foreign.string())));

        // Removes the subfolder created under the shared folder, then restores the base.
        Frame()->RemoveTempFolder();
        theApp().m_strTempFolder = saved;
    }

    void emptyingGoesDepthFirstAndNeverFollowsLinks()
    {
        const fs::path folder = Scratch("empty-me");
        const fs::path outside = Scratch("outside");
        Touch(outside / "keep.txt");
        fs::create_directories(folder / "a" / "b" / "c");
        Touch(folder / "top.html");
        Touch(folder / "a" / "b" / "c" / "deep.html");
        fs::create_directory_symlink(outside, folder / "a" / "dir-link");
        fs::create_symlink(outside / "keep.txt", folder / "file-link");
        ::chmod((folder / "a" / "b").c_str(), 0700);

        // Links inside the folder are removed as links. Their targets in outside, such as
        // keep.txt, must survive.
        DeleteFolderContents(folder);
        QVERIFY(fs::is_directory(folder));
        QVERIFY(fs::is_empty(folder));
        QVERIFY(fs::exists(outside / "keep.txt"));

        // A folder that is itself a link is not emptied; nor are missing or empty paths.
        const fs::path link = Scratch("link-parent") / "link";
        fs::create_directory_symlink(outside, link);
        DeleteFolderContents(link);
        DeleteFolderContents(Scratch("nope") / "missing");
        DeleteFolderContents({});
        QVERIFY(fs::exists(outside / "keep.txt"));
    }

    // The folder name contains ".tmp" at two levels, so the page names must be built from the file
    // name only, never by editing the whole path.
    void blankPageIsFreshAndExact()
    {
        // ".tmp" elsewhere in the path stays as it is.
        const fs::path folder = Scratch("x.tmp") / "pages.tmp";
        fs::create_directories(folder);
        std::set<fs::path> names;
        for (int i = 0; i < 20; ++i) names.insert(CreateBlankPage(folder));
        // Twenty calls must give twenty different files; a repeated name would collapse in the
        // set.
        QCOMPARE(names.size(), 20u);
        const QRegularExpression name("^Tmp[0-9A-F]{1,4}\\.html$");
        for (const fs::path& page : names) {
            QCOMPARE(page.parent_path(), folder);
            QVERIFY2(name.match(QString::fromStdString(page.filename().string())).hasMatch(),
                     page.c_str());
        }
        const std::string bytes = ReadAll(*names.begin());
        // A two-byte byte order mark plus 54 ASCII characters at two bytes each gives 2 + 108 =
        // 110 bytes.
        QCOMPARE(bytes.size(), 110u);
        // FF FE is the UTF-16LE byte order mark. Each ASCII character is followed by a zero high
        // byte.
        std::string expected = "\xFF\xFE";
        for (char c : std::string("<html><head><title></title></head><body></body></html>")) {
            expected += c;
            expected += '\0';
        }
        QVERIFY(bytes == expected);
        // The page must allow no access to group or others.
        QCOMPARE(Mode(*names.begin()) & 077, mode_t(0));

        // The frame's page lies in its subfolder.
        const std::u16string page = Frame()->CreateBlankPreviewFile();
        // GetTempFolder ends in a slash, so parent_path() of its path is the subfolder itself. For
        // "/t/Sub/", parent_path() gives "/t/Sub".
        QCOMPARE(platform::ToPath(page).parent_path(), fs::path(platform::ToPath(Frame()->GetTempFolder())).parent_path());
    }

    void removalTakesTheSubfolderEvenWhenMissing()
    {
        // Calling GetTempFolder creates the subfolder if needed, so it exists before nested
        // content is added.
        const fs::path folder = platform::ToPath(Frame()->GetTempFolder());
        fs::create_directories(folder / "n1" / "n2");
        Touch(folder / "n1" / "n2" / "f.html");
        Frame()->RemoveTempFolder();
        // Removal takes the subfolder along with its nested folders and files.
        QVERIFY(!fs::exists(folder));
        Frame()->RemoveTempFolder();  // created first, then removed
        QVERIFY(!fs::exists(folder));
    }

private:
    // The folder is deleted with all its contents when the test object is destroyed.
    QTemporaryDir m_scratch;
    // Kept alive for the whole run, so the single-instance state lasts as long as the tests.
    std::unique_ptr<CInstanceMutex> m_instance;
};

LUMERIS_APP_TEST_MAIN(TempFolderTest)
#include "test_TempFolder.moc"
