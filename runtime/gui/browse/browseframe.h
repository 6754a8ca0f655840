#pragma once
// What a browse hands to its widget to paint: texts, colours and places,
// all worked out in the browse's runtime thread. The widget runs no program
// code and reads no data; it paints the latest frame. Places are pixels from
// the widget's top-left corner, y down (the widget's own measure).

#include <string>
#include <vector>

#include "runtime/graphics/image.h"

namespace rt::gui {

// The picture of an image column's cell: at most one of these is set.
// Standard and file type icons are the toolkit's, so the widget asks for
// them in its own thread.
struct FrameImage {
  gfx::Image pixels;   // a resource image or a bitmap
  int systemIcon = 0;  // a system icon number
  std::string file;    // the native path of a file or folder: its type icon
  bool smallIcon = false;  // the file's small type icon rather than the large one
};

struct FrameCell {
  std::string text;  // Windows-1252
  long long foreground = 0;
  long long background = 0;
  FrameImage image;  // in an image column
};

struct FrameColumn {
  int x = 0;  // left edge on the widget
  int width = 0;
  int clipLeft = 0;  // the column shows only between these edges
  int clipRight = 0;
  std::vector<std::string> heading;  // one text a heading line
  long long headingForeground = 0;
  long long headingBackground = 0;
  int headingAlign = 0;  // 0 left, 1 centre, 2 right
  int dataAlign = 0;
  bool images = false;  // the cells show their images (centred), not texts
  std::vector<FrameCell> cells;  // one a filled row, from the top
};

struct BrowseFrame {
  std::string font;  // compound name
  int headingHeight = 0;
  int rowHeight = 0;
  int dataBottom = 0;  // the lowest pixel row of the data area + 1
  long long background = 0;
  std::vector<FrameColumn> columns;
  int cursorRow = 0;     // 1-based; 0 for none
  int cursorColumn = 0;  // index into columns + 1; 0 for the whole row
  long long hiliteForeground = 0, hiliteBackground = 0;            // with the focus
  long long hiliteBlurForeground = 0, hiliteBlurBackground = 0;  // without
  bool rowLines = false;
  bool columnLines = false;
  bool vScroll = false;
  int vValue = 0;  // 0 to 100
  bool hScroll = false;
  int hValue = 0;
  int hMaximum = 0;
};

}  // namespace rt::gui
