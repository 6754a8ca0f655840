#pragma once
// The image button: a push button the library draws out of statics. The
// button is a static whose frame gives the look (raised, pressed, or flat:
// no frame until the pointer rests on it); inside it lie the face, an
// optional bitmap or icon, and an optional caption under it. It never takes
// the keyboard focus: the mouse alone works it. A release after a press runs
// the action once; the button dispatches no events of its own meanwhile.

#include <atomic>
#include <memory>
#include <string>

#include "runtime/core/value.h"
#include "runtime/gui/controls/guistatic.h"

// kpITbttn's arguments, NIL taking the defaults named.
struct ITbttnArgs {
  double nRow = 0, nCol = 0;  // top row and left column; pixel mode: x and y
  rt::Value oParent;          // kpSetParent()
  rt::Value nRowHt;           // rows (pixel mode: pixels); 0
  rt::Value nColWd;           // columns (pixel mode: pixels); 0
  rt::Value bAction;          // evaluated with (NIL, NIL, button) on a release after a press
  rt::Value cCaption;         // " "; empty or blank: no caption
  rt::Value nCapHtPx;         // caption height in pixels; 12
  rt::Value aColor;           // {foreground, background}; kpSetColor()
  rt::Value cCompName;        // caption font; "8.MS Sans Serif"
  rt::Value xImage;           // resource number, {normal, disabled}, or empty for none
  rt::Value cImageType;       // "BMP" (bitmaps) or "ICO" (icons), any case; "BMP"
  rt::Value nImgWdPx;         // image size in pixels; 0 (a bitmap then takes its own)
  rt::Value nImgHtPx;
  rt::Value lFlat;            // flat style; false
  rt::Value nTopAdjPx;        // pixels image and caption move down; 0
  rt::Value nMidAdjPx;        // extra pixels between image and caption; 0
  rt::Value nImgHzAdjPx;      // pixels the image moves right; 0
  rt::Value lClipSib;         // true
  rt::Value lVisible;         // true
  rt::Value nTnsClr;          // transparent colour of the bitmaps loaded; -6
  rt::Value aMenuBtn;         // {menu items, width px, font size, top adjustment, caption shift}: a drop button
  rt::Value nTxtHzAdjPx;      // pixels the caption moves right; 0
  rt::Value lOvdPx;           // rows and columns even in a pixel mode
};

class kpcITbttn : public rt::GuiStatic {
 public:
  // Use kpITbttn: it builds the parts after the button exists.
  kpcITbttn(const rt::Value& parent, rt::gui::Point pos, rt::gui::Size size,
            const rt::Value& presParams, bool visible);
  std::string className() const override { return "kpcITbttn"; }

  // States (nState).
  static constexpr int kFlatAtRest = 0;
  static constexpr int kRaised = 1;
  static constexpr int kPressed = -1;

  rt::Value bAction;
  int nState = kRaised;
  bool lFlat = false;
  bool lDisabled = false;      // the mouse callbacks are detached: presses are ignored
  double aSize[2] = {0, 0};    // {width, height} in pixels as computed, fractions kept
  rt::Value oPar;              // the parent; the drop button lies on it
  rt::Value aImages;           // {normal, disabled}: bitmaps, resource numbers, or 0
  rt::GuiStaticPtr oBstat;     // the face
  rt::GuiStaticPtr oIstat;     // the image; null without one
  rt::GuiStaticPtr oTstat;     // the caption, a child of the face; null without one
  rt::Value nTnsClr;
  std::string cImageType;      // upper case
  rt::Value cTip;              // the tooltip text, set by the caller; NIL: none
  rt::Value aMenuItems;        // the drop menu's items
  std::shared_ptr<kpcITbttn> oDropBtn;
  // One flag for every image button: a flat button is raised by the pointer.
  static std::atomic<bool> lFlag;

  // Builds the face, the image and the caption, attaches the mouse
  // callbacks and makes the drop button. REQUIRES: created.
  void build(const ITbttnArgs& args, double nRowHt, double nColWd);

  // Press (LbDown): the pressed look, image and caption a pixel right and
  // down; a button that is not flat captures the mouse. Ignored while disabled.
  void lbDown(rt::gui::Point pos) override;
  // Release (LbUp) after a press: the raised look, the tip removed, the
  // capture released, then the action, unless it is still running. A flat
  // button goes flat again unless the action returned exactly "xx".
  void lbUp(rt::gui::Point pos) override;
  // Pointer motion (switch): raises a flat button at rest (while no other is
  // raised), flattens or cancels a press when the pointer leaves, and shows
  // or removes the tip. Edges count as inside.
  void Switch(rt::gui::Point aPos);
  // Back to the flat look at rest, without capture; no button is raised.
  void flatten();
  // Detach the callbacks and show the disabled image and caption (disable),
  // or the reverse (enable); the state and frame stay.
  void disable();
  void enable();
  // Detach or attach the mouse callbacks of the button and its parts.
  void clearCB();
  void setCB();
  // A text: the caption's (with a caption). A number or {normal, disabled}:
  // new images (with an image); a number shows at once, a pair at the next
  // disable or enable. Anything else resets aImages to {0, 0}.
  void setCaption(const rt::Value& xCap);
  // Makes the drop button right of this one; completes aMenuBtn in the
  // caller's array to {items, 12, 10, 5, 2} where elements are NIL or missing.
  kpcITbttn& dropBtn(double nRow, double nCol, double nRowHt, double nColWd, const rt::ArrayPtr& aMenuBtn);
  // Pops the drop menu up at aPos ({x, y} in oOwner's pixels); true.
  bool popMenu(const rt::Value& oOwner, const rt::Value& aPos);

 protected:
  // The drop button and the menu go with the button; the parts' callbacks
  // refer back to it.
  void released() override;

 private:
  // The image and caption at rest (false) or pressed one pixel right and down.
  void placeParts(bool pressed);
  void showFrame(int staticType);
  // {bitmap or number, second} for an image argument of the button's type.
  rt::Value imagesOf(const rt::Value& xImage) const;
  // The tooltip object's showtip or killtip, when there is a tip and an object.
  void showTip(bool show, rt::gui::Point aPos);

  rt::gui::Point aIpos1, aIpos2, aTpos1, aTpos2;
  bool lImg = false, lTxt = false;
  bool lOk = true;  // false while the action runs
  rt::Value oMenu;  // the drop menu last popped up
};

using kpcITbttnPtr = std::shared_ptr<kpcITbttn>;

// Makes the button, realises it with its parts and returns it.
kpcITbttnPtr kpITbttn(const ITbttnArgs& args);
