// Damaged and unusual files: index keys read from files, field widths, memo
// files with broken marks or counts, pipes in place of files, corrupt pages
// met while moving.
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "runtime/core/procedures.h"
#include "runtime/core/text.h"
#include "runtime/table/littleendian.h"
#include "tabletest.h"
#include "tests/support/await.h"

namespace rt::table::test {
namespace {

// Overwrites the bytes at `at` of `file`.
void Patch(const std::string& file, size_t at, const std::string& bytes) {
  std::string all = ReadBytes(file);
  all.replace(at, bytes.size(), bytes);
  WriteBytes(file, all);
}

class DamagedTest : public TableTest {
 protected:
  // A table "m" with one memo field and a record per text.
  void memoTable(const std::vector<std::string>& texts) {
    create("m", {Field("NOTES", "M", 10)});
    ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, false, false));
    for (const auto& t : texts) {
      ASSERT_TRUE(DbAppend());
      FieldPut(1, Value(t));
    }
    DbCommit();
  }
  // An index "k.ntx" on `key`, made on a table that has the field KEY.
  void indexOn(const std::string& key) {
    create("k", {Field("KEY", "C", 5)});
    ASSERT_TRUE(DbUseArea(true, {}, path("k"), {}, false, false));
    ASSERT_TRUE(DbCreateIndex(path("k"), key)) << lastError();
    DbCloseArea();
  }
};

TEST_F(DamagedTest, IndexKeysFromAFileCallTheBuiltinsOnly) {
  static std::atomic<int> calls{0};
  RegisterProcedure("DamagedTestKey", [](ValueList& args) {
    ++calls;
    return args.empty() ? Value() : args[0];
  });
  indexOn("DamagedTestKey(KEY)");  // the program's own key text may call it
  int callsWhenMade = calls;
  ASSERT_GT(callsWhenMade, 0);

  ASSERT_TRUE(DbUseArea(true, {}, path("k"), {}, false, false));
  errors.clear();
  EXPECT_FALSE(OrdListAdd(path("k")));
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kNoFunction, errors[0]->genCode) << errors[0]->description;
  EXPECT_EQ(callsWhenMade, calls);
  EXPECT_EQ(0, IndexOrd());
}

TEST_F(DamagedTest, IndexKeyNamingAMissingFieldIsRefused) {
  indexOn("KEY");
  create("other", {Field("NAME", "C", 5)});
  ASSERT_TRUE(DbUseArea(true, {}, path("other"), {}, false, false));
  const std::vector<std::function<bool()>> opens = {
      [&] { return OrdListAdd(path("k")); },
      [&] { return DbCreateIndex(path("made"), "NOSUCH"); },
      [&] { return DbCreateIndex(path("made"), "NAME + NOSUCH"); },
  };
  for (size_t i = 0; i < opens.size(); ++i) {
    errors.clear();
    EXPECT_FALSE(opens[i]()) << i;
    ASSERT_EQ(1u, errors.size()) << i;
    EXPECT_EQ("DBFNTX", errors[0]->subSystem) << i;
    EXPECT_NE(std::string::npos, errors[0]->description.find("Index key")) << errors[0]->description;
    EXPECT_EQ(0, IndexOrd()) << i;
  }
}

// A one-field table file with one record, the field of any type and width.
std::string OneFieldTable(char type, int width) {
  std::string h(32, '\0');
  h[0] = 0x03;
  h[4] = 1;
  h[8] = char(32 + 32 + 1);
  h[10] = char(1 + width);
  std::string d(32, '\0');
  d.replace(0, 1, "F");
  d[11] = type;
  d[16] = char(width);
  return h + d + "\r" + " " + std::string(size_t(width), type == 'L' ? 'T' : '1') + "\x1A";
}

TEST_F(DamagedTest, FixedWidthTypesOfAnotherWidthAreRefused) {
  const std::vector<std::pair<char, int>> cases = {{'D', 6}, {'D', 10}, {'L', 2}, {'M', 4}, {'M', 12}};
  for (const auto& [type, width] : cases) {
    std::string bytes = OneFieldTable(type, width);
    WriteBytes(path("w.dbf"), bytes);
    create("w0", {Field("NOTES", "M", 10)});  // a memo file beside it
    std::filesystem::copy_file(path("w0.dbt"), path("w.dbt"), std::filesystem::copy_options::overwrite_existing);
    errors.clear();
    EXPECT_FALSE(DbUseArea(true, {}, path("w"), {}, false, false)) << type << width;
    ASSERT_EQ(1u, errors.size()) << type << width;
    EXPECT_EQ(gen::kCorruption, errors[0]->genCode);
    EXPECT_EQ(bytes, ReadBytes(path("w.dbf")));
  }
  WriteBytes(path("w.dbf"), OneFieldTable('D', 8));
  EXPECT_TRUE(DbUseArea(true, {}, path("w"), {}, false, false)) << lastError();
}

TEST_F(DamagedTest, AMemoWithoutItsEndMarkIsNotRewrittenOverTheNext) {
  memoTable({"first", "second"});
  DbCloseArea();
  Patch(path("m.dbt"), 512 + 5, "xx");  // memo 1's end mark
  ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, false, false));
  DbGoto(1);
  std::string longer(600, 'L');
  FieldPut(1, Value(longer));
  DbCommit();
  EXPECT_EQ(longer, FieldGet(1).text());
  DbGoto(2);
  EXPECT_EQ("second", FieldGet(1).text());
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A memo that lost its end mark would read on through its padding into the
// next memo: it is reported when read, naming the memo file and the record,
// and every other memo still reads.
TEST_F(DamagedTest, AMemoWithoutItsEndMarkIsReportedWhenRead) {
  const std::string longer(700, 'l');  // two blocks, the second padded
  memoTable({"first", longer, "third"});
  DbCloseArea();
  Patch(path("m.dbt"), 512 + 5, "xx");  // memo 1's end mark
  Patch(path("m.dbt"), 2 * 512 + 700, "yy");  // memo 2's
  ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, true, false));
  for (long r : {1, 2}) {
    errors.clear();
    DbGoto(r);
    FieldGet(1);
    ASSERT_EQ(1u, errors.size()) << r;
    EXPECT_EQ(gen::kCorruption, errors[0]->genCode);
    EXPECT_EQ(path("m.dbt"), errors[0]->fileName);
    EXPECT_EQ(0u, errors[0]->description.rfind("Record " + std::to_string(r) + ",", 0)) << errors[0]->description;
  }
  errors.clear();
  DbGoto(3);
  EXPECT_EQ("third", FieldGet(1).text());
  EXPECT_TRUE(errors.empty()) << lastError();
}

// Padding and a NUL of the text look alike: a text with a NUL as the last
// byte of a block it goes on past reads back whole, shared and exclusive, and
// as other programs read memos (up to the end mark), and so do the memos
// beside it; a memo that lost its mark is still reported.
TEST_F(DamagedTest, AMemoWithANulAsABlocksLastByteReadsBack) {
  auto withNuls = [](size_t length, std::vector<size_t> nuls) {
    std::string text(length, 't');
    for (size_t at : nuls) text[at] = '\0';
    return text;
  };
  const std::vector<std::string> texts = {
      withNuls(600, {511}),
      withNuls(513, {400, 450, 500, 510, 511}),  // a run of NULs up to the block's end
      withNuls(2000, {511, 1023, 1535}),
      withNuls(1020, {511}),  // mark and note cross into a third block
      withNuls(512, {511}),   // the mark starts the next block: no padding there
  };
  std::vector<std::string> stored;
  for (const std::string& text : texts) {
    stored.push_back(text);
    stored.push_back("after");
  }
  memoTable(stored);
  for (bool shared : {false, true}) {
    DbCloseAll();
    ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, shared, false));
    for (long r = 1; r <= long(stored.size()); ++r) {
      DbGoto(r);
      const Value memo = FieldGet(1);
      EXPECT_TRUE(memo.isText() && memo.text() == stored[size_t(r - 1)]) << "record " << r << (shared ? ", shared" : "");
    }
  }
  EXPECT_TRUE(errors.empty()) << lastError();
  DbCloseAll();
  const std::string dbt = ReadBytes(path("m.dbt"));
  const std::string dbf = ReadBytes(path("m.dbf"));
  for (size_t i = 0; i < texts.size(); ++i) {
    const size_t block = std::stoul(dbf.substr(32 + 32 + 1 + 2 * i * 11 + 1, 10));
    const size_t start = block * 512;
    EXPECT_EQ(texts[i], dbt.substr(start, dbt.find("\x1A\x1A", start) - start)) << "as other programs read memo " << i;
  }
  // Memo 1's mark damaged: read on into memo 2's blocks, it is reported.
  Patch(path("m.dbt"), 512 + 600, "xx");
  ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, true, false));
  DbGoto(1);
  FieldGet(1);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kCorruption, errors[0]->genCode);
}

TEST_F(DamagedTest, AMemoPointerBeyondTheFileIsNotWrittenThrough) {
  memoTable({"first"});
  DbCloseArea();
  Patch(path("m.dbf"), 32 + 32 + 1 + 1, "4000000000");  // record 1's memo field
  ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, false, false));
  errors.clear();
  FieldPut(1, Value("short"));
  DbCommit();
  EXPECT_EQ("short", FieldGet(1).text());
  EXPECT_TRUE(errors.empty()) << lastError();
  EXPECT_LT(std::filesystem::file_size(path("m.dbt")), 1u << 20);
}

TEST_F(DamagedTest, MemoBlocksComeFromTheFileNotFromABadHeaderCount) {
  memoTable({"first"});
  DbCloseArea();
  for (uint32_t count : {0u, 1u, 0xFFFFFFFFu, 0xFFFFFFF0u}) {
    unsigned char head[4];
    PutU32(head, count);
    Patch(path("m.dbt"), 0, std::string(reinterpret_cast<char*>(head), 4));
    ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, false, false));
    for (const std::string& text : {std::string("next"), std::string(1500, 'n')}) {
      ASSERT_TRUE(DbAppend());
      FieldPut(1, Value(text));
      DbCommit();
    }
    DbGoto(1);
    EXPECT_EQ("first", FieldGet(1).text()) << count;
    DbGoto(LastRec());
    EXPECT_EQ(std::string(1500, 'n'), FieldGet(1).text()) << count;
    DbCloseArea();
    ASSERT_LT(std::filesystem::file_size(path("m.dbt")), 1u << 20) << count;
    std::string file = ReadBytes(path("m.dbt"));
    EXPECT_EQ(file.size() / 512, U32(reinterpret_cast<const unsigned char*>(file.data()))) << count;
  }
  EXPECT_TRUE(errors.empty()) << lastError();
}

TEST_F(DamagedTest, AFullMemoFileRefusesNewBlocks) {
  memoTable({"first"});
  std::filesystem::resize_file(path("m.dbt"), uint64_t(0xFFFFFFFFu) * 512);  // sparse
  errors.clear();
  ASSERT_TRUE(DbAppend());
  FieldPut(1, Value(std::string(1000, 'x')));
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kWrite, errors[0]->genCode) << errors[0]->description;
  DbGoto(1);
  EXPECT_EQ("first", FieldGet(1).text());
}

TEST_F(DamagedTest, MemosOfOtherWritersEndAtADoubleMarkOrAMarkClosingABlock) {
  memoTable({"x", "y", "z"});
  DbCloseArea();
  // Memo 1 fills blocks 1 and 2, its one mark byte the last of block 2, and
  // memo 2 follows at once; a single mark inside a block is text.
  std::string dbt = ReadBytes(path("m.dbt")).substr(0, 512);
  dbt += std::string(1023, 'a') + '\x1A';
  dbt += std::string("b\x1A" "b\x1A\x1A").append(512 - 5, '\0');
  dbt += std::string(100, 'c') + "\x1A\x1A";
  PutU32(reinterpret_cast<unsigned char*>(dbt.data()), 5);
  WriteBytes(path("m.dbt"), dbt);
  for (int r = 1; r <= 3; ++r) Patch(path("m.dbf"), 32 + 32 + 1 + size_t(r - 1) * 11 + 1, PadL(std::to_string(r == 1 ? 1 : r + 1), 10));
  ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, false, false));
  const std::vector<std::string> expected = {std::string(1023, 'a'), "b\x1A" "b", std::string(100, 'c')};
  for (long r = 1; r <= 3; ++r) {
    DbGoto(r);
    EXPECT_EQ(expected[size_t(r - 1)], FieldGet(1).text()) << r;
  }
  // Texts holding the mark byte are refused and leave the memo as it was.
  for (const std::string& text : {std::string("a\x1A\x1A" "b"), std::string("end\x1A"), std::string("a\x1A" "b")}) {
    DbGoto(2);
    errors.clear();
    FieldPut(1, Value(text));
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(gen::kDataType, errors[0]->genCode);
    EXPECT_EQ(expected[1], FieldGet(1).text());
  }
}

TEST_F(DamagedTest, MemosOfEveryLengthAroundABlockEndReadBackWhole) {
  std::vector<std::string> texts;
  for (size_t length : {508, 509, 510, 511, 512, 513, 1020, 1021, 1022, 1023, 1024, 1025})
    texts.push_back(std::string(length, char('a' + texts.size())));
  memoTable(texts);
  DbGoto(1);
  FieldPut(1, Value(std::string(510, '!')));  // rewritten in its own block, its marks closing it
  texts[0] = std::string(510, '!');
  DbCloseArea();
  ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, true, true));
  for (long r = 1; r <= long(texts.size()); ++r) {
    DbGoto(r);
    EXPECT_EQ(texts[size_t(r - 1)], FieldGet(1).text()) << r;
  }
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A pipe or a folder where a table or an index should be is named as such.
TEST_F(DamagedTest, APipeOrAFolderInPlaceOfATableOrAnIndexIsNamed) {
  ASSERT_EQ(0, mkfifo(path("pipe.dbf").c_str(), 0600));
  ASSERT_TRUE(std::filesystem::create_directory(path("folder.dbf")));
  ASSERT_EQ(0, mkfifo(path("pipe.ntx").c_str(), 0600));
  ASSERT_TRUE(std::filesystem::create_directory(path("folder.ntx")));
  std::vector<std::string> seen;
  for (const char* name : {"pipe", "folder"}) {
    errors.clear();
    EXPECT_FALSE(DbUseArea(true, {}, path(name), {}, true, false));
    seen.push_back(lastError());
  }
  create("t", {Field("NAME", "C", 5)});
  ASSERT_TRUE(DbUseArea(true, {}, path("t"), {}, true, false));
  for (const char* name : {"pipe", "folder"}) {
    errors.clear();
    EXPECT_FALSE(OrdListAdd(path(name)));
    seen.push_back(lastError());
  }
  EXPECT_EQ((std::vector<std::string>{"Table is not a regular file (a pipe or a device)", "Table cannot be opened: Is a directory",
                                      "Index is not a regular file (a pipe or a device)", "Index cannot be opened: Is a directory"}),
            seen);
}

TEST_F(DamagedTest, AMemoFileThatIsAPipeIsRefusedAtOnce) {
  memoTable({"first"});
  DbCloseArea();
  std::filesystem::remove(path("m.dbt"));
  ASSERT_EQ(0, mkfifo(path("m.dbt").c_str(), 0600));
  // Should the open wait for a writer, one arrives after the tests'
  // patience, so the test ends; an open refused at once never needs it.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::atomic<bool> writerCame = false;
  std::thread writer([&] {
    std::unique_lock lock(m);
    if (cv.wait_for(lock, rt::testing::kPatience, [&] { return done; })) return;
    writerCame = true;
    int fd = ::open(path("m.dbt").c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  EXPECT_FALSE(DbUseArea(true, {}, path("m"), {}, true, true));
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_one();
  writer.join();
  EXPECT_FALSE(writerCame) << "the open waited for a writer";
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kOpen, errors[0]->genCode) << errors[0]->description;
}

TEST_F(DamagedTest, ACorruptPageMetWhileSkippingEndsTheWalk) {
  create("c", {Field("NAME", "C", 10)});
  ASSERT_TRUE(DbUseArea(true, {}, path("c"), {}, false, false));
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(DbAppend());
    FieldPut(1, Value(std::to_string(1000 + i)));
  }
  ASSERT_TRUE(DbCreateIndex(path("c"), "NAME"));
  DbCloseArea();
  // 100 keys of 10 bytes: two leaves of 49 and 50 keys, the root last; the second leaf is damaged.
  Patch(path("c.ntx"), 2048, std::string("\x63\x00", 2));
  for (bool shared : {false, true}) {
    ASSERT_TRUE(DbUseArea(true, {}, path("c"), {}, shared, false));
    ASSERT_TRUE(OrdListAdd(path("c")));
    errors.clear();
    int steps = 0;
    for (DbGoTop(); !Eof() && steps < 1000; DbSkip(1)) ++steps;
    EXPECT_TRUE(Eof()) << shared;
    EXPECT_EQ(50, steps) << shared;
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(gen::kCorruption, errors[0]->genCode);
    EXPECT_EQ(LastRec() + 1, RecNo());
    EXPECT_EQ("", AllTrim(FieldGet(1).text()));
    DbCloseArea();
  }
}

TEST_F(DamagedTest, ATableInAFolderWithAnAccentedNameKeepsItsMemo) {
  const std::string folder = path("caf\xC3\xA9");  // the folder on the disk, in UTF-8
  std::filesystem::create_directories(folder);
  const std::string table = path("caf\xE9") + "/n\xF6tes";  // the program's text (Windows-1252)
  ASSERT_TRUE(DbCreate(table, Value(NewArray({Field("NOTES", "M", 10)})))) << lastError();
  ASSERT_TRUE(std::filesystem::exists(folder + "/n\xC3\xB6tes.dbt"));
  ASSERT_TRUE(DbUseArea(true, {}, table, {}, false, false)) << lastError();
  ASSERT_TRUE(DbAppend());
  FieldPut(1, Value("kept"));
  DbCloseArea();
  ASSERT_TRUE(DbUseArea(true, {}, table, {}, true, true)) << lastError();
  EXPECT_EQ("kept", FieldGet(1).text());
  EXPECT_TRUE(errors.empty()) << lastError();
}

}  // namespace
}  // namespace rt::table::test
