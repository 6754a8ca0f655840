/*
 * Tests the table file from both sides: tables the runtime creates are read back or checked as raw
 * bytes, and tables put together byte by byte are opened to see what is accepted, refused or
 * reported. The tests work through the current area: open, go to a record, put or get a field,
 * close. Where the bytes or a stored value matter, the area is closed first, so that what is
 * checked has been through the file. Failures are collected in the fixture's `errors`, which is
 * emptied before an expected failure so that one operation can be held to exactly one error.
 */
#include <fstream>
#include <iterator>

#include "runtime/core/date.h"
#include "runtime/table/tablefunctions.h"
#include "tabletest.h"
#include "tests/support/commalocale.h"

namespace rt::table::test {
namespace {

// A table in the dBase III layout as another program might write it.
std::string ForeignTable(unsigned char version, uint32_t headerCount, const std::vector<std::string>& records,
                         bool endMark) {
  std::string h(32, '\0');
  h[0] = char(version);
  h[4] = char(headerCount & 0xFF);
  // Only 16 bits of the count are written; the two bytes above them stay zero, so a count over
  // 65535 would be cut.
  h[5] = char(headerCount >> 8);
  // Header length: 32 bytes of header, two 32-byte field descriptors and the terminator, 97 in
  // all. The record length below is the deletion flag, 5 and 3, so each string in `records` must
  // be exactly 9 bytes; nothing here checks that.
  h[8] = char(32 + 2 * 32 + 1);
  h[10] = char(1 + 5 + 3);
  auto field = [](const char* name, char type, int width) {
    std::string d(32, '\0');
    // Replaces as many bytes as it inserts, so the descriptor stays 32 bytes long and the offsets
    // below hold.
    d.replace(0, strlen(name), name);
    d[11] = type;
    d[16] = char(width);
    return d;
  };
  std::string bytes = h + field("NAME", 'C', 5) + field("QTY", 'N', 3) + "\r";
  for (const auto& r : records) bytes += r;
  if (endMark) bytes += '\x1A';
  return bytes;
}

using DbfFileTest = TableTest;

TEST_F(DbfFileTest, StructureReadsBackWithWideTextAndMemo) {
  create("people", {Field("legalname", "C", 300), Field("price", "N", 10, 2), Field("born", "D", 8),
                    Field("active", "L", 1), Field("notes", "M", 10)});
  std::string bytes = ReadBytes(path("people.dbf"));
  EXPECT_EQ(0x83, (unsigned char)bytes[0]);
  // A text field wider than one byte can tell uses two: 300 = 1 * 256 + 44. The first descriptor
  // starts at byte 32, with its width at offset 16 and its decimals at 17.
  EXPECT_EQ(44, (unsigned char)bytes[32 + 16]);  // low byte of 300
  EXPECT_EQ(1, (unsigned char)bytes[32 + 17]);   // high byte in the decimals byte
  EXPECT_EQ('\x1A', bytes.back());
  EXPECT_TRUE(std::filesystem::exists(path("people.dbt")));

  ASSERT_TRUE(DbUseArea(true, {}, path("people"), {}, true, false)) << lastError();
  EXPECT_EQ("PEOPLE", Alias());
  ArrayPtr s = DbStruct();
  ASSERT_EQ(5u, s->size());
  const std::vector<std::tuple<std::string, std::string, int, int>> want = {
      {"LEGALNAME", "C", 300, 0}, {"PRICE", "N", 10, 2}, {"BORN", "D", 8, 0}, {"ACTIVE", "L", 1, 0}, {"NOTES", "M", 10, 0}};
  for (size_t i = 0; i < want.size(); ++i) {
    // `at` counts from 1, both for the fields and for the four entries of each field's row.
    const Array& row = *s->at(i + 1).array();
    EXPECT_EQ(std::get<0>(want[i]), row.at(1).text());
    EXPECT_EQ(std::get<1>(want[i]), row.at(2).text());
    EXPECT_EQ(std::get<2>(want[i]), row.at(3).num());
    EXPECT_EQ(std::get<3>(want[i]), row.at(4).num());
  }
}

TEST_F(DbfFileTest, BadStructuresAreRefusedWithAReason) {
  // In turn: no name, a name of 12 characters where only 11 bytes stand before the type, an
  // unknown type, no width, a width one above what two bytes hold, and a number whose 4 decimals
  // and point fill all 5 places, leaving none for a digit before the point.
  const std::vector<Value> bad = {Field("", "C", 10), Field("TOOLONGNAME1", "C", 10), Field("X", "Q", 10),
                                  Field("X", "C", 0), Field("X", "C", 65536), Field("X", "N", 5, 4)};
  for (const Value& row : bad) {
    errors.clear();
    EXPECT_FALSE(DbCreate(path("bad"), Value(NewArray({row}))));
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(gen::kCreate, errors[0]->genCode);
    EXPECT_TRUE(NetErr());
  }
  // A refused structure must leave no table behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(path("bad.dbf")));
}

TEST_F(DbfFileTest, ValuesRoundTripThroughTheFile) {
  create("t", {Field("NAME", "C", 300), Field("PRICE", "N", 8, 2), Field("WHOLE", "N", 3), Field("DAY", "D", 8),
               Field("OK", "L", 1), Field("NOTES", "M", 10)});
  // The differing tail shows a memo that was cut short, which a run of one letter would show only
  // by its length.
  std::string longMemo(1500, 'm');
  longMemo += "end";
  struct Case {
    int field;
    Value in;
    Value out;
  };
  // 2.675 has to become 2.68 although the nearest double lies slightly below 2.675, so formatting
  // the bare double to two places would give 2.67. Texts are padded or cut to the field's width,
  // while memos keep their own length.
  const std::vector<Case> cases = {
      {1, Value("short"), Value("short" + std::string(295, ' '))},
      {1, Value(std::string(310, 'x')), Value(std::string(300, 'x'))},
      {2, Value::number(2.675, 3), Value::number(2.68, 2)},
      {2, Value::number(-12.5, 1), Value::number(-12.5, 2)},
      {3, Value(999), Value(999)},
      {3, Value(1000), Value(0)},  // does not fit: stored as asterisks, read as 0
      {4, Value(Date::fromYmd(2024, 2, 29)), Value(Date::fromYmd(2024, 2, 29))},
      {4, Value(Date()), Value(Date())},
      {5, Value(true), Value(true)},
      {5, Value(false), Value(false)},
      {6, Value(longMemo), Value(longMemo)},
      {6, Value("short again"), Value("short again")},
      {6, Value(""), Value("")},
  };
  for (const Case& c : cases) {
    // The table is not made anew for each case, so every round adds a record; its number is kept
    // to find it again after the second open. That open spells the name in capitals with its
    // extension and must reach the same file.
    ASSERT_TRUE(DbUseArea(true, {}, path("t"), {}, true, false));
    ASSERT_TRUE(DbAppend());
    FieldPut(c.field, c.in);
    long rec = RecNo();
    DbCloseArea();
    ASSERT_TRUE(DbUseArea(true, {}, path("T.DBF"), {}, true, false));
    DbGoto(rec);
    Value got = FieldGet(c.field);
    EXPECT_TRUE(got == c.out) << "field " << c.field << " record " << rec;
    // The decimals come from the field and not from the value put: -12.5 goes in with one and
    // comes back with two.
    if (got.isNumber()) {
      EXPECT_EQ(c.out.decimals(), got.decimals());
    }
    DbCloseArea();
  }
  EXPECT_TRUE(errors.empty()) << lastError();
}

TEST_F(DbfFileTest, ValuesOfTheWrongTypeAreRefused) {
  create("w", {Field("NAME", "C", 5), Field("QTY", "N", 5), Field("DAY", "D", 8), Field("OK", "L", 1),
               Field("NOTES", "M", 10)});
  ASSERT_TRUE(DbUseArea(true, {}, path("w"), {}, false, false));
  DbAppend();
  const std::vector<std::pair<int, Value>> wrong = {
      {1, Value(5)}, {2, Value("5")}, {3, Value("20240101")}, {4, Value(1)}, {5, Value(true)}, {1, Value()}};
  for (const auto& [field, value] : wrong) {
    errors.clear();
    // Taken before the refused put, to show that the put left the field as it was.
    Value before = FieldGet(field);
    FieldPut(field, value);
    ASSERT_EQ(1u, errors.size()) << field;
    EXPECT_EQ(gen::kDataType, errors[0]->genCode);
    EXPECT_TRUE(before == FieldGet(field)) << field;
  }
  errors.clear();
  // The table has five fields. Putting to a ninth is a bounds error, and getting it gives nil.
  FieldPut(9, Value("x"));
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kBound, errors[0]->genCode);
  EXPECT_TRUE(FieldGet(9).isNil());
}

TEST_F(DbfFileTest, MemoRewritesKeepOtherRecordsMemos) {
  create("m", {Field("NOTES", "M", 10)});
  ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, false, false));
  std::vector<std::string> texts = {std::string(700, 'a'), "b", std::string(2000, 'c')};
  for (const auto& t : texts) {
    DbAppend();
    FieldPut(1, Value(t));
  }
  DbGoto(1);
  FieldPut(1, Value(std::string(5000, 'A')));  // grows: moves to new blocks
  DbGoto(2);
  FieldPut(1, Value("B"));  // fits: stays in place
  DbCommit();
  texts[0] = std::string(5000, 'A');
  texts[1] = "B";
  // Records 2 and 3 are read as well because their memos were written after the first: 5000
  // characters put where 700 had been would run over them.
  for (long r = 1; r <= 3; ++r) {
    DbGoto(r);
    EXPECT_EQ(texts[r - 1], FieldGet(1).text()) << r;
  }
}

TEST_F(DbfFileTest, ReadsTablesOfOtherWriters) {
  struct Case {
    unsigned char version;
    uint32_t headerCount;
    bool endMark;
    long expected;
  };
  const std::vector<Case> cases = {
      {0x03, 3, true, 3},    // plain
      {0x03, 3, false, 3},   // no end mark
      {0x83, 3, true, 3},    // memo version byte, no memo fields
      {0x03, 9, true, 3},    // count beyond the file: the length wins
      {0x03, 2, true, 2},    // count below the file: the count wins
  };
  // Nine bytes each: the deletion flag, five of NAME and three of QTY. The star marks the second
  // record deleted.
  std::vector<std::string> records = {" alpha  1", "*beta   2", " gamma  3"};
  for (const Case& c : cases) {
    // With all three records and the end mark the file has 97 + 27 + 1 = 125 bytes. A header count
    // of 9 would need 97 + 81, so only the 3 whole records that are there count.
    WriteBytes(path("f.dbf"), ForeignTable(c.version, c.headerCount, records, c.endMark));
    ASSERT_TRUE(DbUseArea(true, {}, path("F"), {}, true, false)) << lastError();
    EXPECT_EQ(c.expected, LastRec());
    DbGoto(2);
    EXPECT_EQ("beta ", FieldGet(1).text());
    EXPECT_EQ(2, FieldGet(2).num());
    EXPECT_TRUE(Deleted());
    // An append repairs the count and the end mark.
    ASSERT_TRUE(DbAppend());
    FieldPut(1, Value("delta"));
    DbCloseArea();
    std::string bytes = ReadBytes(path("f.dbf"));
    EXPECT_EQ(uint8_t(c.expected + 1), (unsigned char)bytes[4]);
    // After a count of 3 the file must have 97 + 36 + 1 = 134 bytes. After a count of 2 it must
    // have 125, so the new record takes the place of the uncounted third one.
    EXPECT_EQ(size_t(97 + 9 * (c.expected + 1) + 1), bytes.size());
    EXPECT_EQ('\x1A', bytes.back());
  }
}

// The field texts another program may leave in the table `table` (made
// afresh), and the value each reads as: the same under every locale.
void ExpectNumberTextsReadAsTheirValues(const std::string& table) {
  const std::string dbf = table + ".dbf";
  struct Case {
    const char* text;  // the field's 20 bytes as another program left them
    double value;
  };
  const std::vector<Case> cases = {
      {"                0.10", 0.1},
      {"               -0.30", -0.3},
      {"0000000000000012.500", 12.5},
      {"+7                  ", 7},
      {"    123456789012.345", 123456789012.345},
      {" 1234567890123456789", 1234567890123456789.0},  // more digits than a double holds exactly
      {" 1234567890123456.75", 1234567890123456.75},    // as many, with a fraction
      {"               1.5e3", 1500},
      {"********************", 0},
      {"                   -", 0},
      {"                    ", 0},
  };
  std::filesystem::remove(dbf);
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(DbCreate(dbf, Value(NewArray({Value(NewArray({"AMOUNT", "N", 20, 3}))}))));
  ASSERT_TRUE(DbUseArea(true, {}, table, {}, false, false));
  // Blank records give the file its right count and length, so that only the field texts need
  // replacing once it is closed.
  for (size_t i = 0; i < cases.size(); ++i) DbAppend();
  DbCloseArea();
  std::string bytes = ReadBytes(dbf);
  const size_t headerLength = 32 + 32 + 1, recordLength = 21;
  // The 1 skips the deletion flag: the third record's text starts at 65 + 42 + 1 = 108. Each text
  // must fill its 20 bytes, or the records after it would shift.
  for (size_t i = 0; i < cases.size(); ++i) bytes.replace(headerLength + i * recordLength + 1, 20, cases[i].text);
  WriteBytes(dbf, bytes);
  ASSERT_TRUE(DbUseArea(true, {}, table, {}, true, false));
  for (size_t i = 0; i < cases.size(); ++i) {
    DbGoto(long(i) + 1);
    // An exact comparison, without tolerance: the text must read as the very double the compiler
    // makes of the literal.
    EXPECT_EQ(cases[i].value, FieldGet(1).num()) << cases[i].text;
  }
  DbCloseArea();
}

TEST_F(DbfFileTest, NumberTextsOfOtherWritersReadAsTheirValues) { ExpectNumberTextsReadAsTheirValues(path("n")); }

TEST_F(DbfFileTest, NumbersAreReadAndWrittenAlikeUnderADecimalComma) {
  rt::testing::CommaDecimals comma;
  if (!comma) GTEST_SKIP() << comma.kMissing;
  ExpectNumberTextsReadAsTheirValues(path("n"));
  create("w.dbf", {Field("AMOUNT", "N", 20, 2)});
  ASSERT_TRUE(DbUseArea(true, {}, path("w"), {}, false, false));
  DbAppend();
  FieldPut(1, Value(-12345.5));
  DbCloseArea();
  const std::string bytes = ReadBytes(path("w.dbf"));
  // The file keeps a point whatever the locale, with the number at the right of its 20 places: 11
  // blanks, then 9 characters.
  EXPECT_EQ(bytes.substr(32 + 32 + 1 + 1, 20), "           -12345.50");
}

TEST_F(DbfFileTest, BadFilesGiveAnErrorAndStayUnchanged) {
  std::string good = ForeignTable(0x03, 1, {" alpha  1"}, true);
  std::string badLength = good;
  badLength[10] = 50;  // record length disagrees with the fields
  std::string badType = good;
  badType[32 + 11] = 'X';
  std::string noTerminator = good;
  noTerminator[96] = 'Z';
  // The first cut ends inside the 32-byte header, the second inside the second field descriptor,
  // which takes bytes 64 to 95. Byte 96 is the terminator.
  const std::vector<std::string> files = {good.substr(0, 20), good.substr(0, 70), badLength, badType, noTerminator};
  for (const auto& bytes : files) {
    WriteBytes(path("bad.dbf"), bytes);
    errors.clear();
    EXPECT_FALSE(DbUseArea(true, {}, path("bad"), {}, true, false));
    EXPECT_TRUE(NetErr());
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(gen::kCorruption, errors[0]->genCode);
    EXPECT_NE(std::string::npos, errors[0]->description.find("Corrupt table header")) << errors[0]->description;
    EXPECT_FALSE(Used());
    // The open asked for write access, yet a refused file must not have been repaired or touched.
    EXPECT_EQ(bytes, ReadBytes(path("bad.dbf")));
  }
}

// A table of another version is not called damaged: the open names its
// version and says it is not one read here, and leaves the file as it was;
// the versions of the layout read here open.
TEST_F(DbfFileTest, ATableOfAVersionNotReadIsRefusedNamingItsVersion) {
  const struct {
    unsigned char version;
    const char* told;  // none: opened
  } cases[] = {
      {0x30, "Table version 0x30 (the file's first byte) is one this program does not read"},
      {0xF5, "Table version 0xF5 (the file's first byte) is one this program does not read"},
      {0x02, "Table version 0x02 (the file's first byte) is one this program does not read"},
      {0x03, nullptr},
      {0x83, nullptr},
  };
  for (const auto& c : cases) {
    // Apart from the version byte the table is sound, so a refusal can only come from that byte.
    const std::string bytes = ForeignTable(c.version, 1, {" alpha  1"}, true);
    WriteBytes(path("v.dbf"), bytes);
    errors.clear();
    EXPECT_EQ(DbUseArea(true, {}, path("v"), {}, true, false), c.told == nullptr) << int(c.version);
    if (c.told) {
      ASSERT_EQ(1u, errors.size()) << int(c.version);
      EXPECT_EQ(errors[0]->description, c.told);
      EXPECT_FALSE(Used());
    } else {
      EXPECT_TRUE(errors.empty()) << lastError();
      DbCloseArea();
    }
    // Holds for the versions that open too: opening and closing without a change writes nothing.
    EXPECT_EQ(bytes, ReadBytes(path("v.dbf"))) << int(c.version);
  }
}

TEST_F(DbfFileTest, MissingOrBadMemoFileIsReported) {
  create("m", {Field("NOTES", "M", 10)});
  std::filesystem::remove(path("m.dbt"));
  EXPECT_FALSE(DbUseArea(true, {}, path("m"), {}, true, false));
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kOpen, errors[0]->genCode);

  create("n", {Field("NOTES", "M", 10)});
  ASSERT_TRUE(DbUseArea(true, {}, path("n"), {}, false, false));
  DbAppend();
  FieldPut(1, Value("text"));
  DbCloseArea();
  // The record still names a block that is now past the end of the memo file. The table opens all
  // the same; the damage is reported when the memo is read, which gives nil.
  std::filesystem::resize_file(path("n.dbt"), 512);  // memo blocks cut off
  errors.clear();
  ASSERT_TRUE(DbUseArea(true, {}, path("n"), {}, true, false));
  EXPECT_TRUE(FieldGet(1).isNil());
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kCorruption, errors[0]->genCode);
}

}  // namespace
}  // namespace rt::table::test
