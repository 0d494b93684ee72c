// Renders an SVG picture to a PNG file, for the PNG copies of our own artwork.
// Usage: render-svg IN.svg OUT.png [WIDTH HEIGHT] [--scale N] [--sheet CELLW CELLH COLUMNS]
// --sheet lays a horizontal strip of cells out as rows of COLUMNS cells on white,
// numbered, for looking at an image strip.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 3) {
        std::fputs("usage: render-svg IN.svg OUT.png [WIDTH HEIGHT] [--scale N]\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-svg: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QSize size = renderer.defaultSize();
    if (args.size() >= 5 && !args[3].startsWith("--")) size = QSize(args[3].toInt(), args[4].toInt());
    const qsizetype scaleAt = args.indexOf("--scale");
    if (scaleAt > 0 && scaleAt + 1 < args.size()) size *= args[scaleAt + 1].toInt();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    const qsizetype sheetAt = args.indexOf("--sheet");
    if (sheetAt > 0 && sheetAt + 3 < args.size()) {
        const int scale = scaleAt > 0 ? args[scaleAt + 1].toInt() : 1;
        const int cellW = args[sheetAt + 1].toInt() * scale;
        const int cellH = args[sheetAt + 2].toInt() * scale;
        const int columns = args[sheetAt + 3].toInt();
        const int count = image.width() / cellW;
        const int pad = 14;
        QImage sheet(columns * (cellW + pad) + pad, ((count + columns - 1) / columns) * (cellH + pad + 10) + pad,
                     QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        for (int i = 0; i < count; ++i) {
            const int x = pad + (i % columns) * (cellW + pad);
            const int y = pad + (i / columns) * (cellH + pad + 10);
            painter.drawImage(QPoint(x, y + 10), image.copy(i * cellW, 0, cellW, cellH));
            painter.drawText(QPoint(x, y + 8), QString::number(i));
        }
        painter.end();
        image = sheet;
    }
    if (!image.save(args[2])) {
        std::fprintf(stderr, "render-svg: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
