#include <cstdio>

#include "runtime/core/date.h"
#include "runtime/table/littleendian.h"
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

// An index entry as the file holds it, and where its record number lies.
struct FileEntry {
  std::string key;
  uint32_t recno;
  size_t recnoAt;
};

void CollectEntries(const std::string& bytes, uint32_t page, size_t keySize, std::vector<FileEntry>& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + page;
  const int n = U16(p);
  for (int j = 0; j <= n; ++j) {
    const size_t item = page + U16(p + 2 + 2 * j);
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data()) + item;
    if (uint32_t child = U32(at); child != 0) CollectEntries(bytes, child, keySize, out);
    if (j < n) out.push_back({bytes.substr(item + 8, keySize), U32(at + 4), item + 4});
  }
}

// Every entry of the index file at `file`, in the tree's order.
std::vector<FileEntry> IndexEntries(const std::string& file) {
  std::string bytes = ReadBytes(file);
  const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
  std::vector<FileEntry> out;
  CollectEntries(bytes, U32(h + 4), U16(h + 14), out);
  return out;
}

// Record numbers in the order a walk of the controlling order meets them.
std::vector<long> Walk(bool forward) {
  std::vector<long> seen;
  forward ? DbGoTop() : DbGoBottom();
  for (; !(forward ? Eof() : Bof()) && seen.size() < 10000; DbSkip(forward ? 1 : -1)) seen.push_back(RecNo());
  return seen;
}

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

TEST_F(InteropTest, EqualKeysFiledInDescendingRecordOrderAreWalkedFoundAndReplaced) {
  // Another runtime files an equal key where it was added: here every run of
  // equal keys stands in descending record order, in a tree of several levels.
  constexpr long kRecords = 600;
  auto keyOf = [](long r) { return std::string(1, char('A' + r % 3)) + "    "; };
  create("eq", {Field("KEY", "C", 5)});
  ASSERT_TRUE(DbUseArea(true, {}, path("eq"), {}, true, false));
  for (long r = 1; r <= kRecords; ++r) {
    ASSERT_TRUE(DbAppend());
    FieldPut(1, Value(keyOf(r)));
  }
  ASSERT_TRUE(DbCreateIndex(path("eq"), "KEY")) << lastError();
  DbCloseArea();
  std::string ntx = ReadBytes(path("eq.ntx"));
  std::vector<FileEntry> entries = IndexEntries(path("eq.ntx"));
  ASSERT_EQ(size_t(kRecords), entries.size());
  for (size_t from = 0, to; from < entries.size(); from = to) {
    for (to = from; to < entries.size() && entries[to].key == entries[from].key;) ++to;
    for (size_t i = from; i < to; ++i) PutU32(reinterpret_cast<unsigned char*>(ntx.data()) + entries[i].recnoAt, entries[to - 1 - (i - from)].recno);
  }
  WriteBytes(path("eq.ntx"), ntx);
  std::vector<long> expected;
  for (const FileEntry& e : IndexEntries(path("eq.ntx"))) expected.push_back(long(e.recno));
  ASSERT_EQ(kRecords, expected[0]) << "the fixture's runs are not reversed";

  ASSERT_TRUE(DbUseArea(true, {}, path("eq"), {}, true, false));
  ASSERT_TRUE(OrdListAdd(path("eq")));
  EXPECT_EQ(expected, Walk(true));
  EXPECT_EQ(std::vector<long>(expected.rbegin(), expected.rend()), Walk(false));
  EXPECT_TRUE(DbSeek(Value("B")));
  EXPECT_EQ(kRecords - 2, RecNo());  // the run's first entry

  // Keys changed in the middle of runs, and a record added to one.
  for (auto [record, key] : {std::pair{300L, "C"}, std::pair{302L, "A"}, std::pair{4L, "A"}}) {
    DbGoto(record);
    ASSERT_TRUE(RLock());
    FieldPut(1, Value(key));
    DbUnlock();
  }
  ASSERT_TRUE(DbAppend());
  FieldPut(1, Value("B"));
  DbUnlock();
  EXPECT_TRUE(DbSeek(Value("A")));
  EXPECT_TRUE(errors.empty()) << lastError();

  std::vector<long> walked = Walk(true);
  std::vector<FileEntry> after = IndexEntries(path("eq.ntx"));
  ASSERT_EQ(size_t(kRecords + 1), after.size());
  std::vector<bool> seen(kRecords + 2, false);
  for (size_t i = 0; i < after.size(); ++i) {
    const FileEntry& e = after[i];
    if (i > 0) {
      EXPECT_LE(after[i - 1].key, e.key) << i;  // still a valid index for its other readers
    }
    ASSERT_TRUE(e.recno >= 1 && e.recno <= kRecords + 1 && !seen[e.recno]) << e.recno;
    seen[e.recno] = true;
    DbGoto(long(e.recno));
    EXPECT_EQ(FieldGet(1).text(), e.key) << e.recno;
  }
  std::vector<long> inFile;
  for (const FileEntry& e : after) inFile.push_back(long(e.recno));
  EXPECT_EQ(inFile, walked);
}

}  // namespace
}  // namespace rt::table::test
