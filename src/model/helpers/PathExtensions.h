#pragma once

#include <QPainterPath>

#include <optional>

// A new path with the same elements whose last subpath is closed unless it ended on a move; nothing for
// a path without elements. The charts hand such closed outlines to their shape layers.
std::optional<QPainterPath> CGPath(const QPainterPath& path);
