// Plays an enhanced metafile into a display list. What is drawn: lines,
// rectangles, rounded rectangles, ellipses, polylines, polygons and Bezier
// curves (32- and 16-bit point forms) with solid, dashed or hatched pens and
// brushes, path brackets, text in the metafile's fonts, and bitmaps
// (device-independent, copied unchanged). The device context follows the
// mapping modes, window and viewport, world transform, SaveDC and
// RestoreDC; clipping by rectangles. Clipping by other shapes, palettes,
// pattern brushes and raster operations other than copying are not drawn;
// unknown records are skipped.
#pragma once

#include "runtime/graphics/displaylist.h"
#include "runtime/graphics/emffile.h"

namespace rt::gfx::emf {

// Adds the drawing of `file` to `out`, its picture (the header's frame, or
// its bounds when the frame is empty) scaled onto `target` (page units,
// {left, bottom, right, top}). An empty file adds nothing.
void Play(const File& file, const Rect& target, DisplayList& out);

}  // namespace rt::gfx::emf
