/*
 * Helpers that measure, split, recase and compare texts and arrays, each building a new result and
 * leaving its arguments unchanged. They work byte by byte, which suits single-byte OEM text: one
 * byte is one character. The only shared state is a constant set of letters, made on first use.
 */
#include <algorithm>
#include <string>

#include "library/util/argument.h"
#include "library/util/textarrays.h"
#include "runtime/core/callstack.h"
#include "runtime/core/compare.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"

namespace {

// A-Z and the seven accented capitals of the OEM code pages 437 and 850.
const std::string& defaultLetters() {
  static const std::string kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8E\x8F\x90\x92\x99\x9A\xA5";
  return kLetters;
}

// One pass over the source, so inserted text is not searched again and doubling a character ends.
std::string replaceAll(std::string_view text, char from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == from)
      result += to;
    else
      result += c;
  }
  return result;
}

}  // namespace

int kpAmax(const rt::ArrayPtr& aArray, const rt::Value& lNum) {
  RT_PROC("kpAmax");
  bool numbers = util::LogicalArg(lNum, false, "kpAmax");
  size_t widest = 0;
  for (const rt::Value& element : aArray->items) {
    // Elements of the kind not asked for are skipped. A number counts with the decimals it
    // carries, so 12.50 has length 5.
    if (numbers && element.isNumber())
      widest = std::max(widest, rt::NumText(element.numberParts()).size());
    else if (!numbers && element.isText())
      widest = std::max(widest, element.text().size());
  }
  return static_cast<int>(widest);
}

rt::ArrayPtr kpParse(std::string_view cText, std::string_view cDelimiter) {
  RT_PROC("kpParse");
  // Grown in large steps, as texts with many pieces are common.
  std::vector<rt::Value> pieces;
  pieces.reserve(100);
  size_t start = 0;
  // An empty delimiter would be found at start each time without moving it, and the loop would not
  // end.
  if (!cDelimiter.empty()) {
    for (size_t found; (found = cText.find(cDelimiter, start)) != std::string_view::npos;
         start = found + cDelimiter.size()) {
      if (pieces.size() == pieces.capacity()) pieces.reserve(pieces.size() + 500);
      pieces.emplace_back(cText.substr(start, found - start));
    }
  }
  // The rest after the last delimiter, or the whole text when none was found. "a,,b," gives "a",
  // "", "b" and, from here, "".
  pieces.emplace_back(cText.substr(start));
  pieces.shrink_to_fit();
  return rt::NewArray(std::move(pieces));
}

std::string kpAmp(std::string_view cTxt) {
  RT_PROC("kpAmp");
  return replaceAll(cTxt, '&', "&&");
}

std::string kpProper(std::string_view cStr, const rt::Value& cCompare) {
  RT_PROC("kpProper");
  std::string letters = cCompare.isNil() ? defaultLetters() : util::TextArg(cCompare, "", "kpProper");
  std::string result;
  result.reserve(cStr.size());
  bool wordStart = true;
  for (char c : cStr) {
    std::string upper = rt::Upper(std::string_view(&c, 1));
    // The upper-case form is looked up, so the set needs capitals only. A byte outside it is
    // copied as it is and makes the next letter a capital: with the default set "o'NEIL 3rd"
    // becomes "O'Neil 3Rd".
    if (letters.find(upper[0]) == std::string::npos) {
      result += c;
      wordStart = true;
    } else if (wordStart) {
      result += upper;
      wordStart = false;
    } else {
      result += rt::Lower(std::string_view(&c, 1));
    }
  }
  return result;
}

std::string kpNoCRLF(std::string_view cTxt) {
  RT_PROC("kpNoCRLF");
  std::string result;
  result.reserve(cTxt.size());
  // Nothing takes the place of a removed line end: "a\r\nb" becomes "ab".
  std::copy_if(cTxt.begin(), cTxt.end(), std::back_inserter(result),
               [](char c) { return c != '\r' && c != '\n'; });
  return result;
}

bool kpCompArray(const rt::ArrayPtr& A1, const rt::ArrayPtr& A2) {
  RT_PROC("kpCompArray");
  // Must come first: std::equal reads as many elements of A2 as A1 has, and would run past the end
  // of a shorter A2.
  if (A1->size() != A2->size()) return false;
  return std::equal(A1->items.begin(), A1->items.end(), A2->items.begin(),
                    [](const rt::Value& a, const rt::Value& b) {
                      // Types are compared before values, so the number 1 and the text "1" differ,
                      // and a.isArray() below holds for b too.
                      if (a.type() != b.type()) return false;
                      if (a.isArray()) return kpCompArray(a.array(), b.array());
                      return rt::ExactEqual(a, b);
                    });
}
