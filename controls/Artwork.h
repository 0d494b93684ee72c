// Loading our artwork: pictures at their own size and icons cut from image strips.
#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

namespace controls {

// Cuts the SVG at path into count cells of cellSize, left to right, each rendered
// at 1x and 2x so that it stays sharp on high-density screens. A missing or broken
// file gives count null icons.
std::vector<QIcon> LoadSvgStrip(const QString& path, int count, QSize cellSize);

// A picture file: SVG rendered at its own width and height times scale on a
// transparent background (the image's device pixel ratio is scale), any other
// image format read as it is. A null image when the file cannot be read.
QImage LoadPicture(const QString& path, qreal scale = 1.0);

} // namespace controls
