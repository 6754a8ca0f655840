/*
 * Exercises the 1-based array operations on small literal arrays and compares the outcome, often
 * as a string built by show(). Edits, fills and sorts change the array they are given, so the
 * steps inside a test depend on the ones before. Blocks receive one ValueList whose contents
 * depend on the operation: an element and its position when scanning or evaluating, two elements
 * when sorting.
 */
#include <gtest/gtest.h>

#include "runtime/core/arrays.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/numtext.h"
#include "runtime/core/sets.h"

namespace rt {
namespace {

// The array as "1,b,U" for readable comparisons.
std::string show(const Array& array) {
  std::string text;
  for (const Value& v : array.items) {
    if (!text.empty()) text += ",";
    // Anything but a number or a text appears as its type letter, so Nil reads as U and a date as
    // D, whatever its day.
    text += v.isNumber() ? NumText(v.numberParts()) : v.isText() ? v.text() : std::string(1, v.typeLetter());
  }
  return text;
}

TEST(Arrays, InsertDeleteSizeKeepTheirRules) {
  ArrayPtr a = NewArray({1, 2, 3});
  // Inserting keeps the size: 2 moves to position 3 and the old 3 drops off the end. ADel likewise
  // closes the gap and leaves Nil last.
  AIns(*a, 2);
  EXPECT_EQ(show(*a), "1,U,2");
  ADel(*a, 1);
  EXPECT_EQ(show(*a), "U,2,U");
  AIns(*a, 9);  // outside: nothing
  ADel(*a, 0);
  EXPECT_EQ(show(*a), "U,2,U");
  ASize(*a, 1);
  EXPECT_EQ(AAdd(*a, "x"), Value("x"));
  EXPECT_EQ(show(*a), "U,x");
  EXPECT_EQ(ATail(*a), Value("x"));
  EXPECT_TRUE(ATail(Array()).isNil());
  // The last argument is the start, so position 1 stays Nil. The array goes from U,x to U,0, grows
  // to U,0,U,U, and then takes a single 7 at position 3.
  AFill(*a, 0, 2);
  ASize(*a, 4);
  AFill(*a, 7, 3, 1);
  EXPECT_EQ(show(*a), "U,0,7,U");
}

TEST(Arrays, ScanByValueAndBlock) {
  // SET EXACT is shared by all tests in the process, so the old value is kept here and put back at
  // the end.
  Value previous = Set(set::kExact, false);
  ArrayPtr a = NewArray({"EPSON LX", 5, "HP Laser", Value(), 5.0, "HP"});
  struct Case {
    Value target;
    size_t start, count, found;
  } cases[] = {
      {"HP", 1, kToEnd, 3},  // "=" is a prefix test with SET EXACT off
      {"HP", 4, kToEnd, 6}, {"HP", 1, 2, 0},       {5, 1, kToEnd, 2},   {5, 3, kToEnd, 5},
      {Value(), 1, kToEnd, 4}, {"", 1, kToEnd, 1}, {"X", 1, kToEnd, 0}, {5, 9, kToEnd, 0},
      {NewBlock([](ValueList& args) { return Value(args[0].isNumber() && args[1].num() > 2); }), 1,
       kToEnd, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(AScan(*a, c.target, c.start, c.count), c.found);
  Set(set::kExact, true);
  EXPECT_EQ(AScan(*a, "HP"), 6u);
  Set(set::kExact, previous);
}

TEST(Arrays, SortDefaultOrderAndBlocks) {
  ArrayPtr a = NewArray({"b", 3, "a", 1, Date::fromYmd(2009, 1, 1), "ab", 2});
  ASort(*a);
  EXPECT_EQ(show(*a), "a,ab,b,1,2,3,D");
  ArrayPtr b = NewArray({5, 1, 4, 2, 3});
  // Start 2 and count 3 sort only positions 2 to 4, so 1,4,2 becomes 1,2,4 between the untouched 5
  // and 3.
  ASort(*b, 2, 3);
  EXPECT_EQ(show(*b), "5,1,2,4,3");
  ASort(*b, 1, kToEnd, NewBlock([](ValueList& args) { return Value(args[0].num() > args[1].num()); }));
  EXPECT_EQ(show(*b), "5,4,3,2,1");
  // Rows sorted on a column keep the order of equal keys.
  ArrayPtr rows = NewArray({NewArray({2, "x"}), NewArray({1, "y"}), NewArray({2, "z"})});
  ASort(*rows, 1, kToEnd, NewBlock([](ValueList& args) {
          return Value(args[0].array()->at(1).num() < args[1].array()->at(1).num());
        }));
  EXPECT_EQ(rows->at(1).array()->at(2), Value("y"));
  EXPECT_EQ(rows->at(2).array()->at(2), Value("x"));
  EXPECT_EQ(rows->at(3).array()->at(2), Value("z"));
}

TEST(Arrays, SortSurvivesAnInconsistentBlock) {
  ArrayPtr a = NewArraySized(0);
  for (int i = 0; i < 200; ++i) AAdd(*a, i % 17);
  // A block that always answers true claims that a precedes b and b precedes a, which breaks the
  // ordering std::sort requires. The sort must still return with every element present, which the
  // default sort and the checks after it confirm.
  ASort(*a, 1, kToEnd, NewBlock([](ValueList&) { return Value(true); }));
  ASort(*a);
  ASSERT_EQ(a->size(), 200u);
  EXPECT_EQ(a->at(1), Value(0));
  EXPECT_EQ(a->at(200), Value(16));
}

TEST(Arrays, CopyIsShallowCloneIsDeep) {
  ArrayPtr inner = NewArray({1});
  ArrayPtr source = NewArray({inner, inner, "t"});
  ArrayPtr target = NewArray({0, 0});
  ACopy(*source, *target, 2);
  EXPECT_EQ(target->at(1).array(), inner);
  EXPECT_EQ(target->at(2), Value("t"));
  EXPECT_EQ(target->size(), 2u);  // the target does not grow
  ArrayPtr shift = NewArray({1, 2, 3, 4});
  // Source and target overlap: copying upwards one by one would overwrite 2 before it is read and
  // give 1,1,1,1.
  ACopy(*shift, *shift, 1, 3, 2);  // within one array
  EXPECT_EQ(show(*shift), "1,1,2,3");

  source->items.push_back(source);  // a cycle
  ArrayPtr clone = AClone(*source);
  EXPECT_NE(clone->at(1).array(), inner);
  EXPECT_EQ(clone->at(1).array(), clone->at(2).array());  // shared stays shared
  EXPECT_EQ(clone->at(4).array(), clone);
  clone->at(1).array()->at(1) = 9;
  EXPECT_EQ(inner->at(1), Value(1));
  source->items.pop_back();  // break the cycles so that both arrays are freed
  clone->items.pop_back();
}

TEST(Arrays, EvalVisitsTheRangeWithPositions) {
  ArrayPtr a = NewArray({"a", "b", "c"});
  std::string seen;
  AEval(*a, NewBlock([&](ValueList& args) {
          seen += args[0].text() + NumText(args[1].numberParts());
          return Value();
        }), 2);
  EXPECT_EQ(seen, "b2c3");
}

}  // namespace
}  // namespace rt
