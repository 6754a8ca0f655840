#include "library/controls/markedtext.h"

#include <optional>

#include "runtime/core/numtext.h"
#include "runtime/core/text.h"

namespace controls {
namespace {

// Deletes the places from `from` up to `to` - 1, last first, so that what
// follows closes up over exactly those.
void deletePlaces(rt::Get& get, int from, int to) {
  for (int p = to - 1; p >= from; --p) {
    if (!get.isPlace(p)) continue;
    get.setPos(p);
    get.Delete();
  }
  get.setPos(from);
}

// Types c; false when the engine refused a character other than a blank.
bool typeOne(rt::Get& get, char c, bool insertMode) {
  bool taken = insertMode ? get.Insert(c) : get.Overstrike(c);
  return taken || c == ' ';
}

// The number of places before a number's decimal point (all of them without
// one) and after it.
int wholePlaces(const rt::Get& get) {
  int end = get.decPos() > 0 ? get.decPos() : static_cast<int>(get.buffer().size()) + 1;
  int count = 0;
  for (int p = 1; p < end; ++p) count += get.isPlace(p);
  return count;
}

int fractionPlaces(const rt::Get& get) {
  int count = 0;
  for (int p = get.decPos() + 1; get.decPos() > 0 && p <= static_cast<int>(get.buffer().size()); ++p) {
    count += get.isPlace(p);
  }
  return count;
}

// The clipboard's number as the engine takes it: plain digits rounded to the
// engine's decimals; nothing when it holds no digit or the picture cannot show it.
std::optional<std::string> numberText(const rt::Get& get, std::string_view text, const NumberReading& field) {
  std::string clean = kpNumClean(text, field);
  if (clean.find_first_of("0123456789") == std::string::npos) return std::nullopt;
  rt::Number n = rt::Val(clean);
  rt::Number shown = get.decPos() > 0 ? rt::Round(n, fractionPlaces(get)) : rt::Int(n);
  if (!get.fits(rt::Value(shown))) return std::nullopt;
  return rt::FormatDecimal(shown.value, shown.decimals);
}

// Enters a number's text: the whole part right-aligned in the places before
// the decimal point (in overwrite mode a blank skips a place), then the
// fraction after it. False at the first digit the engine refuses.
bool enterNumber(rt::Get& get, const std::string& number, bool insertMode) {
  size_t point = number.find('.');
  std::string whole = number.substr(0, point);
  whole = rt::PadL(whole, std::max<size_t>(whole.size(), wholePlaces(get)));
  for (char c : whole) {
    if (!typeOne(get, c, insertMode)) return false;
    if (c == ' ' && !insertMode) get.Right();
  }
  if (point == std::string::npos) return true;
  get.ToDecPos();
  for (char c : number.substr(point + 1)) {
    if (!typeOne(get, c, insertMode)) return false;
  }
  return true;
}

// A text picture whose literals lay the text out (a telephone or time mask).
bool hasLayoutLiterals(const rt::Get& get) {
  return get.type() == 'C' && get.Picture().find_first_of("-(:") != std::string::npos;
}

// The marked places of a number as plain number text: its digits and sign,
// and the decimal point; thousands marks, blanks and other literals left out.
std::string markedNumber(const rt::Get& get, Marking marked) {
  const std::string& buffer = get.buffer();
  std::string text;
  for (int p = std::max(marked.low(), 1); p < marked.high() && p <= static_cast<int>(buffer.size()); ++p) {
    const char c = buffer[p - 1];
    if (p == get.decPos()) {
      text += '.';
    } else if (get.isPlace(p) && c != ' ') {
      text += c;
    }
  }
  return text;
}

}  // namespace

void DeleteMarked(rt::Get& get, Marking marked) {
  if (marked.length() == 0) {
    get.Delete();
    return;
  }
  deletePlaces(get, marked.low(), marked.high());
}

void TypeOverMarked(rt::Get& get, Marking marked, bool insertMode) {
  if (marked.length() == 0) return;
  if (hasLayoutLiterals(get)) {
    std::string buffer = get.buffer();
    for (int p = marked.low(); p < marked.high(); ++p) {
      if (get.isPlace(p)) buffer[p - 1] = ' ';
    }
    get.setBuffer(buffer);
  } else {
    deletePlaces(get, marked.low() + (insertMode ? 0 : 1), marked.high());
  }
  get.setPos(marked.low());
}

std::string ShownMarkedText(const rt::Get& get, Marking marked) {
  const std::string& buffer = get.buffer();
  int low = std::clamp(marked.low(), 1, static_cast<int>(buffer.size()) + 1);
  int high = std::clamp(marked.high(), low, static_cast<int>(buffer.size()) + 1);
  return buffer.substr(low - 1, high - low);
}

std::string MarkedText(const rt::Get& get, Marking marked) {
  if (get.type() == 'N') return markedNumber(get, marked);
  if (get.type() != 'C' || get.Picture().empty()) return ShownMarkedText(get, marked);
  const std::string& buffer = get.buffer();
  if (marked.low() == 1 && marked.high() - 1 == static_cast<int>(buffer.size())) {
    return get.untransform().text();
  }
  std::string text;
  for (int p = std::max(marked.low(), 1); p < marked.high() && p <= static_cast<int>(buffer.size()); ++p) {
    if (get.isPlace(p)) text += buffer[p - 1];
  }
  return text;
}

bool PasteText(rt::Get& get, std::string_view text, Marking marked, bool insertMode,
               const NumberReading& field) {
  if (text.empty()) return true;
  rt::Get before = get;
  std::optional<std::string> number;
  if (get.type() == 'N') {
    number = numberText(get, text, field);
    if (!number) return false;
  }
  if (marked.length() > 0) DeleteMarked(get, marked);
  get.setPos(marked.low());
  if (number) {
    if (enterNumber(get, *number, insertMode)) return true;
    get = before;
    return false;
  }
  for (char c : text) typeOne(get, c, insertMode);
  return true;
}

}  // namespace controls
