// Loading our artwork: pictures at their own size and icons cut from image strips.
#include "controls/Artwork.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace controls {

std::vector<QIcon> LoadSvgStrip(const QString& path, int count, QSize cellSize)
{
    // Sized up front so that an unreadable file still yields count entries, each a null icon.
    std::vector<QIcon> icons(static_cast<std::size_t>(count));
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return icons;
    for (int i = 0; i < count; ++i) {
        QIcon& icon = icons[static_cast<std::size_t>(i)];
        for (int scale : {1, 2}) {
            QPixmap pixmap(cellSize * scale);
            pixmap.fill(Qt::transparent);
            {
                QPainter painter(&pixmap);
                // The view box picks cell i in the SVG's own units: with 16x16 cells, cell 2 spans
                // x 32 to 48.
                renderer.setViewBox(QRectF(i * cellSize.width(), 0, cellSize.width(), cellSize.height()));
                // The cell fills the whole pixmap, so at scale 2 a 16x16 cell becomes 32x32
                // pixels.
                renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(cellSize * scale)));
            }
            // The ratio gives both pixmaps the same logical size, so the icon can choose the
            // sharper one.
            pixmap.setDevicePixelRatio(scale);
            icon.addPixmap(pixmap);
        }
    }
    return icons;
}

QImage LoadPicture(const QString& path, qreal scale)
{
    // Only the suffix decides. Other files are read by QImageReader, which gives a null image on
    // failure.
    if (!path.endsWith(".svg", Qt::CaseInsensitive)) return QImageReader(path).read();
    QSvgRenderer renderer(path);
    // An SVG without its own size has nothing to scale, so it also gives a null image.
    if (!renderer.isValid() || renderer.defaultSize().isEmpty()) return {};
    QImage image(renderer.defaultSize() * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace controls
