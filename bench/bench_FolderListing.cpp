// Listing a folder of 20,000 mails in the program, from the click on the
// folder to the last row shown in the grid, against the bare loops over the
// same files (the reader's extract-parse-read road, and bare zlib + TinyXML).
// Usage: bench_FolderListing [DATA_DIR]  (offscreen unless QT_QPA_PLATFORM is set)
#include "app/CCaptionBar.h"
#include "app/CInstanceMutex.h"
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "bench/BenchUtil.h"
#include "bench/MailBench.h"
#include "controls/CCorvaneGridCtrl.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr int kMails = 20'000;
constexpr int kRounds = 3;

// Runs the event loop until done() holds.
void RunUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(1);
    loop.exec();
}

// The folder tree as opening the archive builds it; returns the mail folder.
HTREEITEM BuildTree(CMainFrame* frame, const std::u16string& path)
{
    theApp().SetBusy(1);
    HTREEITEM folder = frame->AddArchiveNode(path);
    frame->AddEntryFolders();
    theApp().SetBusy(0);
    for (const char16_t* name : {u"Local", u"com.microsoft.__Messages", u"Inbox"})
        folder = frame->FindChildItem(name, folder);
    return folder;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    const std::filesystem::path dir = bench::DataDir(argc, argv);
    const std::filesystem::path path = dir / "folder-listing-20000.olm";
    std::uint64_t xmlBytes = 0;
    if (!std::filesystem::exists(path)) {
        std::printf("generating %s ...\n", path.c_str());
        std::fflush(stdout);
        xmlBytes = bench::WriteMailArchive(path, kMails, 6, true);
    }

    CTessalyApp::PrepareProcess();
    CTessalyApp app(argc, argv);
    app.m_shell.messageBox = [](QWidget*, const QString& text, QMessageBox::Icon, QMessageBox::StandardButtons) {
        std::printf("message: %s\n", qPrintable(text));
        return QMessageBox::Ok;
    };
    app.m_shell.openUrl = [](const QUrl&) { return false; };
    app.m_strTempFolder = path.parent_path().u16string();
    const std::string instanceName = "lumeris-bench-" + std::to_string(::getpid());
    CInstanceMutex instance(instanceName.c_str());
    if (!app.InitInstance(instance)) return 1;
    CMainFrame* frame = app.GetMainFrame();

    const std::u16string archive = platform::FromPath(path);
    app.m_strOlmPath = archive;
    if (!frame->m_itemReader.m_scanner.Scan(archive)) {
        std::fprintf(stderr, "bench_FolderListing: scan failed\n");
        return 1;
    }
    const HTREEITEM inbox = BuildTree(frame, archive);
    CCorvaneGridCtrl* grid = frame->GetGrid();

    std::vector<OlmArchiveEntry> mails;
    for (const OlmArchiveEntry& e : frame->m_itemReader.m_scanner.m_entries)
        if (e.name.find(u".xml") != std::u16string::npos) mails.push_back(e);
    COlmItemReader reader;  // the bare loops' own, so they share nothing with the window
    platform::CFile file;
    if (!reader.m_scanner.Scan(archive) || !file.Open(path)) return 1;

    double listing = 1e9, road = 1e9, bare = 1e9;
    std::size_t roadCheck = 0, bareCheck = 0;
    for (int round = 0; round < kRounds; ++round) {
        listing = std::min(listing, bench::Time([&] {
            frame->OnFolderClicked(inbox, CCheckTreeCtrl::TVHT_ONITEMLABEL);
            RunUntil([&] { return !app.IsWorkPending() && grid->model()->rowCount() == kMails; });
        }));
        road = std::min(road, bench::Time([&] { bench::ReadMails(reader, mails, roadCheck); }));
        bare = std::min(bare, bench::Time([&] { bench::ParseBare(file, mails, bareCheck); }));
    }

    const double n = static_cast<double>(mails.size());
    std::printf("mails in the folder: %zu%s (best of %d rounds)\n", mails.size(),
                xmlBytes > 0 ? qPrintable(QString(", %1 KiB of XML each").arg(double(xmlBytes) / n / 1024, 0, 'f', 1))
                             : "",
                kRounds);
    std::printf("listing in the program, click to last row: %7.3f s  %8.0f rows/s\n", listing, n / listing);
    std::printf("extract + parse + ReadMail + release:      %7.3f s  %8.0f items/s\n", road, n / road);
    std::printf("bare inflate + bare TinyXML parse:          %7.3f s  %8.0f items/s\n", bare, n / bare);
    std::printf("ratio to the reader's loop: %.2f; to the bare loop: %.2f (target: at most 2.00)\n", listing / road,
                listing / bare);
    std::printf("grid rows: %d, caption \"%s\"\n", grid->GetRowCount(), qPrintable(frame->GetCaptionBar()->Text()));
    return 0;
}
