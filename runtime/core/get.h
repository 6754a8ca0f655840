#pragma once
// Get: the edit buffer of an entry field. It reads a value through a get/set
// block, holds it as text formatted by a picture, and edits that text by the
// picture's rules, one key operation at a time; it knows nothing of a screen.
//
// The buffer. Its length is fixed when the get receives the focus:
//   text    Transform of the text by the picture; without a template every
//           position takes any character ("@!": in capitals).
//   number  Transform by the template; without one with digit places, the
//           default layout of Str (ten whole places, a point and the value's
//           decimals). "." is the decimal point, "," a thousands mark shown
//           only between digits.
//   date    DToC: the date format in force, with the year as wide as the
//           century switch says ("  /  /    " or "  /  /  " when empty).
//   logical one place: "T"/"F", or "Y"/"N" with a "Y" template.
// Places (positions that take typed characters) and what they take:
//   "9" a digit (and "-" in a number)      "#" a digit, blank, "+" or "-"
//   "A" a letter      "N" a letter or digit      "X" "!" any character
//   "L" T, F, Y or N      "Y" Y or N (logicals)
// "!", "L", "Y" and the "@!" function turn letters into capitals. Every other
// template character is a literal: the cursor skips it and typing leaves it.
// "@R" literals stand between the characters and untransform drops them;
// without "@R" a literal takes the place of a character of the text.
// "@K" (and every number) clears the buffer from the cursor at the first
// character typed after the focus came, unless the cursor moved first.
//
// Positions are 1-based; Pos runs from 1 to the buffer length + 1 (after the
// last character). Inserting moves the following characters one place right
// and is refused when one would be pushed out; deleting closes up. A number's
// whole part and its fraction are edited apart (nothing moves across the
// point); the fraction, dates and logicals are always overstruck.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/picture.h"
#include "runtime/core/value.h"

namespace rt {

class Get {
 public:
  // `block` reads the variable when called with no argument and writes it
  // when called with one. The get has no buffer until setFocus.
  Get(Value block, std::string name, std::string picture);
  virtual ~Get() = default;
  // A copy shares the block and edits its own buffer (a saved state to go back to).
  Get(const Get&) = default;
  Get& operator=(const Get&) = default;

  // The variable through the block.
  Value varGet() const;
  void varPut(const Value& value) const;
  const std::string& name() const { return name_; }

  // Reads the variable and notes it as the starting value, builds the buffer
  // and puts the cursor on the first place.
  void setFocus();
  bool hasFocus() const { return hasFocus_; }
  // Reads the variable again into the buffer; it becomes the starting value.
  // REQUIRES: hasFocus(); the variable keeps its type.
  void UpdateBuffer();
  // Writes the buffer's value (untransform) through the block.
  void assign() const;
  // The buffer read back as a value of the get's type: a text without its
  // "@R" literals (and with the rest of a starting text longer than the
  // template); a number with the template's decimals; CToD of a date;
  // true for a logical "T" or "Y". An unchanged buffer gives the starting
  // value itself, so a number too wide for its template is not lost.
  Value untransform() const;
  // `value` as this get shows it in its buffer.
  std::string formatted(const Value& value) const;
  // False when a number does not fit the template (Transform shows asterisks).
  bool fits(const Value& value) const;

  const Value& original() const { return original_; }  // the starting value
  char type() const { return type_; }                   // C N D L M, U before setFocus
  const std::string& Picture() const { return picture_; }
  const std::string& buffer() const { return buffer_; }
  // Replaces the buffer's text, cut or padded with blanks to its length.
  void setBuffer(std::string_view text);
  // True when the buffer differs from the one built from the starting value.
  bool changed() const { return buffer_ != built_; }
  int Pos() const { return pos_; }
  void setPos(int pos);  // held within 1 .. length + 1
  // True when the position takes typed characters; false for a literal.
  bool isPlace(int pos) const { return placeAt(pos) != 0; }
  // Position of a number's decimal point; 0 when there is none.
  int decPos() const { return decPos_; }
  // True when the last Insert or Overstrike was refused: the picture does not
  // take the character there, no place is left, or it would push one out.
  bool refused() const { return refused_; }
  // True for a date buffer that is neither blank nor a whole valid date.
  bool badDate() const;

  // Typing. Each returns false when it refused the character (see refused()).
  // In a number with decimals "." moves to the fraction (ToDecPos).
  bool Insert(char c);
  bool Overstrike(char c);

  // Cursor moves; each ends the first-key clearing.
  void Home();
  void End();  // after the last non-blank character
  void Left();
  void Right();
  void WordLeft();
  void WordRight();
  // A number's text is formatted again (its typed digits right-aligned) and
  // the cursor goes to the first place after the decimal point.
  void ToDecPos();

  // Deleting. Text and a number's whole part close up; date and logical
  // places, and characters that would not fit the place they move to, are
  // blanked instead.
  void Delete();     // the character at the cursor
  void BackSpace();  // the character left of the cursor, which moves onto it
  void DelEnd();     // from the cursor to the end
  void DelWordLeft();
  void DelWordRight();

 private:
  int length() const { return static_cast<int>(buffer_.size()); }
  std::string templateFor(const Value& value) const;  // by type_
  std::string textValue() const;
  Number numberValue() const;
  char placeAt(int pos) const;  // the template place at pos, or 0 for a literal
  int placeAtOrAfter(int pos) const;  // length + 1 when there is none
  int placeAfter(int pos) const;
  int placeBefore(int pos) const;  // 0 when there is none
  int segmentEnd(int pos) const;   // last position edited together with pos
  std::vector<int> segmentPlaces(int pos) const;  // the places from pos to segmentEnd
  bool overstrikesOnly(int pos) const;
  bool take(char place, char& c) const;  // true when place takes c (made a capital if needed)
  bool typeChar(char c, bool insert);
  bool shiftRight(int pos, char c);
  void deleteAt(int pos);
  bool shiftLeft(int pos);
  void deleteRange(int from, int to);
  int wordRightTarget() const;
  int wordLeftTarget() const;
  void startEditing();  // ends the first-key clearing
  void showThousandsMarks();

  Value block_;
  std::string name_;
  std::string picture_;
  PictureParts parts_;
  std::string mask_;      // the template the buffer follows, one character a position
  std::string buffer_;
  std::string built_;     // the buffer as built from the starting value
  Value original_;
  char type_ = 'U';
  int pos_ = 1;
  int decPos_ = 0;
  bool hasFocus_ = false;
  bool clear_ = false;    // the next typed character first clears from the cursor
  bool refused_ = false;
};

// True for a date text that is blank apart from separators, or that holds a
// whole valid date in the date format in force (every digit typed).
bool IsCompleteDateText(std::string_view text);

}  // namespace rt
