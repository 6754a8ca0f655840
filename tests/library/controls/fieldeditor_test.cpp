#include "library/controls/fieldeditor.h"

#include <gtest/gtest.h>

#include <map>

#include "library/controls/subget.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"

namespace controls {
namespace {

// Sets the insert mode and the date switches for one test, and puts them back.
class Switches {
 public:
  explicit Switches(bool insert, const char* dateFormat = "dd/mm/yy")
      : insert_(rt::Set(rt::set::kInsert, insert)),
        format_(rt::Set(rt::set::kDateFormat, dateFormat)),
        century_(rt::Set(rt::set::kCentury, true)) {}
  ~Switches() {
    rt::Set(rt::set::kInsert, insert_);
    rt::Set(rt::set::kDateFormat, format_);
    rt::Set(rt::set::kCentury, century_);
  }

 private:
  rt::Value insert_, format_, century_;
};

// A field's engine and editor over its own variable and clipboard, as the
// field has them after the focus came (Home sent, then lCursMoved false).
struct Field {
  rt::Value value;
  std::string clipboard;
  std::vector<rt::UnstorableCharacter> clipboardChanged;  // the characters of `clipboard` no byte held
  subget get;
  FieldEditor editor;

  Field(rt::Value start, const char* picture, FieldEditor::Kind kind = FieldEditor::Kind::FreeStanding)
      : value(std::move(start)),
        get(rt::Value(rt::NewBlock([this](rt::ValueList& args) {
              if (!args.empty()) value = args[0];
              return value;
            })),
            picture),
        editor(get, kind) {
    get.setFocus();
    editor.cPicture = picture;
    editor.reading = {" ", static_cast<int>(get.buffer().size()), "."};
    editor.copyToClipboard = [this](const std::string& text) { clipboard = text; };
    editor.clipboardText = [this]() -> std::optional<FieldEditor::ClipboardText> {
      if (clipboard.empty()) return std::nullopt;
      return FieldEditor::ClipboardText{clipboard, clipboardChanged};
    };
    editor.cOriginal = get.buffer();
    editor.key(editkey::kHome);
    editor.lCursMoved = false;
  }

  // Plays keys: characters are typed, <NAME> is a named key. Returns the last outcome.
  FieldEditor::Outcome press(std::string_view keys) {
    static const std::map<std::string, int, std::less<>> named = {
        {"HOME", editkey::kHome},       {"END", editkey::kEnd},
        {"L", editkey::kLeft},          {"R", editkey::kRight},
        {"CL", editkey::kCtrlLeft},     {"CR", editkey::kCtrlRight},
        {"BS", editkey::kBackspace},    {"DEL", editkey::kDel},
        {"CT", editkey::kCtrlT},        {"CY", editkey::kCtrlY},
        {"CBS", editkey::kCtrlBackspace}, {"SR", editkey::kShiftRight},
        {"SL", editkey::kShiftLeft},    {"SEND", editkey::kShiftEnd},
        {"SHOME", editkey::kShiftHome}, {"CA", editkey::kCtrlA},
        {"CU", editkey::kCtrlU},        {"CC", editkey::kCtrlC},
        {"CX", editkey::kCtrlX},        {"CV", editkey::kCtrlV},
        {"F8", editkey::kF8},           {"INS", editkey::kIns},
        {"F2", 65649},
    };
    FieldEditor::Outcome last;
    for (size_t i = 0; i < keys.size(); ++i) {
      int code = static_cast<unsigned char>(keys[i]);
      if (keys[i] == '<') {
        size_t close = keys.find('>', i);
        auto found = named.find(keys.substr(i + 1, close - i - 1));
        EXPECT_NE(found, named.end()) << keys;
        code = found->second;
        i = close;
      }
      last = editor.key(code);
    }
    return last;
  }
};

// Keys played into a field from its start value, in insert or overwrite
// mode, and the buffer and value they leave.
struct KeyCase {
  rt::Value start;
  const char* picture;
  bool insert;
  const char* keys;
  const char* buffer;
  rt::Value value;
};

template <size_t N>
void ExpectKeyCases(const KeyCase (&cases)[N], FieldEditor::Kind kind) {
  for (const KeyCase& c : cases) {
    Switches switches(c.insert);
    Field f(c.start, c.picture, kind);
    f.press(c.keys);
    std::string context = std::string(c.picture) + " keys " + c.keys + (c.insert ? " inserting" : "");
    EXPECT_EQ(f.get.buffer(), c.buffer) << context;
    EXPECT_TRUE(f.editor.currentVal() == c.value) << context;
  }
}

TEST(FieldEditor, KeySequencesToBufferAndValue) {
  const KeyCase cases[] = {
      // numbers: the first key replaces the number; "." formats it and moves to the fraction
      {rt::Value(1234.5), "999999.99", false, "7", "7     .  ", 7},
      {rt::Value(1234.5), "999999.99", true, "12.5", "    12.50", 12.5},
      {rt::Value(1234.5), "999999.99", false, "-12.5", "   -12.50", -12.5},
      {rt::Value(1234.5), "999999.99", false, "-.", "    -0.00", 0},
      {rt::Value(1234.5), "999999.99", false, "<R>9", " 91234.50", 91234.5},
      {rt::Value(0), "9,999.99", true, "1234.5", "1,234.50", 1234.5},
      {rt::Value(0), "999", false, "1234", "123", 123},
      // texts: "@K" clears at the first key, "@R" skips literals, "@!" capitals
      {"hello", "@K", false, "x", "x    ", "x    "},
      {"hello", "@K", false, "<R>a", "hallo", "hallo"},
      {"          ", "@R (999) 999-9999", false, "0211234567", "(021) 123-4567", "0211234567"},
      {"abc   ", "@!", true, "<END>de", "ABCDE ", "ABCDE "},
      {"one two three", "", false, "<CR><CT>", "one three    ", "one three    "},
      {"one two three", "", false, "<END><CBS>", "one two      ", "one two      "},
      {"one two three", "", false, "<CR><CY>", "one          ", "one          "},
      {"abcdef", "", true, "<END><BS><HOME><DEL>", "bcde  ", "bcde  "},
      {"abcdef", "", true, "<R><SR><SR>X", "aXdef ", "aXdef "},  // typing replaces the marking
      {"abcdef", "", false, "<R><SR><SR><BS>", "aef   ", "aef   "},  // Backspace deletes it
      {"abcdef", "", false, "xy<CU>", "abcdef", "abcdef"},
      // dates: typed digits, and "+" and "-" move by days
      {rt::Date(), "", false, "31122009", "31/12/2009", rt::Date::fromYmd(2009, 12, 31)},
      {rt::Date::fromYmd(2009, 12, 31), "", false, "+", "01/01/2010", rt::Date::fromYmd(2010, 1, 1)},
      {rt::Date::fromYmd(2009, 3, 1), "", false, "--", "27/02/2009", rt::Date::fromYmd(2009, 2, 27)},
      {false, "", false, "y", "Y", true},
  };
  ExpectKeyCases(cases, FieldEditor::Kind::FreeStanding);
}

// Typing over a marking, deleting it, and End then a digit, in number fields
// of every picture and in date fields: what was typed is the value.
TEST(FieldEditor, MarkedTextAndTheEndKeyInNumbersAndDates) {
  const rt::Value thousand(rt::Number{1000, 0});
  const rt::Value thousandAndAHalf(rt::Number{1000.5, 2});
  const rt::Value minusFive(rt::Number{-5, 0});
  const rt::Value october = rt::Date::fromYmd(2009, 10, 1);
  const KeyCase cases[] = {
      // the whole value marked and typed over
      {thousand, "", false, "<CA>1500", "1500      ", 1500},
      {thousand, "", true, "<CA>1500", "1500      ", 1500},
      {thousand, "@K 999,999", false, "<CA>1500", "150,0  ", 1500},
      {thousandAndAHalf, "@R 9,999.99", true, "<CA>25.5", "   25.50", 25.5},
      {minusFive, "9999", false, "<CA>-7", "-7  ", -7},
      {october, "", false, "<CA>31122009", "31/12/2009", rt::Date::fromYmd(2009, 12, 31)},
      {october, "", true, "<CA>3", "3 /  /    ", rt::Date()},
      // part of it marked
      {thousand, "", true, "<END><SL><SL>5", "      105 ", 105},
      {thousand, "", false, "<END><SL><SL>5", "      15  ", 15},  // the overwrite caret was marked too
      // Backspace and Delete take the marking, then act at the caret
      {rt::Value(rt::Number{150, 0}), "", false, "<CA><BS><BS><BS>2", "2         ", 2},
      {rt::Value(rt::Number{150, 0}), "", true, "<CA><DEL>2", "2         ", 2},
      {october, "", false, "<CA><BS>", "  /  /    ", rt::Date()},
      // End: a digit replaces the last one, or in insert mode is added after it
      {thousand, "", false, "<END>5", "      1005", 1005},
      {thousand, "", true, "<END>5", "     10005", 10005},
      {thousand, "@K 999,999", false, "<END>5", "  1,005", 1005},
      {thousand, "@K 999,999", true, "<END>5", " 10,005", 10005},
      {thousandAndAHalf, "9,999.99", true, "<END>5", "1,000.55", 1000.55},
      {minusFive, "9999", false, "<END>3", "  -3", -3},
      {minusFive, "9999", true, "<END>3", " -53", -53},
      {rt::Value(rt::Number{1234, 0}), "9999", true, "<END>5", "1234", 1234},  // no room: refused
      {october, "", true, "<END>7", "01/10/2007", rt::Date::fromYmd(2007, 10, 1)},
      {october, "", false, "<END>8", "01/10/2008", rt::Date::fromYmd(2008, 10, 1)},
      // a character the picture refuses leaves the field as it was
      {thousand, "", false, "x", "      1000", 1000},
      {thousand, "", false, "<CA>x", "      1000", 1000},
  };
  ExpectKeyCases(cases, FieldEditor::Kind::DataEntry);
  Switches switches(false);
  Field refused(thousand, "", FieldEditor::Kind::DataEntry);
  refused.press("<CA>x");
  EXPECT_EQ(refused.editor.marked.length(), 10) << "the marking stays";
}

// Typing over a marking replaces exactly the places marked: a marking of one
// character at the caret counts in insert mode too, and the picture's
// literals inside a marking are no places to delete.
TEST(FieldEditor, TypingOverAMarkingReplacesOnlyItsPlaces) {
  const KeyCase atTheCaret[] = {{"ABC", "", true, "<R><R><SL>x", "AxC", "AxC"}};
  ExpectKeyCases(atTheCaret, FieldEditor::Kind::DataEntry);

  const rt::Value thousands(rt::Number{1234, 0});
  const rt::Value october = rt::Date::fromYmd(2009, 10, 1);
  const struct {
    rt::Value start;
    const char* picture;
    const char* dateFormat;
    bool insert;
    Marking marked;  // "1,2" of "1,234"; "10-" of "01-10-2009"
    const char* typed;
    const char* buffer;
    rt::Value value;
  } cases[] = {
      {thousands, "@( 9,999", "dd/mm/yy", false, {1, 4}, "5", "5,34 ", 534},
      {thousands, "@( 9,999", "dd/mm/yy", true, {1, 4}, "5", "5,34 ", 534},
      {october, "", "dd-mm-yyyy", false, {4, 7}, "11", "01-11-2009", rt::Date::fromYmd(2009, 11, 1)},
      {october, "", "dd-mm-yyyy", true, {4, 7}, "11", "01-11-2009", rt::Date::fromYmd(2009, 11, 1)},
  };
  for (const auto& c : cases) {
    Switches switches(c.insert, c.dateFormat);
    Field f(c.start, c.picture, FieldEditor::Kind::DataEntry);
    f.get.setPos(c.marked.low());
    f.editor.marked = c.marked;
    f.press(c.typed);
    const std::string context = std::string(c.picture) + " " + c.dateFormat + (c.insert ? " inserting" : "");
    EXPECT_EQ(f.get.buffer(), c.buffer) << context;
    EXPECT_TRUE(f.editor.currentVal() == c.value) << context;
  }
}

TEST(FieldEditor, CaretMarkingFollowsInsertMode) {
  for (bool insert : {true, false}) {
    Switches switches(insert);
    Field f("abcdef", "");
    f.press("<R><R>");
    EXPECT_EQ(f.editor.marked.start, 3);
    EXPECT_EQ(f.editor.marked.end, insert ? 3 : 4);
  }
}

TEST(FieldEditor, MarkingKeys) {
  Switches switches(true);
  Field f("abcdef  ", "");
  f.press("<R><R><SR><SR>");
  EXPECT_EQ(f.editor.marked.low(), 3);
  EXPECT_EQ(f.editor.marked.high(), 5);  // positions 3 and 4
  f.press("<SL>");
  EXPECT_EQ(f.editor.marked.high(), 4);  // position 4 unmarked
  f.press("<CA>");
  EXPECT_EQ(f.editor.marked.start, 1);
  EXPECT_EQ(f.editor.marked.end, 9);  // trailing blanks too
  EXPECT_EQ(f.get.Pos(), 8);
  f.press("<HOME><SEND>");
  EXPECT_EQ(f.editor.marked.high(), 7);
  f.press("<END><SEND>");  // already at the end: a plain caret
  EXPECT_EQ(f.editor.marked.start, f.editor.marked.end);
}

TEST(FieldEditor, DateKeysAndTheChangedFlag) {
  Switches switches(false);
  Field standing(rt::Date::fromYmd(2009, 9, 30), "");
  standing.press("+");
  EXPECT_EQ(standing.get.buffer(), "01/10/2009");
  EXPECT_FALSE(standing.editor.changed);  // the date key's text became cOriginal

  Field entry(rt::Date::fromYmd(2009, 9, 30), "", FieldEditor::Kind::DataEntry);
  entry.press("+");
  EXPECT_TRUE(entry.editor.changed);
  entry.press("-");
  EXPECT_FALSE(entry.editor.changed);
  entry.press("<F8>");
  EXPECT_TRUE(entry.editor.currentVal() == rt::Value(rt::Date::today()));
}

TEST(FieldEditor, ClipboardKeys) {
  Switches switches(true);
  Field shown("0211234567", "@R (999) 999-9999");
  shown.press("<CA><CC>");
  EXPECT_EQ(shown.clipboard, "(021) 123-4567");
  shown.editor.marked = {3, 12};
  shown.press("<CX>");
  EXPECT_EQ(shown.clipboard, "211234");
  EXPECT_EQ(shown.get.buffer(), "(056) 7  -    ");
  Field entry("0211234567", "@R (999) 999-9999", FieldEditor::Kind::DataEntry);
  entry.editor.marked = {3, 12};
  entry.press("<CC>");
  EXPECT_EQ(entry.clipboard, "211234");

  Field password("secret", "");
  password.editor.masked = true;
  password.press("<CA><CC><CA><CX>");
  EXPECT_EQ(password.clipboard, "");  // a password never reaches the clipboard
  EXPECT_EQ(password.get.buffer(), "secret");

  Field number(rt::Value(7), "9999.99");
  number.clipboard = "123,456.78";
  number.editor.marked = {1, 8};
  EXPECT_TRUE(number.press("<CV>").refused);  // too wide: a tone, and the field keeps its value
  EXPECT_EQ(number.get.buffer(), "   7.00");
  number.clipboard = "1,234.5";
  number.editor.marked = {1, 8};
  EXPECT_FALSE(number.press("<CV>").refused);
  EXPECT_EQ(number.get.buffer(), "1234.50");
}

TEST(FieldEditor, FieldsThatCannotActChangeNothing) {
  Switches switches(true);
  Field f("abc", "");
  f.editor.editable = false;
  f.press("<END><BS><DEL>x");
  EXPECT_EQ(f.get.buffer(), "abc");
  Field number(rt::Value(5), "999");
  number.editor.editable = false;
  number.press("7");
  EXPECT_EQ(number.get.buffer(), "  5");  // a read-only number is not cleared by a key
  EXPECT_FALSE(f.press("<F2>").handled);  // left to the edit's own handling
  EXPECT_TRUE(f.press("<INS>").insertToggled);
  EXPECT_FALSE(rt::Set(rt::set::kInsert).logicalOr(true));
}

TEST(FieldEditor, AutoTabAfterTheLastPlace) {
  Switches switches(false);
  Field f("    ", "9999");
  f.editor.lAutoTab = true;
  EXPECT_FALSE(f.press("123").postTab);
  EXPECT_TRUE(f.press("4").postTab);
}

TEST(FieldEditor, DecimalKeyOfTheSystem) {
  Switches switches(false);
  Field f(rt::Value(0), "9999.99");
  f.editor.reading.cEuro = "E";
  f.editor.reading.systemDecimal = ",";
  f.editor.decimalKey = ",";
  f.press("12,5");
  EXPECT_EQ(f.get.buffer(), "  12.50");
}

// A whole number ends where a decimal separator is typed: the digits after it
// are refused, until the caret moves or a deleting key, and the value is the
// whole part typed, as a paste of the same text gives.
TEST(FieldEditor, AWholeNumberRefusesTheFractionTypedAfterItsSeparator) {
  struct Case {
    const char* picture;
    bool insert;
    const char* systemDecimal;  // the locale's decimal separator
    const char* keys;
    rt::Value value;
  };
  const rt::Value whole(rt::Number{0, 0});
  const Case cases[] = {
      {"", false, ".", "123.6", 123},
      {"", true, ".", "123.6", 123},
      {"", false, ".", "0.5", 0},
      {"", false, ".", "100.49", 100},
      {"", true, ".", ".5", 0},
      {"", false, ".", "-12.7", -12},
      {"999,999", true, ".", "1234.56", 1234},
      {"", false, ".", "123.6<END>7", 123},  // End at the end moves nothing
      {"", true, ".", "123.6<BS>7", 127},    // Backspace ends the fraction
      {"", true, ".", "123.6<L>7", 1273},    // so does a caret key
      {"", true, ".", "123.6<HOME>9", 9123},
      {"", true, ".", "123.6<CL>9", 9123},
      {"", true, ".", "123.6<CA>45", 45},     // so does marking the text to type over it
      {"", false, ",", "12,5", 12},            // a decimal comma
      {"", false, ",", "12.5", 12},
      {"", false, ".", "12,5", 125},  // where the point is the separator a comma is no decimal
  };
  for (const Case& c : cases) {
    Switches switches(c.insert);
    Field f(whole, c.picture);
    f.editor.reading.systemDecimal = c.systemDecimal;
    f.press(c.keys);
    const std::string context = std::string(c.picture) + " keys " + c.keys + " separator " + c.systemDecimal +
                                (c.insert ? " inserting" : "");
    EXPECT_TRUE(f.editor.currentVal() == c.value) << context << ": " << f.get.buffer();
  }
}

TEST(FieldEditor, EachDigitOfAWholeNumbersFractionSoundsTheRefusalUntilTheFieldIsEnteredAgain) {
  Switches switches(true);
  Field f(rt::Value(rt::Number{0, 0}), "");
  EXPECT_FALSE(f.press("12.").refused);
  EXPECT_TRUE(f.press("5").refused);
  EXPECT_TRUE(f.press("9").refused);
  EXPECT_TRUE(f.editor.currentVal() == rt::Value(12));
  f.get.setPos(1);  // left, and entered again with a click before the number
  f.editor.focusArrived();
  EXPECT_FALSE(f.press("7").refused);
  EXPECT_TRUE(f.editor.currentVal() == rt::Value(7));
}

// A number with decimals takes its fraction as before, whatever the locale.
TEST(FieldEditor, ANumberWithDecimalsTakesItsFraction) {
  Switches switches(true);
  Field f(rt::Value(rt::Number{0, 2}), "9999.99");
  f.editor.reading.systemDecimal = ",";
  EXPECT_FALSE(f.press("12.5").refused);
  EXPECT_EQ(f.get.buffer(), "  12.50");
}

}  // namespace
}  // namespace controls
