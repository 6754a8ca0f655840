// The registry read over the runtime's ADVAPI32 stand-in, and NetName on it.

#include "library/util/registry.h"

#include <gtest/gtest.h>

#include "library/util/machinenames.h"
#include "tests/support/seams.h"

namespace {

using rt::Value;

// HKEY_LOCAL_MACHINE, 0x80000002. It exceeds the largest signed 32-bit number, 2147483647, and so
// is given as a double.
const Value kLocalMachine(2147483650.0);
constexpr const char* kComputerName = "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";

class RegistryTest : public ::testing::Test {
 protected:
  // The fixed host name is shared state and would otherwise reach the next test.
  void TearDown() override { rt::testing::ClearSeams(); }
};

TEST_F(RegistryTest, TheComputerNameIsReadWholeAtAnyLength) {
  // One name has 15 characters, the most a NetBIOS name can have, the other 80, so a read into a
  // short fixed buffer would be noticed.
  for (const std::string& host : {std::string("TRAWLER-FIFTEEN"), std::string(80, 'n')}) {
    rt::testing::FixHostName(host);
    EXPECT_EQ(QueryRegistry(kLocalMachine, kComputerName, "ComputerName"), host) << host.size();
    EXPECT_EQ(NetName(), host);
  }
}

TEST_F(RegistryTest, AKeyOrValueThatIsNotThereReadsEmpty) {
  rt::testing::FixHostName("TRAWLER");
  EXPECT_EQ(QueryRegistry(kLocalMachine, "System\\NoSuchKey", "ComputerName"), "");
  EXPECT_EQ(QueryRegistry(kLocalMachine, kComputerName, "NoSuchValue"), "");
  EXPECT_EQ(QueryRegistry(Value(2147483649.0), kComputerName, "ComputerName"), "") << "another root key";
  Value handle(0);
  EXPECT_NE(RegOpenKeyExA(kLocalMachine, "System\\NoSuchKey", Value(0), Value(1), handle), 0);
  // The -1 would show up if the failed call had left something other than a number in the handle.
  EXPECT_EQ(handle.numOr(-1), 0) << "no key was opened, none to close";
}

TEST_F(RegistryTest, AnEmptyHostNameIsUnknown) {
  rt::testing::FixHostName("");
  EXPECT_EQ(NetName(), "Unknown");
}

}  // namespace
