// Modification stamps and the user numbers of UserID.dbf.

#include "library/data/stamps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "runtime/core/array.h"
#include "runtime/core/binpack.h"
#include "runtime/core/date.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/data/tablemaker.h"
#include "tests/library/testfolder.h"
#include "tests/runtime/os/winapi/childprocess.h"
#include "tests/support/seams.h"

namespace {

using rt::Value;

class StampTest : public rt::testing::FixedMachine {
 protected:
  void SetUp() override {
    FixedMachine::SetUp();
    // Mod2Str prints the year with four digits only under this setting, which outlives the test
    // and so is put back in TearDown.
    century_ = rt::Set(rt::set::kCentury, Value(true));
    data::ForgetUserNumber();
    libtest::MakeTable("UserID.dbf", {{"USERID", "C", 2}, {"USERNAME", "C", 60}, {"NETNAME", "C", 60},
                                      {"SDIR", "C", 28}, {"INUSE", "L", 1}, {"LASTUSED", "D", 8},
                                      {"LASTTIME", "C", 8}, {"PROCESSES", "C", 46}});
  }
  void TearDown() override {
    rt::Set(rt::set::kCentury, century_);
    rt::DbCloseAll();
    FixedMachine::TearDown();
  }
  // The user number of a new stamp for `user`.
  int NumberOf(const std::string& user) {
    // The new name alone is not enough: without the forgetting, LastMod would return the number it
    // kept for the previous user.
    rt::testing::FixUserName(user);
    data::ForgetUserNumber();
    return rt::Bin2W(LastMod().substr(0, 2));
  }
  libtest::TempFolder dir_{"stamps"};
  Value century_;
};

TEST_F(StampTest, TheFirstUserIs8225AndTheStampDecodes) {
  std::string stamp = LastMod();
  ASSERT_EQ(stamp.size(), 6u);
  // The number is stored low byte first: "!" is 33 and the blank 32, so 33 + 32 * 256 = 8225.
  EXPECT_EQ(stamp.substr(0, 2), std::string("! "));
  rt::ArrayPtr by = ModBy(stamp);
  EXPECT_EQ(by->at(1).text(), "agent");
  EXPECT_EQ(by->at(2).text(), "TRAWLER");
  EXPECT_EQ(by->at(3).date(), rt::Date::fromYmd(2026, 12, 14));
  EXPECT_EQ(by->at(4).text(), "09:30:12") << "seconds to a multiple of 6";
  EXPECT_EQ(Mod2Str(stamp), "User: agent Term: TRAWLER on 14/12/2026 09:30:12");
  EXPECT_EQ(LastMod().substr(0, 2), stamp.substr(0, 2)) << "the number is kept";
}

TEST_F(StampTest, DaysAndTimesAtTheirEdges) {
  rt::testing::FixClock(rt::Date::fromYmd(1980, 1, 1), "13:45:59");
  std::string stamp = LastMod();
  // Days count from 1 January 1980, so that date is day 0 and gives two zero bytes.
  EXPECT_EQ(stamp.substr(2, 2), std::string(2, '\0'));
  EXPECT_EQ(ModBy(stamp)->at(3).date(), rt::Date::fromYmd(1980, 1, 1));
  EXPECT_EQ(ModBy(stamp)->at(4).text(), "13:45:54");
  rt::testing::FixClock(rt::Date::fromYmd(2008, 10, 1), "00:00:05");
  EXPECT_EQ(ModBy(LastMod())->at(4).text(), "00:00:00");
  // Six blanks are a stamp nobody made: their number is 32 + 32 * 256 = 8224, one below the first
  // user's.
  EXPECT_EQ(Mod2Str("      "), "User: ? Term: ? on " + std::string("  /  /    ") + " " + "  :  :  ");
}

TEST_F(StampTest, NamesAreComparedWholeAndNumbersWrap) {
  EXPECT_EQ(NumberOf("ANNE"), 8225);
  EXPECT_EQ(NumberOf("ANN"), 8226) << "a shorter name is another user";
  EXPECT_EQ(NumberOf("ANNE"), 8225);
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "UserID", {}, Value(false)));
  rt::DbAppend();
  // The highest number two bytes can hold, so the next user's wraps round to 1, passing over 0.
  rt::FieldPut(1, Value(rt::W2Bin(65535)));
  rt::FieldPut(2, Value("LAST"));
  rt::DbCloseAll();
  EXPECT_EQ(NumberOf("NEXT"), 1);
  EXPECT_EQ(ModBy(rt::W2Bin(9999) + std::string(4, '\0'))->at(1).text(), "") << "an unknown number";
}

TEST_F(StampTest, TwoCopiesNeverShareANumber) {
  constexpr int kEach = 15;
  auto start = [&](const char* prefix) {
    return std::make_unique<testing_support::ChildProcess>(
        std::vector<std::string>{VH_STAMP_PROBE, dir_.path().string(), prefix, std::to_string(kEach)});
  };
  // Both copies start while the table is locked, so each waits a while (long
  // enough for a wait window) before they race for the numbers.
  ASSERT_TRUE(rt::DbUseArea(rt::Value(true), {}, "UserID", {}, Value(true)));
  // The table is open shared, so both copies can open it, but they cannot add a user until
  // DbCloseArea gives up this lock.
  ASSERT_TRUE(rt::FLock());
  auto first = start("A"), second = start("B");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  rt::DbCloseArea();
  std::set<std::string> numbers;
  for (int i = 0; i < kEach; ++i) {
    numbers.insert(first->readLine());
    numbers.insert(second->readLine());
  }
  EXPECT_EQ(first->wait(), 0);
  EXPECT_EQ(second->wait(), 0);
  // A number given twice would collapse in the set and leave fewer than 30.
  EXPECT_EQ(numbers.size(), 2u * kEach) << "every user has a number of their own";
  EXPECT_EQ(libtest::FirstFields("UserID.dbf").size(), 2u * kEach);
}

}  // namespace
