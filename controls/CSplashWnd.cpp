// The splash window: a picture in a borderless topmost window that fades in and out.
#include "controls/CSplashWnd.h"

#include "controls/Artwork.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimerEvent>

// The font is the system's general font. The attribute below lets the window show without taking
// activation, so the owner window keeps the keyboard focus.
CSplashWnd::CSplashWnd() : m_font(QFontDatabase::systemFont(QFontDatabase::GeneralFont))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The window is resized to the picture, and paintEvent covers it with that picture, so Qt can
    // skip erasing the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CSplashWnd::~CSplashWnd() = default;

// Only stores the settings and sets the window flags, and it always returns true. Call it before
// LoadSplashBitmap, because kCenter placement there reads m_style and m_parent.
bool CSplashWnd::CreateSplashWindow(QWidget* parent, const QString& text, int timeoutMs, int style)
{
    m_parent = parent;
    m_text = text;
    m_timeout = timeoutMs;
    m_style = style;
    // A top-level window owned by parent: it goes away with the frame at the latest.
    setParent(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::WindowDoesNotAcceptFocus | (style & kDropShadow ? Qt::WindowFlags() : Qt::NoDropShadowWindowHint));
    setAccessibleName("Lumeris");
    return true;
}

bool CSplashWnd::LoadSplashBitmap(const QString& imagePath, int red, int green, int blue)
{
    // The window shows the picture as it is: transparent parts of an SVG become white.
    QImage picture = controls::LoadPicture(imagePath);
    // For example, an SVG with transparent corners gets white corners. With the key 255, 0, 255,
    // those white corners stay in the window's shape, since only magenta pixels are cut out.
    if (!picture.isNull() && picture.hasAlphaChannel()) {
        QImage opaque(picture.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter(&opaque).drawImage(0, 0, picture);
        picture = opaque;
    }
    return LoadSplashImage(picture, red, green, blue);
}

bool CSplashWnd::LoadSplashImage(const QImage& image, int red, int green, int blue)
{
    // Cleared first, so a failed load leaves neither the old picture nor the old shape behind.
    m_bitmap = QPixmap();
    m_region = QRegion();
    if (image.isNull()) return false;
    m_bitmap = QPixmap::fromImage(image);
    m_bitmapWidth = image.width();
    m_bitmapHeight = image.height();
    // Example: a 1920 x 1080 screen at (0, 0) and a 600 x 400 picture give m_x = 660 and m_y =
    // 340. Without kCenter, m_x and m_y keep their earlier values, which start at 0.
    if (m_style & kCenter) {
        QScreen* screen = m_parent != nullptr && m_parent->screen() != nullptr ? m_parent->screen()
                                                                               : QGuiApplication::primaryScreen();
        const QSize area = screen != nullptr ? screen->geometry().size() : QSize(m_bitmapWidth, m_bitmapHeight);
        const QPoint origin = screen != nullptr ? screen->geometry().topLeft() : QPoint();
        // Truncated toward zero, so a screen smaller than the picture gives a negative place.
        m_x = origin.x() + (area.width() - m_bitmapWidth) / 2;
        m_y = origin.y() + (area.height() - m_bitmapHeight) / 2;
    }
    // A -1 in any component turns the cut-out off. Other values are masked to 0..255, so 256 acts
    // as 0.
    if (red != -1 && green != -1 && blue != -1) {
        m_region = BuildOpaqueRegion(image, qRgb(red & 0xFF, green & 0xFF, blue & 0xFF));
        setMask(m_region);
    } else {
        clearMask();
    }
    update();
    return true;
}

void CSplashWnd::ShowSplash()
{
    // The size is applied only here, so ShowSplash must follow a successful load; before one, the
    // window is 0 x 0.
    setGeometry(m_x, m_y, m_bitmapWidth, m_bitmapHeight);
    if (m_style & kFadeIn) {
        // The opacity is set to 0 before show(), so the picture never appears at full strength
        // before the fade.
        setWindowOpacity(0.0);
        show();
        // m_fade is a QPointer, so once DeleteWhenStopped has deleted the animation, HideSplash
        // sees null.
        m_fade = new QPropertyAnimation(this, "windowOpacity", this);
        m_fade->setDuration(kFadeInMs);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        // The time-out counts from a fully shown picture.
        connect(m_fade, &QPropertyAnimation::finished, this, &CSplashWnd::StartHideTimer);
        m_fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        show();
        StartHideTimer();
    }
}

void CSplashWnd::StartHideTimer()
{
    // A time-out of 0 means no automatic hide. A nonzero m_timerId prevents a second timer.
    // m_hiding keeps a fade-in that ends after HideSplash from starting a new timer.
    if (m_timeout != 0 && m_timerId == 0 && !m_hiding) m_timerId = startTimer(m_timeout);
}

void CSplashWnd::HideSplash()
{
    // Later calls, for example the timer firing after an explicit hide, do nothing, so FinishHide
    // runs once.
    if (m_hiding) return;
    m_hiding = true;
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    if (m_fade != nullptr) m_fade->stop();  // a stopped fade deletes itself
    if ((m_style & kFadeOut) && isVisible()) {
        auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(kFadeOutMs);
        // Starts from the current opacity: a fade-in stopped at 0.4 fades out from 0.4, not from
        // 1.
        fade->setStartValue(windowOpacity());
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, this, &CSplashWnd::FinishHide);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        // A window that is not visible skips the fade-out and goes straight to deletion.
        FinishHide();
    }
}

void CSplashWnd::FinishHide()
{
    hide();
    // The object deletes itself, so no pointer to it may be used after HideSplash.
    deleteLater();
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    // Timers other than the hide timer go to the base class.
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    HideSplash();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bitmap);
    if (!m_text.isEmpty()) {
        painter.setPen(m_textColor);
        painter.setFont(m_font);
        // The text is wrapped and centred inside the picture's rectangle, drawn over the picture.
        painter.drawText(QRect(0, 0, m_bitmapWidth, m_bitmapHeight), Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }
}

QRegion CSplashWnd::BuildOpaqueRegion(const QImage& image, QRgb transparent)
{
    if (image.isNull()) return {};
    // Converting to RGB32 makes every scanline an array of 32-bit QRgb values. Only the RGB bits
    // are compared on both sides, so alpha never matters.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const QRgb key = transparent & 0x00FFFFFFu;
    QRegion region;
    // Bottom row first, as the region was always built; the result is the same set.
    for (int y = pixels.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        int start = -1;
        // Example: a row K O O K O, where K is the key colour, gives the rectangle x = 1, width 2
        // here, and x = 4, width 1 at the row's end.
        for (int x = 0; x < pixels.width(); ++x) {
            const bool opaque = (line[x] & 0x00FFFFFFu) != key;
            if (opaque && start < 0) start = x;
            if (!opaque && start >= 0) {
                region += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
        // A run that reaches the right edge has no key pixel to close it, so it is closed here.
        if (start >= 0) region += QRect(start, y, pixels.width() - start, 1);
    }
    return region;
}
