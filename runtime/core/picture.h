#pragma once
// A picture split into its function part and its template, and the kinds of
// template character. Transform formats by it; the Get edit buffer also edits by it.
//
// A picture is an optional function part, "@" followed by function letters and
// ended by a blank or the end, then an optional template. Template letters are
// capitals only; every other template character is a literal.

#include <string>
#include <string_view>

namespace rt {

struct PictureParts {
  std::string functions;  // letters after "@", in capitals
  std::string mask;       // the template

  bool hasFunction(char letter) const { return functions.find(letter) != std::string::npos; }
};

PictureParts ParsePicture(std::string_view picture);

// A place for a text's character: "9" "#" "A" "N" "X" "L" "!".
bool IsTextPlace(char c);
// A place for a number's digit: "9" "#".
bool IsDigitPlace(char c);

}  // namespace rt
