#pragma once

#include <QColor>
#include <QImage>

#include <optional>

// A new image turned counter-clockwise by 90, 180 or 270 degrees (any other angle is an assertion
// failure); a quarter turn swaps width and height.
QImage rotateBy(const QImage& image, float degrees);
// A copy whose opaque pixels take the colour while its transparency stays; a plain copy without colour.
QImage tintWithColor(const QImage& image, const std::optional<QColor>& color);
