/*
 * Tests the Get field editor by playing keys to it and comparing what it shows and holds. Most
 * tests are tables of KeyCase rows: run builds a Variable, hands its block to a Get, sets the
 * focus, lets press play the keys, and then checks refusals, buffer, cursor and value. Positions
 * count from 1, and a cursor past the last place stands one beyond the text. Tests that involve
 * dates keep a DateSwitches object alive, because date templates and the reading of years depend
 * on shared settings. The last tests call Get directly for focus, assignment and template
 * questions.
 */
#include "runtime/core/get.h"

#include <gtest/gtest.h>

#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"

namespace rt {
namespace {

// A variable and the get/set block over it.
struct Variable {
  Value value;
  // Called with an argument the block stores it, and in both cases it returns the current value.
  // It captures this, so the Variable must outlive the Get and must not move.
  Value block() {
    return Value(NewBlock([this](ValueList& args) {
      if (!args.empty()) value = args[0];
      return value;
    }));
  }
};

// Sets the date switches for one test and puts the previous values back.
class DateSwitches {
 public:
  // Set returns the value it replaces, which the members keep for the destructor. Epoch 1950
  // places two-digit years in 1950 to 2049, so 49 means 2049 and 50 would mean 1950.
  explicit DateSwitches(bool century)
      : format_(Set(set::kDateFormat, "dd/mm/yy")),
        century_(Set(set::kCentury, century)),
        epoch_(Set(set::kEpoch, 1950)) {}
  ~DateSwitches() {
    Set(set::kDateFormat, format_);
    Set(set::kCentury, century_);
    Set(set::kEpoch, epoch_);
  }

 private:
  Value format_, century_, epoch_;
};

// Plays keys on the get: characters are typed, <NAME> is an operation.
// Returns the number of characters the get refused.
int press(Get& get, std::string_view keys, bool insert) {
  int refused = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '<') {
      bool taken = insert ? get.Insert(keys[i]) : get.Overstrike(keys[i]);
      // The refused flag must agree with the result of the very call that typed the character.
      EXPECT_EQ(get.refused(), !taken) << keys;
      refused += !taken;
      continue;
    }
    // Each '<' needs its '>': the index jumps to the closing sign and the loop then steps past it.
    // A '<' can therefore not be played as a typed character.
    size_t close = keys.find('>', i);
    std::string_view op = keys.substr(i + 1, close - i - 1);
    i = close;
    if (op == "HOME") get.Home();
    else if (op == "END") get.End();
    else if (op == "L") get.Left();
    else if (op == "R") get.Right();
    else if (op == "WL") get.WordLeft();
    else if (op == "WR") get.WordRight();
    else if (op == "DP") get.ToDecPos();
    else if (op == "BS") get.BackSpace();
    else if (op == "DEL") get.Delete();
    else if (op == "DE") get.DelEnd();
    else if (op == "DWL") get.DelWordLeft();
    else if (op == "DWR") get.DelWordRight();
    else ADD_FAILURE() << "unknown key " << op;
  }
  return refused;
}

struct KeyCase {
  Value start;
  const char* picture;
  bool insert;
  const char* keys;
  const char* buffer;
  int pos;
  Value value;
  // Rows that expect no refusal leave this last column out.
  int refused = 0;
};

void run(const KeyCase& c) {
  Variable var{c.start};
  Get get(var.block(), "", c.picture);
  get.setFocus();
  std::string context = std::string("picture \"") + c.picture + "\" keys \"" + c.keys + "\"" +
                        (c.insert ? " insert" : " overstrike");
  EXPECT_EQ(press(get, c.keys, c.insert), c.refused) << context;
  EXPECT_EQ(get.buffer(), c.buffer) << context;
  EXPECT_EQ(get.Pos(), c.pos) << context;
  // The value is read back from the buffer through the template, as assign is not called here. The
  // type letter in the message helps when the text looks right but the type differs.
  EXPECT_TRUE(get.untransform() == c.value) << context << ": " << get.untransform().typeLetter();
}

constexpr bool kIns = true;
constexpr bool kOvr = false;

TEST(Get, TextEditing) {
  // <END> goes just behind the last character that is not blank: position 4 in "abc   ", so x and
  // y land on 4 and 5 and the cursor ends on 6. Inserting needs a blank at the end to give up,
  // which "abcdef" does not have.
  const KeyCase cases[] = {
      {"abc   ", "", kIns, "<END>xy", "abcxy ", 6, "abcxy "},
      {"abcdef", "", kOvr, "XY", "XYcdef", 3, "XYcdef"},
      {"abcdef", "", kIns, "X", "abcdef", 1, "abcdef", 1},  // full: nothing is pushed out
      {"ab    ", "", kIns, "<HOME><R>X", "aXb   ", 3, "aXb   "},
      {"abcdef", "", kOvr, "<END><BS><BS>", "abcd  ", 5, "abcd  "},
      {"abcdef", "", kOvr, "<R><DEL>", "acdef ", 2, "acdef "},
      {"one two three", "", kOvr, "<WR><WR>X", "one two Xhree", 10, "one two Xhree"},
      {"one two three", "", kOvr, "<END><WL><WL>X", "one Xwo three", 6, "one Xwo three"},
      {"one two three", "", kOvr, "<DWR>", "two three    ", 1, "two three    "},
      {"one two three", "", kOvr, "<END><DWL>", "one two      ", 9, "one two      "},
      {"one two three", "", kOvr, "<WR><DE>", "one          ", 5, "one          "},
      {"one two three", "", kOvr, "<END><L><L><L><R>", "one two three", 12, "one two three"},
  };
  for (const KeyCase& c : cases) run(c);
}

TEST(Get, TextPictures) {
  // Edits move characters between places, not columns, and apply the capitals of the new place. In
  // "12-34" three backspaces from the end remove 4 and 3, pass over the literal and remove 2,
  // leaving the cursor on 2. Deleting A from "Abc " brings b under the "!" and turns it into B.
  const KeyCase cases[] = {
      // "@K": the first typed character clears from the cursor, unless the cursor moved first
      {"hello", "@K", kOvr, "ab", "ab   ", 3, "ab   "},
      {"hello", "@K", kIns, "ab", "ab   ", 3, "ab   "},
      {"hello", "@K", kOvr, "<R>a", "hallo", 3, "hallo"},
      {"hello", "@K", kOvr, "1<HOME>j", "j    ", 2, "j    "},
      // capitals
      {"abc   ", "@!", kOvr, "<END>de", "ABCDE ", 6, "ABCDE "},
      {"john  ", "!XXXXX", kOvr, "m", "Mohn  ", 2, "Mohn  "},
      {"Bc  ", "!XXX", kIns, "a", "ABc ", 2, "ABc "},
      {"Abc ", "!XXX", kOvr, "<DEL>", "Bc  ", 1, "Bc  "},
      // places refuse what they do not take
      {"      ", "AAAAAA", kOvr, "a1b", "ab    ", 3, "ab    ", 1},
      {"      ", "NNNNNN", kOvr, "a1-b", "a1b   ", 4, "a1b   ", 1},
      {"      ", "999999", kOvr, "12a3", "123   ", 4, "123   ", 1},
      // "@R": literals are skipped and left out of the value
      {"          ", "@R (999) 999-9999", kOvr, "0211234567", "(021) 123-4567", 15, "0211234567"},
      {"021123456 ", "@R (999) 999-9999", kIns, "9", "(902) 112-3456", 3, "9021123456"},
      {"1234", "@R 99-99", kOvr, "<END><BS><BS><BS>", "1 -  ", 2, "1   "},
      {"1234", "@R 99-99", kIns, "<HOME><R>5", "12-34", 2, "1234", 1},
      // without "@R" a literal takes a character's place; a short template keeps the rest
      {"abcdef", "XXX", kOvr, "Z", "Zbc", 2, "Zbcdef"},
      {"12345", "99-99", kOvr, "7", "72-45", 2, "72-45"},
  };
  for (const KeyCase& c : cases) run(c);
}

TEST(Get, Numbers) {
  Value n1234_5 = Value::number(1234.5, 2);
  // The whole part and the fraction are edited separately. From "  1234.50" three backspaces at
  // the end blank 0 and 5, pass over the point and remove the 4, giving "  123 .  " with the
  // cursor on 6. Deleting the 1 of "  1234.00" closes up the whole part only, and the fraction
  // stays where it is. A template without decimals refuses the point.
  const KeyCase cases[] = {
      // the first digit clears; "." right-aligns the whole part and moves to the fraction
      {n1234_5, "999999.99", kOvr, "12.5", "    12.50", 9, 12.5},
      {n1234_5, "999999.99", kIns, "12.5", "    12.50", 9, 12.5},
      {n1234_5, "999999.99", kOvr, ".5", "     0.50", 9, 0.5},
      {n1234_5, "999999.99", kOvr, "-12.5", "   -12.50", 9, -12.5},
      {n1234_5, "999999.99", kOvr, "-.", "    -0.00", 8, 0},
      {n1234_5, "999999.99", kOvr, "7", "7     .  ", 2, 7},
      {n1234_5, "999999.99", kOvr, "7<DP>", "     7.00", 8, 7},
      {Value(0), "999,999.99", kOvr, "1234.5", "  1,234.50", 10, 1234.5},
      {Value(0), "999,999.99", kOvr, "1234", "123,4  .  ", 6, 1234},
      // backspace, delete and the overflow of typing or inserting
      {n1234_5, "999999.99", kOvr, "<END><BS><BS><BS>", "  123 .  ", 6, 123},
      {n1234_5, "999999.99", kOvr, "<END><BS><BS><BS><DP>", "   123.00", 8, 123},
      {Value(1234), "999999.99", kOvr, "<HOME><R><R><DEL>", "  234 .00", 3, 234},
      {Value(0), "999", kOvr, "1234", "123", 4, 123, 1},
      {Value(123), "999", kIns, "<HOME>4", "123", 1, 123, 1},
      {Value(5), "999", kOvr, "<HOME>.", "  5", 1, 5, 1},
      {n1234_5, "999999.99", kIns, "<END><L><L>7", "  1234.70", 9, 1234.7},  // the fraction overstrikes
      // a number too wide for its template shows asterisks and is kept while untouched
      {Value(12345), "999", kOvr, "<DP>", "***", 1, 12345},
      {Value::number(12.5, 2), "", kOvr, "", "        12.50", 1, 12.5},
  };
  for (const KeyCase& c : cases) run(c);
}

TEST(Get, DatesUnderBothCenturySettings) {
  Date d2009 = Date::fromYmd(2009, 12, 31);
  Date sep30 = Date::fromYmd(2009, 9, 30);
  {
    DateSwitches century(true);
    // Date places do not shift: typing replaces the digit even in insert mode, so "01" over
    // 30/09/2009 gives 01/09/2009, and <DEL> blanks its place without pulling the rest left. A
    // date with any blank digit reads as the empty date.
    const KeyCase cases[] = {
        {Date(), "", kOvr, "31122009", "31/12/2009", 11, d2009},
        {Date(), "", kIns, "31122009", "31/12/2009", 11, d2009},
        {sep30, "", kIns, "01", "01/09/2009", 4, Date::fromYmd(2009, 9, 1)},
        {Date(), "", kOvr, "3112", "31/12/    ", 7, Date()},
        {sep30, "", kOvr, "<DEL>", " 0/09/2009", 1, Date()},
        {Date(), "", kOvr, "a", "  /  /    ", 1, Date(), 1},
    };
    for (const KeyCase& c : cases) run(c);
  }
  {
    // The first switches were restored at the end of their own braces, so the two settings do not
    // nest. The year now has two places, and a full date leaves the cursor on 9.
    DateSwitches century(false);
    const KeyCase cases[] = {
        {Date(), "", kOvr, "311209", "31/12/09", 9, d2009},
        {Date(), "", kOvr, "010149", "01/01/49", 9, Date::fromYmd(2049, 1, 1)},
        {sep30, "", kOvr, "<END><BS><BS>", "30/09/  ", 7, Date()},
    };
    for (const KeyCase& c : cases) run(c);
  }
}

TEST(Get, Logicals) {
  // A logical has a single place and the cursor stays on it, so in "yn" the n replaces the y. The
  // "Y" picture takes y and n only, which is why t is refused there.
  const KeyCase cases[] = {
      {false, "", kOvr, "y", "Y", 1, true},
      {true, "", kOvr, "yn", "N", 1, false},
      {false, "", kOvr, "x", "F", 1, false, 1},
      {true, "Y", kOvr, "tn", "N", 1, false, 1},
  };
  for (const KeyCase& c : cases) run(c);
}

TEST(Get, DateBufferIsBadUnlessBlankOrWhole) {
  DateSwitches century(true);
  Variable var{Date()};
  Get get(var.block(), "", "");
  get.setFocus();
  EXPECT_FALSE(get.badDate());
  // After "3112" the year is still blank, so the buffer is neither empty nor whole. The next press
  // carries on from the cursor this one leaves behind and fills the year.
  press(get, "3112", false);
  EXPECT_TRUE(get.badDate());
  press(get, "2009", false);
  EXPECT_FALSE(get.badDate());
  get.setBuffer("31/02/2009");
  EXPECT_TRUE(get.badDate());
}

TEST(Get, CompleteDateTexts) {
  // A blank text counts as complete whatever its separators and year width. Any digit makes it a
  // date, which then needs every place filled, the year width of the current setting and a day
  // that exists.
  struct Case {
    bool century;
    const char* text;
    bool complete;
  } cases[] = {
      {true, "  /  /    ", true},
      {true, "  .  .  ", true},
      {false, "  /  /  ", true},
      {true, "31/12/2009", true},
      {false, "31/12/09", true},
      {true, "  /  /2009", false},  // a year alone is not a date
      {false, "  /  /09", false},
      {true, "31/12/200 ", false},
      {true, " 1/02/2009", false},
      {true, "31/02/2009", false},
      {true, "31/12/09", false},  // typed under the other century setting
      {true, "abc", false},
  };
  for (const Case& c : cases) {
    DateSwitches switches(c.century);
    EXPECT_EQ(IsCompleteDateText(c.text), c.complete) << c.text << " century " << c.century;
  }
}

TEST(Get, FocusAssignAndUpdate) {
  Variable var{"abc"};
  Get get(var.block(), "name", "@!");
  EXPECT_FALSE(get.hasFocus());
  get.setFocus();
  EXPECT_EQ(get.type(), 'C');
  // The template shows capitals although the variable holds "abc". That difference alone does not
  // count as a change.
  EXPECT_EQ(get.buffer(), "ABC");
  EXPECT_FALSE(get.changed());
  get.Overstrike('x');
  EXPECT_TRUE(get.changed());
  // assign writes the value of the whole buffer, so the template's capitals reach the variable
  // along with the typed character.
  get.assign();
  EXPECT_TRUE(var.value == Value("XBC"));

  var.value = "def";
  get.UpdateBuffer();  // the reloaded value is the new starting value
  EXPECT_EQ(get.buffer(), "DEF");
  EXPECT_FALSE(get.changed());
  // The original is the variable's own value and not the capitals shown in the buffer.
  EXPECT_TRUE(get.original() == Value("def"));
}

TEST(Get, PlacesAndDecimalPosition) {
  Variable var{Value::number(0, 2)};
  Get number(var.block(), "", "@K 9,999.99");
  number.setFocus();
  // The "@K " function part does not count as places: the point is the sixth character of
  // "9,999.99". The four whole digits there hold 9999.99 but not 10000.
  EXPECT_EQ(number.decPos(), 6);
  EXPECT_TRUE(number.fits(Value(9999.99)));
  EXPECT_FALSE(number.fits(Value(10000)));
  EXPECT_EQ(number.formatted(Value(12)), "   12.00");

  Variable phone{"          "};
  Get masked(phone.block(), "", "@R (999) 999-9999");
  masked.setFocus();
  EXPECT_EQ(masked.Pos(), 2);  // the cursor starts on the first place
  // A position past the end is brought back to 15, one beyond the 14 characters of the template.
  masked.setPos(99);
  EXPECT_EQ(masked.Pos(), 15);
}

}  // namespace
}  // namespace rt
