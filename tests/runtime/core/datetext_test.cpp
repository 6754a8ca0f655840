/*
 * Checks conversion between dates and text, in the display format chosen by switches and in the
 * fixed sortable form, and the shape of the clock values. The display tests set format, century
 * and epoch together through a guard, since all three are process-wide and affect each other's
 * results.
 */
#include <gtest/gtest.h>

#include "runtime/core/datetext.h"
#include "runtime/core/sets.h"

namespace rt {
namespace {

// Sets the date switches for one test and puts the previous values back.
class DateSwitches {
 public:
  // Each Set installs the new value and returns the old one, which the member keeps for the
  // destructor.
  DateSwitches(std::string format, bool century, int epoch)
      : format_(Set(set::kDateFormat, format)),
        century_(Set(set::kCentury, century)),
        epoch_(Set(set::kEpoch, epoch)) {}
  ~DateSwitches() {
    Set(set::kDateFormat, format_);
    Set(set::kCentury, century_);
    Set(set::kEpoch, epoch_);
  }

 private:
  Value format_, century_, epoch_;
};

TEST(DateText, DToCFollowsFormatAndCentury) {
  Date d = Date::fromYmd(2009, 9, 30);
  struct Case {
    std::string format;
    // This flag decides the digits of the year even against the format: "dd/mm/yyyy" with century
    // off prints 09, and "dd/mm/yy" with it on prints 2009.
    bool century;
    std::string text;
    std::string empty;
  } cases[] = {
      {"dd/mm/yy", false, "30/09/09", "  /  /  "},
      {"dd/mm/yy", true, "30/09/2009", "  /  /    "},
      {"dd/mm/yyyy", false, "30/09/09", "  /  /  "},
      {"yyyy.mm.dd", true, "2009.09.30", "    .  .  "},
      {"mm-dd-yy", false, "09-30-09", "  -  -  "},
  };
  for (const Case& c : cases) {
    DateSwitches switches(c.format, c.century, 1950);
    EXPECT_EQ(DToC(d), c.text) << c.format << c.century;
    EXPECT_EQ(DToC(Date()), c.empty);
    // Two-digit texts survive the round trip because epoch 1950 places 09 in 2009.
    EXPECT_EQ(CToD(c.text), d) << c.format << c.century;
    EXPECT_TRUE(CToD(c.empty).isEmpty());
  }
}

TEST(DateText, TwoDigitYearsFallInTheEpochWindow) {
  struct Case {
    // First year of a hundred-year window. With 1976 it runs to 2075, so 76 means 1976 but 75
    // means 2075.
    int epoch;
    std::string text;
    int year;
  } cases[] = {
      {1976, "01/01/76", 1976}, {1976, "01/01/75", 2075}, {1976, "01/01/99", 1999},
      {1976, "01/01/00", 2000}, {1900, "01/01/75", 1975}, {1900, "01/01/00", 1900},
      {1976, "01/01/1875", 1875},  // four digits are taken as written
      {1976, "1/2/3", 2003},
  };
  for (const Case& c : cases) {
    DateSwitches switches("dd/mm/yy", false, c.epoch);
    EXPECT_EQ(CToD(c.text).year(), c.year) << c.text << " epoch " << c.epoch;
  }
}

TEST(DateText, CToDRefusesWhatIsNoDate) {
  DateSwitches switches("dd/mm/yy", true, 1950);
  // Covers blanks, days and months outside the calendar, a missing part, letters and a year that
  // is too long; each yields the empty date.
  for (const char* text : {"", "  /  /    ", "31/02/2009", "00/01/2009", "12/2009", "ab/cd/efgh",
                           "01/13/2009", "01/01/123456"}) {
    EXPECT_TRUE(CToD(text).isEmpty()) << text;
  }
  EXPECT_EQ(CToD("29/02/2008"), Date::fromYmd(2008, 2, 29));
}

TEST(DateText, SortableForm) {
  EXPECT_EQ(DToS(Date::fromYmd(2008, 10, 1)), "20081001");
  EXPECT_EQ(DToS(Date()), "        ");
  EXPECT_EQ(SToD("20081001"), Date::fromYmd(2008, 10, 1));
  // Eight digits forming a real day are required: these are blank, one digit short, in month 13,
  // punctuated and one digit long.
  for (const char* bad : {"        ", "2008101", "20081301", "2008-10-1", "200810011"}) {
    EXPECT_TRUE(SToD(bad).isEmpty()) << bad;
  }
}

TEST(DateText, ClockShapes) {
  std::string time = Time();
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
  Number seconds = Seconds();
  EXPECT_EQ(seconds.decimals, 2);
  EXPECT_GE(seconds.value, 0);
  // Seconds counts from midnight, and a day has 24 * 3600 = 86400 of them, so that value itself is
  // never reached.
  EXPECT_LT(seconds.value, 86400);
}

}  // namespace
}  // namespace rt
