/*
 * Splits a picture into capital function letters and a template, and classifies template
 * characters.
 */
#include "runtime/core/picture.h"

#include "runtime/core/text.h"

namespace rt {

PictureParts ParsePicture(std::string_view picture) {
  PictureParts p;
  if (picture.empty() || picture[0] != '@') {
    p.mask = picture;
    return p;
  }
  size_t blank = picture.find(' ');
  // The count is blank - 1 because the "@" is skipped: "@e 99" gives "E" and "99".
  p.functions = Upper(picture.substr(1, blank == std::string_view::npos ? blank : blank - 1));
  if (blank != std::string_view::npos) p.mask = picture.substr(blank + 1);
  return p;
}

bool IsTextPlace(char c) {
  switch (c) {
    case '9': case '#': case 'A': case 'N': case 'X': case 'L': case '!': return true;
    default: return false;
  }
}

bool IsDigitPlace(char c) { return c == '9' || c == '#'; }

}  // namespace rt
