/*
 * Writes boxes and separators as character output, in line-drawing characters or ASCII
 * look-alikes. One flag, shared by all threads under a mutex, makes the choice; the drawing
 * functions read it through a helper that turns any non-logical value into plain mode and stores
 * that. The password prompt is passed on to the masked popup.
 */
#include "library/popups/textmodeboxes.h"

#include <mutex>

#include "library/popups/textprompts.h"
#include "runtime/core/callstack.h"
#include "runtime/core/text.h"
#include "runtime/os/console.h"

namespace {

// Code page 437 line-drawing characters.
constexpr char kSingleVertical = '\xB3';     // 179
constexpr char kDoubleVertical = '\xBA';     // 186
constexpr char kSingleHorizontal = '\xC4';   // 196
constexpr char kDoubleHorizontal = '\xCD';   // 205
// Index 0 is the top left corner, 1 top, 2 top right, 3 right, 4 bottom right, 5 bottom, 6 bottom
// left, 7 left; a ninth character is the fill.
const std::string kSingleBox = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
const std::string kDoubleBox = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
const std::string kPlainSingle = "+-+|+-+| ";
const std::string kPlainDouble = "+=+|+=+| ";

std::mutex gMutex;
rt::Value gBasic = "";  // lBasic: true plain, false line drawing; unset while no logical

// The flag, made plain when it is unset.
bool Plain() {
  std::lock_guard lock(gMutex);
  if (!gBasic.isLogical()) gBasic = true;
  return gBasic.logical();
}

bool BeginsWith(const rt::Value& word, const std::string& start) {
  return word.isText() && rt::Upper(word.text()).rfind(start, 0) == 0;
}

}  // namespace

namespace popups {

std::string BoxString(bool plain, bool doubleLine, bool clear, const rt::Value& pBox) {
  const std::string fill = clear ? " " : "";
  // Plain strings carry their fill as the ninth character, so `clear` and pBox have no effect
  // here.
  if (plain) return doubleLine ? kPlainDouble : kPlainSingle;
  return (pBox.isText() ? pBox.text() : doubleLine ? kDoubleBox : kSingleBox) + fill;
}

}  // namespace popups

rt::Value MySetGraphics(const rt::Value& pIBM) {
  RT_PROC("MYSETGRAPHICS");
  std::lock_guard lock(gMutex);
  rt::Value before = gBasic;
  // Stored inverted, so a caller that puts back a returned logical has to negate it.
  if (pIBM.isLogical()) gBasic = !pIBM.logical();
  if (pIBM.isText()) gBasic = pIBM;
  return before;
}

void MyBox(int t, int l, int b, int r, const rt::Value& psingle_double, const rt::Value& pClear,
           const rt::Value& pBox) {
  RT_PROC("MYBOX");
  const bool doubleLine = psingle_double.isText() && rt::Upper(psingle_double.text()) == "DOUBLE";
  std::string box = popups::BoxString(Plain(), doubleLine, BeginsWith(pClear, "CLEAR"), pBox);
  // A short pBox is padded so that indexes 0 to 7 exist.
  box.resize(std::max<size_t>(box.size(), 8), ' ');
  // Columns 0 to 5 leave 4 inside; the clamp keeps a negative count from becoming a huge string
  // length.
  const int inside = std::max(r - l - 1, 0);
  auto write = [](int row, int col, const std::string& text) {
    rt::DevPos(row, col);
    rt::QQOut({rt::Value(text)});
  };
  write(t, l, box[0] + std::string(inside, box[1]) + box[2]);
  for (int row = t + 1; row < b; ++row) {
    // Without a fill only the two sides are written, and what stands between them stays.
    write(row, l, std::string(1, box[7]) + (box.size() > 8 ? std::string(inside, box[8]) : ""));
    write(row, r, std::string(1, box[3]));
  }
  if (b > t) write(b, l, box[6] + std::string(inside, box[5]) + box[4]);
}

std::string MySeps(const std::string& pChars) {
  RT_PROC("MYSEPS");
  if (!Plain()) return pChars;
  // In plain mode characters 205 and 179 give "=|=", while an empty pChars gives just "+".
  std::string line = pChars.empty() ? "" : pChars[0] == kDoubleHorizontal ? "=" : "-";
  const char crossing = pChars.size() > 1 ? pChars[1] : '\0';
  const std::string cross = crossing == kSingleVertical || crossing == kDoubleVertical ? "|" : "+";
  return line + cross + line;
}

std::string underline() {
  RT_PROC("UNDERLINE");
  return std::string(77, Plain() ? '-' : kSingleHorizontal);
}

std::string GetPassword() {
  RT_PROC("GETPASSWORD");
  return kpPWbox("Enter Password:", 12, {}, {}, false);
}
