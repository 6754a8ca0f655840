#pragma once
// KPSETVAL: the library-wide defaults behind get/set functions. Each function
// takes one optional argument, returns the value held before the call and
// changes the value only when the argument is usable.
//
// Threads: the font, parent, colour pair, browse edit-kill flag, decimal
// separators and tooltip object are one per process and guarded, so a change
// made by one thread holds for every thread from then on. The coordinate mode
// is one per thread: it is set and restored around the building of a window,
// and another thread's controls must not be placed in that mode meanwhile.

#include <memory>
#include <string>

#include "runtime/core/object.h"
#include "runtime/core/value.h"

// The library's tooltip object: shows a control's tip text near the mouse.
class kpcToolTip : public rt::Object {
 public:
  std::string className() const override { return "kpcToolTip"; }
  // Shows the tip of `control` at `mousePos` ({x, y} in the control's pixels).
  virtual void showtip(const rt::Value& control, const rt::Value& mousePos) = 0;
  // Removes the tip shown, if any.
  virtual void killtip() = 0;
  // Releases the object's window; the object is not used afterwards.
  virtual void destroy() = 0;
};

// Default compound font name ("10.Tessel Crt" at start); set by a non-empty value.
rt::Value kpSetFont(const rt::Value& cNewFont = {});
// Default parent window (NIL at start); set by a non-empty value.
rt::Value kpSetParent(const rt::Value& oNewParent = {});
// Default colour pair {foreground, background} ({16777216, -2} at start); set by
// any value but NIL.
rt::Value kpSetColor(const rt::Value& aColor = {});
// The running thread's coordinate mode ("rc" at start); set, lower-cased, by any
// text. Modes: see IsPixelMode and IsLowerLeftMode (gridcoords.h).
rt::Value kpSetCoords(const rt::Value& cType = {});
// What leaving a browse cell editor does, "save" or "cancel" (at start); set,
// lower-cased, by a text.
rt::Value kpSetBrowEditKill(const rt::Value& cFlag = {});

// The runtime's version number: the last four characters of its version text
// as a number, worked out once.
double kpHldVer();

// The application's decimal separator. NIL or "": the separator, taken from
// the locale on first use. A text contained in "OS os": the locale's
// separator. Any other text: the previous separator, and the text becomes the
// new one.
std::string kpDecSep(const rt::Value& cChar = {});

// The tooltip object or NIL. lInit true with none: starts the procedure
// "kpTTlaunch"(nShowTime, nDelay, nMaxWd, aColor) in a new thread, which makes
// the object and hands it over with kpTTHandOff; the object is kept when it
// comes within a second (NIL when no such procedure is registered). lInit
// false: the object gets killtip() and destroy() and is dropped. NIL: nothing.
rt::Value kpSetToolTip(const rt::Value& lInit = {}, const rt::Value& nShowTime = {},
                       const rt::Value& nDelay = {}, const rt::Value& nMaxWd = {},
                       const rt::Value& aColor = {});
// Called by the "kpTTlaunch" thread to hand its tooltip object to kpSetToolTip.
void kpTTHandOff(std::shared_ptr<kpcToolTip> tooltip);
