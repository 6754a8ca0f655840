// The memo file as other programs read it: each memo in whole blocks, ended
// by both bytes of its mark, the header naming the next free block; and a
// memo write whose lock the system refuses, which writes nothing.
#include "runtime/table/dbtfile.h"

#include <algorithm>

#include "runtime/os/file.h"
#include "runtime/table/littleendian.h"
#include "runtime/table/lockrange.h"
#include "runtime/table/tablefault.h"
#include "tabletest.h"

namespace rt::table::test {
namespace {

constexpr size_t kBlock = DbtFile::kBlockSize;

class DbtFileTest : public TableTest {
 protected:
  void TearDown() override {
    os::ClearIoFaults();
    TableTest::TearDown();
  }
  std::unique_ptr<DbtFile> make() {
    DbtFile::Create(path("m.dbt"));
    return DbtFile::Open(path("m.dbt"), true, true);
  }
};

// Texts whose memo (text and the two mark bytes) ends on either side of
// every block edge: each starts its own block, holds its whole mark followed
// by padding only, and the next memo starts in the block after its last.
TEST_F(DbtFileTest, MemosAroundEveryBlockEdgeKeepTheirWholeMark) {
  auto dbt = make();
  std::vector<std::pair<uint32_t, std::string>> memos;
  for (size_t k = 1; k <= 3; ++k) {
    for (size_t length = k * kBlock - 4; length <= k * kBlock + 1; ++length) {
      std::string text(length, char('a' + memos.size() % 26));
      memos.emplace_back(dbt->write(text), std::move(text));
    }
  }
  dbt.reset();
  const std::string file = ReadBytes(path("m.dbt"));
  ASSERT_EQ(0u, file.size() % kBlock);
  EXPECT_EQ(file.size() / kBlock, U32(reinterpret_cast<const unsigned char*>(file.data()))) << "the next free block";
  for (size_t i = 0; i < memos.size(); ++i) {
    const auto& [block, text] = memos[i];
    const size_t start = size_t(block) * kBlock, blocks = (text.size() + 2 + kBlock - 1) / kBlock;
    const size_t end = i + 1 < memos.size() ? size_t(memos[i + 1].first) * kBlock : file.size();
    EXPECT_EQ(start + blocks * kBlock, end) << "the blocks of a text of " << text.size();
    EXPECT_EQ(text + "\x1A\x1A", file.substr(start, text.size() + 2)) << "a text of " << text.size();
    const size_t padding = std::min(end, start + text.size() + 2);
    EXPECT_EQ(std::string(end - padding, '\0'), file.substr(padding, end - padding)) << "after a text of " << text.size();
  }
}

// Either memo lock refused by the system (byte 0, which other xBase programs
// take, or the byte copies of this program took before it) fails the write
// with a lock error naming the memo file, writes nothing and holds neither.
TEST_F(DbtFileTest, AMemoWriteWhoseLockIsRefusedWritesNothing) {
  auto dbt = make();
  dbt->write("first");
  for (int granted = 0; granted < 2; ++granted) {
    const std::string before = ReadBytes(path("m.dbt"));
    os::InjectIoFault(os::IoFault::FailedLock, ".dbt", granted);
    try {
      dbt->write("second");
      ADD_FAILURE() << granted << " locks granted: the write went on";
    } catch (const TableFault& fault) {
      EXPECT_EQ(gen::kLock, fault.error->genCode) << granted;
      EXPECT_EQ(path("m.dbt"), fault.error->fileName) << granted;
    }
    os::ClearIoFaults();
    EXPECT_EQ(before, ReadBytes(path("m.dbt"))) << granted;
    os::File other = os::File::Open(path("m.dbt"), true);
    EXPECT_TRUE(other.tryLock(kMemoHeaderLock, 1, os::LockKind::Write)) << granted;
    EXPECT_TRUE(other.tryLock(kMemoLock, 1, os::LockKind::Write)) << granted;
  }
}

}  // namespace
}  // namespace rt::table::test
