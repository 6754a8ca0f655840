/*
 * Makes and decodes stamps that tell who changed something and when. LastMod joins the user's two
 * bytes, the day count and the time; the user's bytes come from gUid or, while that holds kNoUser,
 * from LookUpUser, which finds or adds the user's record. ModBy splits a stamp at the same offsets
 * and searches the table for its user, and Mod2Str turns that result into text. Table work runs in
 * a new area, and the caller's is selected again afterwards.
 */
#include "library/data/stamps.h"

#include <mutex>

#include "library/data/sharedtables.h"
#include "library/util/machinenames.h"
#include "library/util/valuetext.h"
#include "runtime/core/binpack.h"
#include "runtime/core/callstack.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefunctions.h"

namespace {

// Two blanks are 32 + 32 * 256 = 8224, the bytes of kNoUser, so numbering starts just past the
// value that means no user.
constexpr int kFirstUser = 8225;  // two blanks read as a number, plus 1
const std::string kNoUser = "  ";

std::mutex gMutex;
// kNoUser here means not looked up yet or a lookup that failed; both make the next LastMod try
// again.
std::string gUid = kNoUser;  // UID: the user's two bytes once looked up

rt::Date Base() { return rt::Date::fromYmd(1980, 1, 1); }

std::string Text(const char* field) { return rt::Trim(rt::FieldGet(rt::FieldPos(field)).textOr("")); }
void Put(const char* field, const rt::Value& value) { rt::FieldPut(rt::FieldPos(field), value); }

std::string TwoBytes(long n) { return rt::W2Bin(double(n)); }

// Opens the user-id table in a new area; false when it cannot be opened.
bool OpenUserIds() { return NetUse("UserID", rt::Value(false), {}, rt::Value(0), rt::Value(true)); }

// Goes to the user's record (names compared whole); false when there is none.
bool FindExisting(const std::string& user, const std::string& machine) {
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) {
    if (Text("USERNAME") == user && Text("NETNAME") == machine) return true;
  }
  return false;
}

// Adds the user under the next number while holding the table's lock.
bool AddUser(const std::string& user, const std::string& machine) {
  if (!FilLock()) return false;
  bool added = false;
  if (FindExisting(user, machine)) {
    added = true;  // another copy added them meanwhile
  } else {
    rt::DbGoBottom();
    std::string last = rt::FieldGet(rt::FieldPos("USERID")).textOr("");
    long number = rt::Eof() || rt::Trim(last).empty() ? kFirstUser : rt::Bin2W(last) + 1;
    if (number > 65535) number = 1;
    if (AddRec(rt::Value(-1))) {
      Put("USERNAME", rt::Value(user));
      Put("NETNAME", rt::Value(machine));
      Put("USERID", rt::Value(TwoBytes(number)));
      // Committed before the unlock, so the next copy to get the lock can read this number as the
      // last one.
      rt::DbCommit();
      added = true;
    }
  }
  rt::DbUnlock();
  return added;
}

// The user's record, found or added; false when neither could be.
bool FindUser(const std::string& user, const std::string& machine) {
  return FindExisting(user, machine) || (AddUser(user, machine) && FindExisting(user, machine));
}

std::string LookUpUser() {
  const int caller = rt::Select();
  std::string uid = kNoUser;
  if (OpenUserIds()) {
    if (FindUser(UserName(), NetName()) && RecLock()) {
      uid = rt::FieldGet(rt::FieldPos("USERID")).textOr(kNoUser);
      Put("LASTUSED", rt::Value(rt::Date::today()));
      Put("LASTTIME", rt::Value(rt::Time()));
      rt::DbCommit();
    }
    rt::DbCloseArea();
  }
  rt::DbSelectArea(rt::Value(caller));
  // Another length would shift the day and time bytes, which ModBy reads at fixed offsets.
  return uid.size() == 2 ? uid : kNoUser;
}

}  // namespace

namespace data {

void ForgetUserNumber() {
  std::lock_guard lock(gMutex);
  gUid = kNoUser;
}

}  // namespace data

std::string LastMod() {
  RT_PROC("LASTMOD");
  std::string uid;
  {
    std::lock_guard lock(gMutex);
    uid = gUid;
  }
  if (uid == kNoUser) {
    uid = LookUpUser();
    std::lock_guard lock(gMutex);
    gUid = uid;
  }
  const std::string now = rt::Time();
  const long days = rt::Date::today().dayNumber() - Base().dayNumber();
  // 14:30:45 gives 8400 + 300 + 7 = 8707; 23:59:59 gives 14399, which still fits in two bytes.
  const long units = std::stol(now.substr(0, 2)) * 600 + std::stol(now.substr(3, 2)) * 10 + std::stol(now.substr(6, 2)) / 6;
  return uid + TwoBytes(days) + TwoBytes(units);
}

rt::ArrayPtr ModBy(const std::string& cLastMod) {
  RT_PROC("MODBY");
  // The length test keeps the substr calls below in range; six blanks would otherwise decode as
  // real numbers.
  if (rt::AllTrim(cLastMod).empty() || cLastMod.size() < 6) {
    return rt::NewArray({rt::Value("?"), rt::Value("?"), rt::Value(rt::Date()), rt::Value("  :  :  ")});
  }
  const std::string uid = cLastMod.substr(0, 2);
  const long days = rt::Bin2W(cLastMod.substr(2, 2)), units = rt::Bin2W(cLastMod.substr(4, 2));
  std::string user, machine;
  const int caller = rt::Select();
  if (OpenUserIds()) {
    for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) {
      // Compared untrimmed: the number 8225 is stored as bytes 33 and 32, and trimming would cut
      // off the second, a blank.
      if (rt::FieldGet(rt::FieldPos("USERID")).textOr("") == uid) {
        user = Text("USERNAME");
        machine = Text("NETNAME");
        break;
      }
    }
    rt::DbCloseArea();
  }
  rt::DbSelectArea(rt::Value(caller));
  // 8707 gives 14 hours, 30 minutes and 7 * 6 = 42 seconds, so a time comes back rounded down to a
  // multiple of 6 seconds.
  const long hours = units / 600, minutes = (units - hours * 600) / 10, seconds = (units - hours * 600 - minutes * 10) * 6;
  auto two = [](long n) { return rt::StrZero(rt::Number{double(n), 0}, 2); };
  return rt::NewArray({rt::Value(user), rt::Value(machine), rt::Value(Base().plusDays(days)),
                       rt::Value(two(hours) + ":" + two(minutes) + ":" + two(seconds))});
}

std::string Mod2Str(const std::string& cMod) {
  RT_PROC("MOD2STR");
  rt::ArrayPtr by = ModBy(cMod);
  return "User: " + by->at(1).text() + " Term: " + by->at(2).text() + " on " + QQ2Str(by->at(3), by->at(4));
}
