// A field's bytes as the table holds them, where reading the value would
// hide what is stored: a numeric field of stars or letters.

#include "runtime/table/fieldbytes.h"

#include <cstdio>
#include <string_view>

#include "runtime/core/datetext.h"
#include "runtime/core/text.h"
#include "tests/runtime/table/tabletest.h"

namespace rt::table::test {
namespace {

class FieldBytesTest : public TableTest {};

TEST_F(FieldBytesTest, TheBytesOfTheCurrentRecordAsStored) {
  EXPECT_EQ(FieldBytes(1), "") << "no table open";
  EXPECT_EQ(RecordView(), "");
  EXPECT_EQ(FieldSpanAt(1).width, 0u);
  create("T.DBF", {Field("CODE", "C", 4), Field("KILOS", "N", 12, 2)});
  ASSERT_TRUE(DbUseArea(Value(true), {}, path("T.DBF"), Value("T"), Value(false)));
  ASSERT_TRUE(DbAppend());
  EXPECT_EQ(FieldBytes(2), std::string(12, ' ')) << "a new record is blank";
  FieldPut(1, Value("SNA"));
  FieldPut(2, Value::number(12.5, 2));
  EXPECT_EQ(FieldBytes(1), "SNA ") << "the record buffer, before it is written";
  EXPECT_EQ(FieldSpanAt(1).in(RecordView()), "SNA ");
  EXPECT_EQ(FieldBytes(2), "       12.50");
  ASSERT_TRUE(DbAppend());
  FieldPut(2, Value::number(7, 2));
  DbCloseArea();

  // What another program left: stars where a figure overflowed, letters.
  std::string bytes = ReadBytes(path("T.DBF"));
  const size_t at = bytes.find("       12.50");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 12, "************");
  bytes.replace(bytes.find("        7.00"), 12, "  12x4abc   ");
  WriteBytes(path("T.DBF"), bytes);
  ASSERT_TRUE(DbUseArea(Value(true), {}, path("T.DBF"), Value("T"), Value(true)));
  const struct {
    long record;
    const char* bytes;
  } records[] = {{1, "************"}, {2, "  12x4abc   "}, {3, "            "}};
  for (const auto& r : records) {
    DbGoto(r.record);
    EXPECT_EQ(FieldBytes(2), r.bytes) << "record " << r.record << (r.record == 3 ? " (past the end)" : "");
    EXPECT_EQ(FieldSpanAt(2).in(RecordView()), r.bytes) << "record " << r.record;
    EXPECT_EQ(RecordView().substr(0, 1), " ") << "the flag first";
  }
  for (const int none : {0, 3}) {
    EXPECT_EQ(FieldBytes(none), "");
    EXPECT_EQ(FieldSpanAt(none).width, 0u);
  }
  EXPECT_TRUE(errors.empty()) << lastError();
}

// What no writer puts in a field, whatever else it writes in a figure.
TEST(HoldsControlBytes, OnlyControlBytesAreNoWritersBytes) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;
    bool control;
  } cases[] = {{"", false},          {"            ", false}, {"    -1500.25", false}, {"************", false},
               {"  12x4abc   ", false}, {"nan", false},       {"1e300", false},        {"\xA0\xFF", false},
               {"\0\0\0\0"s, true},   {"   150\0\0\0"s, true}, {"\t12", true},          {"12\x7F", true},
               {"\x1A", true}};
  for (const auto& c : cases) EXPECT_EQ(HoldsControlBytes(c.bytes), c.control) << ShownBytes(c.bytes);
}

// Each byte alone holds a control byte exactly when the runtime's one test
// of a control byte says it is one.
TEST(HoldsControlBytes, EachByteAsTheRuntimesTestJudgesIt) {
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    EXPECT_EQ(HoldsControlBytes(std::string_view(&byte, 1)), IsControlByte(byte)) << c;
  }
}

// A date field holds a real day's eight digits, or the empty date as eight
// blanks or eight zeros (as other writers store it); a record a crash
// zeroed, or any other bytes, hold no date a writer stored.
TEST(SpellsDate, EightDigitsOfARealDayOrTheEmptyDate) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;
    bool date;
  } cases[] = {{"20081001", true},   {"        ", true},     {"20080229", true},
               {"99991231", true},   {"20070229", false},    {"20081301", false},
               {"20081000", false},  {"00000000", true},     {"2008100", false},
               {"20080231", false},  {"2008 101", false},    {"20000229", true},
               {"19000229", false},  {"00010101", true},     {"00001001", false},
               {"20080001", false},  {"0000000 ", false},    {" 0000000", false},
               {"200810011", false}, {"", false},            {"2008 001", false},
               {" 2008100", false},  {"2008-10-", false},    {"+2008101", false},
               {"2008\0\0\0\0"s, false}, {"\0\0\0\0\0\0\0\0"s, false}, {"       \0"s, false},
               {"20080:01", false},  {"1:081001", false},    {"2008091:", false}};
  for (const auto& c : cases) EXPECT_EQ(SpellsDate(c.bytes), c.date) << ShownBytes(c.bytes);
}

// Judged from its digits alone, a date is a real day exactly when the engine
// reads those digits as that day: every month and day from 00 to 39, in
// leap years and not, at both ends of the years a date holds.
TEST(SpellsDate, ARealDayExactlyWhenTheEngineReadsItsDigitsAsThatDay) {
  for (const char* year : {"0000", "0001", "1600", "1900", "2000", "2007", "2008", "2100", "9999"})
    for (int month = 0; month < 40; ++month)
      for (int day = 0; day < 40; ++day) {
        char bytes[9];
        std::snprintf(bytes, sizeof bytes, "%s%02d%02d", year, month, day);
        const bool readAsThatDay = DToS(SToD(bytes)) == bytes;
        EXPECT_EQ(SpellsDate(bytes), readAsThatDay || std::string_view(bytes) == "00000000") << bytes;
      }
}

// A field's bytes quoted: each control byte as its code, so that none
// reaches a box or a note; a byte Windows-1252 leaves undefined as "?".
TEST(ShownBytes, ControlBytesAsTheirCodesUndefinedBytesAsQuestionMarks) {
  using namespace std::string_literals;
  const struct {
    std::string bytes, shown;
  } cases[] = {{"  SNA1  ", "SNA1"},
               {"300\0\0\0"s, "300<00><00><00>"},
               {"B\x1BO1", "B<1B>O1"},
               {"\x01\x1A\x7F\t", "<01><1A><7F><09>"},
               {"1\x9D", "1?"},
               {"Cr\xE8me", "Cr\xE8me"}};
  for (const auto& c : cases) EXPECT_EQ(ShownBytes(c.bytes), c.shown) << c.shown;
}

}  // namespace
}  // namespace rt::table::test
