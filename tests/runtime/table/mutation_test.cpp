// Damaged files: the header and page readers meet many deterministic
// mutations of a good table and index. Every one must end in a clean answer or
// an Error object, never a crash or a hang, and reading must not write.

#include <fstream>
#include <iterator>
#include <random>

#include "tabletest.h"

namespace rt::table::test {
namespace {

class MutationTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    create("m", {Field("NAME", "C", 12), Field("QTY", "N", 6, 2), Field("NOTES", "M", 10)});
    ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, false, false));
    for (int i = 0; i < 150; ++i) {
      DbAppend();
      FieldPut(1, Value("name" + std::to_string(i * 7919 % 150)));
      FieldPut(2, Value(i));
      if (i % 50 == 0) FieldPut(3, Value(std::string(600, 'n')));
    }
    ASSERT_TRUE(DbCreateIndex(path("m"), "NAME"));
    DbCloseAll();
    good_ = {ReadBytes(path("m.dbf")), ReadBytes(path("m.dbt")), ReadBytes(path("m.ntx"))};
  }

  // Opens the table with its index and reads every record in key order.
  void readAll() {
    if (!DbUseArea(true, {}, path("m"), {}, true, true)) return;
    if (OrdListAdd(path("m"))) {
      int steps = 0;
      for (DbGoTop(); !Eof() && steps < 1000; DbSkip(1), ++steps) {
        for (int f = 1; f <= FCount(); ++f) FieldGet(f);
      }
      DbSeek(Value("name2"));
      DbGoBottom();
      DbSkip(-3);
    }
    DbCloseAll();
  }

  std::vector<std::string> good_;  // .dbf, .dbt, .ntx
};

TEST_F(MutationTest, DamagedFilesGiveErrorsAndAreNotWritten) {
  const std::vector<std::string> names = {path("m.dbf"), path("m.dbt"), path("m.ntx")};
  std::mt19937 rng(20240229);
  for (int round = 0; round < 300; ++round) {
    size_t target = round % 3;
    std::string bytes = good_[target];
    switch (rng() % 4) {
      case 0:  // truncate
        bytes.resize(rng() % bytes.size());
        break;
      case 1:  // a few random bytes in the header area (or the first pages)
        for (int k = 0; k < 4; ++k) bytes[rng() % std::min<size_t>(bytes.size(), 3072)] = char(rng());
        break;
      case 2:  // random bytes anywhere
        for (int k = 0; k < 8; ++k) bytes[rng() % bytes.size()] = char(rng());
        break;
      case 3:  // one 16- or 32-bit number set to an extreme
        for (size_t at = rng() % std::min<size_t>(bytes.size() - 4, 2048), k = 0; k < 4; ++k) bytes[at + k] = '\xFF';
        break;
    }
    for (size_t i = 0; i < 3; ++i) WriteBytes(names[i], i == target ? bytes : good_[i]);
    errors.clear();
    try {
      readAll();
    } catch (const UnhandledError& unhandled) {  // a damaged key expression failing as it runs
      errors.push_back(unhandled.error);
      DbCloseAll();
    }
    for (const auto& e : errors) EXPECT_FALSE(e->description.empty()) << "round " << round;
    ASSERT_EQ(bytes, ReadBytes(names[target])) << "round " << round << " wrote to a damaged file";
  }
}

}  // namespace
}  // namespace rt::table::test
