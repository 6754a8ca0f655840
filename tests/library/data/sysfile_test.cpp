// The system-variable table: typed access, start-up and update, legacy
// memory files and the update archive.

#include "library/data/sysfile.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

#include "library/data/archiveunpack.h"
#include "library/data/errorsys.h"
#include "library/data/sharedtables.h"
#include "library/data/sysfileinit.h"
#include "runtime/core/array.h"
#include "runtime/core/binpack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/compare.h"
#include "runtime/core/numtext.h"
#include "runtime/core/sets.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/error.h"
#include "runtime/core/memvar.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "tests/support/commalocale.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/data/fakeprompts.h"
#include "tests/library/data/tablemaker.h"
#include "tests/library/testfolder.h"
#include "tests/runtime/os/winapi/childprocess.h"

namespace {

using rt::Value;

// Tests SysAcs, which reads and writes named values of several types as records of SYSFILE.DBF,
// and SysFInit, which creates that table and fills it from the dictionary MEMVARN.DBS. The fixture
// turns unexpected runtime errors into failures, records the messages shown, and makes the
// program's quit throw Ended, so that a test can see it. Some tests write raw records with Put to
// imitate other writers, or read them back with Records. The locking tests let a child process
// hold a record while replaced wait services count ticks without real time passing.
struct Ended {};

class SysFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VARNHOLT_PLUGIN_DIR", VH_PLUGIN_FOLDER, 1);
    // The program's silent answers; any error that would show a box fails the test.
    block_ = rt::ErrorBlock(Value(rt::NewBlock([](rt::ValueList& args) -> Value {
      auto error = args.at(0).as<rt::Error>();
      // An error with a silent answer gets that answer as the block's result; one without it fails
      // the test.
      if (std::optional<Value> silent = data::SilentAnswer(*error)) return *silent;
      ADD_FAILURE() << "runtime error " << error->genCode << " " << error->description << " " << error->operation;
      // Break unwinds to the nearest Sequence, which is why this path returns no value.
      rt::Break();
    })));
    // The table's name is kept outside the fixture, and one test passes a name of its own to
    // SysFInit, so it is set afresh here.
    data::SetSysFileName("SYSFILE", ".DBF");
    century_ = rt::Set(rt::set::kCentury, Value(true));  // as the program runs
    previous_ = data::SetUpdateServices({.quit = [] { throw Ended{}; }, .programFolder = [] { return std::string(); }});
  }
  void TearDown() override {
    data::SetUpdateServices(previous_);
    // Tables close while the fixture's error block is still in force, so an error in closing them
    // also fails the test.
    rt::DbCloseAll();
    rt::ErrorBlock(block_);
    rt::Set(rt::set::kCentury, century_);
  }
  void MakeSysFile() {
    ASSERT_TRUE(rt::DbCreate("SYSFILE.DBF", data::SysFileStructure()));
    // Given true instead of a name, SysAcs opens the table; the tests' reads and the helpers rely
    // on that open area.
    ASSERT_EQ(SysAcs(Value(true)).logical(), true);
  }
  // The records of the table: {NAME, VALUE, RETLEN} trimmed, in record order.
  std::vector<std::vector<std::string>> Records() {
    std::vector<std::vector<std::string>> rows;
    int before = rt::Select();
    rt::DbSelectArea(Value("SYSFILE"));
    long at = rt::RecNo();
    // Without the index the records come in the order they were added, which is what the tests
    // compare.
    rt::DbClearIndex();
    for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) {
      if (rt::Deleted()) continue;
      rows.push_back({rt::Trim(rt::FieldGet(1).text()), rt::Trim(rt::FieldGet(9).text()),
                      std::to_string(static_cast<int>(rt::FieldGet(4).num()))});
    }
    // SysAcs finds names through the index, so it is attached again before the record and the
    // caller's area are restored.
    data::AttachSysFileIndex();
    rt::DbGoto(at);
    rt::DbSelectArea(Value(before));
    return rows;
  }
  void Put(const std::string& name, const char* type, const std::string& value, const char* returns = "",
           int retlen = 0) {
    // Writes a record past SysAcs, to test forms that SysAcs itself might not write. SYSFILE must
    // already be open, and it stays the current area afterwards.
    rt::DbSelectArea(Value("SYSFILE"));
    rt::DbAppend();
    rt::FieldPut(1, Value(name));
    rt::FieldPut(3, Value(returns));
    rt::FieldPut(4, Value(retlen));
    rt::FieldPut(6, Value(type));
    rt::FieldPut(9, Value(value));
    // The appended record comes locked; left so, it would stand in the way of others that want to
    // write it.
    rt::DbUnlock();
  }

  libtest::TempFolder dir_{"sysfile"};
  libtest::FakePrompts prompts_;
  Value block_, century_;
  data::UpdateServices previous_;
};

TEST_F(SysFileTest, CountersCountOnAndTakeNumbers) {
  MakeSysFile();
  Put("B4", "IB4", rt::L2Bin(41));
  Put("INCTEXT", "INC", rt::Str(rt::Number{41, 0}, 14), "C", 6);
  Put("INZERO", "IN", rt::Str(rt::Number{41, 0}, 14), "C", 6);
  Put("INNUM", "IN", rt::Str(rt::Number{41, 0}, 14), "N", 6);
  // Reading a counter returns the stored number and then stores the next: 41 now, 42 on the
  // following read. The lower-case name finds the same variable.
  EXPECT_EQ(SysAcs(Value("b4")).text(), rt::L2Bin(41));
  EXPECT_EQ(SysAcs(Value("B4")).text(), rt::L2Bin(42));
  EXPECT_EQ(SysAcs(Value("B4"), Value(7)).text(), rt::L2Bin(7));
  // Setting a counter does not use the number up: after 7 is stored, the next read still gives 7.
  EXPECT_EQ(SysAcs(Value("B4")).text(), rt::L2Bin(7));
  // Both text counters fill the return length of 6: INC pads with blanks, IN with zeros. INNUM has
  // the same kind as INZERO but return type "N", so it gives a number.
  EXPECT_EQ(SysAcs(Value("INCTEXT")).text(), "    41");
  EXPECT_EQ(SysAcs(Value("INCTEXT")).text(), "    42");
  EXPECT_EQ(SysAcs(Value("INZERO")).text(), "000041");
  EXPECT_EQ(SysAcs(Value("INNUM")).num(), 41);
  EXPECT_EQ(SysAcs(Value("INNUM"), Value(100)).num(), 100);
  EXPECT_EQ(SysAcs(Value("INNUM")).num(), 100);
}

TEST_F(SysFileTest, PlainValuesRoundTrip) {
  MakeSysFile();
  rt::Date day = rt::Date::fromYmd(2008, 10, 1);
  struct Case {
    const char* name;
    Value value;
  } cases[] = {{"NUMBER", Value(12.5)}, {"DAY", Value(day)}, {"YES", Value(true)}, {"NO", Value(false)},
               {"TEXT", Value("plain")}, {"EMPTY", Value("")}};
  // All values are written before the first is read, so a write that spoiled another variable's
  // record would show.
  for (const Case& c : cases) SysAcs(Value(c.name), c.value);
  for (const Case& c : cases) EXPECT_TRUE(rt::ExactEqual(SysAcs(Value(c.name)), c.value)) << c.name;
  // These logical values are spelled as other writers may leave them: with dots, without them, or
  // in lower case.
  Put("DOTTED", "L", ".T.");
  Put("SMALLT", "L", "t");
  Put("DOTF", "L", ".F.");
  EXPECT_TRUE(SysAcs(Value("DOTTED")).logical());
  EXPECT_TRUE(SysAcs(Value("SMALLT")).logical());
  EXPECT_FALSE(SysAcs(Value("DOTF")).logical());
}

TEST_F(SysFileTest, LongTextsSpanRecordsAndShrinkInPlace) {
  MakeSysFile();
  std::string text31(31, 'x');
  // The last character differs from the rest, so the test can tell which part of the text went
  // into the second record.
  text31.back() = 'y';
  SysAcs(Value("LONG"), Value(text31));
  // A record's value holds 30 characters. The first record gives the whole length, 31, and the
  // second gives what remains from there on, 1.
  EXPECT_EQ(Records(), (std::vector<std::vector<std::string>>{{"LONG", std::string(30, 'x'), "31"}, {"LONG", "y", "1"}}));
  EXPECT_EQ(SysAcs(Value("LONG")).text(), text31);
  SysAcs(Value("LONG"), Value("short"));
  // The second record is not deleted when the text shrinks; it stays, emptied and with length 0,
  // and can be used again.
  EXPECT_EQ(Records(), (std::vector<std::vector<std::string>>{{"LONG", "short", "5"}, {"LONG", "", "0"}}));
  EXPECT_EQ(SysAcs(Value("LONG")).text(), "short");
  SysAcs(Value("PADDED"), Value("abc" + std::string(40, ' ')));
  EXPECT_EQ(Records().back(), (std::vector<std::string>{"PADDED", "abc", "43"}));
  // The stored length is 43, but only blanks lay beyond the first 30 characters, so no second
  // record was made and the text comes back 30 long: "abc" and 27 blanks.
  EXPECT_EQ(SysAcs(Value("PADDED")).text(), "abc" + std::string(27, ' '));
}

TEST_F(SysFileTest, TextsOfAnotherWriterContinueByTheirLengthAlone) {
  MakeSysFile();
  const std::string text45 = std::string(30, 'a') + std::string(15, 'b');
  // A length of 45 in a record that holds 30 characters is the only sign that the next record
  // continues the text with the remaining 15.
  Put("OTHER", "C", text45.substr(0, 30), "", 45);
  Put("OTHER", "C", text45.substr(30), "", 15);
  EXPECT_EQ(SysAcs(Value("OTHER")).text(), text45);
  // An array of a long text and a number, continuation records unmarked.
  for (const auto& [value, type, length] : {std::tuple{text45.substr(0, 30), "C", 45},
                                            std::tuple{text45.substr(30), "C", 15},
                                            std::tuple{std::string("        7"), "N", 0}}) {
    Put("OTHERLIST", type, value, "", length);
    // Put has already released the record, so it must be locked again before field 10, which marks
    // it as part of an array, can be written.
    ASSERT_TRUE(rt::RLock());
    rt::FieldPut(10, Value(true));
    rt::DbUnlock();
  }
  rt::Value read = SysAcs(Value("OTHERLIST"));
  ASSERT_TRUE(read.isArray());
  // Three records make two elements: the first two join into one text of 30 + 15 characters, and
  // the third is the number.
  ASSERT_EQ(read.array()->size(), 2u);
  EXPECT_EQ(read.array()->at(1).text(), text45);
  EXPECT_EQ(read.array()->at(2).num(), 7);
}

TEST_F(SysFileTest, NamesAreUpperCasedCutAndComparedWhole) {
  MakeSysFile();
  SysAcs(Value("lowername12"), Value(1));
  // A name has room for 10 characters, so the eleventh, the "2", is cut off.
  EXPECT_EQ(Records().front()[0], "LOWERNAME1");
  EXPECT_EQ(SysAcs(Value("LOWERNAME1")).num(), 1);
  // LOWERNAME is the beginning of the stored LOWERNAME1, so a search that accepts a partial match
  // would find it. The miss gives nil and is noted in SYSFILER.TXT.
  EXPECT_TRUE(SysAcs(Value("LOWERNAME")).isNil()) << "a longer stored name is another variable";
  std::string log = libtest::ReadAll(dir_ / "SYSFILER.TXT");
  EXPECT_NE(log.find(" LOWERNAME: Not Found : "), std::string::npos) << log;
}

TEST_F(SysFileTest, DatedValuesTakeTheLatestDateNotAfterTheOneAsked) {
  MakeSysFile();
  // A dated entry is the number as text 18 wide followed by its date, so the width must be exact
  // for the date to be found.
  Put("RATE", "DC", rt::Str(rt::Number{2.0, 0}, 18, 6) + rt::DToC(rt::Date::fromYmd(2008, 7, 1)));
  // With a date and a fourth argument SysAcs writes an entry; with a date alone, as in the helper
  // below, it reads. The earlier date is added second, so record order and date order differ.
  SysAcs(Value("RATE"), {}, Value(rt::Date::fromYmd(2008, 1, 1)), Value(1.5));  // added after, dated before
  auto at = [](int y, int m, int d) { return SysAcs(Value("RATE"), Value(rt::Date::fromYmd(y, m, d))).num(); };
  EXPECT_EQ(at(2008, 3, 15), 1.5);
  EXPECT_EQ(at(2008, 7, 1), 2.0);
  EXPECT_EQ(at(2009, 1, 1), 2.0);
  // The fallback is the first entry in the table, 2.0 of July, and not the one with the earliest
  // date, 1.5 of January.
  EXPECT_EQ(at(2007, 1, 1), 2.0) << "before every date: the first entry";
  SysAcs(Value("RATE"), {}, Value(rt::Date::fromYmd(2008, 1, 1)), Value(1.75));
  EXPECT_EQ(at(2008, 3, 15), 1.75);
  EXPECT_EQ(Records().size(), 2u) << "a known date is rewritten in place";
}

TEST_F(SysFileTest, ArraysOfEveryTypeRoundTripAndShrink) {
  MakeSysFile();
  std::string longText(45, 'L');
  // The 45-character text needs two records and the last one, of 46, needs two as well, so
  // continuations stand next to short elements and must not be taken for elements of their own.
  rt::ArrayPtr values = rt::NewArray({Value(longText), Value(3), Value("short"), Value(true),
                                      Value(rt::Date::fromYmd(2009, 9, 30)), Value(longText + "M")});
  rt::Value written = SysAcs(Value("LIST"), Value(values));
  ASSERT_TRUE(written.isArray());
  rt::Value read = SysAcs(Value("LIST"));
  ASSERT_TRUE(read.isArray());
  ASSERT_EQ(read.array()->size(), values->size());
  for (size_t i = 1; i <= values->size(); ++i) EXPECT_TRUE(rt::ExactEqual(read.array()->at(i), values->at(i))) << i;
  // The list shrinks from eight records to three; the five left over must not come back as extra
  // elements.
  SysAcs(Value("LIST"), Value(rt::NewArray({Value("only"), Value(longText)})));
  read = SysAcs(Value("LIST"));
  ASSERT_EQ(read.array()->size(), 2u);
  EXPECT_EQ(read.array()->at(1).text(), "only");
  EXPECT_EQ(read.array()->at(2).text(), longText);
  SysAcs(Value("LIST"), Value(rt::NewArray({Value(1), Value(2), Value(3), Value(4)})));
  read = SysAcs(Value("LIST"));
  ASSERT_EQ(read.array()->size(), 4u) << "records left over earlier are used again";
  EXPECT_EQ(read.array()->at(4).num(), 4);
}

TEST_F(SysFileTest, VarEqualWritesOnlyWhenTheTypesDiffer) {
  MakeSysFile();
  EXPECT_FALSE(SysVarEqual("VERSION", Value("1.76")));
  EXPECT_TRUE(SysVarEqual("VERSION", Value("1.76")));
  EXPECT_FALSE(SysVarEqual("VERSION", Value("1.77")));
  // The first call found no variable and wrote "1.76". "1.77" differs from it but is also a text,
  // so that call returned false and left the stored value alone.
  EXPECT_EQ(SysAcs(Value("VERSION")).text(), "1.76");
}

TEST_F(SysFileTest, ALockThatCannotBeHadLeavesNothingHeld) {
  MakeSysFile();
  SysAcs(Value("COUNT"), Value(1));
  libtest::MakeTable("other.dbf", {{"NAME", "C", 5}});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "other"));
  // A second area of this thread holds the variable's record.
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "SYSFILE.DBF", Value("HOLDER")));
  rt::DbGoTop();
  ASSERT_TRUE(rt::RLock());
  rt::DbSelectArea(Value("OTHER"));
  // The ticks return at once with no key pressed, so the wait for the lock runs out without real
  // time passing. Quit does nothing here, so a failure has to come out as a Break.
  data::WaitServices previous = data::SetWaitServices({.tick = [](double) { return 0; },
                                                       .notify = [](const auto&, const auto&) { return 1; },
                                                       .showWindow = [](const std::string&, int) {},
                                                       .clearWindow = [] {},
                                                       .quit = [](const std::string&) {}});
  bool broke = false;
  // Sequence catches the Break, which would otherwise leave the test before the wait services are
  // put back.
  rt::Sequence([] { SysAcs(Value("COUNT"), Value(2)); }, [&](const Value&) { broke = true; });
  data::SetWaitServices(previous);
  EXPECT_TRUE(broke);
  EXPECT_EQ(rt::Alias(), "OTHER") << "the caller's area is current again";
  EXPECT_EQ(prompts_.told.back()[0], " System File failure ");
  EXPECT_EQ(prompts_.told.back()[1], "Cannot Lock record   1");
  // Once the holder lets go, the value can be read again; the write that broke off must have left
  // 1 in it.
  rt::DbSelectArea(Value("HOLDER"));
  rt::DbUnlock();
  EXPECT_EQ(SysAcs(Value("COUNT")).num(), 1) << "nothing was written";
}

TEST(BaseValues, OnlyLiteralsAreValues) {
  struct Case {
    const char* text;
    // The number of decimals is part of the value, so "12.50" must give 12.5 with two decimals.
    // CTOD reads the day first: 01/10/2008 is 1 October.
    Value value;
  } literals[] = {{"\"text\"", Value("text")}, {"'a b'", Value("a b")}, {"[x]", Value("x")},
                  {"12.50", Value::number(12.5, 2)}, {"-3", Value(-3)}, {".T.", Value(true)},
                  {".n.", Value(false)}, {"CTOD(\"01/10/2008\")", Value(rt::Date::fromYmd(2008, 10, 1))}};
  for (const Case& c : literals) {
    std::optional<Value> parsed = data::ParseBaseValue(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_TRUE(rt::ExactEqual(*parsed, c.value)) << c.text;
  }
  // Calls, arithmetic, macros and an unclosed quote give no value at all, so dictionary text
  // cannot make the update run something.
  for (const char* code : {"SomeFunc()", "1+1", "&macro", "\"open", "FErase('x')", ""}) {
    EXPECT_FALSE(data::ParseBaseValue(code)) << code;
  }
}

TEST(BaseValues, NumbersReadAlikeUnderADecimalComma) {
  // The decimal comma holds while this object lives. C library functions such as strtod follow the
  // locale, and would stop at the point and read "12.50" as 12. The test is skipped where no such
  // locale is installed.
  rt::testing::CommaDecimals comma;
  if (!comma) GTEST_SKIP() << comma.kMissing;
  const struct {
    const char* text;
    Value value;
  } numbers[] = {{"12.50", Value::number(12.5, 2)}, {"-0.25", Value::number(-0.25, 2)}, {".5", Value::number(0.5, 1)}};
  for (const auto& c : numbers) {
    std::optional<Value> parsed = data::ParseBaseValue(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_TRUE(rt::ExactEqual(*parsed, c.value)) << c.text << " under " << comma.name();
  }
}

// A legacy memory-file entry: header then value.
std::string LegacyEntry(const std::string& name, char type, int low, int high, const std::string& value) {
  // The header is 32 bytes: the name from byte 0, ended by zeros, the type letter plus 128 at byte
  // 11, and two size bytes at 16 and 17. The name is copied without a check and must be shorter
  // than 11 characters to keep its ending zero.
  std::string header(32, '\0');
  std::memcpy(header.data(), name.data(), name.size());
  header[11] = static_cast<char>(type + 128);
  header[16] = static_cast<char>(low);
  header[17] = static_cast<char>(high);
  return header + value;
}

std::string Double(double d) {
  std::string bytes(8, '\0');
  // Copies the number's eight bytes as they lie in memory, so the byte order is that of the
  // machine running the test.
  std::memcpy(bytes.data(), &d, 8);
  return bytes;
}

TEST_F(SysFileTest, LegacyMemoryFilesConvertOnce) {
  // Longer than 255, so both size bytes are needed: with the closing zero the text is 301 bytes,
  // given as 45 + 1 * 256.
  std::string text300(300, 'q');
  // Besides one good entry of each type, the file has a name with a blank in it, an unknown type
  // without a value, and five end marks. None of these may stop the conversion.
  std::string bytes = LegacyEntry("MTEXT", 'C', 45, 1, text300 + '\0') + LegacyEntry("MDATE", 'D', 8, 0, Double(2454741)) +
                      LegacyEntry("MRATE", 'N', 8, 2, Double(12.5)) + LegacyEntry("MFLAG", 'L', 1, 0, std::string(1, '\1')) +
                      LegacyEntry("BAD NAME", 'L', 1, 0, std::string(1, '\1')) + LegacyEntry("MODD", 'X', 0, 0, "") +
                      std::string(5, '\x1a');
  libtest::WriteAll(dir_ / "PREFS.MEM", bytes);
  // The conversion writes PREFS.QVF and renames the old file to PREFS.OME, so a later start finds
  // no PREFS.MEM to convert.
  ASSERT_TRUE(mem2qvf("PREFS"));
  EXPECT_TRUE(rt::File("PREFS.OME"));
  EXPECT_FALSE(rt::File("PREFS.MEM"));
  {
    // The variables are declared private in this scope, so the restored values go when the block
    // ends and do not reach other tests.
    rt::PrivateScope scope;
    for (const char* name : {"MTEXT", "MDATE", "MRATE", "MFLAG"}) rt::DeclarePrivate(name);
    ASSERT_TRUE(rt::RestoreMemvars(rt::os::ResolvePath("PREFS.QVF")));
    EXPECT_EQ(rt::MemvarGet("MTEXT").text(), text300);
    EXPECT_EQ(rt::MemvarGet("MDATE").date(), rt::Date::fromYmd(2008, 10, 1));
    EXPECT_EQ(rt::MemvarGet("MRATE").num(), 12.5);
    EXPECT_TRUE(rt::MemvarGet("MFLAG").logical());
  }
  EXPECT_FALSE(rt::IsMemvar("BAD NAME"));
}

TEST(LegacyMemFile, ADayNumberNoDateHasGivesTheEmptyDate) {
  // The dates run from day 1757585, 1 January 100, to 5373484, 31 December 9999, and the
  // neighbours just outside give the empty date. For 1e300 and NaN the range must be checked
  // before any conversion to an integer, which C++ leaves undefined for them.
  const struct {
    double number;
    rt::Date date;
  } cases[] = {
      {2454741, rt::Date::fromYmd(2008, 10, 1)},  {1757585, rt::Date::fromYmd(100, 1, 1)},
      {5373484, rt::Date::fromYmd(9999, 12, 31)}, {5373485, rt::Date()},
      {1757584, rt::Date()},  {0, rt::Date()},  {-812305e3, rt::Date()},
      {1e300, rt::Date()},   {std::nan(""), rt::Date()},
  };
  for (const auto& c : cases) {
    const auto variables = data::ReadLegacyMemFile(LegacyEntry("MDATE", 'D', 8, 0, Double(c.number)));
    ASSERT_EQ(variables.size(), 1u) << c.number;
    EXPECT_EQ(variables[0].value.date(), c.date) << c.number;
  }
}

// Makes the dictionary with entries {order, file, name, type, kind, base value, description}.
void MakeDictionary(const std::vector<std::vector<std::string>>& entries) {
  libtest::MakeTable("MEMVARN.DBS", {{"MV_ORDER", "C", 3}, {"MV_FILENAM", "C", 8}, {"MV_NAME", "C", 10},
                                     {"MV_TYPE", "C", 1}, {"MV_CNV", "C", 6}, {"MV_BASEVAL", "C", 40},
                                     {"MV_DESC", "C", 20}});
  // Opened exclusively, the table can be filled without record locks.
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "MEMVARN.DBS", Value("DICT"), Value(false)));
  for (const auto& e : entries) {
    rt::DbAppend();
    // Vector positions count from 0 and fields from 1. An entry may be shorter than the table; its
    // remaining fields stay empty.
    for (size_t i = 0; i < e.size(); ++i) rt::FieldPut(static_cast<int>(i + 1), Value(e[i]));
  }
  // This exclusive use has to end here, or the update could not open the dictionary.
  rt::DbCloseArea();
}

TEST_F(SysFileTest, FirstStartCreatesTheTableAndTheDictionarysSettings) {
  // The fifth column chooses what is made: "DATE" a dated value, "INC8" a counter 8 wide, "IN" a
  // counter, an empty kind a plain value, "DEL" no variable, and "M" a variable in the memory file
  // named in the second column.
  MakeDictionary({{"01", "", "RATE", "", "DATE", "12.5", "Levy rate"},
                  {"02", "", "NEXTNO", "", "INC8", "100", "Next number"},
                  {"03", "", "COUNT", "", "IN", "5", ""},
                  {"04", "", "TITLE", "", "", "\"Agent\"", "Title"},
                  {"05", "", "GONE", "", "DEL", "1", ""},
                  {"06", "", "EVIL", "", "", "FErase('SYSFILE.DBF')", ""},
                  {"07", "PREFS", "PRINTER", "", "M", "\"LPT1\"", ""},
                  {"08", "PREFS", "COPIES", "", "M", "2", ""}});
  libtest::MakeTable("other.dbf", {{"NAME", "C", 5}});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "other"));
  EXPECT_TRUE(SysFInit(Value(), Value()));
  EXPECT_EQ(rt::Alias(), "OTHER");
  EXPECT_NE(rt::Select(Value("SYSFILE")), 0) << "the table stays open";
  EXPECT_EQ(SysAcs(Value("TITLE")).text(), "Agent");
  // The width comes from the 8 in "INC8": five blanks and then 100.
  EXPECT_EQ(SysAcs(Value("NEXTNO")).text(), "     100");
  EXPECT_EQ(SysAcs(Value("COUNT")).num(), 5);
  // RATE was made as a dated value, so it is asked for with a date.
  EXPECT_EQ(SysAcs(Value("RATE"), Value(rt::Date::today())).num(), 12.5);
  EXPECT_TRUE(SysAcs(Value("GONE")).isNil());
  // The base value is a function call and not a literal, so no variable is made, and the table it
  // names is still there below.
  EXPECT_TRUE(SysAcs(Value("EVIL")).isNil()) << "no expression is run";
  EXPECT_TRUE(rt::File("SYSFILE.DBF"));
  // The memory file keeps exactly its "M" entries, whatever their first letters.
  rt::PrivateScope scope;
  rt::DeclarePrivate("PRINTER");
  rt::DeclarePrivate("COPIES");
  ASSERT_TRUE(rt::RestoreMemvars(rt::os::ResolvePath("PREFS.QVF")));
  EXPECT_EQ(rt::MemvarGet("PRINTER").text(), "LPT1");
  EXPECT_EQ(rt::MemvarGet("COPIES").num(), 2);
}

TEST_F(SysFileTest, VersionCheckAndReinitialisingKeepOtherTables) {
  MakeDictionary({{"01", "", "TITLE", "", "", "\"Agent\"", ""}});
  EXPECT_TRUE(SysFInit(Value("sysfile.dbf"), Value("1.76")));
  rt::DbSelectArea(Value("SYSFILE"));
  // Only the system table is closed, so the next SysFInit has to open it again while another table
  // is current.
  rt::DbCloseArea();
  libtest::MakeTable("other.dbf", {{"NAME", "C", 5}});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "other"));
  EXPECT_TRUE(SysFInit(Value(), Value("1.76"), Value(true)));
  EXPECT_EQ(SysAcs(Value("VERSION")).text(), "1.76");
  EXPECT_NE(rt::Select(Value("OTHER")), 0) << "only the system table's own area is closed";
  EXPECT_EQ(rt::Alias(), "OTHER");
}

TEST_F(SysFileTest, ADictionaryThatCannotBeOpenedStopsTheUpdateWithAMessage) {
  MakeDictionary({{"01", "", "TITLE", "", "", "\"Agent\"", ""}});
  // An exclusive use in this process keeps SysFInit from opening the dictionary, however long it
  // waits.
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "MEMVARN.DBS", Value("HOLDER"), Value(false)));
  data::WaitServices previous = data::SetWaitServices({.tick = [](double) { return 0; },
                                                       .notify = [](const auto&, const auto&) { return 1; },
                                                       .showWindow = [](const std::string&, int) {},
                                                       .clearWindow = [] {},
                                                       .quit = [](const std::string&) {}});
  // True is returned although the update stopped; the message and the missing TITLE are what show
  // it.
  EXPECT_TRUE(SysFInit());
  data::SetWaitServices(previous);
  EXPECT_EQ(prompts_.told.back(), (std::vector<std::string>{"MEMVARN.DBS cannot be opened.",
                                                            "The system file was not updated."}));
  EXPECT_TRUE(SysAcs(Value("TITLE")).isNil()) << "nothing was made from an empty dictionary";
  EXPECT_EQ(rt::Alias(), "HOLDER");
}

TEST_F(SysFileTest, MissingDictionaryOrLegacyFileEndTheProgramWithABox) {
  EXPECT_THROW(SysFInit(), Ended);
  EXPECT_EQ(prompts_.told.back()[0], "Missing File MEMVARN.DBS");
  rt::DbCloseAll();
  // The dictionary is still missing, yet the box now names this file, so the check for it comes
  // before the check for the dictionary. The file is found although its name on disk is in lower
  // case.
  libtest::WriteAll(dir_ / "lfrsys.mem", "old");
  EXPECT_THROW(SysFInit(), Ended);
  EXPECT_EQ(prompts_.told.back()[0], "LFRSYS.MEM exists");
}

void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  // ZIP_TRUNCATE drops an archive already at this path, so a loop can build one after another
  // under the same name.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, bytes] : entries) {
    // With a last argument of 0 libzip neither copies nor frees the bytes. It reads them when the
    // archive is closed, so the entries must live until zip_close returns.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

TEST_F(SysFileTest, HostileUpdateArchivesAreRefusedWhole) {
  libtest::WriteAll(dir_ / "VORREF.DBS", "old");
  // Three of the archives start with an acceptable file, so a version that unpacks entry by entry
  // and stops at the bad one would already have replaced VORREF.DBS.
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> entries;
  } cases[] = {
      {"a file that is no reference file", {{"VORREF.DBS", "new"}, {"clients.dbf", "evil"}}},
      {"a folder", {{"VORREF.DBS", "new"}, {"sub/LOCATE.DBS", "evil"}}},
      {"a path out of the folder", {{"VORREF.DBS", "new"}, {"../LOCATE.DBS", "evil"}}},
      {"the archive itself", {{"NEWFILES.ZIP", "evil"}}},
  };
  for (const Case& c : cases) {
    MakeZip((dir_ / "NEWFILES.ZIP").string(), c.entries);
    // The result is the reason for the refusal; an empty text means the archive was unpacked.
    EXPECT_FALSE(data::UnpackUpdateArchive("NEWFILES.ZIP").empty()) << c.why;
    EXPECT_EQ(libtest::ReadAll(dir_ / "VORREF.DBS"), "old") << c.why;
    EXPECT_FALSE(rt::File("LOCATE.DBS")) << c.why;
    // "../LOCATE.DBS" would land in the parent of the test's folder, so that place is checked as
    // well.
    EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "LOCATE.DBS")) << c.why;
    EXPECT_FALSE(rt::File("clients.dbf")) << c.why;
  }
}

TEST_F(SysFileTest, UpdateArchiveReplacesReferenceFilesNotInUse) {
  libtest::MakeTable("LOCATE.DBS", {{"NAME", "C", 5}});
  libtest::WriteAll(dir_ / "VORREF.DBS", "old");
  MakeZip((dir_ / "NEWFILES.ZIP").string(), {{"VORREF.DBS", "new"}, {"LOCATE.DBS", "new table"}});
  // LOCATE.DBS is the second entry and open in an area, so this must be noticed before VORREF.DBS,
  // the first, is replaced.
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "LOCATE.DBS"));
  EXPECT_EQ(data::UnpackUpdateArchive("NEWFILES.ZIP"), "LOCATE.DBS is in use");
  EXPECT_EQ(libtest::ReadAll(dir_ / "VORREF.DBS"), "old") << "all or nothing";
  rt::DbCloseAll();
  EXPECT_EQ(data::UnpackUpdateArchive("NEWFILES.ZIP"), "");
  EXPECT_EQ(libtest::ReadAll(dir_ / "VORREF.DBS"), "new");
  EXPECT_EQ(libtest::ReadAll(dir_ / "LOCATE.DBS"), "new table");
}

TEST_F(SysFileTest, TheUpdateUnpacksTheProgramFoldersArchive) {
  MakeDictionary({{"01", "", "TITLE", "", "", "\"Agent\"", ""}});
  const std::filesystem::path program = dir_ / "program";
  std::filesystem::create_directories(program);
  MakeZip((program / "NEWFILES.ZIP").string(), {{"VORREF.DBS", "from the program folder"}});
  // Made an hour older, so that the copy in the test's folder is clearly the newer one whatever
  // the file system's time resolution.
  std::filesystem::last_write_time(program / "NEWFILES.ZIP",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  // The copy here is newer and above 1024 bytes, so the refresh leaves it.
  std::string noise(4096, '\0');
  uint32_t seed = 1;
  // The top byte of a simple random sequence hardly compresses, so the archive stays above 1024
  // bytes; 4096 equal bytes would shrink far below that. The fixed seed gives the same bytes on
  // each run.
  for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 24);
  MakeZip((dir_ / "NEWFILES.ZIP").string(), {{"VORREF.DBS", "the copy here"}, {"LOCATE.DBS", noise}});
  // The returned services are not kept: they are the ones SetUp installed, and TearDown puts back
  // those from before it.
  data::SetUpdateServices({.quit = [] { throw Ended{}; }, .programFolder = [&] { return program.string() + "/"; }});
  EXPECT_TRUE(SysFInit(Value(), Value()));
  EXPECT_EQ(libtest::ReadAll(dir_ / "VORREF.DBS"), "from the program folder");
  // Only the copy in the test's folder contains LOCATE.DBS, so its absence shows that this copy
  // was not the one unpacked.
  EXPECT_FALSE(rt::File("LOCATE.DBS"));
}

// Wait services whose ticks pass at once, counted; `onTick` runs in each,
// so that another copy lets go exactly there, never racing the wait.
class CountedTicks {
 public:
  // The services hold a pointer to this object, so it must stay where it is until the destructor
  // puts the previous ones back.
  CountedTicks() {
    previous_ = data::SetWaitServices({.tick = [this](double) {
                                         ++ticks;
                                         if (onTick) onTick(ticks);
                                         return 0;
                                       },
                                       .notify = [](const auto&, const auto&) { return 1; },
                                       .showWindow = [this](const std::string& text, int) { windows.insert(text); },
                                       .clearWindow = [] {},
                                       .quit = [](const std::string&) { throw Ended{}; }});
  }
  ~CountedTicks() { data::SetWaitServices(previous_); }
  int ticks = 0;
  std::function<void(int)> onTick;
  // A set, because the window is shown again at later ticks with the same text, and the tests ask
  // only which texts appeared.
  std::set<std::string> windows;

 private:
  data::WaitServices previous_;
};

// Another copy of the program with a record of `table` locked, until `Let go`.
class LockElsewhere {
 public:
  explicit LockElsewhere(const std::filesystem::path& table) : child_({VH_TABLE_HOLDER, table.string(), "lock"}) {
    // The child prints "ready" once it holds its lock, so when the constructor returns the table
    // is already locked.
    EXPECT_EQ(child_.readLine(), "ready");
  }
  // The end of its input tells the child to finish. Waiting for its exit makes sure the lock is
  // gone before the current tick returns and the lock is tried again.
  void letGo() {
    child_.closeInput();
    child_.wait();
  }

 private:
  testing_support::ChildProcess child_;
};

// Empties the test's folder, which stays the current one.
void EmptyFolder(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
}

// Ticks are counted from 1, so no tick equals 0 and letGo is not called during the wait.
constexpr int kNeverLetsGo = 0;
// A tick of these waits stands for half a second: 30 / 0.5 = 60.
constexpr int kTicksIn30Seconds = 60;

// Another copy holds a record of the system table while its index is
// missing: the build waits for the table's file lock as the lock waits do
// (their window from the third tick) and the variable is read once the other
// copy lets go. When it holds on for the 30 s, the user is told the index
// could not be built and the access breaks, leaving no area open on the table.
TEST_F(SysFileTest, AMissingIndexWaitsForAnotherCopysLockOrSaysItCouldNotBeBuilt) {
  for (int letGoAt : {4, kNeverLetsGo}) {
    SCOPED_TRACE(letGoAt);
    EmptyFolder(dir_.path());
    MakeSysFile();
    SysAcs(Value("TITLE"), Value("Agent"));
    // The index is erased next, so the table and its index must be closed first. SysAcs then has
    // to open the table again by itself.
    rt::DbCloseAll();
    ASSERT_EQ(rt::FErase("SYSFILE" + rt::OrdBagExt()), 0);
    libtest::MakeTable("other.dbf", {{"NAME", "C", 5}});
    ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "other"));
    LockElsewhere other(dir_ / "SYSFILE.DBF");
    CountedTicks wait;
    wait.onTick = [&](int tick) {
      if (tick == letGoAt) other.letGo();
    };
    Value read;
    bool broke = false;
    // The refused build ends in a Break, which Sequence turns into a flag, so both rounds go
    // through the checks below.
    rt::Sequence([&] { read = SysAcs(Value("TITLE")); }, [&](const Value&) { broke = true; });
    // Letting go at tick 4 is late enough for the window, due from tick 3, to appear in both
    // rounds.
    EXPECT_EQ(wait.windows, std::set<std::string>{"File Lock SYSFILE"});
    EXPECT_EQ(rt::Alias(), "OTHER") << "the caller's area is current again";
    if (letGoAt != kNeverLetsGo) {
      EXPECT_FALSE(broke);
      EXPECT_EQ(wait.ticks, letGoAt);
      EXPECT_EQ(read.textOr(""), "Agent");
      EXPECT_TRUE(rt::File("SYSFILE" + rt::OrdBagExt()));
    } else {
      EXPECT_TRUE(broke);
      EXPECT_EQ(wait.ticks, kTicksIn30Seconds);
      ASSERT_FALSE(prompts_.told.empty());
      EXPECT_EQ(prompts_.told.back(),
                (std::vector<std::string>{" System File failure ",
                                          "The index SYSFILE" + rt::OrdBagExt() + " could not be built."}));
      // Select gives 0 for an alias that no area has, so this asks whether the table is still open
      // anywhere.
      EXPECT_EQ(rt::Select(Value("SYSFILE")), 0) << "no area is left open on the table without its index";
      EXPECT_FALSE(rt::File("SYSFILE" + rt::OrdBagExt()));
    }
    // The next round empties the folder and makes its tables anew, so nothing may still be open on
    // the old ones.
    rt::DbCloseAll();
  }
}

// The update's order on the shared dictionary, while another copy holds a
// record of it: built once that copy lets go, and the update goes on by it;
// when it holds on for the 30 s, the user is told and nothing is updated.
TEST_F(SysFileTest, TheUpdatesOrderWaitsForAnotherCopysLockOrStopsTheUpdate) {
  for (int letGoAt : {4, kNeverLetsGo}) {
    SCOPED_TRACE(letGoAt);
    EmptyFolder(dir_.path());
    MakeDictionary({{"01", "", "TITLE", "", "", "\"Agent\"", ""}});
    LockElsewhere other(dir_ / "MEMVARN.DBS");
    CountedTicks wait;
    wait.onTick = [&](int tick) {
      if (tick == letGoAt) other.letGo();
    };
    // SysFInit returns true in both rounds; the ticks, the message and TITLE tell a finished
    // update from a stopped one.
    EXPECT_TRUE(SysFInit());
    EXPECT_EQ(rt::Select(Value("MEMVARN")), 0) << "the dictionary is closed";
    if (letGoAt != kNeverLetsGo) {
      EXPECT_EQ(wait.ticks, letGoAt);
      EXPECT_EQ(SysAcs(Value("TITLE")).textOr(""), "Agent");
    } else {
      EXPECT_EQ(wait.ticks, kTicksIn30Seconds);
      ASSERT_FALSE(prompts_.told.empty());
      EXPECT_EQ(prompts_.told.back(), (std::vector<std::string>{"The index of MEMVARN.DBS could not be built.",
                                                                "The system file was not updated."}));
      EXPECT_TRUE(SysAcs(Value("TITLE")).isNil()) << "nothing was made";
    }
    rt::DbCloseAll();
  }
}

// Another copy uses the system table: the exclusive-use question cancelled
// (Esc, its close, any box at the program's end) is its " Quit ", not a
// retry that would ask again for ever.
TEST_F(SysFileTest, TheExclusiveUseQuestionCancelledGivesUp) {
  MakeSysFile();
  // The child has the table open to hold its lock, and that alone keeps this copy from exclusive
  // use.
  LockElsewhere other(dir_.path() / "SYSFILE.DBF");
  CountedTicks ticks;
  int asked = 0;
  util::Prompts previous = util::SetPrompts({.notify = [&asked](const auto&, const auto&) {
    // Answer 0 is the cancel. If it were taken as a retry, the second question would get 2, " Quit
    // ", so the test would fail on the count instead of going round for ever.
    return ++asked == 1 ? 0 : 2;  // cancelled, then " Quit " should it ask again
  }});
  EXPECT_FALSE(sysexcl());
  util::SetPrompts(previous);
  EXPECT_EQ(asked, 1) << "asked again after the cancel";
  other.letGo();
}

TEST(ZipStatus, TextsOfTheStatusWindow) {
  // A part counts only when a bar closes it: "x|y" gives just "x", and "xy" gives nothing.
  EXPECT_EQ(SplitZipMessage("x|y"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(SplitZipMessage("x|y|"), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(SplitZipMessage("xy").empty());
  // The 2nd part is the file's name, the 6th and 7th give "File 2 of 3", and the 8th and 9th are
  // total and done: 250 of 1,000 bytes is 25%. Semicolons separate the window's lines.
  EXPECT_EQ(data::ZipStatusText(14, "a|name.dbf|c|d|e|3|2|1000|250|"),
            "File name.dbf;File 2 of 3;Total Bytes         250 of       1,000;;Completed   25%");
  EXPECT_EQ(data::ZipStatusText(22, "disk full"), "Error;disk full");
  EXPECT_EQ(data::ZipStatusText(21, "refused"), "Error ;refused");
  // A status code without a text of its own gives an empty text, whatever message comes with it.
  EXPECT_EQ(data::ZipStatusText(5, "other"), "");
}

}  // namespace
