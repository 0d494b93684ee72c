// The preview browser's safe form: no scripts, no remote or outside loads, no navigation, no desktop hand-off.
#include "controls/CCorvaneWebBrowser.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QShortcut>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <csignal>

namespace {

// A 1 x 1 PNG.
constexpr auto kPixelPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs a script in the page's isolated world (which page scripting does not
// govern) and returns its result.
QVariant Evaluate(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 5000)) qWarning("script did not answer");
    return result;
}

// Loads url (through Navigate for our browser) and tells whether it loaded.
void ShowActive(QWebEngineView& view)
{
    view.resize(400, 300);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QTRY_VERIFY(view.focusProxy() != nullptr);
}

bool LoadAndWait(QWebEngineView& view, const QUrl& url)
{
    QSignalSpy finished(&view, &QWebEngineView::loadFinished);
    if (auto* browser = qobject_cast<CCorvaneWebBrowser*>(&view))
        browser->Navigate(url);
    else
        view.setUrl(url);
    return finished.wait(10000) && finished.first().first().toBool();
}

// Counts the connections a browser makes to it.
class HttpProbe : public QTcpServer {
public:
    HttpProbe()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                ++connections;
                socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                socket->disconnectFromHost();
            }
        });
    }
    QString Url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(QLatin1String(path));
    }
    int connections = 0;
};

// Stands in for the desktop's URL opener for the schemes it is set up for.
class OpenerRecorder : public QObject {
    Q_OBJECT

public:
    explicit OpenerRecorder(const QStringList& schemes) : m_schemes(schemes)
    {
        for (const QString& scheme : m_schemes) QDesktopServices::setUrlHandler(scheme, this, "Record");
    }
    ~OpenerRecorder() override
    {
        for (const QString& scheme : m_schemes) QDesktopServices::unsetUrlHandler(scheme);
    }
    Q_INVOKABLE void Record(const QUrl& url) { opened.append(url); }

    QList<QUrl> opened;

private:
    QStringList m_schemes;
};

} // namespace

class TestPreviewBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptsAndRemoteImagesNeitherRunNorLoad_data();
    void scriptsAndRemoteImagesNeitherRunNorLoad();
    void onlyFilesOfTheAllowedFolderLoad();
    void ownLoadsShowAnyFileName_data();
    void ownLoadsShowAnyFileName();
    void linkClicksDoNotNavigate_data();
    void linkClicksDoNotNavigate();
    void rightButtonAndAltKeysNeverReachThePage();
    void noNavigationReachesTheDesktopOpener_data();
    void noNavigationReachesTheDesktopOpener();
    void innerFramesShowNothing_data();
    void innerFramesShowNothing();
    void aFailedRenderProcessIsSaidInWords();
    void aCutPageIsSaidUnderIt();

private:
    QString Page(const QString& name, const QString& body);

    QTemporaryDir m_allowed;
    QTemporaryDir m_outside;
};

void TestPreviewBrowser::initTestCase()
{
    QVERIFY(m_allowed.isValid());
    QVERIFY(m_outside.isValid());
    WriteFile(m_allowed.filePath("inside.png"), QByteArray::fromBase64(kPixelPng));
    WriteFile(m_outside.filePath("outside.png"), QByteArray::fromBase64(kPixelPng));
}

QString TestPreviewBrowser::Page(const QString& name, const QString& body)
{
    const QString path = m_allowed.filePath(name);
    WriteFile(path, ("<html><head><title>as written</title></head><body>" + body + "</body></html>").toUtf8());
    return path;
}

void TestPreviewBrowser::scriptsAndRemoteImagesNeitherRunNorLoad_data()
{
    QTest::addColumn<bool>("relaxRemoteAccess");
    QTest::newRow("locked browser") << false;
    // The request filter alone still stops the remote image.
    QTest::newRow("remote access setting relaxed") << true;
}

void TestPreviewBrowser::scriptsAndRemoteImagesNeitherRunNorLoad()
{
    QFETCH(bool, relaxRemoteAccess);
    HttpProbe probe;
    QVERIFY(probe.isListening());
    const QString page = Page("hostile.html",
                              "<img id='remote' src='" + probe.Url("remote.png") + "'>"
                              "<img id='inline' src='data:image/png;base64," + kPixelPng + "'>"
                              "<script>document.title = 'script ran';</script>");

    // In a permissive view the page runs its script and asks the server: it
    // would do both if the browser let it.
    {
        QWebEngineProfile profile;
        QWebEngineView open;
        open.setPage(new QWebEnginePage(&profile, &open));
        open.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        QVERIFY(LoadAndWait(open, QUrl::fromLocalFile(page)));
        QTRY_COMPARE(open.title(), QStringLiteral("script ran"));
        QTRY_VERIFY(probe.connections > 0);
        delete open.page();
    }
    probe.connections = 0;

    CCorvaneWebBrowser browser;
    browser.SetAllowedFolder(m_allowed.path());
    if (relaxRemoteAccess) browser.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    QSignalSpy blocked(&browser, &CCorvaneWebBrowser::requestBlocked);
    QVERIFY(LoadAndWait(browser, QUrl::fromLocalFile(page)));
    QCOMPARE(browser.title(), QStringLiteral("as written"));
    QCOMPARE(Evaluate(browser.page(), "document.getElementById('inline').naturalWidth").toInt(), 1);
    QCOMPARE(Evaluate(browser.page(), "document.getElementById('remote').naturalWidth").toInt(), 0);
    if (relaxRemoteAccess) {
        QTRY_VERIFY(!blocked.isEmpty());
        QCOMPARE(blocked.first().first().toUrl(), QUrl(probe.Url("remote.png")));
    }
    QTest::qWait(100);
    QCOMPARE(probe.connections, 0);
}

void TestPreviewBrowser::onlyFilesOfTheAllowedFolderLoad()
{
    const QString page = Page("files.html",
                              "<img id='inside' src='inside.png'>"
                              "<img id='outside' src='" + QUrl::fromLocalFile(m_outside.filePath("outside.png")).toString() + "'>"
                              "<img id='climb' src='../" + QFileInfo(m_outside.path()).fileName() + "/outside.png'>");
    CCorvaneWebBrowser browser;
    browser.SetAllowedFolder(m_allowed.path());
    QVERIFY(LoadAndWait(browser, QUrl::fromLocalFile(page)));
    QCOMPARE(Evaluate(browser.page(), "document.images.length").toInt(), 3);
    QCOMPARE(Evaluate(browser.page(), "document.getElementById('outside').naturalWidth").toInt(), 0);
    QCOMPARE(Evaluate(browser.page(), "document.getElementById('climb').naturalWidth").toInt(), 0);

    // A page outside the folder is not shown at all, nor is any file without a
    // folder set: the browser shows an empty page instead of the last one.
    const QString outsidePage = m_outside.filePath("page.html");
    WriteFile(outsidePage, "<html><body>outside text</body></html>");
    QSignalSpy blocked(&browser, &CCorvaneWebBrowser::requestBlocked);
    QVERIFY(!LoadAndWait(browser, QUrl::fromLocalFile(outsidePage)));
    QTRY_COMPARE(browser.url(), QUrl("about:blank"));
    QCOMPARE(blocked.size(), 1);
    QCOMPARE(blocked.first().first().toUrl(), QUrl::fromLocalFile(outsidePage));
    QTRY_COMPARE(Evaluate(browser.page(), "document.images.length").toInt(), 0);

    QVERIFY(LoadAndWait(browser, QUrl::fromLocalFile(page)));
    browser.SetAllowedFolder({});
    QVERIFY(!LoadAndWait(browser, QUrl::fromLocalFile(page)));
    QTRY_COMPARE(browser.url(), QUrl("about:blank"));
    QTRY_COMPARE(Evaluate(browser.page(), "document.images.length").toInt(), 0);
}

void TestPreviewBrowser::ownLoadsShowAnyFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "mail.html";
    QTest::newRow("space") << "a mail.html";
    QTest::newRow("non-ASCII") << QStringLiteral("m\u00e9l \u4e2d.html");
    QTest::newRow("URL characters") << "100%20 #1?x=&.html";
}

void TestPreviewBrowser::ownLoadsShowAnyFileName()
{
    // Only the view's own load may pass; it must pass whatever the file is called.
    QFETCH(QString, name);
    const QString page = Page(name, "shown");
    CCorvaneWebBrowser browser;
    browser.SetAllowedFolder(m_allowed.path());
    QSignalSpy refused(&browser, &CCorvaneWebBrowser::navigationRefused);
    QVERIFY(LoadAndWait(browser, QUrl::fromLocalFile(page)));
    QCOMPARE(Evaluate(browser.page(), "document.body.innerText").toString(), QStringLiteral("shown"));
    QCOMPARE(refused.size(), 0);
}

void TestPreviewBrowser::linkClicksDoNotNavigate_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("in the page") << QString();
    QTest::newRow("in a new window") << QStringLiteral("_blank");
}

void TestPreviewBrowser::linkClicksDoNotNavigate()
{
    QFETCH(QString, target);
    HttpProbe probe;
    const QString page = Page("link.html",
                              "<a target='" + target + "' href='" + probe.Url("clicked") + "' "
                              "style='display:block;position:fixed;inset:0'>the whole page is a link</a>");
    CCorvaneWebBrowser browser;
    browser.SetAllowedFolder(m_allowed.path());
    ShowActive(browser);
    QVERIFY(LoadAndWait(browser, QUrl::fromLocalFile(page)));
    QSignalSpy refused(&browser, &CCorvaneWebBrowser::navigationRefused);
    QSignalSpy blocked(&browser, &CCorvaneWebBrowser::requestBlocked);
    QTest::mouseClick(browser.focusProxy(), Qt::LeftButton, {}, QPoint(200, 150));
    if (target.isEmpty()) {
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(refused.first().first().toUrl(), QUrl(probe.Url("clicked")));
    }
    QTest::qWait(300); // time for a navigation that must not happen
    QCOMPARE(browser.url(), QUrl::fromLocalFile(page));
    QCOMPARE(Evaluate(browser.page(), "document.body.innerText").toString(), QStringLiteral("the whole page is a link"));
    QCOMPARE(blocked.size(), 0); // refused before any request was made
    QCOMPARE(probe.connections, 0);
    QCOMPARE(QApplication::topLevelWidgets().size(), 1);
}

void TestPreviewBrowser::rightButtonAndAltKeysNeverReachThePage()
{
    const QString page = Page("input.html", "<input id='box' accesskey='k' style='margin:40px'>");
    CCorvaneWebBrowser browser;
    browser.SetAllowedFolder(m_allowed.path());
    ShowActive(browser);
    QVERIFY(LoadAndWait(browser, QUrl::fromLocalFile(page)));
    // Listeners in the isolated world see what reaches the page.
    Evaluate(browser.page(),
             "window.seen = [];"
             "for (const type of ['mousedown', 'mouseup', 'contextmenu', 'keydown'])"
             "  document.addEventListener(type, e => window.seen.push(type + ':' +"
             "    (e.button ?? '') + (e.key ?? '') + (e.altKey ? '+alt' : '')), true);");
    QWidget* surface = browser.focusProxy();
    // The window's own Alt shortcuts still work while the page has the focus.
    QShortcut shortcut(QKeySequence(Qt::ALT | Qt::Key_S), &browser);
    QSignalSpy activated(&shortcut, &QShortcut::activated);
    QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(50, 50));
    QTest::keyClick(surface, Qt::Key_K, Qt::AltModifier); // would focus the box (access key)
    QTest::keyClick(surface, Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(surface, Qt::Key_F10);
    QTest::keyClick(surface, Qt::Key_A);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_COMPARE(Evaluate(browser.page(), "window.seen.join(' ')").toString(),
                 QStringLiteral("keydown:a mousedown:0 mouseup:0"));
    QCOMPARE(Evaluate(browser.page(), "document.getElementById('box').value").toString(), QString());
    QCOMPARE(activated.size(), 1);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void TestPreviewBrowser::noNavigationReachesTheDesktopOpener_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("click");
    QTest::addColumn<bool>("external");
    QTest::addColumn<QString>("frameUrl"); // what the page's child frame, if any, shows
    // "PROBE" stands for an address of a local web server.
    struct Target {
        const char* name;
        const char* url;
        bool external;
    };
    const Target targets[] = {
        {"mailto", "mailto:someone@example.org", true},
        {"smb", "smb://server/share", true},
        {"made-up scheme", "lumeris-made-up:anything", true},
        {"web", "PROBE", false},
        {"file in the folder", "inside.png", false},
    };
    const QString page = "style='display:block;position:fixed;inset:0;width:100%'";
    const QString frame = "<iframe name='f'></iframe>";
    for (const auto& [name, url, external] : targets) {
        const QString to = QString::fromLatin1(url);
        const QString blank = "about:blank";
        QTest::addRow("link, %s", name)
            << "<a href='" + to + "' " + page + ">link</a>" << true << external << QString();
        QTest::addRow("link into a named frame, %s", name)
            << frame + "<a href='" + to + "' target='f' " + page + ">link</a>" << true << external << blank;
        QTest::addRow("form, %s", name)
            << "<form method='post' action='" + to + "'><input name='q' value='1'>"
               "<button " + page + ">send</button></form>" << true << external << QString();
        QTest::addRow("form into a named frame, %s", name)
            << frame + "<form method='post' target='f' action='" + to + "'>"
                       "<button " + page + ">send</button></form>" << true << external << blank;
        QTest::addRow("meta refresh, %s", name)
            << "<meta http-equiv='refresh' content='0;url=" + to + "'>" << false << external << QString();
        // The frame stays on the page's own inline document, which shows nothing.
        QTest::addRow("meta refresh in a frame, %s", name)
            << "<iframe srcdoc=\"<meta http-equiv='refresh' content='0;url=" + to + "'>\"></iframe>" << false
            << external << "about:srcdoc";
    }
}

void TestPreviewBrowser::noNavigationReachesTheDesktopOpener()
{
    QFETCH(QString, body);
    QFETCH(bool, click);
    QFETCH(bool, external);
    QFETCH(QString, frameUrl);
    HttpProbe probe;
    body.replace("PROBE", probe.Url("navigated"));
    const QString page = Page("navigate.html", body);
    OpenerRecorder opener({"mailto", "smb", "lumeris-made-up", "http", "https", "file"});
    const QPoint middle(200, 150);

    // A plain view hands a clicked external address to the opener: the page
    // would reach the desktop if the browser let it.
    if (click && external) {
        QWebEngineProfile profile;
        QWebEngineView open;
        open.setPage(new QWebEnginePage(&profile, &open));
        ShowActive(open);
        QVERIFY(LoadAndWait(open, QUrl::fromLocalFile(page)));
        QTest::mouseClick(open.focusProxy(), Qt::LeftButton, {}, middle);
        QTRY_COMPARE(opener.opened.size(), 1);
        delete open.page();
        opener.opened.clear();
    }

    CCorvaneWebBrowser browser;
    browser.SetAllowedFolder(m_allowed.path());
    ShowActive(browser);
    QVERIFY(LoadAndWait(browser, QUrl::fromLocalFile(page)));
    if (click) QTest::mouseClick(browser.focusProxy(), Qt::LeftButton, {}, middle);
    QTest::qWait(500); // time for a navigation or hand-off that must not happen
    QCOMPARE(opener.opened, QList<QUrl>());
    QCOMPARE(probe.connections, 0);
    QCOMPARE(browser.url(), QUrl::fromLocalFile(page));
    QCOMPARE(QApplication::topLevelWidgets().size(), 1);
    // A child frame keeps what the page put in it: it is never navigated.
    const QString frames = Evaluate(browser.page(),
                                    "Array.from(document.querySelectorAll('iframe'), f =>"
                                    "  f.contentDocument ? f.contentDocument.URL : 'unreadable').join(' ')")
                               .toString();
    QCOMPARE(frames, frameUrl);
}

void TestPreviewBrowser::innerFramesShowNothing_data()
{
    // Each frame would fill the view with red and hold the word "framed".
    QTest::addColumn<QString>("frame");
    const QString framed = "<body style='margin:0;background:#ff0000'>framed</body>";
    WriteFile(m_allowed.filePath("framed.html"), framed.toUtf8());
    const QString fill = " style='position:fixed;inset:0;width:100%;height:100%;border:0'";
    QTest::newRow("inline document") << "<iframe srcdoc=\"" + framed + "\"" + fill + "></iframe>";
    QTest::newRow("inline document beside an address")
        << "<iframe src='framed.html' srcdoc=\"" + framed + "\"" + fill + "></iframe>";
    QTest::newRow("file of the folder") << "<iframe src='framed.html'" + fill + "></iframe>";
    QTest::newRow("data address") << "<iframe src='data:text/html," + framed + "'" + fill + "></iframe>";
    QTest::newRow("object") << "<object type='text/html' data='framed.html'" + fill + "></object>";
}

void TestPreviewBrowser::innerFramesShowNothing()
{
    QFETCH(QString, frame);
    const QString page = Page("frames.html", frame);
    CCorvaneWebBrowser browser;
    browser.SetAllowedFolder(m_allowed.path());
    ShowActive(browser);
    QVERIFY(LoadAndWait(browser, QUrl::fromLocalFile(page)));
    QTest::qWait(500); // time for a frame to load and draw
    // What a frame's document holds, where the page may read it.
    const QString texts = Evaluate(browser.page(),
                                   "Array.from(document.querySelectorAll('iframe, frame'), f =>"
                                   "  f.contentDocument && f.contentDocument.body ? f.contentDocument.body.innerText"
                                   "  : '').join('')")
                              .toString();
    QCOMPARE(texts, QString());
    const QImage shown = browser.grab().toImage();
    int red = 0;
    for (int y = 0; y < shown.height(); y += 5)
        for (int x = 0; x < shown.width(); x += 5)
            if (shown.pixelColor(x, y) == QColor(Qt::red)) ++red;
    QCOMPARE(red, 0);
}

// The render process dies (killed, as the system kills it when a page takes
// too much memory): the view says so in words until the next page.
void TestPreviewBrowser::aFailedRenderProcessIsSaidInWords()
{
    const QString page = Page("ended.html", "<p>shown</p>");
    CCorvaneWebBrowser browser;
    browser.SetAllowedFolder(m_allowed.path());
    browser.resize(400, 300);
    browser.show();
    QVERIFY(LoadAndWait(browser, QUrl::fromLocalFile(page)));
    auto* sentence = browser.findChild<QLabel*>("pageFailed");
    QVERIFY(sentence != nullptr);
    QVERIFY(!browser.PageFailed());
    QVERIFY(sentence->isHidden());

    QSignalSpy failed(&browser, &CCorvaneWebBrowser::pageFailed);
    const qint64 pid = browser.page()->renderProcessPid();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    QVERIFY(failed.wait(10000));
    QVERIFY(browser.PageFailed());
    QVERIFY(sentence->isVisible());
    QCOMPARE(sentence->text(), QString::fromLatin1(CCorvaneWebBrowser::kFailedText));
    QCOMPARE(sentence->geometry(), browser.rect());
    QVERIFY(browser.HasSurface());  // the drawing child, not the sentence
    browser.resize(500, 200);
    QCOMPARE(sentence->geometry(), browser.rect());

    QVERIFY(LoadAndWait(browser, QUrl::fromLocalFile(page)));
    QVERIFY(!browser.PageFailed());
    QCOMPARE(Evaluate(browser.page(), "document.body.innerText").toString(), QStringLiteral("shown"));

    // A normal end says nothing; a crash says the same as a kill.
    browser.OnRenderProcessTerminated(QWebEnginePage::NormalTerminationStatus, 0);
    QVERIFY(!browser.PageFailed());
    emit browser.page()->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 5);
    QVERIFY(browser.PageFailed());
}

// A page that holds only a message's start: a line under it says so, where
// nothing the page draws reaches (the page fills itself and a fixed bar at
// its bottom with red), until the next page.
void TestPreviewBrowser::aCutPageIsSaidUnderIt()
{
    const QString page = Page("cut.html", "<style>body { margin: 0; background: #ff0000 }</style>"
                                          "<div style='position: fixed; left: 0; right: 0; bottom: 0; height: 80px;"
                                          " background: #ff0000; z-index: 2147483647'></div>");
    CCorvaneWebBrowser browser;
    browser.SetAllowedFolder(m_allowed.path());
    ShowActive(browser);
    QVERIFY(LoadAndWait(browser, QUrl::fromLocalFile(page)));
    auto* line = browser.findChild<QLabel*>("cutNotice");
    QVERIFY(line != nullptr);
    QVERIFY(!browser.CutNoticeShown());
    QVERIFY(line->isHidden());

    browser.ShowCutNotice(123'456'789);
    QVERIFY(browser.CutNoticeShown());
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), QStringLiteral("[The message is cut here: it is 123,456,789 characters long.]"));
    QCOMPARE(browser.CutNoticeText(), line->text());
    const QRect surface = browser.focusProxy()->geometry();
    QVERIFY(line->height() > 0);
    QCOMPARE(line->geometry(), QRect(0, browser.height() - line->height(), browser.width(), line->height()));
    QCOMPARE(surface, QRect(0, 0, browser.width(), browser.height() - line->height()));

    // The page draws its red right down to the line, never on it.
    QImage shown;
    QTRY_VERIFY((shown = browser.grab().toImage()).pixelColor(10, surface.bottom() - 2) == QColor(Qt::red));
    for (int y = line->y(); y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); x += 5) QVERIFY(shown.pixelColor(x, y) != QColor(Qt::red));

    // A narrower view wraps the line; it stays under the page.
    const int oneLine = line->height();
    browser.resize(160, 300);
    QVERIFY(line->height() > oneLine);
    QCOMPARE(line->geometry().bottom(), browser.rect().bottom());
    QCOMPARE(browser.focusProxy()->geometry().bottom() + 1, line->y());

    QVERIFY(LoadAndWait(browser, QUrl::fromLocalFile(page)));
    QVERIFY(!browser.CutNoticeShown());
    QVERIFY(line->isHidden());
    QCOMPARE(browser.CutNoticeText(), QString());
    QCOMPARE(browser.focusProxy()->geometry(), browser.rect());
}

QTEST_MAIN(TestPreviewBrowser)
#include "test_PreviewBrowser.moc"
