/*
 * Checks deleting, typing over, copying and pasting on a marked stretch of a field edited through
 * a picture. Each test builds a Field, whose editing engine reads and writes the Field's own
 * variable through a block, applies one operation and compares the buffer, the cursor, the copied
 * text or the value. A marking is two places counted from 1, in either order, and the higher one
 * lies just past the last marked character. Numbers have rules of their own: a copy leaves out the
 * thousands marks, and a paste that does not fit is refused.
 */
#include "library/controls/markedtext.h"

#include <gtest/gtest.h>

#include "library/controls/subget.h"
#include "runtime/core/codeblock.h"

namespace controls {
namespace {



// An engine over its own variable, as a field has it after the focus came:
// the field sends Home, which ends the first-key clearing.
struct Field {
  // Declared before `get` so that it is built first, since the block given to the engine uses it.
  // The block holds `this`, so a Field must stay where it was built.
  rt::Value value;
  subget get;
  Field(rt::Value start, const char* picture)
      : value(std::move(start)),
        get(rt::Value(rt::NewBlock([this](rt::ValueList& args) {
              // A call with an argument stores it, a call without one just reads; both return the
              // current value.
              if (!args.empty()) value = args[0];
              return value;
            })),
            picture) {
    get.setFocus();
    get.Home();
  }
};

const NumberReading kPoint{" ", 0, "."};

// With equal ends the character at the cursor goes, as with Del. {6, 3} removes places 3 to 5,
// "cde". In "12-34" the marking {2, 5} takes the 2 and the 3, and the 4 moves up across the
// hyphen.
TEST(MarkedText, DeleteRemovesOnlyTheMarkedPlaces) {
  struct Case {
    const char* text;
    const char* picture;
    int cursor;
    Marking marked;
    const char* buffer;
    int pos;
  } cases[] = {
      {"abcdefgh", "", 2, {2, 2}, "acdefgh ", 2},
      {"abcdefgh", "", 6, {6, 3}, "abfgh   ", 3},
      {"1234", "@R 99-99", 5, {2, 5}, "14-  ", 2},  // the literal in the marking stays
  };
  for (const Case& c : cases) {
    Field f(c.text, c.picture);
    f.get.setPos(c.cursor);
    DeleteMarked(f.get, c.marked);
    EXPECT_EQ(f.get.buffer(), c.buffer) << c.text;
    EXPECT_EQ(f.get.Pos(), c.pos) << c.text;
  }
}

TEST(MarkedText, TypingOverAMarking) {
  for (bool insert : {true, false}) {
    Field f("abcdef", "");
    // This clears the marking but does not type. It has to know the mode: Overstrike replaces the
    // character it stands on, so without a place left free for the X it would destroy the "d".
    TypeOverMarked(f.get, {2, 4}, insert);
    insert ? f.get.Insert('X') : f.get.Overstrike('X');
    EXPECT_EQ(f.get.buffer(), "aXdef ") << insert;
  }
  Field layout("12345", "99-99");
  // Here the marked places become blanks, and the digits behind the hyphen keep their places
  // instead of moving up.
  TypeOverMarked(layout.get, {1, 3}, true);
  EXPECT_EQ(layout.get.buffer(), "  -45");
  EXPECT_EQ(layout.get.Pos(), 1);
}

TEST(MarkedText, CopyLeavesThePicturesLiteralsOut) {
  Field phone("0211234567", "@R (999) 999-9999");
  // The buffer is "(021) 123-4567". Places 3 to 11 hold "21) 123-4", of which the digits "211234"
  // are copied.
  EXPECT_EQ(MarkedText(phone.get, {3, 12}), "211234");
  EXPECT_EQ(MarkedText(phone.get, {15, 1}), "0211234567");
  Field capitals("abcdefg", "@!");
  EXPECT_EQ(MarkedText(capitals.get, {3, 6}), "CDE");
  Field date(rt::Date::fromYmd(2009, 10, 1), "");
  // The expected text is cut from the buffer itself, so the test does not depend on the date
  // format in force.
  EXPECT_EQ(MarkedText(date.get, {1, 6}), date.get.buffer().substr(0, 5));
}

// In "  1,000" the marking {3, 6} covers "1,0" and copies "10". Leading blanks are dropped as
// well, as the case without a picture shows.
TEST(MarkedText, CopyOfANumberTakesItsDigitsSignAndPoint) {
  struct Case {
    rt::Value start;
    const char* picture;
    Marking marked;
    const char* copied;
  } cases[] = {
      {rt::Value(1234.5), "9,999.99", {1, 6}, "1234"},
      {rt::Value(1234.5), "9,999.99", {9, 1}, "1234.50"},
      {rt::Value(-1234.5), "@R 99,999.99", {1, 10}, "-1234.50"},
      {rt::Value(1000), "@K 999,999", {3, 6}, "10"},
      {rt::Value(1000), "", {1, 11}, "1000"},
  };
  for (const Case& c : cases) {
    Field f(c.start, c.picture);
    EXPECT_EQ(MarkedText(f.get, c.marked), c.copied) << c.picture << " " << f.get.buffer();
  }
}

// The clipboard text is read as one number and fitted to the picture: 1234.567 becomes "1,234.57"
// with two decimals, and 1,234.56 becomes 1234 where there are none. The "5" is refused because
// nothing is marked and 123.45 already fills its picture.
TEST(MarkedText, PastingNumbers) {
  struct Case {
    rt::Value start;
    const char* picture;
    const char* clip;
    Marking marked;
    bool insert;
    bool pasted;
    const char* buffer;
    double value;
  } cases[] = {
      {rt::Value(0), "999999.99", "1,234.5", {1, 10}, true, true, "  1234.50", 1234.5},
      {rt::Value(0), "999999.99", "1,234.5", {1, 10}, false, true, "  1234.50", 1234.5},
      // written with thousands marks it would not fit and lose its first digit
      {rt::Value(0), "999999.99", "123,456.78", {1, 10}, true, true, "123456.78", 123456.78},
      {rt::Value(0), "9999.99", "-12.5", {1, 8}, true, true, " -12.50", -12.5},
      {rt::Value(0), "999999", "1,234.56", {1, 7}, true, true, "1234  ", 1234},
      {rt::Value(0), "9,999.99", "1234.567", {1, 9}, true, true, "1,234.57", 1234.57},
      {rt::Value(0), "9,999.99", "12", {1, 9}, false, true, "   12.00", 12},
      {rt::Value(0), "999999", "1,234", {1, 7}, false, true, "  1234", 1234},
      // refused, and the field keeps what it had
      {rt::Value(7), "9999.99", "123,456.78", {1, 8}, true, false, "   7.00", 7},
      {rt::Value(123.45), "999.99", "5", {1, 1}, true, false, "123.45", 123.45},
      {rt::Value(7), "9999.99", "abc", {1, 8}, true, false, "   7.00", 7},
  };
  for (const Case& c : cases) {
    Field f(c.start, c.picture);
    EXPECT_EQ(PasteText(f.get, c.clip, c.marked, c.insert, kPoint), c.pasted) << c.clip << " " << c.picture;
    EXPECT_EQ(f.get.buffer(), c.buffer) << c.clip << " " << c.picture;
    // Reads the number back from the buffer, so the text shown and the value it stands for are
    // both checked.
    EXPECT_DOUBLE_EQ(f.get.untransform().num(), c.value) << c.clip << " " << c.picture;
  }
}

// The picture "AAAA" takes letters only, so the 1 of "a1b" is skipped and the b follows the a.
// With "@!" the pasted letters turn into capitals, starting at place 2.
TEST(MarkedText, PastingTextDropsWhatThePictureRefuses) {
  Field f("    ", "AAAA");
  EXPECT_TRUE(PasteText(f.get, "a1b", {1, 1}, true, kPoint));
  EXPECT_EQ(f.get.buffer(), "ab  ");
  Field upper("    ", "@!");
  EXPECT_TRUE(PasteText(upper.get, "xy", {2, 2}, false, kPoint));
  EXPECT_EQ(upper.get.buffer(), " XY ");
}

}  // namespace
}  // namespace controls
