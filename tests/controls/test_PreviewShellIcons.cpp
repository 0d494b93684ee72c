// File-kind icons: by extension from the icon theme, shared indices, the bundled fallback.
#include "controls/CUseShGetFileInfo.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

QImage Render(const QIcon& icon)
{
    return icon.pixmap(CUseShGetFileInfo::IconSize(true)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A one-colour 16 x 16 icon file.
void WriteIcon(const QString& path, QColor colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path));
}

} // namespace

class TestPreviewShellIcons : public QObject {
    Q_OBJECT

private slots:
    void unknownKindsFallBackWithoutATheme();
    void extensionsPickThemeIcons();
};

void TestPreviewShellIcons::unknownKindsFallBackWithoutATheme()
{
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName("lumeris-no-such-theme");
    CUseShGetFileInfo shell;
    for (const char* name : {"archive.zzq", "no extension", "", ".hidden", "notes.txt"})
        QCOMPARE(shell.IconIndexForName(name), CUseShGetFileInfo::kFallbackIndex);
    const QImage fallback = Render(QIcon(":/images/preview-file-fallback.svg"));
    QVERIFY(!fallback.isNull());
    QCOMPARE(Render(shell.IconAt(CUseShGetFileInfo::kFallbackIndex)), fallback);
    QCOMPARE(Render(shell.IconAt(-1)), fallback);
    QCOMPARE(Render(shell.IconAt(1000)), fallback);
}

void TestPreviewShellIcons::extensionsPickThemeIcons()
{
    // A theme with an icon for PDF documents and a generic one for office documents.
    QTemporaryDir themes;
    const QString theme = themes.filePath("lumeris-test");
    QVERIFY(QDir().mkpath(theme + "/16x16/mimetypes"));
    QFile index(theme + "/index.theme");
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=lumeris-test\nDirectories=16x16/mimetypes\n\n"
                "[16x16/mimetypes]\nSize=16\nContext=MimeTypes\nType=Fixed\n");
    index.close();
    WriteIcon(theme + "/16x16/mimetypes/application-pdf.png", Qt::red);
    WriteIcon(theme + "/16x16/mimetypes/x-office-spreadsheet.png", Qt::green);
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName("lumeris-test");

    CUseShGetFileInfo shell;
    const int pdf = shell.IconIndexForName("Quarterly report.pdf");
    QVERIFY(pdf != CUseShGetFileInfo::kFallbackIndex);
    QCOMPARE(Render(shell.IconAt(pdf)).pixel(8, 8), QColor(Qt::red).rgb());
    // Only the extension counts, in any case; every PDF shares one entry of the list.
    QCOMPARE(shell.IconIndexForName("/no/such/folder/OTHER.PDF"), pdf);
    // A kind without its own icon takes its generic one.
    const int sheet = shell.IconIndexForName("budget.ods");
    QVERIFY(sheet != CUseShGetFileInfo::kFallbackIndex && sheet != pdf);
    QCOMPARE(Render(shell.IconAt(sheet)).pixel(8, 8), QColor(Qt::green).rgb());
    QCOMPARE(shell.SystemImageList().size(), 3);

    // From a worker thread: the same indices.
    int fromWorker = -1;
    std::unique_ptr<QThread> worker(QThread::create([&] { fromWorker = shell.IconIndexForName("minutes.pdf"); }));
    worker->start();
    QTRY_VERIFY(worker->isFinished());
    QCOMPARE(fromWorker, pdf);
}

QTEST_MAIN(TestPreviewShellIcons)
#include "test_PreviewShellIcons.moc"
