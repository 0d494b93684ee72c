// The preview pane's embedded browser: shows one local HTML file, locked down for untrusted mail.
#include "controls/CCorvaneWebBrowser.h"

#include "controls/PlainTip.h"
#include "platform/qt/QtText.h"
#include "reader/PreviewPage.h"

#include <QChildEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <algorithm>
#include <utility>

namespace controls {

// Lets through data: URLs and files inside the allowed folder, and of
// documents only the view's own; blocks the rest.
class PreviewRequestFilter final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void SetFolder(const QString& folder)
    {
        // Canonical, so that ".." or a symbolic link cannot lead outside it.
        QString canonical;
        if (!folder.isEmpty()) {
            canonical = QFileInfo(folder).canonicalFilePath();
            if (!canonical.isEmpty() && !canonical.endsWith('/')) canonical += '/';
        }
        QMutexLocker lock(&m_mutex);
        m_folder = folder;
        m_canonicalFolder = canonical;
    }

    QString Folder() const
    {
        QMutexLocker lock(&m_mutex);
        return m_folder;
    }

    bool Allows(const QUrl& url) const
    {
        if (url.scheme() == QLatin1String("data")) return true;
        if (!url.isLocalFile()) return false;
        const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
        QMutexLocker lock(&m_mutex);
        return !m_canonicalFolder.isEmpty() && !path.isEmpty() && path.startsWith(m_canonicalFolder);
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        // Only the view makes typed main-frame loads; a child frame loads nothing.
        const bool document = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
                              info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
        const bool ownLoad = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
                             info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeTyped;
        if (Allows(info.requestUrl()) && (!document || ownLoad)) return;
        info.block(true);
        emit blocked(info.requestUrl());
    }

signals:
    void blocked(const QUrl& url);

private:
    mutable QMutex m_mutex;
    QString m_folder;          // guarded by m_mutex
    QString m_canonicalFolder; // guarded by m_mutex; ends in '/', empty blocks all files
};

// Lets through the view's own loads of its main frame and refuses every other
// navigation of every frame: link clicks, form posts, redirects and refreshes,
// child frames loading or being targeted, and external schemes. No new windows.
class PreviewPage final : public QWebEnginePage {
    Q_OBJECT

public:
    using QWebEnginePage::QWebEnginePage;

    // The next main-frame load of url is the view's own; only one is let through.
    void ExpectLoad(const QUrl& url) { m_expected = url; }

signals:
    void refused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // A page can make any kind of navigation but a typed one, so a typed
        // main-frame load of the expected address is ours.
        if (isMainFrame && type == NavigationTypeTyped && !m_expected.isEmpty() &&
            url.matches(m_expected, QUrl::NormalizePathSegments)) {
            m_expected.clear();
            return true;
        }
        emit refused(url);
        return false;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    QUrl m_expected;
};

namespace {

void LockDown(QWebEngineSettings* settings)
{
    using S = QWebEngineSettings;
    const std::pair<S::WebAttribute, bool> attributes[] = {
        {S::JavascriptEnabled, false},
        {S::JavascriptCanOpenWindows, false},
        {S::JavascriptCanAccessClipboard, false},
        {S::JavascriptCanPaste, false},
        {S::AllowWindowActivationFromJavaScript, false},
        {S::PluginsEnabled, false},
        {S::PdfViewerEnabled, false},
        {S::LocalStorageEnabled, false},
        {S::LocalContentCanAccessRemoteUrls, false},
        {S::LocalContentCanAccessFileUrls, false},
        {S::AllowRunningInsecureContent, false},
        {S::AllowGeolocationOnInsecureOrigins, false},
        {S::HyperlinkAuditingEnabled, false},
        {S::DnsPrefetchEnabled, false},
        {S::AutoLoadIconsForPage, false},
        {S::TouchIconsEnabled, false},
        {S::WebGLEnabled, false},
        {S::Accelerated2dCanvasEnabled, false},
        {S::ScreenCaptureEnabled, false},
        {S::FullScreenSupportEnabled, false},
        {S::WebRTCPublicInterfacesOnly, true},
        {S::PlaybackRequiresUserGesture, true},
        {S::NavigateOnDropEnabled, false},
        {S::FocusOnNavigationEnabled, false},
        // A page that cannot be read (the blank page is deleted right after
        // it is shown) stays empty instead of showing an error page.
        {S::ErrorPageEnabled, false},
    };
    for (const auto& [attribute, on] : attributes) settings->setAttribute(attribute, on);
    // Otherwise the engine hands mailto:, smb: or any scheme it does not know
    // to the desktop's URL opener, which starts another program.
    settings->setUnknownUrlSchemePolicy(S::DisallowUnknownUrlSchemes);
}

// An inline document (srcdoc) reaches a child frame without any request or
// navigation the filters see, so every child frame's document is stopped as
// it is made and emptied once parsed. These run in the application's own
// script world, which the page's disabled scripting does not govern.
QList<QWebEngineScript> InnerFrameBlanking()
{
    const auto make = [](const char* name, QWebEngineScript::InjectionPoint when, const char* source) {
        QWebEngineScript script;
        script.setName(QString::fromLatin1(name));
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setInjectionPoint(when);
        script.setRunsOnSubFrames(true);
        script.setSourceCode(QString::fromLatin1(source));
        return script;
    };
    return {make("stop-inner-frames", QWebEngineScript::DocumentCreation,
                 "if (window !== window.top) window.stop();"),
            make("empty-inner-frames", QWebEngineScript::DocumentReady,
                 "if (window !== window.top && document.documentElement)"
                 " document.documentElement.replaceChildren();")};
}

bool IsRightButton(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton;
    default:
        return false;
    }
}

// A system key: any key with Alt held, Alt itself, or F10.
bool IsSystemKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->modifiers() & Qt::AltModifier) || key->key() == Qt::Key_Alt || key->key() == Qt::Key_F10;
}

// Keeps right-button presses and system keys from the page; true when the
// event is taken. The window's own shortcuts still see system keys: a
// shortcut override is left unaccepted.
bool KeepFromPage(QEvent* event)
{
    if (IsRightButton(event)) {
        event->accept();
        return true;
    }
    if (IsSystemKey(event)) {
        event->setAccepted(event->type() != QEvent::ShortcutOverride);
        return true;
    }
    return false;
}

// A label of the view's own, over or beside the page: plain text, wrapped,
// on a background of its own, hidden until needed.
QLabel* NewViewLabel(const char* name, const QString& text, QPalette::ColorRole background)
{
    auto* label = AsPlainText(new QLabel(text));
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(background);
    label->hide();
    return label;
}

} // namespace
} // namespace controls

const char CCorvaneWebBrowser::kFailedText[] = "The preview of this message could not be shown.";

CCorvaneWebBrowser::CCorvaneWebBrowser(QWidget* parent)
    : QWebEngineView(parent)
{
    setAccessibleName(tr("Message body"));
    setContextMenuPolicy(Qt::NoContextMenu);

    // Off the record (no storage name): nothing of a preview reaches the disk.
    auto* profile = new QWebEngineProfile();
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    m_filter = new controls::PreviewRequestFilter(profile);
    profile->setUrlRequestInterceptor(m_filter);
    connect(m_filter, &controls::PreviewRequestFilter::blocked, this,
            &CCorvaneWebBrowser::requestBlocked, Qt::QueuedConnection);
    connect(profile, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
    controls::LockDown(profile->settings());

    m_page = new controls::PreviewPage(profile, this);
    controls::LockDown(m_page->settings());
    connect(m_page, &controls::PreviewPage::refused, this, &CCorvaneWebBrowser::navigationRefused);
    connect(m_page, &QWebEnginePage::featurePermissionRequested, m_page,
            [page = m_page](const QUrl& origin, QWebEnginePage::Feature feature) {
                page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // A document that cannot be shown (blocked, or deleted before the
        // engine read it) leaves an empty page, never the previous item.
        // After a failed render process the sentence stays instead.
        const QUrl blank(QStringLiteral("about:blank"));
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.url() == m_requested &&
            m_requested != blank && !PageFailed()) {
            Navigate(blank);
        }
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &CCorvaneWebBrowser::OnRenderProcessTerminated);
    for (const QWebEngineScript& script : controls::InnerFrameBlanking()) m_page->scripts().insert(script);
    setPage(m_page);
    // Parented after the page, so that the page (a child too) goes first:
    // a profile must outlive its pages.
    profile->setParent(this);
    m_profile = profile;

    // Both known before they become children: they are no drawing surface.
    m_failure = controls::NewViewLabel("pageFailed", tr(kFailedText), QPalette::Base);
    m_failure->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_failure->setMargin(12);
    m_cutNotice = controls::NewViewLabel("cutNotice", QString(), QPalette::Window);
    m_cutNotice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_cutNotice->setMargin(6);
    m_failure->setParent(this);
    m_cutNotice->setParent(this);
    for (QObject* child : children()) WatchChild(child);
}

CCorvaneWebBrowser::~CCorvaneWebBrowser() = default;

void CCorvaneWebBrowser::Navigate(const QUrl& url)
{
    m_failure->hide();
    if (!m_cutNotice->isHidden()) {
        m_cutNotice->hide();
        m_cutNotice->clear();
        PlaceChildren();
    }
    m_requested = url;
    m_page->ExpectLoad(url);
    setUrl(url);
}

bool CCorvaneWebBrowser::HasSurface() const
{
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(children.begin(), children.end(), [this](const QWidget* child) { return !IsOwnLabel(child); });
}

bool CCorvaneWebBrowser::IsOwnLabel(const QObject* child) const
{
    return child == m_failure || child == m_cutNotice;
}

void CCorvaneWebBrowser::PrepareSurface()
{
    if (!HasSurface() && m_requested.isEmpty()) Navigate(QUrl(QStringLiteral("about:blank")));
}

void CCorvaneWebBrowser::SetAllowedFolder(const QString& folder)
{
    m_filter->SetFolder(folder);
}

QString CCorvaneWebBrowser::AllowedFolder() const
{
    return m_filter->Folder();
}

void CCorvaneWebBrowser::OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int)
{
    if (status == QWebEnginePage::NormalTerminationStatus) return;
    m_failure->setGeometry(rect());
    m_failure->raise();
    m_failure->show();
    emit pageFailed();
}

bool CCorvaneWebBrowser::PageFailed() const
{
    return !m_failure->isHidden();
}

void CCorvaneWebBrowser::ShowCutNotice(std::size_t fullLength)
{
    m_cutNotice->setText(ui::ToQString(reader::PageCutNote(fullLength)));
    m_cutNotice->show();
    PlaceChildren();
}

bool CCorvaneWebBrowser::CutNoticeShown() const
{
    return !m_cutNotice->isHidden();
}

QString CCorvaneWebBrowser::CutNoticeText() const
{
    return m_cutNotice->text();
}

void CCorvaneWebBrowser::PlaceChildren()
{
    // The cut line takes the bottom of the view, as high as its text wraps
    // to, and the page the rest: the view's layout places the drawing child
    // inside its contents margins. The failure sentence covers both.
    const int line = m_cutNotice->isHidden() ? 0 : std::min(height(), m_cutNotice->heightForWidth(width()));
    m_cutNotice->setGeometry(0, height() - line, width(), line);
    m_cutNotice->raise();
    setContentsMargins(0, 0, 0, line);
    if (layout() != nullptr) layout()->activate();
    m_failure->setGeometry(rect());
    m_failure->raise();
}

bool CCorvaneWebBrowser::event(QEvent* event)
{
    // The page is drawn by a child widget that the view creates (and may
    // replace); every such child gets the same filter as the view.
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        WatchChild(child);
        if (child->isWidgetType() && !IsOwnLabel(child)) emit surfaceReady();
    }
    if (event->type() == QEvent::Resize && m_cutNotice != nullptr) PlaceChildren();
    if (controls::KeepFromPage(event)) return true;
    return QWebEngineView::event(event);
}

void CCorvaneWebBrowser::WatchChild(QObject* child)
{
    if (child->isWidgetType()) child->installEventFilter(this);
}

bool CCorvaneWebBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (controls::KeepFromPage(event)) return true;
    return QWebEngineView::eventFilter(watched, event);
}

#include "CCorvaneWebBrowser.moc"
