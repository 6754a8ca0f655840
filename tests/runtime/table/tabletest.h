#pragma once
// Shared fixture of the table tests: a fresh folder per test, the thread's
// areas closed afterwards, and the errors the engine raised.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/sets.h"
#include "runtime/table/tablefunctions.h"

namespace rt::table::test {

// The whole contents of `file`.
inline std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the contents of `file` with `bytes`.
inline void WriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("table-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    errors.clear();
    previousBlock_ = ErrorBlock(Value(NewBlock([this](ValueList& args) -> Value {
      errors.push_back(args.at(0).as<Error>());
      return Value(false);
    })));
  }
  void TearDown() override {
    DbCloseAll();
    Set(set::kDeleted, Value(false));
    Set(set::kSoftSeek, Value(false));
    ErrorBlock(previousBlock_);
    std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Creates `name` with rows {name, type, width, decimals}.
  void create(const std::string& name, std::initializer_list<Value> rows) {
    ASSERT_TRUE(DbCreate(path(name), Value(NewArray(rows)))) << lastError();
  }
  static Value Field(const char* name, const char* type, int width, int decimals = 0) {
    return Value(NewArray({Value(name), Value(type), Value(width), Value(decimals)}));
  }
  std::string lastError() const { return errors.empty() ? "" : errors.back()->description; }

  std::vector<ErrorPtr> errors;

 private:
  std::filesystem::path dir_;
  Value previousBlock_;
};

}  // namespace rt::table::test
