#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>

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

// An index file of one leaf page holding `keys` (record n + 1 has keys[n]),
// laid out field by field as any xBase writer lays it.
std::string OneLeafIndexFile(const std::string& keyText, int keySize, int decimals, const std::vector<std::string>& keys) {
  constexpr int kPage = 1024;
  const int maxKeys = ((kPage - 2) / (keySize + 10) - 1) & ~1;
  std::string file(2 * kPage, '\0');
  auto* h = reinterpret_cast<unsigned char*>(file.data());
  PutU16(h, 6);
  PutU16(h + 2, 1);
  PutU32(h + 4, kPage);
  PutU16(h + 12, uint16_t(keySize + 8));
  PutU16(h + 14, uint16_t(keySize));
  PutU16(h + 16, uint16_t(decimals));
  PutU16(h + 18, uint16_t(maxKeys));
  PutU16(h + 20, uint16_t(maxKeys / 2));
  file.replace(22, keyText.size(), keyText);
  unsigned char* leaf = h + kPage;
  std::vector<size_t> order(keys.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  PutU16(leaf, uint16_t(keys.size()));
  const int firstItem = 2 + 2 * (maxKeys + 1);
  for (int j = 0; j <= maxKeys; ++j) PutU16(leaf + 2 + 2 * j, uint16_t(firstItem + j * (keySize + 8)));
  for (size_t j = 0; j < order.size(); ++j) {
    unsigned char* item = leaf + firstItem + j * (keySize + 8);
    PutU32(item + 4, uint32_t(order[j] + 1));
    std::memcpy(item + 8, keys[order[j]].data(), size_t(keySize));
  }
  return file;
}

// Whether some page of the tree at `page` holds no key (an empty root leaf,
// the empty index, aside).
bool HasEmptyPage(const std::string& bytes, uint32_t page, bool root) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + page;
  const int n = U16(p);
  bool leaf = true;
  for (int j = 0; j <= n; ++j) {
    uint32_t child = U32(reinterpret_cast<const unsigned char*>(bytes.data()) + page + U16(p + 2 + 2 * j));
    if (child != 0 && (leaf = false, HasEmptyPage(bytes, child, false))) return true;
  }
  return n == 0 && !(root && leaf);
}

// Record numbers from the last key back to the first, as a reader that
// follows only the layout walks: "go bottom" takes the rightmost child down to
// a leaf and its last key; a step back goes to the rightmost leaf of the left
// subtree, to the item before in a leaf, or up to the item before the child it
// came from. A leaf reached without keys ends the walk with `*fault` set.
std::vector<uint32_t> WalkFromTheBottom(const std::string& file, std::string* fault) {
  const std::string bytes = ReadBytes(file);
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  auto count = [&](uint32_t page) { return int(U16(b + page)); };
  auto item = [&](uint32_t page, int j) { return b + page + U16(b + page + 2 + 2 * j); };
  struct Place {
    uint32_t page;
    int index;  // in a page above: the child gone into; at the top: the current item
  };
  std::vector<Place> stack;
  std::vector<uint32_t> seen;
  auto downRightmost = [&](uint32_t page) {
    for (;;) {
      stack.push_back({page, count(page)});
      uint32_t child = U32(item(page, count(page)));
      if (child == 0) break;
      page = child;
    }
    if (--stack.back().index < 0) *fault = "a leaf without keys at page " + std::to_string(stack.back().page);
    return stack.back().index >= 0;
  };
  bool at = downRightmost(U32(b + 4));
  while (at && seen.size() <= bytes.size()) {
    Place& top = stack.back();
    seen.push_back(U32(item(top.page, top.index) + 4));
    if (uint32_t left = U32(item(top.page, top.index)); left != 0) {
      at = downRightmost(left);
      continue;
    }
    if (top.index > 0) {
      --top.index;
      continue;
    }
    stack.pop_back();
    while (!stack.empty() && stack.back().index == 0) stack.pop_back();
    at = !stack.empty() && --stack.back().index >= 0;
  }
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

// A numeric key in the shared layout: the absolute value with leading zeros,
// and for a negative value every digit d as the byte 0x2C - d.
struct NumberKeyCase {
  double value;
  const char* key;
};

TEST_F(InteropTest, NumericKeysAreWrittenInTheSharedLayout) {
  struct NumberField {
    int width, decimals;
    std::vector<NumberKeyCase> cases;
  };
  const std::vector<NumberField> fields = {
      {10, 2, {{-23.75, ",,,,,*).%'"}, {-999999.99, ",######.##"}, {-0.01, ",,,,,,,.,+"}, {-1, ",,,,,,+.,,"},
               {0, "0000000.00"}, {0.01, "0000000.01"}, {644.63, "0000644.63"}, {9999999.99, "9999999.99"}}},
      {4, 0, {{-999, ",###"}, {-5, ",,,'"}, {-10, ",,+,"}, {0, "0000"}, {7, "0007"}, {9999, "9999"}}},
  };
  for (const NumberField& f : fields) {
    create("n", {Field("AMOUNT", "N", f.width, f.decimals)});
    ASSERT_TRUE(DbUseArea(true, {}, path("n"), {}, false, false));
    for (const NumberKeyCase& c : f.cases) {
      ASSERT_TRUE(DbAppend());
      FieldPut(1, Value::number(c.value, f.decimals));
    }
    ASSERT_TRUE(DbCreateIndex(path("n"), "AMOUNT")) << lastError();
    DbCloseArea();
    std::vector<FileEntry> entries = IndexEntries(path("n.ntx"));
    ASSERT_EQ(f.cases.size(), entries.size());
    double previous = -1e300;
    for (const FileEntry& e : entries) {
      const NumberKeyCase& c = f.cases[e.recno - 1];
      EXPECT_EQ(c.key, e.key) << c.value;
      EXPECT_LE(previous, c.value) << "file order is not numeric order at " << c.value;
      previous = c.value;
    }
  }
}

TEST_F(InteropTest, NumericKeysInTheSharedLayoutAreFoundAndReplaced) {
  const std::vector<NumberKeyCase> cases = {{-23.75, ",,,,,*).%'"}, {644.63, "0000644.63"}, {-999999.99, ",######.##"},
                                            {0, "0000000.00"}, {-0.5, ",,,,,,,.',"}, {9999999.99, "9999999.99"}};
  create("n", {Field("AMOUNT", "N", 10, 2)});
  ASSERT_TRUE(DbUseArea(true, {}, path("n"), {}, true, false));
  for (const NumberKeyCase& c : cases) {
    ASSERT_TRUE(DbAppend());
    FieldPut(1, Value::number(c.value, 2));
  }
  DbCloseArea();
  std::vector<std::string> keys;
  for (const NumberKeyCase& c : cases) keys.push_back(c.key);
  WriteBytes(path("n.ntx"), OneLeafIndexFile("AMOUNT", 10, 2, keys));

  ASSERT_TRUE(DbUseArea(true, {}, path("n"), {}, true, false));
  ASSERT_TRUE(OrdListAdd(path("n"))) << lastError();
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(DbSeek(Value::number(cases[i].value, 2))) << cases[i].value;
    EXPECT_EQ(long(i + 1), RecNo()) << cases[i].value;
  }
  EXPECT_EQ((std::vector<long>{3, 1, 5, 4, 2, 6}), Walk(true));

  // A negative key changed, and a negative record added: the old entry goes.
  DbGoto(1);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value::number(-23.5, 2));
  ASSERT_TRUE(DbAppend());
  FieldPut(1, Value::number(-7, 2));
  DbUnlock();
  DbCloseArea();
  std::vector<std::pair<std::string, uint32_t>> inFile;
  for (const FileEntry& e : IndexEntries(path("n.ntx"))) inFile.push_back({e.key, e.recno});
  EXPECT_EQ((std::vector<std::pair<std::string, uint32_t>>{{",######.##", 3},
                                                          {",,,,,*).',", 1},
                                                          {",,,,,,%.,,", 7},
                                                          {",,,,,,,.',", 5},
                                                          {"0000000.00", 4},
                                                          {"0000644.63", 2},
                                                          {"9999999.99", 6}}),
            inFile);
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A key value that rounds to zero in the key's decimals keys as zero, never
// as a negative zero below it: a seek for 0 finds every such record, and a
// seek for such a value finds them too.
TEST_F(InteropTest, ValuesThatRoundToZeroKeyAsZero) {
  struct NearZeroCase {
    const char* keyText;
    int decimals;                           // of the fields, and SET DECIMALS while the order is built
    std::vector<std::vector<double>> rows;  // A, B, C of each record
    std::set<long> zeros;                   // the records whose key rounds to zero
    std::vector<double> seeks;              // values that round to zero in the key
  };
  const std::vector<NearZeroCase> cases = {
      // Keys with no decimals: -0.4, 0 and 0.4 between -2 and 2.
      {"A / 10", 0, {{-20, 0, 0}, {-4, 0, 0}, {0, 0, 0}, {4, 0, 0}, {20, 0, 0}}, {2, 3, 4}, {-0.4, -0.0, 0.0, 0.4}},
      // Keys with two decimals: tiny negatives from sums, between -0.01 and 0.01.
      {"A - B - C", 2,
       {{0, 0, 0.01}, {0.3, 0.1, 0.2}, {0, 0, 0}, {0.3, 0.2, 0.1}, {1, 0.5, 0.5}, {0.01, 0, 0}},
       {2, 3, 4, 5},
       {-0.004, -0.0, 0.0, 0.004, -1e-17, -1e-300}},
  };
  for (const NearZeroCase& c : cases) {
    SCOPED_TRACE(c.keyText);
    create("z", {Field("A", "N", 8, c.decimals), Field("B", "N", 8, c.decimals), Field("C", "N", 8, c.decimals)});
    ASSERT_TRUE(DbUseArea(true, {}, path("z"), {}, false, false));
    for (const auto& row : c.rows) {
      ASSERT_TRUE(DbAppend());
      for (int f = 0; f < 3; ++f) FieldPut(f + 1, Value::number(row[size_t(f)], c.decimals));
    }
    const Value decimals = Set(set::kDecimals, Value(c.decimals));
    ASSERT_TRUE(DbCreateIndex(path("z"), c.keyText)) << lastError();
    Set(set::kDecimals, decimals);
    for (double seek : c.seeks) {
      SCOPED_TRACE(seek);
      ASSERT_TRUE(DbSeek(Value::number(seek, c.decimals)));
      std::set<long> found;
      for (size_t i = 0; i < c.zeros.size() && !Eof(); ++i, DbSkip(1)) found.insert(RecNo());
      EXPECT_EQ(c.zeros, found);
    }
    DbCloseArea();
  }
}

// Keys leave the tree through key changes: from the right end down, from the
// left end up, and in a shuffled order; pages hold at most 8 keys.
TEST_F(InteropTest, DeletionsLeaveNoEmptyPageForAReaderOfTheLayout) {
  constexpr int kRecords = 300, kChanged = 220;
  enum class From { RightEnd, LeftEnd, Anywhere };
  for (bool shared : {false, true}) {
    for (From from : {From::RightEnd, From::LeftEnd, From::Anywhere}) {
      create("d", {Field("KEY", "C", 100)});
      ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, shared, false));
      auto key = [](char lead, int n) { return std::string(1, lead) + std::to_string(1000 + n); };
      for (int r = 1; r <= kRecords; ++r) {
        ASSERT_TRUE(DbAppend());
        FieldPut(1, Value(key('K', r)));
      }
      ASSERT_TRUE(DbCreateIndex(path("d"), "KEY")) << lastError();
      std::vector<int> order;
      for (int r = 1; r <= kRecords; ++r) order.push_back(r);
      if (from == From::RightEnd) std::reverse(order.begin(), order.end());
      if (from == From::Anywhere) std::shuffle(order.begin(), order.end(), std::mt19937(7));
      order.resize(kChanged);
      for (int r : order) {
        DbGoto(r);
        ASSERT_TRUE(RLock());
        // Below every other key when the right end empties, above when the left does.
        FieldPut(1, Value(key(from == From::LeftEnd ? 'Z' : 'A', r)));
        DbUnlock();
      }
      DbCloseArea();
      const std::string ntx = ReadBytes(path("d.ntx"));
      const std::string what = std::string(shared ? "shared " : "exclusive ") + std::to_string(int(from));
      EXPECT_FALSE(HasEmptyPage(ntx, U32(reinterpret_cast<const unsigned char*>(ntx.data()) + 4), true)) << what;
      std::vector<uint32_t> expected;
      for (const FileEntry& e : IndexEntries(path("d.ntx"))) expected.insert(expected.begin(), e.recno);
      ASSERT_EQ(size_t(kRecords), expected.size()) << what;
      std::string fault;
      EXPECT_EQ(expected, WalkFromTheBottom(path("d.ntx"), &fault)) << what;
      EXPECT_EQ("", fault) << what;
      ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, shared, false));
      ASSERT_TRUE(OrdListAdd(path("d")));
      EXPECT_EQ(std::vector<long>(expected.rbegin(), expected.rend()), Walk(true)) << what;
      DbCloseArea();
    }
  }
}

}  // namespace
}  // namespace rt::table::test
