// Splash window: the opaque region, placement, fades and self-deletion.
#include "controls/CSplashWnd.h"

#include <QPointer>
#include <QScreen>
#include <QtTest>

namespace {

// The colour the tests pass as the transparent key (red 255, green 0, blue 255 in the LoadSplash
// calls); kBlue stands for any opaque pixel.
const QRgb kMagenta = qRgb(255, 0, 255);
const QRgb kBlue = qRgb(20, 60, 200);

// An image from rows of characters: 'm' magenta, anything else opaque.
QImage Picture(const QStringList& rows)
{
    // Width comes from the first row and height from the row count, so every row must be at least
    // as long as the first or rows[y][x] reads past its end.
    QImage image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, rows[y][x] == u'm' ? kMagenta : kBlue);
    return image;
}

} // namespace

class SplashWndTest : public QObject {
    Q_OBJECT
private slots:
    // Each expected region is the union of one-pixel-high runs of opaque pixels, row by row.
    void opaqueRegionLeavesOutTheTransparentColour_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QRegion>("expected");
        QTest::newRow("no magenta: the whole rectangle") << QStringList{"ooo", "ooo"} << QRegion(0, 0, 3, 2);
        QTest::newRow("magenta corners cut away")
            << QStringList{"mooom", "ooooo", "mooom"}
            << (QRegion(1, 0, 3, 1) + QRegion(0, 1, 5, 1) + QRegion(1, 2, 3, 1));
        // A run that reaches the last column must still be closed: row "mmmo" gives only the pixel
        // at (3, 1).
        QTest::newRow("opaque last column after magenta: a one-pixel run")
            << QStringList{"mmmm", "mmmo"} << QRegion(3, 1, 1, 1);
        // In "omom" the runs are x 0 and x 2; the trailing magenta at x 3 opens no run.
        QTest::newRow("magenta last column after a run is left out")
            << QStringList{"ooom", "omom"} << (QRegion(0, 0, 3, 1) + QRegion(0, 1, 1, 1) + QRegion(2, 1, 1, 1));
        // With every pixel magenta nothing is left, so the expected value is the empty QRegion.
        QTest::newRow("all magenta: empty") << QStringList{"mm", "mm"} << QRegion();
    }
    void opaqueRegionLeavesOutTheTransparentColour()
    {
        QFETCH(QStringList, rows);
        QFETCH(QRegion, expected);
        QCOMPARE(CSplashWnd::BuildOpaqueRegion(Picture(rows), kMagenta), expected);
    }

    void loadsAndPlacesThePicture()
    {
        QPointer<CSplashWnd> splash = new CSplashWnd;
        // A timeout of 0 keeps the window up, so the picture can be swapped and measured here
        // without it deleting itself.
        QVERIFY(splash->CreateSplashWindow(nullptr, QString(), 0, CSplashWnd::kCenter));
        // A missing resource is refused; the next call then loads a real picture.
        QVERIFY(!splash->LoadSplashBitmap(":/images/no-such-picture.svg", 255, 0, 255));
        QVERIFY(splash->LoadSplashBitmap(":/images/splash-picture.svg", 255, 0, 255));
        QCOMPARE(splash->BitmapSize(), QSize(500, 281));
        // Our picture holds no magenta, so its shape is the whole rectangle.
        QCOMPARE(splash->ShapeRegion(), QRegion(0, 0, 500, 281));
        // Centred on the primary screen with integer division: on a 1920 x 1080 screen at the
        // origin, (1920 - 500) / 2 = 710 and (1080 - 281) / 2 = 399.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(splash->SplashPos(),
                 QPoint(screen.x() + (screen.width() - 500) / 2, screen.y() + (screen.height() - 281) / 2));

        // A picture wider than the screen is placed partly off it; -1 means no cut-out.
        const QImage huge(screen.width() + 101, 10, QImage::Format_RGB32);
        // A red channel of -1 gives no key colour, so no pixel is cut out and the shape stays
        // empty.
        QVERIFY(splash->LoadSplashImage(huge, -1, 0, 255));
        // C++ integer division truncates toward zero, so (-101) / 2 is -50 and the window starts
        // 50 pixels left of the screen.
        QCOMPARE(splash->SplashPos().x(), screen.x() + (-101) / 2);
        QVERIFY(splash->ShapeRegion().isEmpty());
        delete splash;
    }

    void hidesAfterItsTimeoutAndDeletesItself()
    {
        QWidget frame;
        QPointer<CSplashWnd> splash = new CSplashWnd;
        // A 30 ms timeout and a parent frame; the splash still has to come out as its own
        // top-level window.
        splash->CreateSplashWindow(&frame, QString(), 30, CSplashWnd::kCenter);
        splash->LoadSplashImage(Picture({"mooom", "ooooo"}), 255, 0, 255);
        splash->ShowSplash();
        QVERIFY(splash->isVisible());
        QVERIFY(splash->isWindow());
        QVERIFY(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The window takes the picture's size, 5 x 2 here.
        QCOMPARE(splash->size(), QSize(5, 2));
        // QPointer turns null once the widget is deleted, so this waits for the self-deletion
        // after the timeout.
        QTRY_VERIFY(splash.isNull());
    }

    // The time-out starts once the picture is fully shown, not with the fade-in:
    // a time-out shorter than the fade still shows the whole picture.
    void fadesInFullyThenWaitsItsTimeoutAndFadesOut()
    {
        QPointer<CSplashWnd> splash = new CSplashWnd;
        // 100 ms is shorter than the fade, which is what this test needs.
        splash->CreateSplashWindow(nullptr, "Loading", 100, CSplashWnd::kAllStyles);
        splash->LoadSplashImage(Picture({"ooo"}), 255, 0, 255);
        splash->ShowSplash();
        QVERIFY(splash->windowOpacity() < 0.5);  // starts transparent
        // During the fade-in the hide timer has not started yet.
        QVERIFY(!splash->IsHideTimerRunning());
        QTRY_VERIFY(splash->windowOpacity() > 0.1);
        // Up to 3 s for the fade-in to reach full opacity, at which point the timer must be
        // running.
        QTRY_COMPARE_WITH_TIMEOUT(splash->windowOpacity(), 1.0, 3000);
        QVERIFY(splash->IsHideTimerRunning());
        QVERIFY(splash->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 3000);
    }

    void zeroTimeoutKeepsItUpUntilHidden()
    {
        QPointer<CSplashWnd> splash = new CSplashWnd;
        // Timeout 0 and style 0: no timer is armed.
        splash->CreateSplashWindow(nullptr, QString(), 0, 0);
        splash->LoadSplashImage(Picture({"o"}), 255, 0, 255);
        splash->ShowSplash();
        // 50 ms is longer than the timeouts above, yet the window must still exist.
        QTest::qWait(50);
        QVERIFY(!splash.isNull());
        QVERIFY(splash->isVisible());
        // Hiding takes effect at once; the deletion follows later from the event loop.
        splash->HideSplash();
        QVERIFY(!splash->isVisible());
        QTRY_VERIFY(splash.isNull());
    }
};

QTEST_MAIN(SplashWndTest)
#include "test_SplashWnd.moc"
