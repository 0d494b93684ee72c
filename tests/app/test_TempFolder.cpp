// The private temporary subfolder: its place, creation for this user alone,
// refusal of links and other users' folders, emptying without following
// links, and the blank preview page.
#include "AppTestHarness.h"

#include "app/CMainFrame.h"
#include "app/TempFolder.h"
#include "platform/File.h"

#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace app;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Touch(const fs::path& p)
{
    std::ofstream(p) << "data";
}

mode_t Mode(const fs::path& p)
{
    struct stat info {};
    ::lstat(p.c_str(), &info);
    return info.st_mode & 0777;
}

} // namespace

class TempFolderTest : public QObject {
    Q_OBJECT

    CMainFrame* Frame() { return theApp().GetMainFrame(); }
    fs::path Scratch(const char* name)
    {
        const fs::path dir = fs::path(m_scratch.path().toStdString()) / name;
        fs::create_directories(dir);
        return dir;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        m_instance = apptest::StartMainWindow("temp");
        QVERIFY(m_instance != nullptr);
    }

    void init() { apptest::Shell().Clear(); }

    void placeOfTheSubfolder()
    {
        QCOMPARE(PrivateFolderPath(u""), fs::temp_directory_path() / "CorvaneLumerisTmpv2");
        QCOMPARE(PrivateFolderPath(u"/data/tmp"), fs::path("/data/tmp/CorvaneLumerisTmpv2"));
        QCOMPARE(PrivateFolderPath(u"/data/tmp/"), fs::path("/data/tmp/CorvaneLumerisTmpv2"));

        const std::u16string chosen = theApp().m_strTempFolder;
        const std::u16string path = Frame()->GetTempFolder();
        QCOMPARE(path, chosen + u"/CorvaneLumerisTmpv2/");
        QVERIFY(fs::is_directory(platform::ToPath(path)));
    }

    void createdForThisUserAlone()
    {
        const fs::path fresh = Scratch("fresh") / kPrivateFolderName;
        QCOMPARE(EnsurePrivateFolder(fresh), FolderState::Usable);
        QCOMPARE(Mode(fresh), mode_t(0700));
        // An own folder left open to others is closed again.
        const fs::path open = Scratch("open") / kPrivateFolderName;
        fs::create_directory(open);
        ::chmod(open.c_str(), 0777);
        QCOMPARE(EnsurePrivateFolder(open), FolderState::Usable);
        QCOMPARE(Mode(open), mode_t(0700));
        QCOMPARE(EnsurePrivateFolder(Scratch("x") / "missing-base" / kPrivateFolderName), FolderState::Missing);
    }

    void linksFilesAndOtherUsersFoldersAreNotUsed()
    {
        const fs::path target = Scratch("target");
        const fs::path link = Scratch("linked") / kPrivateFolderName;
        fs::create_directory_symlink(target, link);
        QCOMPARE(EnsurePrivateFolder(link), FolderState::Unsafe);
        const fs::path file = Scratch("file") / kPrivateFolderName;
        Touch(file);
        QCOMPARE(EnsurePrivateFolder(file), FolderState::Unsafe);
        if (::geteuid() == 0) {
            const fs::path foreign = Scratch("foreign") / kPrivateFolderName;
            fs::create_directory(foreign);
            QCOMPARE(::chown(foreign.c_str(), 65534, 65534), 0);
            QCOMPARE(EnsurePrivateFolder(foreign), FolderState::Unsafe);
        }
    }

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

        theApp().m_strTempFolder = saved;
        QVERIFY(!Frame()->GetTempFolder().empty());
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

    void blankPageIsFreshAndExact()
    {
        // ".tmp" elsewhere in the path stays as it is.
        const fs::path folder = Scratch("x.tmp") / "pages.tmp";
        fs::create_directories(folder);
        std::set<fs::path> names;
        for (int i = 0; i < 20; ++i) names.insert(CreateBlankPage(folder));
        QCOMPARE(names.size(), 20u);
        const QRegularExpression name("^Tmp[0-9A-F]{1,4}\\.html$");
        for (const fs::path& page : names) {
            QCOMPARE(page.parent_path(), folder);
            QVERIFY2(name.match(QString::fromStdString(page.filename().string())).hasMatch(),
                     page.c_str());
        }
        const std::string bytes = ReadAll(*names.begin());
        QCOMPARE(bytes.size(), 110u);
        std::string expected = "\xFF\xFE";
        for (char c : std::string("<html><head><title></title></head><body></body></html>")) {
            expected += c;
            expected += '\0';
        }
        QVERIFY(bytes == expected);
        QCOMPARE(Mode(*names.begin()) & 077, mode_t(0));

        // The frame's page lies in its subfolder.
        const std::u16string page = Frame()->CreateBlankPreviewFile();
        QCOMPARE(platform::ToPath(page).parent_path(), fs::path(platform::ToPath(Frame()->GetTempFolder())).parent_path());
    }

    void removalTakesTheSubfolderEvenWhenMissing()
    {
        const fs::path folder = platform::ToPath(Frame()->GetTempFolder());
        fs::create_directories(folder / "n1" / "n2");
        Touch(folder / "n1" / "n2" / "f.html");
        Frame()->RemoveTempFolder();
        QVERIFY(!fs::exists(folder));
        Frame()->RemoveTempFolder();  // created first, then removed
        QVERIFY(!fs::exists(folder));
    }

private:
    QTemporaryDir m_scratch;
    std::unique_ptr<CInstanceMutex> m_instance;
};

LUMERIS_APP_TEST_MAIN(TempFolderTest)
#include "test_TempFolder.moc"
