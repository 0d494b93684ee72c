// The preview pane's embedded browser: shows one local HTML file, locked down for untrusted mail.
#pragma once

#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstddef>

class QLabel;
class QWebEngineProfile;

namespace controls {
class PreviewPage;
class PreviewRequestFilter;
} // namespace controls

// A QWebEngineView on a private, off-the-record profile with no persistent
// storage. Mail HTML is untrusted, so: no JavaScript, no plugins, no local
// storage, no windows, no remote loads; the only files it may load are those
// inside the allowed folder (the private temporary subfolder), besides data:
// URLs. Only Navigate moves the main frame; nothing in a page navigates any
// frame or hands an address to the desktop (links, forms, refreshes, external
// schemes such as mailto: are all refused). Inner frames show nothing, inline
// (srcdoc) documents included. Right-button
// presses and Alt-key presses never reach the page (no context menu, no
// Alt+Left history navigation).
// When the process that draws the page ends abnormally (a page too large
// for it, a crash), the view says so in a plain sentence until the next
// Navigate, instead of staying blank. A page that holds only the start of a
// message says so in a line under the page (ShowCutNotice), outside it, so
// that nothing in the page can hide that line.
// All members run on the user-interface thread unless marked otherwise.
class CCorvaneWebBrowser : public QWebEngineView {
    Q_OBJECT

public:
    explicit CCorvaneWebBrowser(QWidget* parent = nullptr);
    ~CCorvaneWebBrowser() override;

    // Shows url (a file:// URL from QUrl::fromLocalFile, or about:blank).
    // Loading is asynchronous; the request filter decides what may load. A
    // document that cannot be loaded (blocked, missing) leaves an empty page.
    void Navigate(const QUrl& url);

    // True once the child that draws the page exists. The engine adds it after
    // the first page is asked for; the window holding the view is made anew
    // then, so it is best there before that window is first shown.
    bool HasSurface() const;
    // Asks for the empty page when nothing was asked for yet, so that the
    // drawing child comes; surfaceReady() tells when it is there.
    void PrepareSurface();

    // The folder whose files (and subfolders' files) the browser may load;
    // every other file:// URL is blocked. Empty blocks every file. Any thread.
    void SetAllowedFolder(const QString& folder);
    // The allowed folder as set (not canonicalised). Any thread.
    QString AllowedFolder() const;

    // What the page's render process ending does: for any end but a normal
    // one, the sentence kFailedText shows over the view until the next
    // Navigate, and pageFailed() is emitted.
    void OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    // Whether that sentence shows.
    bool PageFailed() const;
    static const char kFailedText[];

    // The page shown holds only the start of a message of fullLength
    // characters: a line under the page says so (reader::PageCutNote) until
    // the next Navigate. The page gives up the line's height.
    void ShowCutNotice(std::size_t fullLength);
    // Whether that line shows, and its text (empty when it does not).
    bool CutNoticeShown() const;
    QString CutNoticeText() const;

signals:
    // A navigation the page asked for (any frame) was refused; the page stays as it is.
    void navigationRefused(const QUrl& url);
    // A request was blocked by the filter (remote URL, file outside the folder).
    void requestBlocked(const QUrl& url);
    // The child that draws the page was added.
    void surfaceReady();
    // The render process ended abnormally; the view says so.
    void pageFailed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void WatchChild(QObject* child);
    // The page's drawing child, the cut line and the failure sentence in
    // their places.
    void PlaceChildren();
    // One of the view's own labels, not a drawing surface.
    bool IsOwnLabel(const QObject* child) const;

    controls::PreviewRequestFilter* m_filter = nullptr; // owned by m_profile
    QWebEngineProfile* m_profile = nullptr;             // child, deleted after m_page
    controls::PreviewPage* m_page = nullptr;            // child
    QUrl m_requested;                                   // the last url given to Navigate
    QLabel* m_failure = nullptr;                        // child: the sentence shown when the page failed
    QLabel* m_cutNotice = nullptr;                      // child: the line under a cut page
};
