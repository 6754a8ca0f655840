// A presentation space: a page measured in page units (12 = 0.1 mm, origin
// lower-left, y up) bound to a device, with attributes, a font, drawing
// primitives and retained segments. Everything drawn is recorded in display
// lists, so a page looks the same on a window, a bitmap, a printer or a PDF.
//
// Attribute arrays (1-based, as the program sees them); a NIL element in a
// set leaves that attribute as it is, and every set returns the complete
// previous array:
//   string {colour, background colour, mix mode, background mix, baseline
//           direction {dx, dy}}
//   line   {colour, mix mode, width, type}
//   area   {colour, background colour, mix mode, background mix, pattern}
// Colours are colour numbers; mix modes 13 overpaint, 7 exclusive-or (only
// where the device can: bitmaps and windows); line types 0 solid, 1 dash,
// 2 dot, 3 dash-dot, 4 dash-dot-dot; patterns 0 solid, 65536 hollow,
// 1000-1007 dense 1-8, 1008 diagonal 2, 1009 diagonal 4, 1010 halftone,
// 131072 + hatch 0-5 (horizontal, vertical, falling, rising, cross,
// diagonal cross).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/object.h"
#include "runtime/graphics/device.h"
#include "runtime/graphics/displaylist.h"
#include "runtime/graphics/image.h"

namespace rt {

class GuiFont;

class GuiPresSpace : public Object {
 public:
  static constexpr int kPageUnitTenthMm = 12;

  GuiPresSpace();
  ~GuiPresSpace() override;
  std::string className() const override { return "GuiPresSpace"; }

  // Binds the space to `device` (may be null: drawing then goes nowhere)
  // with a page of `pageWidth` x `pageHeight` page units. The view port
  // becomes the page at its natural size on the device, and the mode 1 on a
  // window, 0 elsewhere. Only page unit 12 exists: any other returns false.
  bool create(std::shared_ptr<gfx::Device> device, double pageWidth, double pageHeight,
              int pageUnit = kPageUnitTenthMm);
  // Binds to another device keeping the page, attributes, font and segments;
  // view port and mode are reset as by create().
  void configure(std::shared_ptr<gfx::Device> device);
  // Hands pending drawing to the device, unbinds and frees every segment.
  void destroy();
  gfx::Device* device() const { return device_.get(); }

  double pageWidth() const { return page_->pageWidth(); }
  double pageHeight() const { return page_->pageHeight(); }
  void setPageSize(double width, double height);

  // The device rectangle (pixels from its lower-left corner) onto which
  // the page is scaled. Setting returns the previous one. Drawing already
  // handed to a printer or bitmap keeps the view port it was drawn under;
  // a window shows its whole retained drawing under the current one.
  const gfx::ViewPort& viewPort() const { return viewPort_; }
  gfx::ViewPort setViewPort(const gfx::ViewPort& viewPort);

  int mode() const { return mode_; }
  void setMode(int mode) { mode_ = mode; }

  // Attribute sets: see the top of this file. A non-array only queries.
  Value setAttrString(const Value& attributes);
  Value setAttrLine(const Value& attributes);
  Value setAttrArea(const Value& attributes);
  // Sets the foreground (string, line and area colour) and, when not NIL,
  // the background colour; NIL leaves a colour as it is. Returns the
  // previous {foreground, background}.
  Value setColor(const Value& foreground, const Value& background = Value());

  // Makes `font` the font of later text (null: the default font) and
  // returns the previous one (null when it was the default).
  std::shared_ptr<GuiFont> setFont(std::shared_ptr<GuiFont> font);
  const std::shared_ptr<GuiFont>& font() const { return font_; }

  // Draws `text` (Windows-1252) with the left end of its baseline at (x, y),
  // in the current font and string attributes. The current position moves
  // to the end of the baseline.
  void stringAt(double x, double y, std::string_view text);
  // The corners of `text` drawn at (0, 0) in the current font and string
  // attributes: {{LT}, {LB}, {RT}, {RB}}, each {x, y} in page units.
  Value queryTextBox(std::string_view text) const;
  // A line from (x1, y1) to (x2, y2); the current position moves to its end.
  void line(double x1, double y1, double x2, double y2);
  // A line from the current position to (x, y), which becomes current.
  void lineTo(double x, double y);
  // A rectangle from its lower-left to its upper-right corner: mode 1 fill
  // (area attributes), 2 outline (line attributes), 3 both; corners rounded
  // with the radii when they are greater than 0. On a window, an opaque
  // filled box over the whole page ends the retained drawing it covers.
  void box(double x1, double y1, double x2, double y2, int mode = 2, double radiusX = 0, double radiusY = 0);
  // `image` scaled into `target`; a non-empty `source` (image pixels from
  // its lower-left corner) picks part of it.
  void drawImage(const gfx::Image& image, const gfx::Rect& target, const gfx::Rect& source = {});
  // Draws `drawing`, made in this space's page units, as one piece (a
  // played metafile, for one). Null draws nothing.
  void drawRecording(std::shared_ptr<const gfx::DisplayList> drawing);

  // Opens a retained segment and returns its id (from 1): drawing is
  // recorded in it, and not shown, until segClose(). An open segment is
  // closed first.
  int segOpen();
  // Closes the open segment; does nothing when none is open.
  void segClose();
  // Replays segment `id` onto the device (or into the open segment) under
  // the view port in force. False for an unknown or still open id.
  bool segDraw(int id);
  // The recorded drawing of segment `id`, or null.
  std::shared_ptr<const gfx::DisplayList> segment(int id) const;

 private:
  void record(gfx::Op op);
  void bind(std::shared_ptr<gfx::Device> device);
  void unbind();
  void flushToPaintDevice();
  gfx::ViewPort naturalViewPort() const;
  gfx::Pen currentPen() const;
  gfx::Fill currentFill() const;
  gfx::FontAttributes currentFont() const;
  std::pair<double, double> baselineDirection() const;

  std::shared_ptr<gfx::Device> device_;
  gfx::ViewPort viewPort_;
  int mode_ = 0;
  // Drawing bound for the device and not yet handed over (printer, bitmap),
  // or retained and shown (window). Replaced, never changed, once handed to
  // a window.
  std::shared_ptr<gfx::DisplayList> page_;
  std::array<Value, 5> stringAttrs_;
  std::array<Value, 4> lineAttrs_;
  std::array<Value, 5> areaAttrs_;
  std::shared_ptr<GuiFont> font_;
  double currentX_ = 0;
  double currentY_ = 0;
  // Set when a text starts at the current position, which is then its end.
  std::optional<gfx::TextOp> textAtCurrent_;
  std::map<int, std::shared_ptr<gfx::DisplayList>> segments_;
  int openSegment_ = 0;  // 0: none
  int lastSegment_ = 0;
};

}  // namespace rt
