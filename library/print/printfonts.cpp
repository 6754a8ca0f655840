// The engine's fonts: compound names, bold/italic/underscore switches, the
// condensed and elite Courier New sizes with their pitches, code page, colour.
#include <string>

#include "library/print/kpcprn3.h"
#include "library/util/numbers.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"

namespace {

constexpr char kDefaultFont[] = "12.Courier New";

// Column pitch of Courier New at the sizes the library uses; 0 for others.
double CourierPitch(double size) {
  if (size == 7) return 15.25;
  if (size == 10) return 21.18;
  if (size == 12) return 25.41;
  return 0;
}

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

// Builds a whole new font, as each style change does, and selects it on the surface. It uses oPS
// unchecked, so callers test ready() first. The pitches and cBold, cItal and cUnder are left to
// the caller.
void kpcPrn3::useFont(const std::string& family, double size, bool bold, bool italic, bool underscore,
                      bool codePage) {
  auto font = std::make_shared<rt::GuiFont>();
  font->setFamilyName(family);
  font->setNominalPointSize(size);
  font->setBold(bold);  // not bold: weight class 400
  font->setItalic(italic);
  font->setUnderscore(underscore);
  if (codePage && !rt::Empty(nCodePage)) font->setCodePage(nCodePage.intOr(1));
  font->create();
  oFont = font;
  oPS->setFont(oFont);
}

// Size 7 sets nQpt and nLpt to 15.25, and nPt too when lAutoPt is on. A size without a known
// pitch, such as 9, leaves all three as they were.
void kpcPrn3::courierPitch(double size) {
  const double pitch = CourierPitch(size);
  if (pitch == 0) return;
  nQpt = nLpt = pitch;
  if (lAutoPt.logicalOr(false)) nPt = pitch;
}

// Returns the font before, its nominal size joined to the compound name from the first dot on, as
// in "12.Courier New". In ASCII mode or without a printer that is all it does.
std::string kpcPrn3::newFont(const rt::Value& cCompName) {
  RT_PROC("kpcPrn3:newFont");
  std::string old;
  if (oFont) {
    const std::string compound = oFont->compoundName();
    old = kpStrnum(rt::Value(oFont->nominalPointSize())) + compound.substr(compound.find('.'));
  }
  const std::string name = cCompName.isText() ? cCompName.text() : kDefaultFont;
  if (lAscii || !ready()) return old;
  // The styles are found as words in the name, and case matters: "10.Arial Bold" is bold,
  // "10.Arial bold" is not.
  const bool bold = Contains(name, "Bold");
  const bool italic = Contains(name, "Italic");
  const bool underscore = Contains(name, "Underscore");
  cBold = bold ? "on" : "off";
  cItal = italic ? "on" : "off";
  cUnder = underscore ? "on" : "off";
  rt::GuiFont parsed;
  // A name that cannot be parsed falls back to the default family and size, but keeps the styles
  // found above.
  if (!parsed.configure(name)) parsed.configure(kDefaultFont);
  useFont(parsed.familyName(), parsed.nominalPointSize(), bold, italic, underscore, true);
  if (Contains(parsed.familyName(), "Courier New")) courierPitch(parsed.nominalPointSize());
  return old;
}

// The two other styles are read from the current font, so switching one keeps them. NIL changes
// nothing, and a style other than 'B' or 'I' means underscore.
void kpcPrn3::switchStyle(char style, const rt::Value& cMode) {
  if (lAscii || cMode.isNil() || !ready()) return;
  const bool on = SwitchOn(cMode);
  bool bold = oFont->bold(), italic = oFont->italic(), underscore = oFont->underscore();
  std::string& recorded = style == 'B' ? cBold : style == 'I' ? cItal : cUnder;
  (style == 'B' ? bold : style == 'I' ? italic : underscore) = on;
  recorded = on ? "on" : "off";
  useFont(oFont->familyName(), oFont->nominalPointSize(), bold, italic, underscore, true);
}

void kpcPrn3::setBold(const rt::Value& cMode) { switchStyle('B', cMode); }
void kpcPrn3::setItal(const rt::Value& cMode) { switchStyle('I', cMode); }
void kpcPrn3::setUnder(const rt::Value& cMode) { switchStyle('U', cMode); }

// Off means 12 point, not the size used before, and both ways the family becomes Courier New.
// setCond("on") gives size 7 and pitch 15.25, setCond("off") size 12 and 25.41.
void kpcPrn3::switchCourier(double onSize, const rt::Value& cMode) {
  if (lAscii || cMode.isNil() || !ready()) return;
  const double size = SwitchOn(cMode) ? onSize : 12;
  useFont("Courier New", size, oFont->bold(), oFont->italic(), oFont->underscore(), true);
  courierPitch(size);
}

void kpcPrn3::setCond(const rt::Value& cMode) { switchCourier(7, cMode); }
void kpcPrn3::setElite(const rt::Value& cMode) { switchCourier(10, cMode); }

// Only records the page: the current font stays as it is, and the next one built with a code page
// takes it up.
rt::Value kpcPrn3::setCodePage(const rt::Value& n) {
  const rt::Value old = nCodePage;
  if (!rt::Empty(n)) nCodePage = n;
  return old;
}

// Without a number, -1 is passed on in place of a colour. The surface answers with an array, whose
// first element is the colour returned.
rt::Value kpcPrn3::setColor(const rt::Value& nColor) {
  if (!ready()) return rt::Value();
  const rt::Value previous = oPS->setColor(nColor.isNumber() ? nColor : rt::Value(-1));
  return previous.array()->get(1);
}
