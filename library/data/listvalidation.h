#pragma once
// The validation of an entry field with a drop-down pick list: a value in the
// list passes; another is offered for adding to the list and, optionally, to
// the table that keeps the list.

#include <string>

#include "runtime/core/value.h"

// What the validation needs of the field.
class ListField {
 public:
  virtual ~ListField() = default;
  // The text being edited.
  virtual std::string editbuffer() const = 0;
  // The list's items (texts).
  virtual rt::ArrayPtr aItems() const = 0;
  // Replaces the list's items.
  virtual void setList(const rt::ArrayPtr& items) = 0;
  // Opens the drop-down list.
  virtual void openlist() = 0;
};

// True when the edited value is blank and lEmptyOK (false), or equals an item
// with blanks trimmed at both ends, or the user agrees to add it: it then joins
// the list (sorted unless lSort is false) and, with lDbf (true), the table
// cFilename: in field nPos (1) of the first record whose field is empty and
// can be locked (with cIndexname: the top record in that order), else of a new
// record. A table that cannot be opened or refuses the append keeps nothing,
// is told to the user, and the value is accepted all the same; no other record
// is written. No: false, and the drop-down list opens.
bool kpListValid(ListField& oGet, const std::string& cFilename, const rt::Value& lEmptyOK = {},
                 const rt::Value& lSort = {}, const rt::Value& lDbf = {}, const rt::Value& nPos = {},
                 const rt::Value& cIndexname = {}, const rt::Value& oOwner = {});
