/*
 * Edits one value as a line of text under a picture. setFocus reads the value through the block
 * and fixes the type, the template and the buffer, on which the other methods rely. Positions
 * count from 1, and only those that placeAt accepts can be typed over; the rest are literals the
 * cursor skips. Typing and deleting shift characters between places within a segment, and assign
 * turns the buffer back into a value and hands it to the block.
 */
#include "runtime/core/get.h"

#include <algorithm>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/core/transform.h"

namespace rt {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A letter is a character whose capital and small forms differ, so one without case is not
// counted.
bool isLetter(char c) {
  std::string_view one(&c, 1);
  return Upper(one) != Lower(one);
}

char capital(char c) { return Upper(std::string_view(&c, 1))[0]; }

char typeLetter(const Value& v) {
  switch (v.type()) {
    case Value::Type::Text: return 'C';
    case Value::Type::Number: return 'N';
    case Value::Type::Date: return 'D';
    case Value::Type::Logical: return 'L';
    default: return 'U';
  }
}

// The date format as a template: "99/99/9999".
std::string dateMask() {
  std::string mask = DateFormat();
  // Separators stay as they are, so each template position lines up with the same position of the
  // DToC text.
  for (char& c : mask) {
    if (c == 'd' || c == 'm' || c == 'y') c = '9';
  }
  return mask;
}

// Ten whole places, and the value's decimals: the layout of Str.
std::string defaultNumberMask(const Value& value) {
  std::string mask(kDefaultWholeWidth, '9');
  int decimals = value.isNumber() ? value.decimals() : 0;
  if (decimals > 0) mask += "." + std::string(decimals, '9');
  return mask;
}

}  // namespace

// Members are initialised in the order of their declaration, so picture_ must be declared before
// parts_, which is parsed from it.
Get::Get(Value block, std::string name, std::string picture)
    : block_(std::move(block)),
      name_(std::move(name)),
      picture_(std::move(picture)),
      parts_(ParsePicture(picture_)) {}

// The block reads the value when evaluated without an argument and stores one when given it.
Value Get::varGet() const { return Eval(block_); }

void Get::varPut(const Value& value) const { Eval(block_, value); }

void Get::setFocus() {
  hasFocus_ = true;
  original_ = varGet();
  // The type comes first, since templateFor and formatted both choose by it, and formatted also
  // needs the template.
  type_ = typeLetter(original_);
  mask_ = templateFor(original_);
  size_t point = mask_.find('.');
  // The point's position counted from 1, or 0 without one: "999.99" gives 4.
  decPos_ = type_ == 'N' && point != std::string::npos ? static_cast<int>(point) + 1 : 0;
  buffer_.clear();  // formatted() pads to the buffer's length
  buffer_ = built_ = formatted(original_);
  // A text without a template gets one place for each character it shows; with an empty template
  // nothing could be typed.
  if (type_ == 'C' && mask_.empty()) mask_.assign(buffer_.size(), parts_.hasFunction('!') ? '!' : 'X');
  refused_ = false;
  Home();
  // Set after Home, which resets it through startEditing. While it holds, the first accepted key
  // replaces the old content.
  clear_ = type_ == 'N' || parts_.hasFunction('K');
}

std::string Get::templateFor(const Value& value) const {
  switch (type_) {
    case 'C': return parts_.mask;
    case 'N':
      // A numeric picture without a digit place cannot show a number, so the default layout takes
      // over.
      return std::any_of(parts_.mask.begin(), parts_.mask.end(), IsDigitPlace) ? parts_.mask
                                                                                : defaultNumberMask(value);
    case 'D': return dateMask();
    case 'L': return parts_.mask.find_first_of("Yy") != std::string::npos ? "Y" : "L";
    default: return "";
  }
}

void Get::UpdateBuffer() {
  original_ = varGet();
  buffer_ = built_ = formatted(original_);
  // The cursor stays where it was, held to the buffer's range.
  setPos(pos_);
}

void Get::assign() const { varPut(untransform()); }

Value Get::untransform() const {
  if (!changed()) return original_;  // keeps decimals and digits the template cannot show
  switch (type_) {
    case 'C': return Value(textValue());
    case 'N': return Value(numberValue());
    case 'D': return Value(CToD(buffer_));
    case 'L': return Value(!buffer_.empty() && (buffer_[0] == 'T' || buffer_[0] == 'Y'));
    default: return original_;
  }
}

std::string Get::textValue() const {
  std::string text;
  // With this function the template's literals are not part of the value, so only the characters
  // at places are collected.
  if (parts_.hasFunction('R')) {
    for (int p = 1; p <= length(); ++p) {
      if (isPlace(p)) text += buffer_[p - 1];
    }
  } else {
    text = buffer_;
  }
  const std::string& start = original_.text();
  // Keeps the part of the original that the field was too short to show: "ABCDEFGH" edited in 5
  // positions keeps its "FGH".
  if (start.size() > text.size()) text += start.substr(text.size());
  return text;
}

Number Get::numberValue() const {
  // Only digits are collected, so thousands marks and blanks drop out: "1,234.50" with decPos_ 6
  // gives "01234.50" and 2 decimals. The leading 0 makes an empty field read as 0. A minus counts
  // wherever it stands.
  std::string plain = "0";
  bool negative = false;
  for (int p = 1; p <= length(); ++p) {
    char c = buffer_[p - 1];
    if (isDigit(c)) plain += c;
    if (p == decPos_) plain += '.';
    if (c == '-') negative = true;
  }
  int decimals = 0;
  for (int p = decPos_ + 1; decPos_ > 0 && p <= length(); ++p) decimals += isPlace(p);
  double value = Val(plain).value;
  return Number{negative ? -value : value, decimals};
}

std::string Get::formatted(const Value& value) const {
  std::string text;
  switch (type_) {
    case 'C': text = Transform(value, picture_); break;
    case 'D': text = DToC(value.dateOr(Date())); break;
    case 'N':
    case 'L': text = Transform(value, mask_); break;
    default: break;
  }
  return buffer_.empty() ? text : PadR(text, buffer_.size());
}

bool Get::fits(const Value& value) const {
  // Transform shows a number too wide for its template as stars in every position.
  return type_ != 'N' || Transform(value, mask_) != std::string(mask_.size(), '*');
}

// The length stays fixed, because template positions and cursor limits refer to it.
void Get::setBuffer(std::string_view text) { buffer_ = PadR(text, buffer_.size()); }

// One past the last character is allowed: it is where the cursor rests after a full field.
void Get::setPos(int pos) { pos_ = std::clamp(pos, 1, length() + 1); }

bool Get::badDate() const { return type_ == 'D' && !IsCompleteDateText(buffer_); }

// ---- Places ----

char Get::placeAt(int pos) const {
  // The template may be shorter than the buffer; positions beyond it are no places.
  if (pos < 1 || pos > length() || pos > static_cast<int>(mask_.size())) return 0;
  char m = mask_[pos - 1];
  bool place = false;
  switch (type_) {
    case 'C': place = IsTextPlace(m); break;
    case 'N': place = IsDigitPlace(m); break;
    case 'D': place = m == '9'; break;
    case 'L': place = m == 'L' || m == 'Y'; break;
    default: break;
  }
  return place ? m : 0;
}

int Get::placeAtOrAfter(int pos) const { return isPlace(pos) ? pos : placeAfter(pos); }

int Get::placeAfter(int pos) const {
  for (int p = std::max(pos + 1, 1); p <= length(); ++p) {
    if (isPlace(p)) return p;
  }
  // With no place left this gives length() + 1, while placeBefore gives 0; callers test for these
  // values.
  return length() + 1;
}

int Get::placeBefore(int pos) const {
  for (int p = std::min(pos - 1, length()); p >= 1; --p) {
    if (isPlace(p)) return p;
  }
  return 0;
}

int Get::segmentEnd(int pos) const {
  // Whole digits shift only up to the point: with "999.99", position 2 ends at 3 and position 5 at
  // 6.
  return type_ == 'N' && decPos_ > 0 && pos < decPos_ ? decPos_ - 1 : length();
}

std::vector<int> Get::segmentPlaces(int pos) const {
  std::vector<int> places;
  for (int p = pos; p <= segmentEnd(pos); ++p) {
    if (isPlace(p)) places.push_back(p);
  }
  return places;
}

bool Get::overstrikesOnly(int pos) const {
  // In dates, logicals and decimals each column has its own meaning, so characters there are
  // replaced and never pushed along.
  return type_ == 'D' || type_ == 'L' || (type_ == 'N' && decPos_ > 0 && pos > decPos_);
}

bool Get::take(char place, char& c) const {
  // Changes the caller's character, so what is stored is already a capital where the picture asks
  // for one.
  if (parts_.hasFunction('!') || place == '!' || place == 'L' || place == 'Y') c = capital(c);
  switch (place) {
    case '9': return isDigit(c) || (type_ == 'N' && c == '-');
    case '#': return isDigit(c) || c == ' ' || c == '+' || c == '-';
    case 'A': return isLetter(c);
    case 'N': return isLetter(c) || isDigit(c);
    case 'X':
    // Without the cast, characters above 127 could be negative where char is signed and would be
    // refused.
    case '!': return static_cast<unsigned char>(c) >= 32;
    case 'L': return c == 'T' || c == 'F' || c == 'Y' || c == 'N';
    case 'Y': return c == 'Y' || c == 'N';
    default: return false;
  }
}

// ---- Typing ----

bool Get::Insert(char c) { return typeChar(c, true); }

bool Get::Overstrike(char c) { return typeChar(c, false); }

bool Get::typeChar(char c, bool insert) {
  refused_ = false;
  bool decimalPoint = type_ == 'N' && c == '.' && decPos_ > 0;
  int pos = placeAtOrAfter(pos_);
  // Checked before anything is cleared, so a refused key does not wipe the field. A decimal point
  // is exempt, as it moves the cursor instead of being stored.
  if (!decimalPoint && (pos > length() || !take(placeAt(pos), c))) {
    refused_ = true;
    return false;
  }
  if (clear_) {
    // A decimal point can arrive with no place left and pos past the end, hence the limit.
    pos_ = std::min(pos, length());
    DelEnd();
  }
  if (decimalPoint) {
    ToDecPos();
    return true;
  }
  if (insert && !overstrikesOnly(pos)) {
    if (!shiftRight(pos, c)) {
      refused_ = true;
      return false;
    }
  } else {
    buffer_[pos - 1] = c;
  }
  showThousandsMarks();
  // A logical field has a single answer, so the cursor stays on it and the next key replaces it.
  pos_ = type_ == 'L' ? pos : placeAfter(pos);
  return true;
}

// Puts c at pos and moves the segment's following characters one place right;
// false when the last one is not blank or one would not fit its new place.
bool Get::shiftRight(int pos, char c) {
  std::vector<int> places = segmentPlaces(pos);
  // A character may not fall off the end: inserting 9 at the start of "12 " gives "912", but "123"
  // refuses it.
  if (buffer_[places.back() - 1] != ' ') return false;
  // The new row is built aside and written only when every character fits, so a refusal leaves the
  // buffer untouched.
  std::string moved(1, c);
  for (size_t i = 1; i < places.size(); ++i) {
    char ch = buffer_[places[i - 1] - 1];
    if (ch != ' ' && !take(placeAt(places[i]), ch)) return false;
    moved += ch;
  }
  for (size_t i = 0; i < places.size(); ++i) buffer_[places[i] - 1] = moved[i];
  return true;
}

// ---- Cursor moves ----

void Get::startEditing() { clear_ = false; }

void Get::Home() {
  startEditing();
  int first = placeAtOrAfter(1);
  pos_ = first > length() ? 1 : first;
}

void Get::End() {
  startEditing();
  // Trailing blanks and literals are skipped, putting the cursor just after the last typed
  // character: position 3 in "AB  ".
  int last = length();
  while (last >= 1 && (!isPlace(last) || buffer_[last - 1] == ' ')) --last;
  if (last == 0) {
    Home();
  } else {
    pos_ = placeAfter(last);
  }
}

void Get::Left() {
  startEditing();
  if (int p = placeBefore(pos_)) pos_ = p;
}

void Get::Right() {
  startEditing();
  if (pos_ <= length()) pos_ = placeAfter(pos_);
}

int Get::wordRightTarget() const {
  // Passes the rest of the current word, then the blanks: from 1 in "ab cd" this gives 4.
  int p = pos_;
  while (p <= length() && buffer_[p - 1] != ' ') ++p;
  while (p <= length() && buffer_[p - 1] == ' ') ++p;
  return p;
}

int Get::wordLeftTarget() const {
  // Starts left of the cursor, so from the start of a word it goes to the previous one: in "ab
  // cd", 4 gives 1 and 5 gives 4.
  int p = std::min(pos_, length() + 1) - 1;
  while (p >= 1 && buffer_[p - 1] == ' ') --p;
  while (p >= 1 && buffer_[p - 1] != ' ') --p;
  return p + 1;
}

void Get::WordLeft() {
  startEditing();
  // The target may be a literal whose next place lies right of the cursor; the minimum keeps the
  // move from going right.
  pos_ = std::min(placeAtOrAfter(wordLeftTarget()), pos_);
}

void Get::WordRight() {
  startEditing();
  pos_ = placeAtOrAfter(wordRightTarget());
}

void Get::ToDecPos() {
  if (type_ != 'N') return;
  startEditing();
  if (changed()) {
    bool negative = buffer_.find('-') != std::string::npos;
    // Lays the typed digits out again against the point: with "999.99", "12 .  " is read as 12 and
    // becomes " 12.00".
    buffer_ = formatted(untransform());
    size_t first = buffer_.find_first_not_of(' ');
    // A value of zero loses its sign in formatting; it is put back only if a blank in front leaves
    // room.
    if (negative && buffer_.find('-') == std::string::npos && first != std::string::npos && first > 0) {
      buffer_[first - 1] = '-';  // a lone "-" typed before the point stays
    }
  }
  if (decPos_ > 0) pos_ = placeAfter(decPos_);
}

// ---- Deleting ----

// Moves the segment's characters after pos one place left; false when one
// would not fit its new place.
bool Get::shiftLeft(int pos) {
  // The refusal makes deleteAt blank the character where it stands, so dates and decimals keep
  // their columns.
  if (overstrikesOnly(pos)) return false;
  std::vector<int> places = segmentPlaces(pos);
  std::string moved;
  for (size_t i = 1; i < places.size(); ++i) {
    char ch = buffer_[places[i] - 1];
    if (ch != ' ' && !take(placeAt(places[i - 1]), ch)) return false;
    moved += ch;
  }
  // A blank fills the last place that was freed: deleting at 2 in "1234" gives "134 ".
  moved += ' ';
  for (size_t i = 0; i < places.size(); ++i) buffer_[places[i] - 1] = moved[i];
  return true;
}

void Get::deleteAt(int pos) {
  if (!shiftLeft(pos)) buffer_[pos - 1] = ' ';
}

// Deletes the characters at the places from `from` up to `to` - 1, last first,
// so that what follows closes up over exactly those.
void Get::deleteRange(int from, int to) {
  for (int p = placeBefore(to); p >= from && p >= 1; p = placeBefore(p)) deleteAt(p);
  showThousandsMarks();
}

void Get::Delete() {
  startEditing();
  // On a literal, the next place to the right is the one deleted.
  int p = placeAtOrAfter(pos_);
  if (p <= length()) deleteRange(p, p + 1);
}

void Get::BackSpace() {
  startEditing();
  if (int p = placeBefore(pos_)) {
    pos_ = p;
    deleteRange(p, p + 1);
  }
}

void Get::DelEnd() {
  startEditing();
  for (int p = pos_; p <= length(); ++p) {
    if (isPlace(p)) buffer_[p - 1] = ' ';
  }
  showThousandsMarks();
}

void Get::DelWordLeft() {
  startEditing();
  // Worked out before deleting, since the search reads the buffer that deleteRange changes.
  int target = wordLeftTarget();
  deleteRange(target, pos_);
  pos_ = placeAtOrAfter(target);
}

void Get::DelWordRight() {
  startEditing();
  deleteRange(pos_, wordRightTarget());
}

// A thousands mark shows only with a digit left of it, as Transform shows it.
void Get::showThousandsMarks() {
  if (type_ != 'N') return;
  bool digitLeft = false;
  for (int p = 1; p <= length() && (decPos_ == 0 || p < decPos_); ++p) {
    char& c = buffer_[p - 1];
    // A minus can stand in a mark's position and is left alone. With "9,999", "1 234" becomes
    // "1,234", while a lone 5 at the end gets no mark.
    if (mask_[p - 1] == ',' && c != '-') c = digitLeft ? ',' : ' ';
    digitLeft = digitLeft || isDigit(c);
  }
}

// ---- Dates ----

bool IsCompleteDateText(std::string_view text) {
  std::string format = DateFormat();
  // Without digits the text counts as the empty date, complete if it holds only separators; a
  // stray letter makes it incomplete.
  if (std::none_of(text.begin(), text.end(), isDigit)) {
    std::string separators = " /.-";
    for (char c : format) {
      if (c != 'd' && c != 'm' && c != 'y') separators += c;
    }
    return text.find_first_not_of(separators) == std::string_view::npos;
  }
  // Equal lengths let each character be compared with the format letter at the same index.
  if (text.size() != format.size()) return false;
  for (size_t i = 0; i < format.size(); ++i) {
    bool place = format[i] == 'd' || format[i] == 'm' || format[i] == 'y';
    if (place && !isDigit(text[i])) return false;
  }
  // Digits in every place are not enough: 31 February passes the loop, but CToD gives the empty
  // date for it.
  return !CToD(text).isEmpty();
}

}  // namespace rt
