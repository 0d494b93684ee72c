// Icons cut from a horizontal strip of equal cells drawn as one SVG picture.
#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

#include <vector>

namespace controls {

// Cuts the SVG at path into count cells of cellSize, left to right, each rendered
// at 1x and 2x so that it stays sharp on high-density screens. A missing or broken
// file gives count null icons.
std::vector<QIcon> LoadSvgStrip(const QString& path, int count, QSize cellSize);

} // namespace controls
