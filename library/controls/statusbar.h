#pragma once
// A status bar: a recessed box holding a one-line text 2 pixels in from its
// sides. Text, colours and font set on the bar go to the inner text.

#include <memory>
#include <string>

#include "runtime/core/value.h"
#include "runtime/gui/controls/guistatic.h"

class kpcStatBar : public rt::GuiStatic {
 public:
  // Use kpStatBar: the box and its text are made in the parent by create().
  kpcStatBar(const rt::Value& parent, rt::gui::Point pos, rt::gui::Size size,
             const rt::Value& presParams, bool visible);
  std::string className() const override { return "kpcStatBar"; }

  rt::GuiStaticPtr oTxt;  // the inner text; null once the bar is destroyed

  // Makes the box and its text (options: alignment + vertical centring).
  bool create(int textOptions, const rt::Value& textFont);
  // The box takes aNew; the text {aNew.w - 4, aNew.h - 3}, staying at {2, 1}.
  void resize(rt::gui::Size aOld, rt::gui::Size aNew) override;

  // These reach the inner text; the box keeps its own colours. The caption
  // is also the tip of the box and its text (a blank one: no tip).
  void setCaption(const rt::Value& text);
  void setColorFG(long long colour);
  void setColorBG(long long colour);
  void setFontCompoundName(const std::string& name);

 protected:
  // The inner text goes with the box (it refers back to the bar).
  void released() override;

 private:
  rt::Value colours_;  // the {id, value} colour pairs the box was made with
};

// A status bar at (nRow, nCol), nColWd columns wide (pixel mode: pixels),
// created. aColor kpSetColor(); cCompName "9.MS Sans Serif"; cJust "l", "c"
// or "r" ("l"); nRowHt NIL or 0: one row.
std::shared_ptr<kpcStatBar> kpStatBar(double nRow, double nCol, const rt::Value& oParent,
                                      double nColWd, const rt::Value& aColor = {},
                                      const rt::Value& cCompName = {}, const rt::Value& cJust = {},
                                      const rt::Value& nRowHt = {}, const rt::Value& lVisible = {},
                                      const rt::Value& lClipSib = {}, const rt::Value& lOvdPx = {});
