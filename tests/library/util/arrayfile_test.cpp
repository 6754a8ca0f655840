/*
 * These tests pin down how arrays are stored in files, by comparing the written bytes with strings
 * put together by hand and then reading the files back. kpWriteArray and kpReadArray work on whole
 * files with two-byte or four-byte counts, while gsavearray and GLoadArray use two-byte counts and
 * write numbers and dates as padded, formatted text. The worker pairs, such as WriteEl and ReadEl,
 * handle one block on an open file handle. Broken, cut and unstorable input is covered too:
 * writers must refuse and leave the old file alone, and readers must still return a usable array.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "library/util/arrayfiles.h"
#include "library/util/textarrays.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/object.h"
#include "runtime/core/sets.h"
#include "runtime/os/files.h"
#include "tempfolder.h"
#include "testvalues.h"

namespace {

using rt::NewArray;
using rt::Value;
using utiltest::Thing;

// Builds binary text from numbers. A plain literal would end at its first zero byte when turned
// into a std::string, and nearly every count here contains one. The cast keeps the low eight bits,
// so 0xFF becomes that single byte.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out += static_cast<char>(b);
  return out;
}

// The array of the text XY, 12.5, 5 October 2008, true, NIL and {7}.
rt::ArrayPtr sampleArray() {
  // The order and values must match the two byte strings below, element by element.
  return NewArray({"XY", 12.5, rt::Date::fromYmd(2008, 10, 5), true, Value(), NewArray({7})});
}

// The layout is an element count, low byte first, then for each element a letter, a length and
// that many bytes. So 6, 0 means six elements, and C, 2, 0, XY is a text of two bytes. A nested
// array has no byte length: after its A comes its own count and then its elements, here one
// number, 7.
const std::string kSampleShort = bytes({6, 0}) + "C" + bytes({2, 0}) + "XY" + "N" + bytes({4, 0}) +
                                 "12.5" + "D" + bytes({8, 0}) + "20081005" + "L" + bytes({1, 0}) +
                                 "T" + "Z" + bytes({1, 0}) + "Z" + "A" + bytes({1, 0}) + "N" +
                                 bytes({1, 0}) + "7";
// The same elements with every count and length widened to four bytes; letters and data do not
// change.
const std::string kSampleLong = bytes({6, 0, 0, 0}) + "C" + bytes({2, 0, 0, 0}) + "XY" + "N" +
                                bytes({4, 0, 0, 0}) + "12.5" + "D" + bytes({8, 0, 0, 0}) +
                                "20081005" + "L" + bytes({1, 0, 0, 0}) + "T" + "Z" +
                                bytes({1, 0, 0, 0}) + "Z" + "A" + bytes({1, 0, 0, 0}) + "N" +
                                bytes({1, 0, 0, 0}) + "7";

TEST(ArrayFiles, WriteBytesExactlyAndReadBack) {
  TempFolder folder;
  struct Case {
    rt::ArrayPtr array;
    bool longVariant;
    std::string expected;
  };
  // An empty date is stored as eight spaces, and a number keeps its decimals, so -3 with two of
  // them becomes the five bytes -3.00. The last text is given its length, 5, because it holds a
  // zero byte that would otherwise end it early.
  const Case cases[] = {
      {sampleArray(), false, kSampleShort},
      {sampleArray(), true, kSampleLong},
      {NewArray(), false, bytes({0, 0})},
      {NewArray(), true, bytes({0, 0, 0, 0})},
      {NewArray({rt::Date(), Value::number(-3, 2), false, std::string("a\r\n\x00\xFF", 5)}), false,
       bytes({4, 0}) + "D" + bytes({8, 0}) + "        " + "N" + bytes({5, 0}) + "-3.00" + "L" +
           bytes({1, 0}) + "F" + "C" + bytes({5, 0}) + std::string("a\r\n\x00\xFF", 5)},
  };
  for (const Case& c : cases) {
    std::string path = folder.file("a.arr");
    ASSERT_TRUE(kpWriteArray(c.array, path, c.longVariant));
    EXPECT_EQ(TempFolder::read(path), c.expected);
    // Starts out non-empty so that the check below proves a successful read clears it.
    std::string error = "unset";
    rt::ArrayPtr back = kpReadArray(path, c.longVariant, &error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(kpCompArray(back, c.array));
  }
}

TEST(ArrayFiles, CodeBlocksComeBackEmptyAndVariantsDoNotMix) {
  TempFolder folder;
  std::string path = folder.file("b.arr");
  // The block is not evaluated on the way out: NIL comes back, not the 1 it would return.
  ASSERT_TRUE(kpWriteArray(NewArray({rt::NewBlock([](rt::ValueList&) { return Value(1); }), "x"}), path));
  EXPECT_TRUE(kpCompArray(kpReadArray(path), NewArray({Value(), "x"})));
  EXPECT_FALSE(kpCompArray(kpReadArray(path, true), NewArray({Value(), "x"})));
  ASSERT_TRUE(kpWriteArray(sampleArray(), path, true));
  // Read with two-byte counts, the long file still seems to hold 6 elements, but the upper two
  // zero bytes of its count then stand where the first letter and length should be, so everything
  // after is out of step.
  EXPECT_FALSE(kpCompArray(kpReadArray(path, false), sampleArray()));
}

TEST(ArrayFiles, MissingFilesAndFolders) {
  TempFolder folder;
  std::string error;
  EXPECT_FALSE(kpWriteArray(sampleArray(), folder.file("no/such/folder/x.arr"), {}, &error));
  EXPECT_NE(error, "");
  // A failed read still returns an array, an empty one, so callers can use the result without
  // testing for null.
  EXPECT_TRUE(kpReadArray(folder.file("missing.arr"), {}, &error)->empty());
  EXPECT_NE(error, "");
  EXPECT_TRUE(GLoadArray(folder.file("missing.arr"))->empty());
}

TEST(ArrayFiles, WritersRefuseWhatTheFormatCannotHoldAndKeepTheOldFile) {
  TempFolder folder;
  // An array that contains itself would have a writer descend for ever, so it has to be refused
  // even in the long variant.
  auto selfHolding = NewArray({1});
  selfHolding->items.push_back(selfHolding);
  // One element more than 32767, the largest signed two-byte count.
  auto manyElements = rt::NewArraySized(32768);
  struct Case {
    rt::ArrayPtr array;
    bool longVariant;
    bool storable;
  };
  // The short variant takes a text of 32767 bytes but not one of 40000, which needs the long
  // variant. An object is refused in both, also when it sits inside a nested array.
  const Case cases[] = {
      {NewArray({std::make_shared<Thing>()}), false, false},
      {NewArray({"ok", NewArray({std::make_shared<Thing>()})}), true, false},
      {NewArray({std::string(32767, 'x')}), false, true},
      {NewArray({std::string(40000, 'x')}), false, false},
      {NewArray({std::string(40000, 'x')}), true, true},
      {manyElements, false, false},
      {manyElements, true, true},
      {selfHolding, true, false},
  };
  std::string path = folder.file("keep.arr");
  for (const Case& c : cases) {
    // Put back for each case, since a storable array replaces the file.
    TempFolder::write(path, "old");
    std::string error;
    EXPECT_EQ(kpWriteArray(c.array, path, c.longVariant, &error), c.storable) << error;
    EXPECT_EQ(error.empty(), c.storable);
    if (!c.storable) {
      EXPECT_EQ(TempFolder::read(path), "old");
    }
  }
  selfHolding->items.clear();  // breaks the cycle so the array can be freed
}

// Every prefix of a valid file reads without a crash, reports that it stopped
// early, and gives no more elements than the whole file.
TEST(ArrayFiles, TruncatedFilesAtEveryOffset) {
  TempFolder folder;
  std::string path = folder.file("cut.arr");
  for (bool longVariant : {false, true}) {
    const std::string& whole = longVariant ? kSampleLong : kSampleShort;
    // Stops one byte short of the whole file, so each length is a real cut; length 0 is an empty
    // file, which must also report an error.
    for (size_t length = 0; length < whole.size(); ++length) {
      TempFolder::write(path, whole.substr(0, length));
      std::string error;
      rt::ArrayPtr back = kpReadArray(path, longVariant, &error);
      EXPECT_NE(error, "") << length;
      EXPECT_LE(back->size(), 6u);
      // Positions count from 1, so at(6) is the last element. It can only be present once the
      // nested array's letter has been read, even if that array's contents are cut off.
      if (back->size() == 6) {
        EXPECT_TRUE(back->at(6).isArray());
      }
    }
  }
  // Dropping the last byte removes the 7 of the nested array. That number is lost, but the nested
  // array stays, empty, along with the five elements before it.
  std::string shortened = kSampleShort.substr(0, kSampleShort.size() - 1);
  TempFolder::write(path, shortened);
  rt::ArrayPtr back = kpReadArray(path);
  EXPECT_TRUE(kpCompArray(back, NewArray({"XY", 12.5, rt::Date::fromYmd(2008, 10, 5), true, Value(),
                                          NewArray()})));
}

TEST(ArrayFiles, HostileFilesFailClearly) {
  TempFolder folder;
  std::string path = folder.file("bad.arr");
  std::string deep;
  // Each three-byte step is an array holding one more array, 100000 levels deep. A reader that
  // followed them all by recursion could run out of stack.
  for (int i = 0; i < 100000; ++i) deep += bytes({1, 0}) + "A";
  struct Case {
    std::string content;
    bool longVariant;
    const char* reason;
  };
  // In the short variant two 0xFF bytes are not taken as a negative count, so the file ends before
  // its elements do. The third case claims a text of 0x7FFFFFFF bytes, 2147483647, with one byte
  // present, and the last holds only half of a count.
  const Case cases[] = {
      {deep, false, "nested"},
      {bytes({0xFF, 0xFF}) + "C" + bytes({1, 0}) + "x", false, "ends before"},
      {bytes({1, 0, 0, 0}) + "C" + bytes({0xFF, 0xFF, 0xFF, 0x7F}) + "x", true, "data"},
      {bytes({0xFF, 0xFF, 0xFF, 0xFF}), true, ""},  // a negative count holds nothing
      {bytes({1}), false, "count"},
  };
  for (const Case& c : cases) {
    TempFolder::write(path, c.content);
    std::string error;
    kpReadArray(path, c.longVariant, &error);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // An empty reason is found in every text, so the check above proves nothing for it and the
    // error has to be tested by itself.
    if (*c.reason == 0) {
      EXPECT_EQ(error, "");
    }
  }
}

// The workers write and read one block at the handle's position, so blocks can
// follow each other and other data in one file.
TEST(ArrayFiles, WorkersUseOneBlockAtTheHandlesPosition) {
  TempFolder folder;
  using Writer = std::function<bool(int, const rt::ArrayPtr&)>;
  using Reader = std::function<void(int, const rt::ArrayPtr&)>;
  // The lambdas fix the variant argument, which gives the three pairs one signature.
  struct Case {
    Writer write;
    Reader read;
    rt::ArrayPtr first;
    std::string firstBytes;
    std::string secondBytes;  // the block of {"z"}
  };
  const Case cases[] = {
      {[](int h, const rt::ArrayPtr& a) { return WriteEl(h, a); },
       [](int h, const rt::ArrayPtr& a) { ReadEl(h, a); }, sampleArray(), kSampleShort,
       bytes({1, 0}) + "C" + bytes({1, 0}) + "z"},
      {[](int h, const rt::ArrayPtr& a) { return WriteEl(h, a, true); },
       [](int h, const rt::ArrayPtr& a) { ReadEl(h, a, true); }, sampleArray(), kSampleLong,
       bytes({1, 0, 0, 0}) + "C" + bytes({1, 0, 0, 0}) + "z"},
      {ElementOut, ElementIn, NewArray({"ab", NewArray({true})}),
       bytes({2, 0}) + "C" + bytes({2, 0}) + "ab" + "A" + bytes({1, 0}) + "L" + bytes({1, 0}) + "T",
       bytes({1, 0}) + "C" + bytes({1, 0}) + "z"},
  };
  std::string path = folder.file("h.arr");
  for (const Case& c : cases) {
    int out = rt::FCreate(path);
    ASSERT_GT(out, 0);
    // Two bytes of other data put the first block at offset 2, which shows up a worker that starts
    // at the beginning of the file.
    rt::FWrite(out, "hd");
    EXPECT_TRUE(c.write(out, c.first));
    // Bytes left by a refused write would land between the two blocks and break the comparison
    // below.
    EXPECT_FALSE(c.write(out, NewArray({std::make_shared<Thing>()}))) << "refused, nothing written";
    EXPECT_TRUE(c.write(out, NewArray({"z"})));
    rt::FClose(out);
    std::string whole = "hd" + c.firstBytes + c.secondBytes;
    ASSERT_EQ(TempFolder::read(path), whole);

    int in = rt::FOpen(path);
    rt::FSeek(in, 2);
    // The readers fill the array they are handed instead of returning one.
    auto first = NewArray(), second = NewArray();
    c.read(in, first);
    c.read(in, second);
    EXPECT_TRUE(kpCompArray(first, c.first));
    EXPECT_TRUE(kpCompArray(second, NewArray({"z"})));
    // Moving by 0 from the current position returns that position, so this shows both reads took
    // exactly their own blocks.
    EXPECT_EQ(rt::FSeek(in, 0, rt::os::kSeekCurrent), static_cast<int64_t>(whole.size()));
    rt::FClose(in);

    TempFolder::write(path, whole.substr(0, whole.size() - 1));  // the second block cut short
    in = rt::FOpen(path);
    rt::FSeek(in, 2 + static_cast<int64_t>(c.firstBytes.size()));
    auto cut = NewArray();
    c.read(in, cut);
    // Unlike kpReadArray, which keeps what it read before the cut, a worker leaves the array
    // empty. The handle ends up at the end of the file.
    EXPECT_TRUE(cut->empty());
    EXPECT_EQ(rt::FSeek(in, 0, rt::os::kSeekCurrent), static_cast<int64_t>(whole.size() - 1));
    rt::FClose(in);
  }
}

// gsavearray writes years with two digits, so its bytes and the dates read back depend on the
// epoch and century settings. Each test runs with 1976 and no century, and TearDown restores the
// earlier values so that other tests are not affected.
class BinaryArrayFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    oldEpoch_ = rt::Set(rt::set::kEpoch, 1976);
    oldCentury_ = rt::Set(rt::set::kCentury, false);
  }
  void TearDown() override {
    rt::Set(rt::set::kEpoch, oldEpoch_);
    rt::Set(rt::set::kCentury, oldCentury_);
  }
  TempFolder folder_;
  Value oldEpoch_, oldCentury_;
};

TEST_F(BinaryArrayFiles, WriteBytesExactlyAndReadBack) {
  struct Case {
    rt::ArrayPtr array;
    std::string expected;
  };
  // Numbers are padded on the left to 10 characters, plus the point and decimals if there are any:
  // 12 gets eight spaces, and -1.50 fills 10 + 1 + 2 = 13. Dates are day, month and two-digit
  // year.
  const Case cases[] = {
      {NewArray(), bytes({0, 0})},
      {NewArray({"ab", 12, true, Value()}), bytes({4, 0}) + "C" + bytes({2, 0}) + "ab" + "N" +
                                                bytes({10, 0}) + "        12" + "L" + bytes({1, 0}) +
                                                "T" + "Z" + bytes({1, 0}) + "Z"},
      {NewArray({NewArray({1}), NewArray()}), bytes({2, 0}) + "A" + bytes({1, 0}) + "N" +
                                                  bytes({10, 0}) + "         1" + "A" + bytes({0, 0})},
      {NewArray({rt::Date::fromYmd(2008, 10, 1), Value::number(-1.5, 2)}),
       bytes({2, 0}) + "D" + bytes({8, 0}) + "01/10/08" + "N" + bytes({13, 0}) + "        -1.50"},
  };
  std::string path = folder_.file("g.arr");
  for (const Case& c : cases) {
    ASSERT_TRUE(gsavearray(c.array, path));
    EXPECT_EQ(TempFolder::read(path), c.expected);
    std::string error = "unset";
    EXPECT_TRUE(kpCompArray(GLoadArray(path, &error), c.array));
    EXPECT_EQ(error, "");
  }
  ASSERT_TRUE(gsavearray(NewArray({rt::NewBlock([](rt::ValueList&) { return Value(); })}), path));
  EXPECT_TRUE(GLoadArray(path)->at(1).isNil());
}

TEST_F(BinaryArrayFiles, DatesOutsideTheWindowAreRefused) {
  std::string path = folder_.file("d.arr");
  // Both ends of the hundred years from 1976 are accepted, and so is an empty date.
  EXPECT_TRUE(gsavearray(NewArray({rt::Date::fromYmd(1976, 1, 1), rt::Date::fromYmd(2075, 12, 31),
                                   rt::Date()}),
                         path));
  std::string error;
  // Written as 31/12/75 this date would come back as 2075, and 1 January 2076 below would come
  // back as 1976, so both are refused.
  EXPECT_FALSE(gsavearray(NewArray({rt::Date::fromYmd(1975, 12, 31)}), path, {}, &error));
  EXPECT_NE(error.find("date"), std::string::npos);
  EXPECT_FALSE(gsavearray(NewArray({rt::Date::fromYmd(2076, 1, 1)}), path));
}

TEST_F(BinaryArrayFiles, ReadOnlyFilesAreNotReplaced) {
  std::string path = folder_.file("ro.arr");
  // The third argument, true, makes the file read-only; both writers must then fail and leave the
  // first contents in place.
  ASSERT_TRUE(gsavearray(NewArray({"first"}), path, true));
  std::string error;
  EXPECT_FALSE(gsavearray(NewArray({"second"}), path, {}, &error));
  EXPECT_NE(error, "");
  EXPECT_EQ(GLoadArray(path)->at(1), Value("first"));
  EXPECT_FALSE(kpWriteArray(NewArray({"second"}), path));
}

TEST_F(BinaryArrayFiles, TruncatedFilesAtEveryOffsetAndObjects) {
  auto array = NewArray({"ab", NewArray({1, rt::Date::fromYmd(2008, 10, 1)}), true, Value()});
  std::string path = folder_.file("t.arr");
  ASSERT_TRUE(gsavearray(array, path));
  std::string whole = TempFolder::read(path);
  for (size_t length = 0; length < whole.size(); ++length) {
    TempFolder::write(path, whole.substr(0, length));
    std::string error;
    rt::ArrayPtr back = GLoadArray(path, &error);
    EXPECT_NE(error, "") << length;
    EXPECT_LE(back->size(), 4u);
  }
  EXPECT_FALSE(gsavearray(NewArray({std::make_shared<Thing>()}), path));
  // The loop's last round left the file one byte short, and the refused save must not have touched
  // it.
  EXPECT_EQ(TempFolder::read(path), whole.substr(0, whole.size() - 1)) << "left as it was";
}

TEST_F(BinaryArrayFiles, ReaderSkipsUnknownLettersAndNegativeCounts) {
  std::string path = folder_.file("r.arr");
  struct Case {
    std::string content;
    rt::ArrayPtr expected;
  };
  // In the first case three elements are counted but two come back, since an unknown letter is
  // passed over with its data and adds nothing. A count of 0xFFFF is -1 here and gives an empty
  // array, whatever follows. A text of length -1 is dropped without skipping any bytes, so the
  // next element is still found. Only a capital T means true.
  const Case cases[] = {
      {bytes({3, 0}) + "X" + bytes({2, 0}) + "qq" + "B" + bytes({1, 0}) + "B" + "C" + bytes({1, 0}) + "z",
       NewArray({Value(), "z"})},
      {bytes({0xFF, 0xFF}) + "C" + bytes({1, 0}) + "z", NewArray()},
      {bytes({2, 0}) + "C" + bytes({0xFF, 0xFF}) + "C" + bytes({1, 0}) + "z", NewArray({"z"})},
      {bytes({1, 0}) + "L" + bytes({1, 0}) + "t", NewArray({false})},
  };
  for (const Case& c : cases) {
    TempFolder::write(path, c.content);
    EXPECT_TRUE(kpCompArray(GLoadArray(path), c.expected));
  }
}

}  // namespace
