#pragma once
// A browse column: a heading and a data area (two cell groups, which a
// subclass may replace before create()), the block that gives a row's value,
// an optional colour block, and the presentation parameters of the column.
//
// Presentation parameters a column reads (numbers are colours):
//   101/102 heading foreground/background    103/104 heading/row height, pixels
//   110 heading alignment, 121 data alignment (1 centre, 2 right, else left)
//   116 width in characters of the browse's font   123 heading line 1
//   2/4 data foreground/background (else the browse's)
//
// Threads: belongs to the runtime thread of its browse.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/gui/browse/guicellgroup.h"
#include "runtime/gui/geometry.h"

namespace rt {

class GuiBrowse;

namespace colpp {
constexpr int kHeadingForeground = 101;
constexpr int kHeadingBackground = 102;
constexpr int kHeadingHeight = 103;
constexpr int kRowHeight = 104;
constexpr int kHeadingAlign = 110;
constexpr int kWidth = 116;
constexpr int kDataAlign = 121;
constexpr int kHeading = 123;
constexpr int kAlignCentre = 1;
constexpr int kAlignRight = 2;
}  // namespace colpp

class GuiColumn : public Object {
 public:
  // The arguments of a window; a column made with a NIL parent gets the
  // browse it is added to. `size.w` 0: the width comes from 116 or the data.
  GuiColumn(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
            gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  std::string className() const override { return "GuiColumn"; }

  // Evaluated without arguments with the row's record current: the cell's value.
  Value dataLink;
  // Evaluated with a cell's value: {foreground, background} (either NIL) or NIL.
  Value colorBlock;
  // What the cells show (type): their values as text, or the images their
  // values name: an icon or bitmap by resource number or a GuiBitmap; a
  // system icon by number; the type icon of the file a text names.
  static constexpr int kText = 0;
  static constexpr int kIcon = 1;
  static constexpr int kBitmap = 2;
  static constexpr int kSystemIcon = 3;
  static constexpr int kFileIcon = 5;
  static constexpr int kSmallFileIcon = 6;
  int type = kText;
  // Whether the cells show images rather than their values as text.
  bool showsImages() const { return type != kText; }
  // The two cell groups; replaceable until create().
  GuiCellGroupPtr heading;
  GuiCellGroupPtr dataArea;

  // Realises the column with its cell groups and adds it to its parent
  // browse (given here or to the constructor), if it has one. Returns true.
  virtual bool create(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
                      gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  bool created() const { return created_; }

  // Sets parameter `id` and returns its previous value (NIL when unset).
  Value setPresParam(int id, const Value& value);
  Value presParam(int id) const;
  Value presParams() const;

  // Position in the browse (see GuiBrowse for which origin) and size.
  gui::Point currentPos() const { return pos_; }
  gui::Size currentSize() const { return size_; }
  // A new width (and height, which the browse decides); the browse shows it
  // after arrangeColumns().
  void setSize(gui::Size size);
  // Whether the width was given (by setSize, the constructor or 116).
  bool hasWidth() const { return size_.w > 0; }

  // The browse this column was added to; null before.
  std::shared_ptr<GuiBrowse> browse() const { return browse_.lock(); }
  // The heading and the data area, in that order (the data area last).
  Value children() const;
  Value self() { return Value(shared_from_this()); }

 private:
  friend class GuiBrowse;
  // The browse adds the column and places it.
  void attach(const std::shared_ptr<GuiBrowse>& browse);
  // Its place and height; the width is the column's own.
  void place(gui::Point pos, int height) { pos_ = pos, size_.h = height; }

  std::weak_ptr<GuiBrowse> browse_;
  std::weak_ptr<GuiBrowse> parent_;  // the browse given to the constructor
  std::vector<std::pair<int, Value>> presParams_;
  gui::Point pos_;
  gui::Size size_;
  bool created_ = false;
};

using GuiColumnPtr = std::shared_ptr<GuiColumn>;

}  // namespace rt
