// Shows every control on its own with sample data, one tab per control.
// Usage: controls-gallery [--shot DIR]  (--shot saves one PNG per page and quits)
#include "GalleryPage.h"

#include "controls/PlainTextGuard.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace gallery {
std::vector<Page>& Pages()
{
    static std::vector<Page> pages;
    return pages;
}
} // namespace gallery

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    controls::InstallPlainTextGuard(app);
    QApplication::setApplicationName("Lumeris controls gallery");

    auto pages = gallery::Pages();
    std::sort(pages.begin(), pages.end(),
              [](const auto& a, const auto& b) { return a.title < b.title; });
    QTabWidget tabs;
    tabs.setWindowTitle("Lumeris controls gallery");
    for (const auto& page : pages) tabs.addTab(page.make(), page.title);
    tabs.resize(1100, 750);
    tabs.show();

    const QStringList args = QApplication::arguments();
    const qsizetype shot = args.indexOf("--shot");
    if (shot >= 0 && shot + 1 < args.size()) {
        const QString dir = args[shot + 1];
        QDir().mkpath(dir);
        QTimer::singleShot(1500, [&] {
            for (int i = 0; i < tabs.count(); ++i) {
                tabs.setCurrentIndex(i);
                // Pages that draw asynchronously (web views) need a moment once shown.
                QEventLoop settle;
                QTimer::singleShot(400, &settle, &QEventLoop::quit);
                settle.exec();
                QString name = tabs.tabText(i).toLower().replace(' ', '-');
                tabs.grab().save(dir + '/' + name + ".png");
            }
            QApplication::quit();
        });
    }
    return QApplication::exec();
}
