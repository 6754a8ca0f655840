// A shared reader reuses the records it read until something can have
// changed them: another work area of this process writing, a lock taken, the
// header's count moving, or the reuse time passing. "Outside" writes below go
// to the file's bytes directly, as another program's would.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "runtime/core/text.h"
#include "runtime/table/recordcache.h"
#include "tabletest.h"

namespace rt::table::test {
namespace {

constexpr off_t kHeaderLength = 32 + 2 * 32 + 1, kRecordLength = 17;

class SharedReadsTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    create("s", {Field("NAME", "C", 10), Field("QTY", "N", 6)});
    ASSERT_TRUE(DbUseArea(true, {}, path("s"), Value("W"), false, false));
    for (int i = 1; i <= kRecords; ++i) {
      DbAppend();
      FieldPut(1, Value("r" + std::to_string(i)));
    }
    DbCloseArea();
    ASSERT_TRUE(DbUseArea(true, {}, path("s"), Value("A"), true, false));
  }
  // Writes `bytes` at `offset` of the table, past the engine.
  void writeOutside(off_t offset, const std::string& bytes) {
    int fd = ::open(path("s.dbf").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ssize_t(bytes.size()), ::pwrite(fd, bytes.data(), bytes.size(), offset));
    ::close(fd);
  }
  void renameOutside(int recno, const std::string& name) {
    writeOutside(kHeaderLength + (recno - 1) * kRecordLength + 1, PadR(name, 10));
  }
  static std::string name() { return Trim(FieldGet(1).text()); }
  static void outlastReuse() { std::this_thread::sleep_for(RecordCache::kSharedReuse + std::chrono::milliseconds(20)); }

  static constexpr int kRecords = 10000;  // several blocks of records read at once
};

TEST_F(SharedReadsTest, AnotherProgramsChangeIsReadOnceTheRecordIsLockedOrTheReuseTimePassed) {
  for (bool byLock : {true, false}) {
    const int recno = byLock ? 2500 : 2600;
    DbGoTop();
    while (RecNo() < recno - 1) DbSkip(1);  // the block read on holds the record now
    renameOutside(recno, "changed" + std::to_string(byLock));
    if (byLock) {
      DbSkip(1);
      ASSERT_TRUE(RLock());
    } else {
      outlastReuse();
      DbSkip(1);
    }
    EXPECT_EQ("changed" + std::to_string(byLock), name()) << (byLock ? "after the lock" : "after the reuse time");
    DbUnlock();
  }
}

TEST_F(SharedReadsTest, ChangesOfOtherAreasOfThisProgramAreReadAtOnce) {
  ASSERT_TRUE(DbUseArea(true, {}, path("s"), Value("B"), true, false));
  DbSelectArea(Value("A"));
  for (DbGoTop(); RecNo() < 10;) DbSkip(1);  // the block read on holds record 11 now
  ASSERT_EQ("r10", name());
  DbSelectArea(Value("B"));
  DbGoto(11);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value("fromB"));
  DbUnlock();
  DbSelectArea(Value("A"));
  DbSkip(1);
  EXPECT_EQ("fromB", name());
  DbSelectArea(Value("B"));
  ASSERT_TRUE(DbAppend());
  FieldPut(1, Value("newB"));
  DbUnlock();
  DbSelectArea(Value("A"));
  EXPECT_EQ(kRecords + 1, LastRec());
  DbGoBottom();
  EXPECT_EQ("newB", name());
}

TEST_F(SharedReadsTest, AppendsOfAnotherProgramAreCountedOnceTheReuseTimePassed) {
  ASSERT_EQ(kRecords, LastRec());
  // Another program's append: the record and the end mark, then the count.
  writeOutside(kHeaderLength + kRecords * kRecordLength, " " + PadR("outside", 10) + PadL("7", 6) + "\x1A");
  const uint32_t count = kRecords + 1;
  writeOutside(4, std::string{char(count & 0xFF), char(count >> 8 & 0xFF), 0, 0});
  outlastReuse();
  EXPECT_EQ(kRecords + 1, LastRec());
  DbGoBottom();
  EXPECT_EQ("outside", name());
  long seen = 0;
  for (DbGoTop(); !Eof(); DbSkip(1)) ++seen;
  EXPECT_EQ(kRecords + 1, seen);
  for (DbGoBottom(); !Bof(); DbSkip(-1)) --seen;
  EXPECT_EQ(0, seen) << "walked back as many as on";
}

}  // namespace
}  // namespace rt::table::test
