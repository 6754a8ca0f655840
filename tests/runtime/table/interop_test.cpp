#include <cstdio>

#include "runtime/core/date.h"
#include "tabletest.h"

namespace rt::table::test {
namespace {

// Runs a script with Debian's python3-dbfread and python3-dbf, DBF readers and
// writers nobody here wrote; its standard output comes back.
std::string RunPython(const std::string& script) {
  std::string command = "/usr/bin/python3 -W ignore -c '" + script + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  pclose(pipe);
  return out;
}

using InteropTest = TableTest;

TEST_F(InteropTest, TablesWeWriteReadBackInAnIndependentReader) {
  for (int width : {254, 300}) {
    create("ours", {Field("LEGALNAME", "C", width), Field("PRICE", "N", 10, 2), Field("DAY", "D", 8),
                    Field("OK", "L", 1), Field("NOTES", "M", 10)});
    ASSERT_TRUE(DbUseArea(true, {}, path("ours"), {}, false, false));
    DbAppend();
    FieldPut(1, Value(std::string(width - 1, 'n') + "Z"));
    FieldPut(2, Value::number(-1234.56, 2));
    FieldPut(3, Value(Date::fromYmd(2024, 2, 29)));
    FieldPut(4, Value(true));
    FieldPut(5, Value(std::string(700, 'm') + " end"));
    DbAppend();
    FieldPut(2, Value(7));
    DbCloseArea();
    std::string out = RunPython(
        "from dbfread import DBF\n"
        "for r in DBF(\"" + path("ours.dbf") + "\", encoding=\"cp1252\"):\n"
        "  n = r[\"LEGALNAME\"].rstrip()\n"
        "  print(len(n), n[-1:], r[\"PRICE\"], r[\"DAY\"], r[\"OK\"], len(r[\"NOTES\"] or \"\"), (r[\"NOTES\"] or \"\")[-3:])\n");
    EXPECT_EQ(std::to_string(width) + " Z -1234.56 2024-02-29 True 704 end\n0  7.0 None None 0 \n", out) << width;
  }
}

TEST_F(InteropTest, TablesAnIndependentWriterMadeReadHere) {
  std::string out = RunPython(
      "import dbf, datetime\n"
      "t = dbf.Table(\"" + path("theirs.dbf") + "\", \"NAME C(254); PRICE N(10,2); DAY D; OK L; NOTES M\", dbf_type=\"db3\")\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append((\"x\" * 253 + \"Z\", -12.5, datetime.date(2024, 2, 29), True, \"memo \" * 200))\n"
      "t.append((\"short\", 3.25, None, False, \"\"))\n"
      "t.close()\n");
  ASSERT_EQ("", out);
  ASSERT_TRUE(DbUseArea(true, {}, path("THEIRS"), {}, true, true)) << lastError();
  EXPECT_EQ(2, LastRec());
  DbGoTop();
  EXPECT_EQ(Value(std::string(253, 'x') + "Z"), FieldGet(1));
  EXPECT_TRUE(Value::number(-12.5, 2) == FieldGet(2));
  EXPECT_EQ(Value(Date::fromYmd(2024, 2, 29)), FieldGet(3));
  EXPECT_EQ(Value(true), FieldGet(4));
  std::string memo;
  for (int i = 0; i < 200; ++i) memo += "memo ";
  EXPECT_EQ(Value(memo), FieldGet(5));
  DbSkip(1);
  EXPECT_EQ(Value("short" + std::string(249, ' ')), FieldGet(1));
  EXPECT_TRUE(Value::number(3.25, 2) == FieldGet(2));
  EXPECT_TRUE(FieldGet(3).date().isEmpty());
  EXPECT_EQ(Value(false), FieldGet(4));
  EXPECT_EQ(Value(""), FieldGet(5));
}

}  // namespace
}  // namespace rt::table::test
