#include "client/vornimport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QWidget>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/tableopening.h"
#include "library/util/keptnews.h"
#include "runtime/core/array.h"
#include "runtime/core/numtext.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/table/fieldbytes.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/datafolder.h"
#include "tests/client/endatwrite.h"
#include "tests/client/importfolder.h"
#include "tests/client/lfracewriter.h"
#include "tests/client/tableholder.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/runtime/gui/harness.h"

namespace client {

namespace {

using rt::Value;

// The stocks as "CODE ACE CATCH TACACE", each sum exact in its decimals.
std::vector<std::string> Sums(const std::vector<VornStock>& stocks) {
  std::vector<std::string> sums;
  for (const VornStock& s : stocks)
    sums.push_back(s.code + " " + s.ace.text() + " " + s.catchFigure.text() + " " + s.tacAce.text());
  return sums;
}

using testing::WriteLfrace;

TEST(VornFolder, TrailingBlanksGoCVornIsMappedAndASlashEndsIt) {
  const char* home = std::getenv("HOME");
  const struct {
    const char* answer;
    std::string folder;
  } cases[] = {{"c:\\vorn\\     ", std::string(home ? home : "") + "/vorn/"},
               {"vorn", "vorn/"},
               {" data\\vorn\\  ", " data/vorn/"},
               {" ", "/"}};
  for (const auto& c : cases) EXPECT_EQ(VornFolder(c.answer), c.folder) << c.answer;
}

class VornRows : public testing::DataFolder {
 protected:
  // Client 1234567 with what SumVornRows made of the folder's LFRACE.DBF;
  // the damaged records it named as of no known client in noKnownClient.
  VornClient SummedClient() {
    std::vector<VornClient> clients = {{"1234567", {}}};
    noKnownClient = {};
    if (!rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true))) {
      ADD_FAILURE() << "LFRACE.DBF did not open";
      return clients[0];
    }
    EXPECT_EQ(SumVornRows(clients, noKnownClient), std::nullopt);
    rt::DbCloseArea();
    return clients[0];
  }

  NamedRows noKnownClient;  // what SumVornRows names as of no known client
};

// `count` NULs as a note quotes them.
std::string Nuls(size_t count) {
  std::string shown;
  for (size_t i = 0; i < count; ++i) shown += "<00>";
  return shown;
}

// How a note names LFRACE record `record` when every field the import reads
// is zeros, as in a record a crash left zeros through and through.
std::string RecordOfZerosNamed(size_t record) {
  return "LFRACE record " + std::to_string(record) + ": QYEAR \"" + Nuls(8) + "\", F_FINQRN \"" + Nuls(7) +
         "\", S_CODE \"" + Nuls(3) + "\", BASEAREA \"" + Nuls(4) + "\", S_AREA \"" + Nuls(4) + "\", Q_TRANS \"" +
         Nuls(1) + "\", Q_KILOS \"" + Nuls(12) + "\", AINSEASON \"" + Nuls(1) +
         "\" hold what no writer puts there: a damaged record, which adds nothing";
}

// Writes `text` over the Q_KILOS field of `file` that the writer wrote as
// `kilos` (N(12,2): two decimals, right-aligned), or over every such field:
// what a damaged table holds.
void PatchKilos(const std::string& file, const std::string& kilos, const std::string& text, bool every = false) {
  std::string bytes;
  {
    std::ifstream table(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>());
  }
  const std::string written = kilos + ".00";
  const size_t width = 12;
  size_t at = bytes.find(written);
  ASSERT_NE(at, std::string::npos) << kilos;
  for (; at != std::string::npos; at = every ? bytes.find(written, at + 1) : std::string::npos)
    bytes.replace(at + written.size() - width, width, std::string(width - text.size(), ' ') + text);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}
void PatchEveryKilos(const std::string& file, const std::string& kilos, const std::string& text) {
  PatchKilos(file, kilos, text, true);
}

// A Q_KILOS that is no number (read from a damaged table) adds nothing and
// is named with its record; a code that moves no figure does not read it.
TEST_F(VornRows, AKilosThatIsNoNumberIsLeftOutAndNamed) {
  WriteLfrace(path("LFRACE.DBF"), {"2008-10-01|1234567|SNA|1||A|100|T", "2008-10-01|1234567|SNA|1||A|111111|T",
                                   "2008-10-01|1234567|TAR|1||C|222222|T", "2008-10-01|1234567|BCO|1||S|333333|T",
                                   "2008-10-01|1234567|HAK|1||X|444444|T", "2008-10-01|1234567|GUR|1||B|555555|F",
                                   "2008-10-01|1234567|SNA|1||U|666666|F"});
  const struct {
    const char *kilos, *text;
  } damage[] = {{"111111", "nan"}, {"222222", "inf"}, {"333333", "1e300"}, {"444444", "nan"},
                {"555555", "-inf"}, {"666666", "1e9"}};
  for (const auto& d : damage) PatchKilos(path("LFRACE.DBF"), d.kilos, d.text);
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true)));
  std::vector<VornClient> clients = {{"1234567", {}}};
  ASSERT_EQ(SumVornRows(clients, noKnownClient), std::nullopt);
  EXPECT_EQ(Sums(clients[0].stocks), (std::vector<std::string>{"SNA1 100.00 0.00 100.00", "HAK1 0.00 0.00 0.00"}));
  EXPECT_EQ(clients[0].notRead.lines(),
            (std::vector<std::string>{"LFRACE record 2: SNA1: Q_KILOS \"nan\" is unreadable: it is not a number",
                                      "LFRACE record 3: TAR1: Q_KILOS \"inf\" is unreadable: it is not a number",
                                      "LFRACE record 4: BCO1: Q_KILOS \"1e300\" is unreadable: it is not a number",
                                      "LFRACE record 6: GUR1: Q_KILOS \"-inf\" is unreadable: it is not a number",
                                      "LFRACE record 7: SNA1: Q_KILOS \"1e9\" is unreadable: it is not a number"}));
}

// The program's end, come before a row is read, stops the reading there
// and names the rows not read; nothing of the rows after it is summed.
TEST_F(VornRows, TheProgramsEndStopsTheReadingBeforeTheNextRow) {
  WriteLfrace(path("LFRACE.DBF"), {"2008-10-01|1234567|SNA|1||A|100|T", "2008-10-01|1234567|TAR|1||A|200|T"});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true)));
  std::vector<VornClient> clients = {{"1234567", {}}};
  rt::gui::ThisThreadQueue()->postEndingClose(Value());
  EXPECT_EQ(SumVornRows(clients, noKnownClient), "LFRACE.DBF from record 1");
  EXPECT_TRUE(clients[0].stocks.empty());
  Value mp1, mp2, target;
  const rt::gui::MainLoopFetch mainLoop;
  EXPECT_EQ(rt::AppEvent(mp1, mp2, target, Value(0)), rt::gui::event::kClose);
}

// A stock code holding a byte Windows-1252 leaves undefined, in S_CODE or in
// BASEAREA, makes no stock whatever its transaction: its row is named, the
// byte as the character of its number; no note quotes such a byte.
TEST_F(VornRows, ACodeHoldingAByteWindows1252LeavesUndefinedIsLeftOutAndNamed) {
  const struct {
    char byte;
    const char* named;
  } undefined[] = {{'\x81', "U+0081"}, {'\x8D', "U+008D"}, {'\x8F', "U+008F"}, {'\x90', "U+0090"}, {'\x9D', "U+009D"}};
  std::vector<testing::RawLfraceRow> rows = {{"1234567", "SNA", "1", "A", "100.00"}};
  std::vector<std::string> named;
  for (const auto& u : undefined) {
    rows.push_back({"1234567", "SN" + std::string(1, u.byte), "1", "A", "5.00"});
    rows.push_back({"1234567", "TAR", std::string(1, u.byte), "X", "0.00"});  // a code that moves nothing
    for (size_t i = 0; i < 2; ++i)
      named.push_back("LFRACE record " + std::to_string(rows.size() - 1 + i) + ": its stock code holds the character " +
                      u.named + ", which a stock code cannot hold (the program keeps its text in Windows-1252)");
  }
  // Nor does a figure quoted in a note hold one.
  rows.push_back({"1234567", "SNA", "1", "A", "1\x9D"});
  named.push_back("LFRACE record " + std::to_string(rows.size()) +
                  ": SNA1: Q_KILOS \"1?\" is unreadable: it is not a number");
  testing::WriteRawLfrace(path("LFRACE.DBF"), {}, rows);
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true)));
  std::vector<VornClient> clients = {{"1234567", {}}};
  EXPECT_EQ(SumVornRows(clients, noKnownClient), std::nullopt);
  EXPECT_EQ(Sums(clients[0].stocks), std::vector<std::string>{"SNA1 100.00 0.00 100.00"});
  EXPECT_EQ(clients[0].notRead.lines(), named);
}

// Q_KILOS read from its bytes: a row whose bytes are other than blanks, one
// sign, digits and one point (stars where a writer's figure overflowed,
// letters, zeroed bytes), a figure of 10^20 or more (in a field wider than
// the usual), or one its field does not hold, adds nothing and is named,
// its stock quoted up to the stock field's width; the other rows add up
// exactly, in as many decimals as the field has.
TEST_F(VornRows, KilosAreReadFromTheirBytesAndWhatCannotBeSummedIsNamed) {
  using testing::RawLfraceRow;
  const std::string longCode = std::string(60000, 'S');
  const struct {
    const char* what;
    testing::RawLfraceLayout layout;
    std::vector<RawLfraceRow> rows;
    std::vector<std::string> sums, named;
  } cases[] = {
      {"stars", {}, {{"1234567", "SNA", "1", "A", "100.00"}, {"1234567", "SNA", "1", "A", "************"}},
       {"SNA1 100.00 0.00 100.00"},
       {"LFRACE record 2: SNA1: Q_KILOS \"************\" is unreadable: it is not a number"}},
      {"letters", {}, {{"1234567", "SNA", "1", "C", "  12x4abc "}, {"1234567", "SNA", "1", "S", "12.5"}},
       {"SNA1 -12.50 0.00 -12.50"},
       {"LFRACE record 1: SNA1: Q_KILOS \"12x4abc\" is unreadable: it is not a number"}},
      {"zeroed bytes and inner blanks", {},
       {{"1234567", "SNA", "1", "A", std::string(12, '\0')}, {"1234567", "SNA", "1", "B", "1 500.00"},
        {"1234567", "SNA", "1", "U", "-  5.00"}},
       {},
       {"LFRACE record 1: SNA1: Q_KILOS \"" + Nuls(12) + "\" holds what no writer puts there: a damaged record, "
        "which adds nothing",
        "LFRACE record 2: SNA1: Q_KILOS \"1 500.00\" is unreadable: it is not a number",
        "LFRACE record 3: SNA1: Q_KILOS \"-  5.00\" is unreadable: it is not a number"}},
      {"blank, signs and bare points", {},
       {{"1234567", "SNA", "1", "A", ""}, {"1234567", "SNA", "1", "A", "+7"}, {"1234567", "SNA", "1", "A", ".25"},
        {"1234567", "SNA", "1", "A", "-"}},
       {"SNA1 7.25 0.00 7.25"},
       {"LFRACE record 4: SNA1: Q_KILOS \"-\" is unreadable: it is not a number"}},
      {"a code that moves nothing reads no figure", {}, {{"1234567", "SNA", "1", "X", "*****"}},
       {"SNA1 0.00 0.00 0.00"}, {}},
      {"10^20 in a wide field", {3, 25, 2},
       {{"1234567", "SNA", "1", "A", "100000000000000000000.00"},
        {"1234567", "TAR", "1", "A", "99999999999999999999.99"}},
       {"TAR1 99999999999999999999.99 0.00 99999999999999999999.99"},
       {"LFRACE record 1: SNA1: Q_KILOS 100000000000000000000.00 is too large to add up (10^20 or more)"}},
      {"a figure the field does not hold", {}, {{"1234567", "SNA", "1", "A", "999999999999"}}, {},
       {"LFRACE record 1: SNA1: Q_KILOS 999999999999 does not fit"}},
      {"one past a double's digits, quoted as stored", {3, 20, 2},
       {{"1234567", "SNA", "1", "A", "12345678901234567891"}}, {},
       {"LFRACE record 1: SNA1: Q_KILOS 12345678901234567891 does not fit"}},
      {"13 decimals, kept", {3, 20, 13},
       {{"1234567", "SNA", "1", "A", "0.4999999999995"}, {"1234567", "SNA", "1", "A", "0.0000000000001"}},
       {"SNA1 0.4999999999996 0.0000000000000 0.4999999999996"}, {}},
      {"a long code, quoted to the stock field's width", {60000, 12, 2},
       {{"1234567", longCode, "1", "A", "***"}, {"1234567", longCode, "1", "A", "1e99"}},
       {},
       {"LFRACE record 1: SSSSSSSSSS... (59991 more characters): Q_KILOS \"***\" is unreadable: it is not a number",
        "LFRACE record 2: SSSSSSSSSS... (59991 more characters): Q_KILOS \"1e99\" is unreadable: it is not a "
        "number"}},
  };
  for (const auto& c : cases) {
    testing::WriteRawLfrace(path("LFRACE.DBF"), c.layout, c.rows);
    SCOPED_TRACE(c.what);
    const VornClient client = SummedClient();
    EXPECT_EQ(Sums(client.stocks), c.sums);
    EXPECT_EQ(client.notRead.lines(), c.named);
  }
}

// The two rows a client's year takes, SNA1 1500 and TAR1 300, written byte
// by byte in `layout`, then `change` done to the file's bytes.
void WriteChangedLfrace(const std::string& file, const testing::RawLfraceLayout& layout,
                        const std::function<void(std::string&)>& change) {
  testing::WriteRawLfrace(file, layout,
                          {{"1234567", "SNA", "1", "A", "1500.00"}, {"1234567", "TAR", "1", "A", "300.00"}});
  std::string bytes;
  {
    std::ifstream table(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>());
  }
  change(bytes);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Those rows in the usual layout (a header of 289 bytes, records of 41
// ending in AINSEASON, the end mark), then `damage` done to the file's bytes.
void WriteDamagedLfrace(const std::string& file, const std::function<void(std::string&)>& damage) {
  WriteChangedLfrace(file, {}, [&damage](std::string& bytes) {
    ASSERT_EQ(bytes.size(), 289u + 2 * 41 + 1);
    damage(bytes);
  });
}

void SetHeaderLength(std::string& bytes, unsigned length) {
  bytes[8] = static_cast<char>(length & 0xFF), bytes[9] = static_cast<char>(length >> 8);
}

// A record zeroed from some byte on (a damaged sector mid-file, or the last
// record cut short and padded with zeros to its length) holds NULs in the
// fields from there on, which no writer writes: the record is named with
// those fields and adds nothing, even when its transaction code, zeroed too,
// would read no figure.
TEST_F(VornRows, ARecordZeroedFromSomeByteOnIsNamedAndNotSummed) {
  constexpr size_t kHeader = 289, kRecord = 41, kTrans = 27, kKilos = 28;
  const auto zeroFrom = [](size_t record, size_t offset) {
    return [=](std::string& b) {
      b.replace(kHeader + record * kRecord + offset, kRecord - offset, kRecord - offset, '\0');
    };
  };
  const std::string damaged = " hold what no writer puts there: a damaged record, which adds nothing";
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    std::vector<std::string> sums, named;
  } cases[] = {
      {"the first record from Q_TRANS on", zeroFrom(0, kTrans), {"TAR1 300.00 0.00 300.00"},
       {"LFRACE record 1: SNA1: Q_TRANS \"<00>\", Q_KILOS \"" + Nuls(12) + "\", AINSEASON \"<00>\"" + damaged}},
      {"the last record from Q_TRANS on, no end mark",
       [&](std::string& b) { b.pop_back(), zeroFrom(1, kTrans)(b); }, {"SNA1 1500.00 0.00 1500.00"},
       {"LFRACE record 2: TAR1: Q_TRANS \"<00>\", Q_KILOS \"" + Nuls(12) + "\", AINSEASON \"<00>\"" + damaged}},
      {"the last record inside Q_KILOS, no end mark",
       [&](std::string& b) { b.pop_back(), zeroFrom(1, kKilos + 9)(b); }, {"SNA1 1500.00 0.00 1500.00"},
       {"LFRACE record 2: TAR1: Q_KILOS \"300<00><00><00>\", AINSEASON \"<00>\"" + damaged}},
  };
  for (const auto& c : cases) {
    WriteDamagedLfrace(path("LFRACE.DBF"), c.damage);
    SCOPED_TRACE(c.what);
    const VornClient client = SummedClient();
    EXPECT_EQ(Sums(client.stocks), c.sums);
    EXPECT_EQ(client.notRead.lines(), c.named);
    EXPECT_TRUE(noKnownClient.empty());
  }
}

// What a crash of the writer leaves: its last record zeroed from byte k on,
// for every k, with the end mark after it, without it, or zeroed too (the
// zeros run through the file's last byte). The record is named once, from the first field the zeros reach on, under its client while its
// F_FINQRN is whole and as of no known client once the zeros reach it,
// every byte shown; the first record alone is summed. Zeros from past the
// record's end leave it whole, summed.
TEST_F(VornRows, ALastRecordZeroedFromAnyByteOnIsNamedOnceOrSummed) {
  constexpr size_t kHeader = 289, kRecord = 41, kLast = kHeader + kRecord;
  const struct {
    size_t from;
    const char* name;
  } fields[] = {{1, "QYEAR"},  {9, "F_FINQRN"}, {16, "S_CODE"},  {19, "BASEAREA"},
                {23, "S_AREA"}, {27, "Q_TRANS"}, {28, "Q_KILOS"}, {40, "AINSEASON"}};
  const std::vector<std::string> first = {"SNA1 1500.00 0.00 1500.00"};
  enum class Ending { kEndMark, kNone, kZeroed };
  for (const Ending ending : {Ending::kEndMark, Ending::kNone, Ending::kZeroed}) {
    for (size_t k = 1; k <= kRecord; ++k) {
      WriteChangedLfrace(path("LFRACE.DBF"), {}, [&](std::string& b) {
        b.replace(kLast + k, kRecord - k, kRecord - k, '\0');
        if (ending == Ending::kNone) b.pop_back();
        if (ending == Ending::kZeroed) b.back() = '\0';
      });
      const std::string what = "zeros from byte " + std::to_string(k) +
                               (ending == Ending::kEndMark ? ", the end mark after them"
                                : ending == Ending::kZeroed ? " through the end mark" : "");
      SCOPED_TRACE(what);
      const VornClient client = SummedClient();
      if (k == kRecord) {
        EXPECT_EQ(Sums(client.stocks), (std::vector<std::string>{first[0], "TAR1 300.00 0.00 300.00"}));
        EXPECT_TRUE(client.notRead.empty());
        EXPECT_TRUE(noKnownClient.empty());
        continue;
      }
      EXPECT_EQ(Sums(client.stocks), first);
      const bool finWhole = k >= 16;
      const std::vector<std::string> named = (finWhole ? client.notRead : noKnownClient).lines();
      EXPECT_TRUE((finWhole ? noKnownClient : client.notRead).empty());
      ASSERT_EQ(named.size(), 1u);
      const char* field = nullptr;  // the one byte k is in
      for (const auto& f : fields)
        if (f.from <= k) field = f.name;
      EXPECT_TRUE(named[0].starts_with("LFRACE record 2: ")) << named[0];
      EXPECT_NE(named[0].find(std::string(field) + " \""), std::string::npos) << named[0];
      EXPECT_FALSE(rt::HoldsControlBytes(named[0])) << named[0];
    }
  }
}

// Zeros a crash leaves through the file's last byte make the end mark a
// zero: the table is read as with the end mark kept, the last record named
// only when the zeros reach a field the import reads. Here LFRNO, the Vorn
// system's own field, ends each record.
TEST_F(VornRows, ZerosThroughTheLastByteAreReadAsWithTheEndMarkKept) {
  constexpr size_t kHeader = 289 + 32, kRecord = 47, kLast = kHeader + kRecord;
  const std::string sna = "SNA1 1500.00 0.00 1500.00", tar = "TAR1 300.00 0.00 300.00";
  const std::string damaged = " what no writer puts there: a damaged record, which adds nothing";
  const struct {
    const char* what;
    size_t from;  // the last record's first byte zeroed
    std::vector<std::string> sums, named;
  } cases[] = {
      {"LFRNO", 41, {sna, tar}, {}},
      {"LFRNO's last byte", 46, {sna, tar}, {}},
      {"AINSEASON on", 40, {sna}, {"LFRACE record 2: TAR1: AINSEASON \"<00>\" holds" + damaged}},
      {"Q_KILOS's last digits on", 37, {sna},
       {"LFRACE record 2: TAR1: Q_KILOS \"300<00><00><00>\", AINSEASON \"<00>\" hold" + damaged}},
  };
  for (const auto& c : cases) {
    for (const bool endMarkZeroed : {false, true}) {
      WriteChangedLfrace(path("LFRACE.DBF"), {.lfrnoWidth = 6}, [&](std::string& b) {
        ASSERT_EQ(b.size(), kLast + kRecord + 1);
        b.replace(kLast + c.from, kRecord - c.from, kRecord - c.from, '\0');
        if (endMarkZeroed) b.back() = '\0';
      });
      SCOPED_TRACE(std::string(c.what) + (endMarkZeroed ? " through the end mark" : ", the end mark kept"));
      const VornClient client = SummedClient();
      EXPECT_EQ(Sums(client.stocks), c.sums);
      EXPECT_EQ(client.notRead.lines(), c.named);
      EXPECT_TRUE(noKnownClient.empty());
    }
  }
}

// A write a crash cut short after the file grew leaves its last records
// zeros through and through, their flag too, with the end mark after them,
// a zero in its place or none. They are damaged records: each the header
// counts is named, as of no known client (F_FINQRN is zeros), and adds
// nothing; those past the count are a writer's append not yet counted,
// which the engine does not read: not named, as a record past the count is
// not. The records before them are read. Records zeroed from their second
// byte on, their flag kept, are read and named alike.
TEST_F(VornRows, RecordsOfZerosThatEndTheTableAreNamedAndTheRecordsBeforeThemRead) {
  constexpr size_t kHeader = 289, kRecord = 41, kEnd = kHeader + 2 * kRecord;
  const std::vector<std::string> both = {"SNA1 1500.00 0.00 1500.00", "TAR1 300.00 0.00 300.00"};
  enum class Ending { kEndMark, kZeroInItsPlace, kNone };
  const struct {
    size_t zeros, counted;  // records of zeros after the two, and how many of them the header counts
  } counts[] = {{1, 1}, {1, 0}, {3, 3}, {3, 1}, {3, 0}};
  for (const Ending ending : {Ending::kEndMark, Ending::kZeroInItsPlace, Ending::kNone})
    for (const auto& c : counts)
      for (const char flag : {'\0', ' '}) {
        WriteChangedLfrace(path("LFRACE.DBF"), {}, [&](std::string& b) {
          ASSERT_EQ(b.size(), kEnd + 1);
          std::string zeros(c.zeros * kRecord, '\0');
          for (size_t r = 0; r < c.zeros; ++r) zeros[r * kRecord] = flag;
          b.insert(kEnd, zeros);
          b[4] = static_cast<char>(2 + c.counted);
          if (ending == Ending::kZeroInItsPlace) b.back() = '\0';
          if (ending == Ending::kNone) b.pop_back();
        });
        SCOPED_TRACE(std::to_string(c.zeros) + " records of zeros, " + std::to_string(c.counted) + " counted" +
                     (flag == ' ' ? ", their flag kept" : "") +
                     (ending == Ending::kEndMark          ? ", the end mark after them"
                      : ending == Ending::kZeroInItsPlace ? ", a zero in the end mark's place"
                                                          : ", no end mark"));
        const VornClient client = SummedClient();
        EXPECT_EQ(Sums(client.stocks), both);
        EXPECT_TRUE(client.notRead.empty());
        std::vector<std::string> named;
        for (size_t r = 0; r < c.counted; ++r) named.push_back(RecordOfZerosNamed(3 + r));
        EXPECT_EQ(noKnownClient.lines(), named);
      }
}

// Records shifted by a byte added before them or among them, with no end
// mark, end in a zero as the file's last byte when their last byte is one:
// their length is that of records followed by a zero in the end mark's
// place. Where the records would then begin (here a blank: each record ends
// in LFRNO's blank) holds a record's flag, the bytes cannot tell the two
// apart: the table is refused, saying so, and nothing is read. Where it
// holds anything else, the zero is the end mark's place and the table read.
TEST_F(VornRows, RecordsThatMayBeShiftedByAByteAreNotReadForAZeroInTheEndMarksPlace) {
  constexpr size_t kHeader = 289 + 32, kRecord = 48, kSecond = kHeader + kRecord;
  const std::vector<std::string> both = {"SNA1 1500.00 0.00 1500.00", "TAR1 300.00 0.00 300.00"};
  const auto mayBeShifted = [](int record) {
    return "LFRACE.DBF does not match its header (the file ends in a zero where the end mark belongs, but it may be "
           "the last byte of records shifted by a byte: record " + std::to_string(record) +
           "'s second byte is a blank, as a record's flag is): its rows were not read";
  };
  const auto lastByteZeroed = [](std::string& b) { b.pop_back(), b.back() = '\0'; };
  const struct {
    const char* what;
    std::function<void(std::string&)> change;
    std::optional<std::string> told;  // none: read
    std::vector<std::string> sums;
  } cases[] = {
      {"a byte added after the header", [&](std::string& b) { b.insert(kHeader, " "), lastByteZeroed(b); },
       mayBeShifted(2)},
      {"a byte added between the records", [&](std::string& b) { b.insert(kSecond, " "), lastByteZeroed(b); },
       mayBeShifted(2)},
      {"a byte added after the header, a record of zeros after the records",
       [&](std::string& b) { b.insert(kHeader, " "), b.pop_back(), b += std::string(kRecord, '\0'); },
       mayBeShifted(2)},
      {"the records where the header says, the last QYEAR empty",
       [&](std::string& b) { b.replace(kSecond + 1, 8, 8, ' '), b.back() = '\0'; }, mayBeShifted(2)},
      {"the records where the header says", [](std::string& b) { b.back() = '\0'; }, std::nullopt, both},
      {"the records where the header says, the last LFRNO zeroed",
       [](std::string& b) { b.replace(b.size() - 8, 8, 8, '\0'); }, std::nullopt, both},
  };
  for (const auto& c : cases) {
    WriteChangedLfrace(path("LFRACE.DBF"), {.lfrnoWidth = 7}, [&](std::string& b) {
      ASSERT_EQ(b.size(), kSecond + kRecord + 1);
      ASSERT_EQ(b[kSecond - 1], ' ');
      c.change(b);
    });
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true)));
    std::vector<VornClient> clients = {{"1234567", {}}};
    noKnownClient = {};
    EXPECT_EQ(SumVornRows(clients, noKnownClient), c.told);
    rt::DbCloseArea();
    EXPECT_EQ(Sums(clients[0].stocks), c.sums);
    EXPECT_TRUE(clients[0].notRead.empty());
    EXPECT_TRUE(noKnownClient.empty());
  }
}

// Writes `patches` (bytes put at an offset of a record, both from 0) over
// the records of the LFRACE table `file`.
struct RecordPatch {
  size_t record, offset;
  std::string bytes;
};
void PatchRecords(const std::string& file, const std::vector<RecordPatch>& patches) {
  constexpr size_t kHeader = 289, kRecord = 41;
  std::fstream table(file, std::ios::binary | std::ios::in | std::ios::out);
  for (const RecordPatch& p : patches) {
    table.seekp(static_cast<std::streamoff>(kHeader + p.record * kRecord + p.offset));
    table.write(p.bytes.data(), static_cast<std::streamsize>(p.bytes.size()));
  }
}

// One field the import reads damaged at a time: a control byte wherever it
// stands, or a QYEAR that is no date (a day past its month's end, a blank
// among its digits), names its record before any filter, under the client
// its F_FINQRN names or as of no known client, whatever its year or
// transaction code, and the record adds nothing; the others are summed as
// before. An empty QYEAR, eight blanks or eight zeros as other writers store
// it, is a date, not damage: its row is of no balance year, skipped.
TEST_F(VornRows, ADamagedFieldNamesItsRecordBeforeAnyFilterAndAddsNothing) {
  using namespace std::string_literals;
  const std::vector<testing::RawLfraceRow> rows = {{"1234567", "BCO", "1", "U", "33244.62"},
                                                   {"1234567", "SNA", "1", "C", "1200.50", false},
                                                   {"1234567", "TAR", "1", "A", "300.00"}};
  const std::string bco = "BCO1 33244.62 0.00 33244.62", sna = "SNA1 0.00 1200.50 0.00",
                    tar = "TAR1 300.00 0.00 300.00";
  const std::string holds = " holds what no writer puts there: a damaged record, which adds nothing";
  const struct {
    const char* what;
    std::vector<RecordPatch> patches;
    std::vector<std::string> sums, named, ofNoKnownClient;
  } cases[] = {
      {"Q_TRANS a NUL", {{0, 27, "\0"s}}, {sna, tar}, {"LFRACE record 1: BCO1: Q_TRANS \"<00>\"" + holds}, {}},
      {"Q_TRANS 0x01", {{1, 27, "\x01"}}, {bco, tar}, {"LFRACE record 2: SNA1: Q_TRANS \"<01>\"" + holds}, {}},
      {"Q_TRANS 0x1A", {{1, 27, "\x1A"}}, {bco, tar}, {"LFRACE record 2: SNA1: Q_TRANS \"<1A>\"" + holds}, {}},
      {"AINSEASON a NUL", {{0, 40, "\0"s}}, {sna, tar}, {"LFRACE record 1: BCO1: AINSEASON \"<00>\"" + holds}, {}},
      {"AINSEASON 0x01", {{0, 40, "\x01"}}, {sna, tar}, {"LFRACE record 1: BCO1: AINSEASON \"<01>\"" + holds}, {}},
      {"S_CODE ESC", {{0, 17, "\x1B"}}, {sna, tar}, {"LFRACE record 1: S_CODE \"B<1B>O\"" + holds}, {}},
      {"S_CODE a NUL", {{0, 18, "\0"s}}, {sna, tar}, {"LFRACE record 1: S_CODE \"BC<00>\"" + holds}, {}},
      {"BASEAREA a NUL", {{0, 20, "\0"s}}, {sna, tar}, {"LFRACE record 1: BASEAREA \"1<00>\"" + holds}, {}},
      {"S_AREA DEL, unread for a code BASEAREA gives", {{2, 23, "\x7F"}}, {bco, sna},
       {"LFRACE record 3: TAR1: S_AREA \"<7F>\"" + holds}, {}},
      {"Q_KILOS a NUL, a code that reads no figure", {{2, 27, "X"}, {2, 39, "\0"s}}, {bco, sna},
       {"LFRACE record 3: TAR1: Q_KILOS \"300.0<00>\"" + holds}, {}},
      {"QYEAR NULs", {{0, 5, "\0\0\0\0"s}}, {sna, tar}, {"LFRACE record 1: BCO1: QYEAR \"2008<00><00><00><00>\"" + holds},
       {}},
      {"QYEAR no date", {{0, 5, "1301"}}, {sna, tar}, {"LFRACE record 1: BCO1: QYEAR \"20081301\"" + holds}, {}},
      {"QYEAR a day past its month's end", {{0, 5, "0231"}}, {sna, tar},
       {"LFRACE record 1: BCO1: QYEAR \"20080231\"" + holds}, {}},
      {"QYEAR a blank among its digits", {{0, 5, " 101"}}, {sna, tar},
       {"LFRACE record 1: BCO1: QYEAR \"2008 101\"" + holds}, {}},
      {"QYEAR a colon among its digits", {{0, 5, "0:01"}}, {sna, tar},
       {"LFRACE record 1: BCO1: QYEAR \"20080:01\"" + holds}, {}},
      {"another year's record, Q_TRANS a NUL", {{0, 1, "20071001"}, {0, 27, "\0"s}}, {sna, tar},
       {"LFRACE record 1: BCO1: Q_TRANS \"<00>\"" + holds}, {}},
      {"F_FINQRN 0x01", {{0, 14, "\x01\x01"}}, {sna, tar}, {},
       {"LFRACE record 1: BCO1: F_FINQRN \"12345<01><01>\"" + holds}},
      {"another FIN, AINSEASON a NUL", {{0, 9, "7654321"}, {0, 40, "\0"s}}, {sna, tar}, {},
       {"LFRACE record 1: BCO1: AINSEASON \"<00>\"" + holds}},
      {"two fields", {{1, 27, "\0"s}, {1, 40, "\x01"}}, {bco, tar},
       {"LFRACE record 2: SNA1: Q_TRANS \"<00>\", AINSEASON \"<01>\" hold what no writer puts there: a damaged "
        "record, which adds nothing"},
       {}},
      {"an empty QYEAR", {{0, 1, "        "}}, {sna, tar}, {}, {}},
      {"an empty QYEAR of eight zeros", {{0, 1, "00000000"}}, {sna, tar}, {}, {}},
  };
  for (const auto& c : cases) {
    testing::WriteRawLfrace(path("LFRACE.DBF"), {}, rows);
    PatchRecords(path("LFRACE.DBF"), c.patches);
    SCOPED_TRACE(c.what);
    const VornClient client = SummedClient();
    EXPECT_EQ(Sums(client.stocks), c.sums);
    EXPECT_EQ(client.notRead.lines(), c.named);
    EXPECT_EQ(noKnownClient.lines(), c.ofNoKnownClient);
  }
}

// Zeros or end marks in a field the import does not read (the Vorn system's
// own LFRNO) are no damage to it: every figure is summed, nothing named.
TEST_F(VornRows, ZerosOrEndMarksInAFieldTheImportDoesNotReadChangeNoFigure) {
  using namespace std::string_literals;
  for (const std::string& unread : {"\0\0\0\0\0\0"s, "\x1A\x1A\x1A\0\0\0"s}) {
    WriteLfrace(path("LFRACE.DBF"), {"2008-10-01|1234567|SNA|1||A|1500|T", "2008-10-01|1234567|TAR|1||U|300|F"});
    std::string bytes;
    {
      std::ifstream table(path("LFRACE.DBF"), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>());
    }
    int patched = 0;
    for (size_t at; (at = bytes.find("LFR001")) != std::string::npos; ++patched) bytes.replace(at, 6, unread);
    ASSERT_EQ(patched, 2);
    std::ofstream(path("LFRACE.DBF"), std::ios::binary | std::ios::trunc) << bytes;
    const VornClient client = SummedClient();
    EXPECT_EQ(Sums(client.stocks), (std::vector<std::string>{"SNA1 1500.00 0.00 1500.00", "TAR1 300.00 0.00 0.00"}));
    EXPECT_TRUE(client.notRead.empty());
    EXPECT_TRUE(noKnownClient.empty());
  }
}

// Every way the bytes of an LFRACE table can disagree with its header that
// the engine still opens: nothing is summed from it, and why is told; a
// table longer than its count by whole records (a Vorn system appending) is
// read to its count, and a header padded with zeros as a header it is.
TEST_F(VornRows, ATableWhoseBytesDoNotMatchItsHeaderIsNotSummed) {
  constexpr size_t kHeader = 289, kRecord = 41, kSecond = kHeader + kRecord, kEnd = kSecond + kRecord;
  const auto count = [](uint32_t n) {
    return [n](std::string& bytes) {
      for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    };
  };
  const auto headerLength = [](unsigned length) {
    return [length](std::string& bytes) { SetHeaderLength(bytes, length); };
  };
  const std::vector<std::string> both = {"SNA1 1500.00 0.00 1500.00", "TAR1 300.00 0.00 300.00"};
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* told;  // none: read
    std::vector<std::string> sums;
  } cases[] = {
      {"the file ending after its header", [](std::string& b) { b.erase(kHeader, kEnd - kHeader); },
       "the header counts 2 records, but the file holds none"},
      {"a count of 1000", count(1000), "the header counts 1000 records, but the file holds only 2"},
      {"a count of 2^32 - 1", count(0xFFFFFFFF), "the header counts 4294967295 records, but the file holds only 2"},
      {"the last record cut 21 bytes short", [](std::string& b) { b.erase(kEnd - 21); },
       "the header counts 2 records, but the file holds only 1 and 20 bytes of one more"},
      {"the last record cut short, the end mark after it", [](std::string& b) { b.erase(kEnd - 21, 21); },
       "the header counts 2 records, but the file holds only 1 and 21 bytes of one more"},
      {"a byte inserted in the last record", [](std::string& b) { b.insert(kSecond + 20, "7"); },
       "the file holds 2 bytes after its 2 counted records, neither whole records nor the end mark"},
      {"a byte inserted in the first record, no end mark",
       [](std::string& b) { b.insert(kHeader + 5, "0"), b.pop_back(); },
       "the file holds 1 byte after its 2 counted records, neither whole records nor the end mark"},
      {"a byte missing from the first record", [](std::string& b) { b.erase(kHeader + 20, 1); },
       "record 2 does not begin with a record's flag (a blank, or * when deleted): the records are shifted"},
      {"a byte missing from the last record", [](std::string& b) { b.erase(kSecond + 20, 1); },
       "record 2 ends in the end-of-file mark: a byte of the records is missing"},
      {"a byte missing from the last record, a record of zeros after the end mark",
       [](std::string& b) { b.erase(kSecond + 20, 1), b.append(kRecord, '\0'); },
       "record 2 ends in the end-of-file mark: a byte of the records is missing"},
      {"the last record zeros through and through", [](std::string& b) { b.replace(kSecond, kRecord, kRecord, '\0'); },
       nullptr, {both[0]}},
      {"a record of zeros between records",
       [&](std::string& b) { count(3)(b), b.insert(kSecond, kRecord, '\0'); },
       "record 2 is zeros through and through, but record 3 after it is not"},
      {"records of zeros between records, past the count",
       [&](std::string& b) { count(1)(b), b.insert(kSecond, 2 * kRecord, '\0'); },
       "records 2 to 3 are zeros through and through, but record 4 after them is not"},
      // A blank flag and blank fields: an empty record, read (it adds nothing), not a crash's zeros.
      {"a record of blanks between records", [&](std::string& b) { count(3)(b), b.insert(kSecond, kRecord, ' '); },
       nullptr, both},
      {"the first record zeros through and through", [](std::string& b) { b.replace(kHeader, kRecord, kRecord, '\0'); },
       "record 1 is zeros through and through, but record 2 after it is not"},
      {"a header length 5 bytes past the field list", headerLength(kHeader + 5),
       "the header runs 5 bytes past the field list, into bytes other than zeros or blanks"},
      {"a header length that leaves out the field list's end mark", headerLength(kHeader - 1),
       "the field list has no end mark within the header's 288 bytes"},
      {"part of a record past the count (an append cut short)",
       [&](std::string& b) { count(1)(b), b.erase(kEnd - 5, 5); },
       "the file holds 37 bytes after its 1 counted record, neither whole records nor the end mark"},
      {"a record past the count that begins with no flag", [&](std::string& b) { count(1)(b), b[kSecond] = 'x'; },
       "record 2 does not begin with a record's flag (a blank, or * when deleted): the records are shifted"},
      {"a record appended past the count (a writer appending)", count(1), nullptr, {both[0]}},
      {"the same without the end mark", [&](std::string& b) { count(1)(b), b.pop_back(); }, nullptr, {both[0]}},
      {"no end mark", [](std::string& b) { b.pop_back(); }, nullptr, both},
      {"blanks after the end mark", [](std::string& b) { b += "   "; },
       "the end mark after its 2 counted records is followed by 3 bytes, not only end marks and zeros"},
      {"a record's length of blanks after the end mark", [](std::string& b) { b += std::string(kRecord - 1, ' '); },
       "the end mark after its 2 counted records is followed by 40 bytes, not only end marks and zeros"},
      {"zeros, then a blank, after the end mark", [](std::string& b) { b += std::string(5, '\0') + ' '; },
       "the end mark after its 2 counted records is followed by 6 bytes, not only end marks and zeros"},
      {"a tail of zeros longer than a read, no end mark",
       [](std::string& b) { b.back() = '\0', b.resize(kEnd + (3 << 20), '\0'); },
       "the file holds 3145728 bytes after its 2 counted records, neither whole records nor the end mark"},
      {"records of zeros longer than a read past the count, no end mark",
       [](std::string& b) { b.back() = '\0', b.resize(kEnd + 30000 * kRecord, '\0'); }, nullptr, both},
      {"a count past the records and a record of zeros after them",
       [&](std::string& b) { count(4)(b), b.insert(kEnd, kRecord, '\0'); },
       "the header counts 4 records, but the file holds only 3"},
      // The last read's first half all zeros, a record's flag in its second: the tail is no padding.
      {"a record's flag after zeros longer than half a read, after the end mark",
       [](std::string& b) {
         b.resize(kEnd + 1 + (2 << 20), '\0');
         b[kEnd + (b.size() - 1000 - kEnd) / kRecord * kRecord] = ' ';
       },
       "the end mark after its 2 counted records is followed by 2097152 bytes, not only end marks and zeros"},
      {"a byte missing from the last record, the end mark, then a zero",
       [](std::string& b) { b.erase(kSecond + 20, 1), b += '\0'; },
       "record 2 ends in the end-of-file mark: a byte of the records is missing"},
      {"a byte inserted in the last record, a zero in place of the end mark",
       [](std::string& b) { b.insert(kSecond + 20, "7"), b.back() = '\0'; },
       "the file holds 2 bytes after its 2 counted records, neither whole records nor the end mark"},
      {"a count of 3, a zero in place of the end mark", [&](std::string& b) { count(3)(b), b.back() = '\0'; },
       "the header counts 3 records, but the file holds only 2"},
      {"a record appended past the count, a zero in place of the end mark",
       [&](std::string& b) { count(1)(b), b.back() = '\0'; }, nullptr, {both[0]}},
      {"a header padded with zeros past the field list",
       [&](std::string& b) { headerLength(kHeader + 3)(b), b.insert(kHeader, 3, '\0'); }, nullptr, both},
  };
  for (const auto& c : cases) {
    WriteDamagedLfrace(path("LFRACE.DBF"), c.damage);
    ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true))) << c.what;
    std::vector<VornClient> clients = {{"1234567", {}}};
    const std::optional<std::string> unread = SumVornRows(clients, noKnownClient);
    rt::DbCloseArea();
    if (c.told)
      EXPECT_EQ(unread, "LFRACE.DBF does not match its header (" + std::string(c.told) + "): its rows were not read")
          << c.what;
    else
      EXPECT_EQ(unread, std::nullopt) << c.what;
    EXPECT_EQ(Sums(clients[0].stocks), c.sums) << c.what;
    EXPECT_TRUE(clients[0].notRead.empty()) << c.what;
  }
  // The engine refuses a record length other than the fields' at the open:
  // one that changes after it is told too.
  WriteDamagedLfrace(path("LFRACE.DBF"), [](std::string&) {});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true)));
  {
    std::fstream table(path("LFRACE.DBF"), std::ios::binary | std::ios::in | std::ios::out);
    table.seekp(10);
    table.put(static_cast<char>(kRecord - 1));
  }
  std::vector<VornClient> clients = {{"1234567", {}}};
  EXPECT_EQ(SumVornRows(clients, noKnownClient), "LFRACE.DBF does not match its header (the header gives records of 40 bytes, but "
                                  "the fields add up to 41): its rows were not read");
  EXPECT_TRUE(clients[0].stocks.empty());
}

// Every byte a valid table may hold after its field list (zeros, blanks)
// and after its records (nothing, the end mark, more end marks, zeros
// padding the file to a block), and the forms other writers give its field
// list (types in small letters, a text field wider than 255): the engine
// reads each record for record as the header says, and so is each summed.
TEST_F(VornRows, EveryFormOfAValidTableIsSummed) {
  constexpr size_t kHeader = 289;
  const std::vector<std::string> both = {"SNA1 1500.00 0.00 1500.00", "TAR1 300.00 0.00 300.00"};
  const auto padHeader = [](const std::string& padding) {
    return [padding](std::string& bytes) {
      SetHeaderLength(bytes, static_cast<unsigned>(kHeader + padding.size()));
      bytes.insert(kHeader, padding);
    };
  };
  const auto endWith = [](const std::string& tail) {
    return [tail](std::string& bytes) { bytes.pop_back(), bytes += tail; };
  };
  using namespace std::string_literals;
  const struct {
    const char* what;
    testing::RawLfraceLayout layout;
    std::function<void(std::string&)> form;
  } cases[] = {
      {"the field list's end mark alone", {}, [](std::string&) {}},
      {"zeros after the field list", {}, padHeader("\0\0\0"s)},
      {"blanks after the field list", {}, padHeader("   ")},
      {"zeros and blanks after the field list", {}, padHeader(" \0 "s)},
      {"nothing after the records", {}, endWith("")},
      {"a zero in place of the end mark", {}, endWith("\0"s)},
      {"two end marks", {}, endWith("\x1A\x1A")},
      {"three end marks", {}, endWith("\x1A\x1A\x1A")},
      {"the end mark and zeros to a block of 512",
       {}, [](std::string& bytes) { bytes.resize(512, '\0'); }},
      {"end marks and zeros", {}, endWith("\x1A\0\0\x1A\0"s)},
      {"end marks at two records' ends, zeros between", {}, endWith("\x1A"s + std::string(40, '\0') + "\x1A"s)},
      {"the end mark and zeros longer than a read", {}, endWith("\x1A"s + std::string(3 << 20, '\0'))},
      {"the end mark and end marks longer than a read", {}, endWith(std::string((2 << 20) + 7, '\x1A'))},
      {"the end mark, zeros longer than a read, an end mark at a record's end, zeros", {},
       endWith("\x1A"s + std::string(41 * 60000 - 1, '\0') + "\x1A"s + std::string(100, '\0'))},
      {"types in small letters, a text field 300 wide", {.baseAreaWidth = 300},
       [](std::string& bytes) {
         for (size_t field = 0; field < 8; ++field) bytes[32 + 32 * field + 11] |= 0x20;
       }},
  };
  for (const auto& c : cases) {
    WriteChangedLfrace(path("LFRACE.DBF"), c.layout, c.form);
    SCOPED_TRACE(c.what);
    const VornClient client = SummedClient();
    EXPECT_EQ(Sums(client.stocks), both);
  }
}

TEST_F(VornRows, TakenRowsAddUpPerClientAndStockByTheirTransactionCode) {
  WriteLfrace(path("LFRACE.DBF"), {
                                      "2008-10-01|1234567|SNA|1||A|100|T",
                                      "2008-10-01|1234567|SNA|1||U|50.5|F",  // adds up; not in season
                                      "2008-10-01|1234567|TAR|    |2|S|30|T",  // blank BASEAREA: S_AREA
                                      "2008-10-01|1234567|TAR||2|C|12|T",      // catch only
                                      "2008-10-01|1234567|CR|A2||I|5|F",       // S_CODE's blank stays
                                      "2008-10-01|1234567|BCO| 2 |9|X|40|T",   // unknown code: entry only
                                      "2007-10-01|1234567|SNA|1||A|999|T",     // another year
                                      "2008-10-02|1234567|SNA|1||A|999|T",     // of 2008, not the balance year's date
                                      "2008-04-01|1234567|SNA|1||A|999|T",
                                      "2008-10-01|123456|SNA|1||A|999|T",      // no client's FIN exactly
                                      "2008-10-01|9999999|SNA|1||A|999|T",
                                      "2008-10-01|7654321|SNA|1||B|7|T",
                                      "2008-10-01|1234567|HAK|1||S|4|F",
                                  });
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true)));
  std::vector<VornClient> clients = {{"1234567", {}}, {"7654321", {}}, {"1234567", {}}, {"1111111", {}}};
  ASSERT_EQ(SumVornRows(clients, noKnownClient), std::nullopt);
  EXPECT_EQ(Sums(clients[0].stocks), (std::vector<std::string>{"SNA1 150.50 0.00 100.00",
                                                               "TAR2 -30.00 12.00 -30.00",
                                                               "CR A2 5.00 0.00 0.00",
                                                               "BCO2 0.00 0.00 0.00",
                                                               "HAK1 -4.00 0.00 0.00"}));
  EXPECT_EQ(Sums(clients[1].stocks), std::vector<std::string>{"SNA1 7.00 0.00 7.00"});
  EXPECT_TRUE(clients[2].stocks.empty()) << "a FIN met twice gathers its rows in its first entry";
  EXPECT_TRUE(clients[3].stocks.empty());
}

TEST_F(VornRows, ATableWithoutAFieldTheImportReadsIsNamed) {
  auto field = [](const char* name, const char* type, int width) { return Value(rt::NewArray({name, type, width, 0})); };
  ASSERT_TRUE(rt::DbCreate(folder() + "LFRACE.DBF", Value(rt::NewArray({field("QYEAR", "D", 8),
                                                                        field("F_FINQRN", "C", 7)}))));
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true)));
  std::vector<VornClient> clients = {{"1234567", {}}};
  EXPECT_EQ(SumVornRows(clients, noKnownClient), "LFRACE.DBF has no field S_CODE: its rows were not read");
}

// The LFRACE fields as the Vorn system makes them, `changed` given another type.
struct LfraceField {
  const char *name, *type;
  int width, decimals;
};
rt::ArrayPtr LfraceStructure(const LfraceField& changed) {
  const LfraceField fields[] = {{"QYEAR", "D", 8, 0},    {"F_FINQRN", "C", 7, 0}, {"S_CODE", "C", 3, 0},
                                {"BASEAREA", "C", 4, 0}, {"S_AREA", "C", 4, 0},   {"Q_TRANS", "C", 1, 0},
                                {"Q_KILOS", "N", 12, 2}, {"AINSEASON", "L", 1, 0}};
  rt::ValueList structure;
  for (const LfraceField& field : fields) {
    const LfraceField& made = std::string_view(field.name) == changed.name ? changed : field;
    structure.emplace_back(rt::NewArray({made.name, made.type, made.width, made.decimals}));
  }
  return rt::NewArray(std::move(structure));
}

// A value of field type `type` for a row that would be taken.
Value RowValue(const std::string& name, const std::string& type) {
  static const std::map<std::string, Value> kTaken = {
      {"QYEAR", Value(rt::Date::fromYmd(2008, 10, 1))}, {"F_FINQRN", Value("1234567")}, {"S_CODE", Value("SNA")},
      {"BASEAREA", Value("1")},  {"S_AREA", Value("")}, {"Q_TRANS", Value("A")},       {"Q_KILOS", Value(100)},
      {"AINSEASON", Value(true)}};
  const Value taken = kTaken.at(name);
  if (type == "C") return Value(taken.isText() ? taken.text() : std::string("100"));
  if (type == "N") return taken.isNumber() ? taken : Value(1234567);
  if (type == "D") return taken.isDate() ? taken : Value(rt::Date::fromYmd(2008, 10, 1));
  return taken.isLogical() ? taken : Value(true);
}

// Writes `file`: the LFRACE fields with `changed`, and one row the import would take.
void WriteTypedLfrace(const std::string& file, const LfraceField& changed) {
  const rt::ArrayPtr structure = LfraceStructure(changed);
  ASSERT_TRUE(rt::DbCreate(file, Value(structure)));
  const int current = rt::Select();
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, file, Value("MAKING"), Value(false)));
  rt::DbAppend();
  for (const Value& field : structure->items) {
    const std::string name = field.array()->items[0].text();
    rt::FieldPut(rt::FieldPos(name), RowValue(name, field.array()->items[1].text()));
  }
  rt::DbCloseArea();
  rt::DbSelectArea(Value(current));
}

// A field the import reads held in another type than it reads is named with
// both types, and no row is summed.
TEST_F(VornRows, ATableWhoseFieldsAreNotOfTheTypesReadIsRefusedNamingTheField) {
  const struct {
    LfraceField changed;
    const char* said;
  } cases[] = {
      {{"Q_KILOS", "C", 12, 0}, "LFRACE.DBF field Q_KILOS is of type C (text), not N (number): its rows were not read"},
      {{"Q_KILOS", "D", 8, 0}, "LFRACE.DBF field Q_KILOS is of type D (date), not N (number): its rows were not read"},
      {{"Q_KILOS", "L", 1, 0}, "LFRACE.DBF field Q_KILOS is of type L (logical), not N (number): its rows were not read"},
      {{"QYEAR", "C", 10, 0}, "LFRACE.DBF field QYEAR is of type C (text), not D (date): its rows were not read"},
      {{"QYEAR", "N", 8, 0}, "LFRACE.DBF field QYEAR is of type N (number), not D (date): its rows were not read"},
      {{"F_FINQRN", "N", 7, 0}, "LFRACE.DBF field F_FINQRN is of type N (number), not C (text): its rows were not read"},
      {{"S_CODE", "N", 3, 0}, "LFRACE.DBF field S_CODE is of type N (number), not C (text): its rows were not read"},
      {{"AINSEASON", "C", 1, 0}, "LFRACE.DBF field AINSEASON is of type C (text), not L (logical): its rows were not read"},
      {{"Q_KILOS", "N", 14, 3}, nullptr},
  };
  for (const auto& c : cases) {
    WriteTypedLfrace(folder() + "LFRACE.DBF", c.changed);
    ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true)));
    std::vector<VornClient> clients = {{"1234567", {}}};
    const std::optional<std::string> unread = SumVornRows(clients, noKnownClient);
    rt::DbCloseArea();
    if (c.said) {
      EXPECT_EQ(unread, c.said) << c.changed.name << " " << c.changed.type;
      EXPECT_TRUE(clients[0].stocks.empty()) << c.changed.name << " " << c.changed.type;
    } else {
      EXPECT_EQ(unread, std::nullopt) << "another width and decimals are read";
      EXPECT_EQ(Sums(clients[0].stocks), std::vector<std::string>{"SNA1 100.000 0.000 100.000"});
    }
    std::filesystem::remove(folder() + "LFRACE.DBF");
  }
}

// Rows of client 1234567 whose figures, added as doubles, fall just short of
// a half: ten 0.15 (SNA1 ACE; HAK1 catch), thirty 0.35 (TAR1), ten 0.05
// (HAK1, out of season) and ten 0.15 taken away (BCO1).
std::vector<std::string> ExactSumRows() {
  std::vector<std::string> rows;
  for (const auto& [row, times] : {std::pair{"SNA|1||A|0.15|T", 10}, {"TAR|1||U|0.35|T", 30},
                                   {"HAK|1||B|0.05|F", 10}, {"HAK|1||C|0.15|F", 10}, {"BCO|1||S|0.15|T", 10}})
    rows.insert(rows.end(), times, std::string("2008-10-01|1234567|") + row);
  return rows;
}

// Figures of two decimals add up exactly in them, in ACE, catch and TAC ACE.
TEST_F(VornRows, FiguresAddUpExactlyInTheFieldsDecimals) {
  std::vector<std::string> rows;
  WriteLfrace(path("LFRACE.DBF"), ExactSumRows());
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true)));
  std::vector<VornClient> clients = {{"1234567", {}}};
  ASSERT_EQ(SumVornRows(clients, noKnownClient), std::nullopt);
  EXPECT_EQ(Sums(clients[0].stocks), (std::vector<std::string>{"SNA1 1.50 0.00 1.50", "TAR1 10.50 0.00 10.50",
                                                               "HAK1 0.50 1.50 0.00", "BCO1 -1.50 0.00 -1.50"}));
}

// The whole import as the File menu starts it: the folder typed into the
// real prompt, the other boxes answered by script, the closing note awaited.
// Work areas are the thread's own: each test runs in a scenario thread that
// opens the start-up tables as the GUI thread does.
class VornRun : public testing::ImportFolder {
 protected:
  void scenario(const std::function<void()>& body) {
    rt::gui::testing::RunScenario([&] {
      tUseDbf(rt::Value(false));
      body();
      rt::DbCloseAll();
    });
  }
  // Runs VornData, typing `answer` over the prefilled folder (Esc when
  // empty), then runs `meanwhile` and waits for the closing note when `completes`.
  void runVorn(const QString& answer, bool completes, const std::function<void()>& meanwhile = {}) {
    popups::testing::Driver user([&] {
      using popups::testing::TypeInto;
      ASSERT_TRUE(popups::testing::AwaitShownText(" ", "Enter Path to Vorn Folder eg ('C:\\VORN\\')"));
      if (answer.isEmpty()) return TypeInto(" ", {{Qt::Key_Escape}});
      TypeInto(" ", {{Qt::Key_A, Qt::ControlModifier}});
      popups::testing::TypeTextInto(" ", answer);
      TypeInto(" ", {{Qt::Key_Return}});
      if (meanwhile) meanwhile();
      if (completes) {
        EXPECT_TRUE(popups::testing::AwaitShownText(" ", "Data from Vorn - Completed"));
      }
    });
    VornData();
  }
  // The close a stop posted is the next event the main loop takes, past the
  // prompt's focus news that come before it.
  static void ExpectTheCloseNext() {
    int taken = 0;
    do {
      const rt::gui::MainLoopFetch mainLoop;
      rt::Value mp1, mp2, target;
      taken = rt::AppEvent(mp1, mp2, target, rt::Value(0));
    } while (taken != rt::gui::event::kNone && taken != rt::gui::event::kClose);
    EXPECT_EQ(taken, rt::gui::event::kClose);
  }
};

TEST_F(VornRun, EachClientGetsItsFiguresAndTheUntouchedAreListedAndNoted) {
  scenario([this] {
    storeClient("1234567", "Northern Catch Company");
    storeClient("5555555", "No Rows Ltd");
    storeClient("6666666", "New Table Ltd");
    storeStocks("1234567", {{"SNA1", 999, 999, 50}, {"GUR1", 0, 40, 0}});
    storeStocks("5555555", {{"TAR1", 300, 20, 10}});
    std::filesystem::create_directory(path("vorn"));
    WriteLfrace(path("vorn/LFRACE.DBF"), {
                                             "2008-10-01|1234567|SNA|1||A|100|T",
                                             "2008-10-01|1234567|SNA|1||U|50|F",
                                             "2008-10-01|1234567|TAR|    |2|S|30|T",
                                             "2008-10-01|1234567|TAR||2|C|12|T",
                                             "2008-10-01|1234567|CR|A2||I|5|F",
                                             "2008-10-01|1234567|BCO|2||X|40|T",
                                             "2007-10-01|5555555|TAR|1||A|999|T",
                                         });
    answers = {{"Start Excel with NotUpdated.csv", 2}};
    runVorn("vorn", true);

    EXPECT_EQ(stockRecords("1234567"), (std::vector<std::string>{"BCO2 0 0 0 0 T", "CR A2 5 0 0 0 T",
                                                                 "GUR1 0 40 0 0 F", "SNA1 150 0 15 100 T",
                                                                 "TAR2 -30 12 0 -30 T"}))
        << "the figures replace the stored ones; the stored carry is bound by the import carry rule";
    EXPECT_EQ(stockRecords("5555555"), std::vector<std::string>{"TAR1 300 20 10 0 F"});
    EXPECT_TRUE(exists("A6666666.dbf")) << "a client without rows still gets its table";
    EXPECT_EQ(firstLines(), (std::vector<std::string>{"Existing data in file", "Existing data in file",
                                                      "Some items not updated for 1234567",
                                                      "Some items not updated for 5555555",
                                                      "Start Excel with NotUpdated.csv"}));
    EXPECT_EQ(read("UpdNotes.TXT"),
              "\r\n14/12/2026 09:30:15 Update data from Vorn: vorn/\r\n"
              "Some items not updated for 1234567\r\n" + std::string(kWarningHeading) + "\r\n"
              "GUR1                 0          40           0\r\n"
              "\r\nSome items not updated for 5555555\r\n" + kWarningHeading + "\r\n"
              "TAR1               300          20          10\r\n"
              "\r\n");
    EXPECT_EQ(read("NotUpdated.csv"),
              "\"Things not updated\"\r\n\"\"\r\n\"FIN\",\"Stock\",\"ACE\",\"Catch\",\"Carry\",\"TAC ACE\"\r\n"
              "\"1234567\",\"GUR1\",0,40,0,0\r\n\"5555555\",\"TAR1\",300,20,10,0\r\n");
    EXPECT_EQ(stockWindowStarts(1), 1);
    EXPECT_TRUE(templateBackFor("1234567"));
  });
}

// The main window's close comes while a stock is written: the run writes
// it whole and stops before the next one, the client's table holding the
// stocks written; the notes say where it stopped and which clients it did
// not reach, and the box that says so comes once the user stays in the
// program.
TEST_F(VornRun, TheProgramsEndStopsTheImportBetweenTwoStocksAndNotesWhereAndWhatWasLeft) {
  constexpr int kStocks = 3000;
  scenario([this] {
    storeClient("1234567", "Northern Catch Company");
    storeClient("7654321", "Not Reached Ltd");
    std::vector<std::string> rows;
    for (int stock = 1; stock <= kStocks; ++stock)
      rows.push_back("2008-10-01|1234567|SNA|" + std::to_string(stock) + "||A|60|T");
    std::filesystem::create_directory(path("vorn"));
    WriteLfrace(path("vorn/LFRACE.DBF"), rows);
    const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
    {
      testing::EndAtWrite end("A1234567.dbf", 400, [&queue] { queue->postEndingClose(rt::Value()); });
      runVorn("vorn", false);
    }
    const std::vector<std::string> records = stockRecords("1234567");
    EXPECT_GT(records.size(), 0u);
    EXPECT_LT(records.size(), size_t(kStocks)) << "the import did not stop";
    for (const std::string& record : records) EXPECT_TRUE(record.ends_with(" 60 0 0 60 T")) << record;
    EXPECT_FALSE(exists("A7654321.dbf")) << "the client after the stop was imported";
    const std::string notes = read("UpdNotes.TXT");
    EXPECT_NE(notes.find("The import stopped: the program was asked to end.\r\nNot imported: FIN 1234567, stock "),
              std::string::npos) << notes;
    EXPECT_NE(notes.find(" of " + std::to_string(kStocks) +
                         ") and what follows it\r\nNot imported either:\r\nFIN 7654321\r\n"),
              std::string::npos) << notes;
    EXPECT_TRUE(firstLines().empty()) << "a box came while the close waited";
    ExpectTheCloseNext();
    util::TellKeptNews();  // the user stayed in the program
    EXPECT_EQ(firstLines(), std::vector<std::string>{"The import stopped: the program was asked to end."});
    EXPECT_EQ(stockWindowStarts(1), 1);
  });
}

// A cancel at a later client ends the run there: the clients imported before
// it keep their figures and still get their warnings, notes, NotUpdated.csv
// and the stock window; the box names them.
TEST_F(VornRun, ACancelAtALaterClientKeepsWhatTheEarlierClientsGot) {
  scenario([this] {
    storeClient("1234567", "Northern Catch Company");
    storeClient("5555555", "Cancelled Ltd");
    storeStocks("1234567", {{"SNA1", 999, 999, 50}, {"GUR1", 0, 40, 0}});
    storeStocks("5555555", {{"TAR1", 300, 20, 10}});
    std::filesystem::create_directory(path("vorn"));
    WriteLfrace(path("vorn/LFRACE.DBF"), {"2008-10-01|1234567|SNA|1||A|100|T", "2008-10-01|5555555|TAR|1||A|7|T"});
    answersInTurn = {{"Existing data in file", {1, 0}}};
    answers = {{"Start Excel with NotUpdated.csv", 2}};
    runVorn("vorn", false);

    EXPECT_EQ(stockRecords("1234567"), (std::vector<std::string>{"GUR1 0 40 0 0 F", "SNA1 100 0 10 100 T"}));
    EXPECT_EQ(stockRecords("5555555"), std::vector<std::string>{"TAR1 300 20 10 0 T"}) << "as it was";
    EXPECT_EQ(firstLines(), (std::vector<std::string>{"Existing data in file", "Existing data in file",
                                                      "The import was cancelled at FIN 5555555",
                                                      "Some items not updated for 1234567",
                                                      "Start Excel with NotUpdated.csv"}));
    EXPECT_EQ(boxes.size() > 2 ? boxes[2] : std::vector<std::string>{},
              (std::vector<std::string>{"The import was cancelled at FIN 5555555",
                                        "Imported before it, with their notes:", "1234567"}));
    EXPECT_EQ(read("UpdNotes.TXT"),
              "\r\n14/12/2026 09:30:15 Update data from Vorn: vorn/\r\n"
              "Some items not updated for 1234567\r\n" + std::string(kWarningHeading) + "\r\n"
              "GUR1                 0          40           0\r\n"
              "The import was cancelled at FIN 5555555\r\nImported before it, with their notes:\r\n1234567\r\n");
    EXPECT_EQ(read("NotUpdated.csv"),
              "\"Things not updated\"\r\n\"\"\r\n\"FIN\",\"Stock\",\"ACE\",\"Catch\",\"Carry\",\"TAC ACE\"\r\n"
              "\"1234567\",\"GUR1\",0,40,0,0\r\n");
    EXPECT_EQ(stockWindowStarts(1), 1);
    EXPECT_TRUE(templateBackFor("5555555"));
  });
}

TEST_F(VornRun, NothingLeftUntouchedWritesNoListAndKeepsAnEarlierOne) {
  scenario([this] {
    storeClient("1234567", "Northern Catch Company");
    storeStocks("1234567", {{"GUR1", 0, 40, 0}});
    file("NotUpdated.csv", "an earlier run's list\r\n");
    std::filesystem::create_directory(path("vorn"));
    WriteLfrace(path("vorn/lfrace.dbf"), {"2008-10-01|1234567|SNA|1||A|100|T"});
    storeClient("1234567", "Entered Twice");
    answers = {{"Existing data in file", 2}};
    runVorn("vorn\\", true);
    EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{"SNA1 100 0 0 100 T"});
    EXPECT_EQ(firstLines(), std::vector<std::string>{"Existing data in file"}) << "a FIN met twice is handled once";
    EXPECT_EQ(read("NotUpdated.csv"), "an earlier run's list\r\n");
    EXPECT_EQ(read("UpdNotes.TXT"), "\r\n14/12/2026 09:30:15 Update data from Vorn: vorn/\r\n");
  });
}

// The rows left out and a stock whose sum its field does not hold are named
// in the client's warning box and in the notes; the other stocks are written.
TEST_F(VornRun, RowsLeftOutAndASumTheFieldDoesNotHoldAreNamedInTheBoxAndTheNotes) {
  scenario([this] {
    storeClient("1234567", "Northern Catch Company");
    std::filesystem::create_directory(path("vorn"));
    std::vector<std::string> rows(11, "2008-10-01|1234567|SNA|1||A|999999999|T");
    rows.push_back("2008-10-01|1234567|TAR|1||A|100|T");
    rows.push_back("2008-10-01|1234567|TAR|1||A|111111|T");
    WriteLfrace(path("vorn/LFRACE.DBF"), rows);
    PatchKilos(path("vorn/LFRACE.DBF"), "111111", "nan");
    runVorn("vorn", true);
    EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{"TAR1 100 0 0 100 T"});
    const std::vector<std::string> named = {"LFRACE record 13: TAR1: Q_KILOS \"nan\" is unreadable: it is not a number",
                                            "SNA1: ACE 10999999989 does not fit"};
    EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{
                         {"Some items not updated for 1234567", named[0], named[1]}}));
    EXPECT_EQ(read("UpdNotes.TXT"), "\r\n14/12/2026 09:30:15 Update data from Vorn: vorn/\r\n"
                                    "Some items not updated for 1234567\r\n" + named[0] + "\r\n" + named[1] + "\r\n");
    EXPECT_FALSE(exists("NotUpdated.csv"));
  });
}

// A table the user may only read (mode 0444, another user's file) is opened
// read-only and imported as a writable one is. Root reads and writes
// whatever the mode, so the import runs as user nobody in a process of its own.
TEST_F(VornRun, ATableTheUserMayOnlyReadIsImportedAsAWritableOneIs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr uid_t kNobody = 65534;
  EXPECT_EXIT(
      {
        std::filesystem::create_directory(path("vorn"));
        WriteLfrace(path("vorn/LFRACE.DBF"), {"2008-10-01|1234567|SNA|1||A|100|T"});
        // The data folder is the user's, who removes it as the child ends;
        // the Vorn table is root's.
        privateInstanceClaims();
        giveFoldersTo(kNobody, kNobody);
        (void)!::lchown(path("vorn/LFRACE.DBF").c_str(), 0, 0);
        ::chmod(path("vorn/LFRACE.DBF").c_str(), 0444);
        if (::getuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(2);
        if (::access(path("vorn/LFRACE.DBF").c_str(), W_OK) == 0) std::_Exit(3);
        std::vector<std::string> records;
        scenario([&] {
          storeClient("1234567", "Northern Catch Company");
          runVorn("vorn", true);
          records = stockRecords("1234567");
        });
        for (const auto& box : boxes) std::fprintf(stderr, "box: %s\n", box.empty() ? "" : box[0].c_str());
        for (const std::string& record : records) std::fprintf(stderr, "record: %s\n", record.c_str());
        std::fflush(nullptr);
        const bool imported = boxes.empty() && records == std::vector<std::string>{"SNA1 100 0 0 100 T"};
        TearDown();
        std::_Exit(imported ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A sum past its field and past a double's 15 digits is quoted exactly as
// summed, never as the double nearest it.
TEST_F(VornRun, ASumTooLargeForItsFieldIsQuotedExactly) {
  scenario([this] {
    storeClient("1234567", "Northern Catch Company");
    std::filesystem::create_directory(path("vorn"));
    testing::WriteRawLfrace(path("vorn/LFRACE.DBF"), {3, 20, 0},
                            {{"1234567", "SNA", "1", "A", "12345678901234567891"},
                             {"1234567", "TAR", "1", "A", "300"}});
    runVorn("vorn", true);
    EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{
                         {"Some items not updated for 1234567", "SNA1: ACE 12345678901234567891 does not fit"}}));
    EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{"TAR1 300 0 0 300 T"});
  });
}

TEST_F(VornRun, WithoutClientsTheTableOrGoodFinsTheRunStopsBeforeWritingAnything) {
  scenario([this] {
    VornData();
    EXPECT_EQ(firstLines(), std::vector<std::string>{"You need to setup the FIN numbers first"});

    storeClient("1234567", "Northern Catch Company");
    std::filesystem::create_directory(path("empty"));
    for (const QString answer : {"empty", ""}) {
      boxes.clear();
      runVorn(answer, false);
      EXPECT_EQ(firstLines(), std::vector<std::string>{"Path doesn't point to Vorn folder as required"})
          << answer.toStdString();
    }
    storeClient("12 45", "Half Entered Ltd");
    boxes.clear();
    VornData();
    EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{
                         {"The FIN '12 45  ' in the clients is not 7 digits", "Nothing was imported"}}))
        << "asked before the folder, so no client's table is written";
    EXPECT_FALSE(exists("A1234567.dbf"));
    EXPECT_FALSE(exists("UpdNotes.TXT"));
    EXPECT_EQ(stockWindowStarts(0), 0);
  });
}

// The program's end reaches the thread as the folder is answered (the quit
// comes as the answered box goes): the run stops there, though LFRACE.DBF
// is in the folder answered: no table written, no notes, no later box.
TEST_F(VornRun, TheProgramsEndAtTheFolderQuestionStopsTheRunThere) {
  scenario([this] {
    storeClient("1234567", "Northern Catch Company");
    std::filesystem::create_directory(path("vorn"));
    WriteLfrace(path("vorn/LFRACE.DBF"), {"2008-10-01|1234567|SNA|1||A|100|T"});
    const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
    boxes.clear();
    {
      popups::testing::Driver user([&queue] {
        using popups::testing::TypeInto;
        ASSERT_TRUE(popups::testing::AwaitShownText(" ", "Enter Path to Vorn Folder eg ('C:\\VORN\\')"));
        TypeInto(" ", {{Qt::Key_A, Qt::ControlModifier}});
        popups::testing::TypeTextInto(" ", "vorn");
        rt::gui::CallOnQt([&queue] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == " ")
              QObject::connect(w, &QObject::destroyed, [queue] { queue->post({rt::gui::event::kQuit}); });
        });
        TypeInto(" ", {{Qt::Key_Return}});
      });
      VornData();
    }
    const bool ended = rt::QuitPending();
    rt::Value mp1, mp2, target;
    while (rt::AppEvent(mp1, mp2, target, rt::Value(0)) != rt::gui::event::kNone) {
    }  // the quit taken back: the scenario goes on
    EXPECT_TRUE(ended) << "the case was not reached: the end did not come with the answer";
    EXPECT_EQ(boxes, std::vector<std::vector<std::string>>{});
    EXPECT_FALSE(exists("A1234567.dbf"));
    EXPECT_FALSE(exists("UpdNotes.TXT"));
  });
  EXPECT_EQ(stockWindowStarts(0), 0);
}

TEST_F(VornRun, ATableInUseElsewhereIsWaitedForAndADamagedOneIsTold) {
  scenario([this] {
    storeClient("1234567", "Northern Catch Company");
    std::filesystem::create_directory(path("vorn"));
    WriteLfrace(path("vorn/LFRACE.DBF"), {"2008-10-01|1234567|SNA|1||A|100|T"});
    auto holder = std::make_unique<testing::Holder>(path("vorn/LFRACE"), "excl");
    runVorn("vorn", true, [&holder] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      holder.reset();
    });
    EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{"SNA1 100 0 0 100 T"});

    boxes.clear();
    file("vorn/LFRACE.DBF", "not a table at all");
    runVorn("vorn", false);
    EXPECT_EQ(firstLines(),
              std::vector<std::string>{"LFRACE.DBF in vorn/ could not be read: Corrupt table header: file too short"});
    EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{"SNA1 100 0 0 100 T"});

    // A table of another version is named by its version, not called damaged.
    boxes.clear();
    WriteChangedLfrace(path("vorn/LFRACE.DBF"), {}, [](std::string& bytes) { bytes[0] = 0x30; });
    runVorn("vorn", false);
    EXPECT_EQ(firstLines(), std::vector<std::string>{"LFRACE.DBF in vorn/ could not be read: Table version 0x30 "
                                                     "(the file's first byte) is one this program does not read"});
    EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{"SNA1 100 0 0 100 T"});
  });
}

// Damaged records through the whole import: each is named in its client's
// box and in the notes, or, its FIN unreadable or no client's, once in a box
// of its own and the notes, before the clients' boxes; none adds to a
// figure, the other records are stored as before, and no box or note holds
// a control byte. A deleted damaged record is not read at all.
TEST_F(VornRun, DamagedRecordsAreNamedInTheBoxesAndTheNotesAndAddNothing) {
  using namespace std::string_literals;
  const std::string holds = " holds what no writer puts there: a damaged record, which adds nothing";
  const std::string zeroed = "LFRACE record 7: F_FINQRN \"123<00><00><00><00>\", S_CODE \"<00><00><00>\", BASEAREA \"" +
                             Nuls(4) + "\", S_AREA \"" + Nuls(4) + "\", Q_TRANS \"<00>\", Q_KILOS \"" + Nuls(12) +
                             "\", AINSEASON \"<00>\" hold what no writer puts there: a damaged record, which adds "
                             "nothing";
  const std::vector<std::string> noKnownClient = {"Damaged LFRACE records of no known client, not read",
                                                  "LFRACE record 5: HAK1: AINSEASON \"<01>\"" + holds, zeroed};
  const std::vector<std::string> first = {"Some items not updated for 1234567",
                                          "LFRACE record 1: BCO1: Q_TRANS \"<00>\"" + holds};
  const std::vector<std::string> second = {"Some items not updated for 5555555",
                                           "LFRACE record 3: S_CODE \"S<1B>A\"" + holds};
  scenario([&] {
    storeClient("1234567", "Northern Catch Company");
    storeClient("5555555", "Southern Quota Ltd");
    std::filesystem::create_directory(path("vorn"));
    testing::WriteRawLfrace(path("vorn/LFRACE.DBF"), {},
                            {{"1234567", "BCO", "1", "U", "33244.62"}, {"1234567", "BCO", "1", "A", "86821.00"},
                             {"5555555", "SNA", "1", "C", "1200.50"}, {"5555555", "SNA", "1", "C", "10.00"},
                             {"9999999", "HAK", "1", "A", "7.00"}, {"1234567", "GUR", "1", "A", "9.00"},
                             {"1234567", "TAR", "1", "A", "5.00"}});
    PatchRecords(path("vorn/LFRACE.DBF"), {{0, 27, "\0"s},
                                           {2, 1, "20071001"}, {2, 17, "\x1B"},
                                           {4, 40, "\x01"},
                                           {5, 0, "*"}, {5, 27, "\0"s},
                                           {6, 12, std::string(29, '\0')}});
    runVorn("vorn", true);
    EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{"BCO1 86821 0 0 86821 T"});
    EXPECT_EQ(stockRecords("5555555"), std::vector<std::string>{"SNA1 0 10 0 0 T"});
    EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{noKnownClient, first, second}));
    std::string notes = "\r\n14/12/2026 09:30:15 Update data from Vorn: vorn/\r\n";
    for (const auto* block : {&noKnownClient, &first, &second}) {
      if (block != &noKnownClient) notes += "\r\n";
      for (const std::string& line : *block) notes += line + "\r\n";
    }
    EXPECT_EQ(read("UpdNotes.TXT"), notes);
  });
}

// An LFRACE.DBF of the Vorn system's whose last writes a crash cut short
// after the file grew, ending in records of zeros (one counted, one not):
// the records before them are imported, the counted one is named in the box
// of damaged records of no known client and in the notes, the one past the
// count is not read.
TEST_F(VornRun, RecordsOfZerosThatEndTheTableAreNamedAndTheRowsBeforeThemImported) {
  const std::vector<std::string> damaged = {"Damaged LFRACE records of no known client, not read",
                                            RecordOfZerosNamed(3)};
  scenario([&] {
    storeClient("1234567", "Northern Catch Company");
    std::filesystem::create_directory(path("vorn"));
    WriteLfrace(path("vorn/LFRACE.DBF"),
                {"2008-10-01|1234567|SNA|1||A|1500|T", "2008-10-01|1234567|TAR|1||C|300|T"});
    std::string bytes = read("vorn/LFRACE.DBF");
    const size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    const size_t record = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
    ASSERT_EQ(bytes[4], 2);
    bytes.insert(header + 2 * record, 2 * record, '\0');
    bytes[4] = 3;
    std::ofstream(path("vorn/LFRACE.DBF"), std::ios::binary | std::ios::trunc) << bytes;
    runVorn("vorn", true);
    EXPECT_EQ(stockRecords("1234567"), (std::vector<std::string>{"SNA1 1500 0 0 1500 T", "TAR1 0 300 0 0 T"}));
    EXPECT_EQ(boxes, std::vector<std::vector<std::string>>{damaged});
    std::string notes = "\r\n14/12/2026 09:30:15 Update data from Vorn: vorn/\r\n";
    for (const std::string& line : damaged) notes += line + "\r\n";
    EXPECT_EQ(read("UpdNotes.TXT"), notes + "\r\n");
  });
}

// The program's end at the box of damaged records of no known client stops
// the run before its first client: the notes keep that box, say where the
// run stopped and that its warnings are in them.
TEST_F(VornRun, TheProgramsEndAtTheBoxOfDamagedRecordsOfNoKnownClientNotesThem) {
  const std::string title = "Damaged LFRACE records of no known client, not read";
  const std::string damaged =
      "LFRACE record 1: TAR1: F_FINQRN \"12<01>4567\" holds what no writer puts there: a damaged record, which adds "
      "nothing";
  scenario([&] {
    storeClient("1234567", "Northern Catch Company");
    std::filesystem::create_directory(path("vorn"));
    testing::WriteRawLfrace(path("vorn/LFRACE.DBF"), {},
                            {{"12\x01" "4567", "TAR", "1", "A", "5.00"}, {"1234567", "SNA", "1", "A", "7.00"}});
    const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
    atBox = [&](const std::string& first) {
      if (first == title) queue->postEndingClose(rt::Value());
    };
    answers[title] = 0;  // the end answers the box as cancelled
    runVorn("vorn", false);
    atBox = nullptr;
    EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{{title, damaged}}));
    EXPECT_FALSE(exists("A1234567.dbf")) << "a client was imported after the stop";
    EXPECT_EQ(read("UpdNotes.TXT"), "\r\n14/12/2026 09:30:15 Update data from Vorn: vorn/\r\n" + title + "\r\n" +
                                        damaged + "\r\n"
                                        "The import stopped: the program was asked to end.\r\n"
                                        "Not imported: FIN 1234567 and what follows it\r\n"
                                        "Nothing was imported.\r\n"
                                        "Its warnings are in UpdNotes.TXT.\r\n");
    ExpectTheCloseNext();
    util::TellKeptNews();  // the user stayed in the program
    EXPECT_EQ(boxes.back().front(), "The import stopped: the program was asked to end.");
  });
}

// However the run ends once LFRACE is read, UpdNotes.TXT keeps the box of
// damaged records of no known client right after the run's heading: at its
// end, at a cancel at the first client's "Existing data in file" or a later
// client's, at the program's end at either question (the notes then say
// where it stopped, as at any stop), and when a client's table cannot be
// made.
TEST_F(VornRun, TheNotesKeepTheDamagedRecordsOfNoKnownClientHoweverTheRunEnds) {
  const std::string title = "Damaged LFRACE records of no known client, not read";
  const std::string noted =
      "\r\n14/12/2026 09:30:15 Update data from Vorn: vorn/\r\n" + title +
      "\r\nLFRACE record 1: TAR1: F_FINQRN \"12<01>4567\" holds what no writer puts there: a damaged record, which "
      "adds nothing\r\n";
  const struct {
    const char* what;
    std::vector<int> existingData;  // the answers to "Existing data in file" in turn: 0 cancels
    int endAt;                      // the one of those questions the program's end comes at; 0 none
    bool completes;
  } cases[] = {
      {"the run's end", {1, 1}, 0, true},
      {"a cancel at the first client", {0}, 0, false},
      {"a cancel at the second client", {1, 0}, 0, false},
      {"the program's end at the first client's question", {0}, 1, false},
      {"the program's end at the second client's question", {1, 0}, 2, false},
  };
  const char* const fins[] = {"1234567", "5555555"};
  scenario([&] {
    storeClient("1234567", "Northern Catch Company");
    storeClient("5555555", "Southern Quota Ltd");
    std::filesystem::create_directory(path("vorn"));
    testing::WriteRawLfrace(path("vorn/LFRACE.DBF"), {},
                            {{"12\x01" "4567", "TAR", "1", "A", "5.00"},
                             {"1234567", "SNA", "1", "A", "7.00"},
                             {"5555555", "TAR", "1", "A", "9.00"}});
    const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      storeStocks("1234567", {{"SNA1", 1, 0, 0}});  // so that each client's question is asked
      storeStocks("5555555", {{"TAR1", 1, 0, 0}});
      std::filesystem::remove(path("UpdNotes.TXT"));
      boxes.clear();
      answersInTurn = {{"Existing data in file", c.existingData}};
      int asked = 0;
      atBox = [&](const std::string& first) {
        if (first == "Existing data in file" && ++asked == c.endAt) queue->postEndingClose(rt::Value());
      };
      runVorn("vorn", c.completes);
      atBox = nullptr;
      EXPECT_TRUE(read("UpdNotes.TXT").starts_with(noted)) << read("UpdNotes.TXT");
      EXPECT_EQ(read("UpdNotes.TXT").find(title, noted.size()), std::string::npos) << "noted twice";
      if (c.endAt == 0) continue;
      EXPECT_NE(read("UpdNotes.TXT").find("The import stopped: the program was asked to end.\r\nNot imported: FIN " +
                                          std::string(fins[c.endAt - 1]) + " and what follows it\r\n"),
                std::string::npos)
          << read("UpdNotes.TXT");
      ExpectTheCloseNext();
      util::TellKeptNews();  // the user stayed in the program
      const rt::gui::MainLoopFetch mainLoop;  // back in its main loop: the close is over
      rt::Value mp1, mp2, target;
      while (rt::AppEvent(mp1, mp2, target, rt::Value(0)) != rt::gui::event::kNone) {
      }
    }

    SCOPED_TRACE("a client's table that cannot be made");
    std::filesystem::remove(path("UpdNotes.TXT"));
    std::filesystem::remove(path("A1234567.dbf"));
    std::filesystem::create_directory(path("A1234567.dbf"));
    boxes.clear();
    runVorn("vorn", false);
    const std::vector<std::string> refused = {
        "The stock table A1234567.dbf could not be made from the template ACECC.dbf.", "Not imported: FIN 1234567",
        "Not imported either:", "FIN 5555555"};
    EXPECT_EQ(boxes.size() > 1 ? boxes[1] : std::vector<std::string>{}, refused);
    std::string refusedNoted;
    for (const std::string& line : refused) refusedNoted += line + "\r\n";
    EXPECT_EQ(read("UpdNotes.TXT"), noted + refusedNoted);
  });
}

// A client imported before the run ends early keeps its notes and its
// warning, and the stock window opens for it, however the run ends: a later
// client's table that cannot be made, or the program's end at the box of a
// cancel at a later client (its notes then, without the box or the window).
TEST_F(VornRun, TheClientsImportedBeforeTheRunEndsEarlyKeepTheirNotes) {
  const std::string notes = "\r\n14/12/2026 09:30:15 Update data from Vorn: vorn/\r\n"
                            "Some items not updated for 1234567\r\n" + std::string(kWarningHeading) + "\r\n"
                            "GUR1                 0          40           0\r\n";
  const std::string warned = "Some items not updated for 1234567", cancelled = "The import was cancelled at FIN 5555555";
  scenario([&] {
    storeClient("1234567", "Northern Catch Company");
    storeClient("5555555", "Southern Quota Ltd");
    std::filesystem::create_directory(path("vorn"));
    WriteLfrace(path("vorn/LFRACE.DBF"), {"2008-10-01|1234567|SNA|1||A|100|T", "2008-10-01|5555555|TAR|1||A|9|T"});

    SCOPED_TRACE("the second client's table cannot be made");
    storeStocks("1234567", {{"SNA1", 1, 0, 0}, {"GUR1", 0, 40, 0}});
    std::filesystem::create_directory(path("A5555555.dbf"));
    answers = {{"Start Excel with NotUpdated.csv", 2}};
    runVorn("vorn", false);
    EXPECT_EQ(firstLines(), (std::vector<std::string>{"Existing data in file",
                                                      "The stock table A5555555.dbf could not be made from the "
                                                      "template ACECC.dbf.",
                                                      warned, "Start Excel with NotUpdated.csv"}));
    EXPECT_TRUE(read("UpdNotes.TXT").starts_with(notes)) << read("UpdNotes.TXT");
    EXPECT_EQ(stockRecords("1234567"), (std::vector<std::string>{"GUR1 0 40 0 0 F", "SNA1 100 0 0 100 T"}));
    EXPECT_EQ(stockWindowStarts(1), 1);
    std::filesystem::remove(path("A5555555.dbf"));
    std::filesystem::remove(path("UpdNotes.TXT"));
  });
  scenario([&] {
    SCOPED_TRACE("the program's end at the box of a cancel at the second client");
    storeStocks("1234567", {{"SNA1", 1, 0, 0}, {"GUR1", 0, 40, 0}});
    storeStocks("5555555", {{"TAR1", 1, 0, 0}});
    boxes.clear();
    answersInTurn = {{"Existing data in file", {1, 0}}};
    const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
    atBox = [&](const std::string& first) {
      if (first == cancelled) queue->postEndingClose(rt::Value());
    };
    answers[cancelled] = 0;  // the end answers the box as cancelled
    runVorn("vorn", false);
    atBox = nullptr;
    EXPECT_EQ(firstLines(), (std::vector<std::string>{"Existing data in file", "Existing data in file", cancelled}));
    EXPECT_TRUE(read("UpdNotes.TXT").starts_with(notes)) << read("UpdNotes.TXT");
    EXPECT_EQ(stockWindowStarts(0), 1) << "no window is started once the program ends";
    ExpectTheCloseNext();
  });
}

// A middle client whose table cannot be made, or cancelled at its question,
// ends the run there: its box names it (a refusal) and the clients after it,
// which get nothing; the notes end with that box; the client before it keeps
// its figures, warning, NotUpdated.csv and the stock window.
TEST_F(VornRun, AClientTheRunEndsAtNamesTheClientsAfterItInItsBoxAndTheNotes) {
  const std::string before = "\r\n14/12/2026 09:30:15 Update data from Vorn: vorn/\r\n"
                             "Some items not updated for 1234567\r\n" + std::string(kWarningHeading) + "\r\n"
                             "GUR1                 0          40           0\r\n";
  const struct {
    const char* what;
    bool refused;  // its table cannot be made; else "Existing data in file" cancelled
    std::vector<std::string> box;
  } cases[] = {
      {"a table that cannot be made", true,
       {"The stock table A5555555.dbf could not be made from the template ACECC.dbf.", "Not imported: FIN 5555555",
        "Not imported either:", "FIN 6666666", "FIN 7777777"}},
      {"a cancel", false,
       {"The import was cancelled at FIN 5555555", "Imported before it, with their notes:", "1234567",
        "Not imported either:", "FIN 6666666", "FIN 7777777"}},
  };
  scenario([&] {
    for (const char* fin : {"1234567", "5555555", "6666666", "7777777"}) storeClient(fin, "Client " + std::string(fin));
    std::filesystem::create_directory(path("vorn"));
    WriteLfrace(path("vorn/LFRACE.DBF"), {"2008-10-01|1234567|SNA|1||A|100|T", "2008-10-01|5555555|TAR|1||A|9|T",
                                          "2008-10-01|6666666|TAR|1||A|8|T", "2008-10-01|7777777|HAK|1||A|7|T"});
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      std::filesystem::remove(path("UpdNotes.TXT"));
      std::filesystem::remove_all(path("A5555555.dbf"));
      boxes.clear();
      testing::gStockWindowStarts = 0;
      storeStocks("1234567", {{"SNA1", 1, 0, 0}, {"GUR1", 0, 40, 0}});
      if (c.refused)
        std::filesystem::create_directory(path("A5555555.dbf"));
      else
        storeStocks("5555555", {{"TAR1", 1, 0, 0}});
      answersInTurn = {{"Existing data in file", {1, 0}}};
      answers = {{"Start Excel with NotUpdated.csv", 2}};
      runVorn("vorn", false);
      const auto shown = std::ranges::find(boxes, c.box.front(), [](const auto& box) { return box.front(); });
      EXPECT_EQ(shown == boxes.end() ? std::vector<std::string>{} : *shown, c.box);
      std::string noted;
      for (const std::string& line : c.box) noted += line + "\r\n";
      EXPECT_EQ(read("UpdNotes.TXT"), before + noted);
      EXPECT_EQ(stockRecords("1234567"), (std::vector<std::string>{"GUR1 0 40 0 0 F", "SNA1 100 0 0 100 T"}));
      EXPECT_FALSE(exists("A6666666.dbf")) << "a client after it was imported";
      EXPECT_FALSE(exists("A7777777.dbf")) << "a client after it was imported";
      EXPECT_EQ(read("NotUpdated.csv"),
                "\"Things not updated\"\r\n\"\"\r\n\"FIN\",\"Stock\",\"ACE\",\"Catch\",\"Carry\",\"TAC ACE\"\r\n"
                "\"1234567\",\"GUR1\",0,40,0,0\r\n");
      EXPECT_EQ(stockWindowStarts(1), 1);
    }
  });
}

// A table with deleted records is imported, and the deleted rows add nothing.
TEST_F(VornRun, DeletedRecordsAreNotSummed) {
  scenario([this] {
    storeClient("1234567", "Northern Catch Company");
    std::filesystem::create_directory(path("vorn"));
    constexpr size_t kHeader = 289, kRecord = 41;
    testing::WriteRawLfrace(path("vorn/LFRACE.DBF"), {},
                            {{"1234567", "SNA", "1", "A", "1500.00"}, {"1234567", "TAR", "1", "A", "300.00"},
                             {"1234567", "SNA", "1", "A", "70.00"}, {"1234567", "HAK", "1", "A", "20.00"}});
    std::fstream table(path("vorn/LFRACE.DBF"), std::ios::binary | std::ios::in | std::ios::out);
    for (const size_t deleted : {1, 2}) table.seekp(kHeader + deleted * kRecord), table.put('*');
    table.close();
    runVorn("vorn", true);
    EXPECT_EQ(boxes, std::vector<std::vector<std::string>>{});
    EXPECT_EQ(stockRecords("1234567"), (std::vector<std::string>{"HAK1 20 0 0 20 T", "SNA1 1500 0 0 1500 T"}));
  });
}

// Each sum is rounded once, as its whole-number field is written: 1.50 is 2.
TEST_F(VornRun, ExactSumsAreRoundedOnceAsTheyAreWritten) {
  scenario([this] {
    storeClient("1234567", "Northern Catch Company");
    std::filesystem::create_directory(path("vorn"));
    WriteLfrace(path("vorn/LFRACE.DBF"), ExactSumRows());
    runVorn("vorn", true);
    EXPECT_EQ(stockRecords("1234567"), (std::vector<std::string>{"BCO1 -2 0 0 -2 T", "HAK1 1 2 0 0 T",
                                                                 "SNA1 2 0 0 2 T", "TAR1 11 0 0 11 T"}));
  });
}

// A figure of 13 decimals just below a half is stored as 0, its sum rounded
// once, exactly, to the stored field's decimals; a row of stars is named in the box
// and the notes, and its code, however long, quoted to the stock field's width.
TEST_F(VornRun, ManyDecimalsAreRoundedOnceAndUnreadableRowsAreNamedWithTheirCodeCut) {
  scenario([this] {
    storeClient("1234567", "Northern Catch Company");
    std::filesystem::create_directory(path("vorn"));
    const std::string longArea = std::string(3000, 'L');
    testing::WriteRawLfrace(path("vorn/LFRACE.DBF"), {3, 20, 13, 3000},
                            {{"1234567", "SNA", "1", "A", "0.4999999999995"},
                             {"1234567", "TAR", "1", "A", "1.5"},
                             {"1234567", "TAR", "1", "C", "2.4999999999999"},
                             {"1234567", "HAK", "1", "S", "0.5000000000001", false},
                             {"1234567", "GUR", "1", "A", "123456.4999999999999"},
                             {"1234567", "SNA", longArea, "A", "********************"}});
    runVorn("vorn", true);
    EXPECT_EQ(stockRecords("1234567"), (std::vector<std::string>{"GUR1 123456 0 0 123456 T", "HAK1 -1 0 0 0 T",
                                                                 "SNA1 0 0 0 0 T", "TAR1 2 2 0 2 T"}))
        << "never rounded first to a double's 15 digits or to fewer decimals";
    const std::string named =
        "LFRACE record 6: SNALLLLLLL... (2993 more characters): Q_KILOS \"********************\" is unreadable: it "
        "is not a number";
    EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{{"Some items not updated for 1234567", named}}));
    EXPECT_EQ(read("UpdNotes.TXT"), "\r\n14/12/2026 09:30:15 Update data from Vorn: vorn/\r\n"
                                    "Some items not updated for 1234567\r\n" + named + "\r\n");
  });
}

// A table whose Q_KILOS is text, or whose bytes do not match its header, is
// refused in a box naming the file and why, before any client's table is
// opened: the stored figures stay, no notes, no restart.
TEST_F(VornRun, ATableThatCannotBeReadStopsTheRunBeforeAnythingIsWritten) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> write;
    const char* told;
  } cases[] = {
      {"Q_KILOS as text", [](const std::string& file) { WriteTypedLfrace(file, {"Q_KILOS", "C", 12, 0}); },
       "LFRACE.DBF field Q_KILOS is of type C (text), not N (number): its rows were not read"},
      {"a count past the file's end",
       [](const std::string& file) {
         WriteDamagedLfrace(file, [](std::string& bytes) { bytes[4] = '\xE8', bytes[5] = '\x03'; });
       },
       "LFRACE.DBF does not match its header (the header counts 1000 records, but the file holds only 2): its rows "
       "were not read"},
  };
  scenario([&] {
    storeClient("1234567", "Northern Catch Company");
    storeStocks("1234567", {{"SNA1", 500, 20, 10}});
    std::filesystem::create_directory(path("vorn"));
    for (const auto& c : cases) {
      c.write(path("vorn/LFRACE.DBF"));
      boxes.clear();
      runVorn("vorn", false);
      EXPECT_EQ(boxes, std::vector<std::vector<std::string>>{{c.told}}) << c.what;
      EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{"SNA1 500 20 10 0 T"}) << c.what;
      EXPECT_FALSE(exists("UpdNotes.TXT")) << c.what;
      std::filesystem::remove(path("vorn/LFRACE.DBF"));
    }
  });
  EXPECT_EQ(stockWindowStarts(0), 0);
}

// 1,100 rows left out: the box and the notes name the first thousand and count the rest.
TEST_F(VornRun, TheRowsLeftOutAreNamedUpToAThousand) {
  scenario([this] {
    storeClient("1234567", "Northern Catch Company");
    std::filesystem::create_directory(path("vorn"));
    WriteLfrace(path("vorn/LFRACE.DBF"), std::vector<std::string>(1100, "2008-10-01|1234567|SNA|1||A|111111|T"));
    PatchEveryKilos(path("vorn/LFRACE.DBF"), "111111", "nan");
    runVorn("vorn", true);
    ASSERT_EQ(boxes.size(), 1u);
    const std::vector<std::string>& box = boxes[0];
    ASSERT_EQ(box.size(), 1002u);
    EXPECT_EQ(box[0], "Some items not updated for 1234567");
    EXPECT_EQ(box[1], "LFRACE record 1: SNA1: Q_KILOS \"nan\" is unreadable: it is not a number");
    EXPECT_EQ(box[1000], "LFRACE record 1000: SNA1: Q_KILOS \"nan\" is unreadable: it is not a number");
    EXPECT_EQ(box[1001], "... and 100 more");
    std::string expected = "\r\n14/12/2026 09:30:15 Update data from Vorn: vorn/\r\n";
    for (const std::string& line : box) expected += line + "\r\n";
    EXPECT_EQ(read("UpdNotes.TXT"), expected);
    EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{});
  });
}

}  // namespace
}  // namespace client
