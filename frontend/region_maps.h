#pragma once
// The small region maps shown above the viewpoint panel: simple outline maps painted in code.

#include <QImage>
#include <QSize>

namespace kestal {

enum class RegionMap { Japan, Alps, Hispaniola, Madagascar };

QImage PaintRegionMap(RegionMap region, QSize size);

} // namespace kestal
