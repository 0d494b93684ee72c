// Gallery page: the splash window, as a picture and for real.
#include "GalleryPage.h"

#include "controls/CSplashWnd.h"

#include <QLabel>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

QWidget* MakePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* picture = new QLabel(page);
    // A still picture drawn at 500 by 281 from the same SVG resource that the button loads into
    // the real window.
    picture->setPixmap(QIcon(":/images/splash-picture.svg").pixmap(QSize(500, 281)));
    picture->setAlignment(Qt::AlignCenter);
    auto* show = new QPushButton("Show the splash window", page);
    show->setAccessibleName("Show the splash window");
    // Each click makes a new CSplashWnd, and nothing here keeps or deletes the pointer; the label
    // on the page says the window deletes itself.
    QObject::connect(show, &QPushButton::clicked, page, [page] {
        auto* splash = new CSplashWnd;
        // The page's top-level window is passed as the owner. The 2000 matches the label's "stays
        // 2 s".
        splash->CreateSplashWindow(page->window(), QString(), 2000, CSplashWnd::kAllStyles);
        splash->LoadSplashBitmap(":/images/splash-picture.svg", 255, 0, 255);
        splash->ShowSplash();
    });
    // The stretches above and below keep the picture, label and button centred vertically.
    layout->addStretch(1);
    layout->addWidget(picture);
    layout->addWidget(new QLabel("Fades in over 500 ms, stays 2 s, fades out over 200 ms, then deletes itself.", page),
                      0, Qt::AlignHCenter);
    layout->addWidget(show, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

const gallery::Registration reg{"Splash window", MakePage};

} // namespace
