// The splash window: a picture in a borderless topmost window that fades in and out.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegion>
#include <QString>
#include <QWidget>

// Made with new, it deletes itself once hidden, so its creator never touches it
// again:
//   auto* splash = new CSplashWnd;
//   splash->CreateSplashWindow(frame, QString(), 2000, CSplashWnd::kAllStyles);
//   splash->LoadSplashBitmap(":/images/splash-picture.svg", 255, 0, 255);
//   splash->ShowSplash();
class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    // Option bits of the style.
    static constexpr int kFadeIn = 1;      // fade in over 500 ms when shown
    static constexpr int kFadeOut = 2;     // fade out over 200 ms when hidden
    static constexpr int kDropShadow = 4;  // a shadow where the window system gives one
    static constexpr int kCenter = 8;      // centred on the screen
    static constexpr int kAllStyles = 15;
    static constexpr int kFadeInMs = 500;
    static constexpr int kFadeOutMs = 200;

    CSplashWnd();
    ~CSplashWnd() override;

    // Keeps the owner window, the text (drawn over the picture, centred and wrapped;
    // may be empty), the time-out in milliseconds (0 keeps the splash up) and the
    // style bits. Returns true when the window exists.
    bool CreateSplashWindow(QWidget* parent, const QString& text, int timeoutMs, int style);
    // Loads the picture (an image file or resource; SVG at its own size) and sizes
    // the window to it; places it centred on the screen with kCenter. Unless one of
    // red, green and blue is -1, pixels of that colour are cut out of the window's
    // shape. Returns false when the picture cannot be loaded.
    bool LoadSplashBitmap(const QString& imagePath, int red, int green, int blue);
    // The same from an image in hand.
    bool LoadSplashImage(const QImage& image, int red, int green, int blue);
    // Shows the window (fading in with kFadeIn) and starts the hide timer once
    // the fade-in has ended.
    void ShowSplash();
    // Hides the window (fading out with kFadeOut) and deletes the object afterwards.
    void HideSplash();

    // The region of all pixels whose colour differs from transparent, built from
    // one rectangle per run of such pixels in each row; empty for a null image.
    static QRegion BuildOpaqueRegion(const QImage& image, QRgb transparent);

    int TimeoutMs() const { return m_timeout; }
    bool IsHideTimerRunning() const { return m_timerId != 0; }
    int Style() const { return m_style; }
    QPoint SplashPos() const { return {m_x, m_y}; }
    QSize BitmapSize() const { return {m_bitmapWidth, m_bitmapHeight}; }
    const QRegion& ShapeRegion() const { return m_region; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void StartHideTimer();
    void FinishHide();

    QWidget* m_parent = nullptr;
    QPixmap m_bitmap;
    QRegion m_region;
    QString m_text;
    QColor m_textColor = Qt::black;
    QFont m_font;
    QPointer<QPropertyAnimation> m_fade;  // child; the running fade-in, if any
    int m_style = 0;
    int m_timeout = 2000;
    int m_timerId = 0;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    int m_x = 0;
    int m_y = 0;
    bool m_hiding = false;
};
