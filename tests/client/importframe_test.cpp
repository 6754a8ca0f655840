// What the imports share, driven through the two CSV imports: the
// "Existing data in file" choice, the LUPD marks over two runs, the import
// carry rule, the client lookup and its "Add", a stop that leaves the
// template in place, the notes of a run, a table another reader reads, and a
// run killed at any write.

#include "client/importframe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <set>
#include <thread>

#include "client/clientchoice.h"
#include "client/datafile.h"
#include "client/fishserveimport.h"
#include "client/registrationfile.h"
#include "client/spreadsheetimport.h"
#include "library/util/prompts.h"
#include "library/util/keptnews.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/os/file.h"
#include "tests/client/dbfpeer.h"
#include "tests/client/endatwrite.h"
#include "tests/client/importfolder.h"
#include "tests/client/tableholder.h"
#include "tests/support/await.h"
#include "tests/support/childprocess.h"

namespace client {
namespace {

using Records = std::vector<std::string>;
using testing::FishServeText;
using testing::SheetText;

// What a numeric field of a width and decimals holds: the number as the
// engine writes it, rounded, within the width; never NaN or infinity.
TEST(NumericFieldSize, HoldsWhatTheEngineWritesWithoutAsterisks) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    NumericFieldSize size;
    bool holds;
  } cases[] = {
      {9999999999, {10, 0}, true},   {10000000000, {10, 0}, false},  {-999999999, {10, 0}, true},
      {-1000000000, {10, 0}, false}, {9999999999.4, {10, 0}, true},  {9999999999.5, {10, 0}, false},
      {1500.5, {10, 0}, true},       {999999999.99, {12, 2}, true},  {999999999.995, {12, 2}, false},
      {1e300, {12, 2}, false},       {nan, {10, 0}, false},          {inf, {10, 0}, false},
      {-inf, {10, 0}, false},        {0, {1, 0}, true},              {5, {0, 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.size.holds(c.value), c.holds) << c.value << " in " << c.size.width << "." << c.size.decimals;
}

// What a message says of a figure left out: the value in plain digits, the
// code whole up to the STOCK field's 10 characters, control bytes shown.
TEST(UnfitFigure, TheValueInPlainDigits) {
  const struct {
    double value;
    const char* said;
    std::string code = "SNA1";
  } cases[] = {
      {12000000000, "SNA1: ACE 12000000000 does not fit"},
      {-1000000000, "SNA1: ACE -1000000000 does not fit"},
      {9999999999.5, "SNA1: ACE 9999999999.5 does not fit"},
      {1e300, "SNA1: ACE 1e+300 does not fit"},
      {std::numeric_limits<double>::quiet_NaN(), "SNA1: ACE nan is not a finite number"},
      {-std::numeric_limits<double>::infinity(), "SNA1: ACE -inf is not a finite number"},
      {12000000000, "ABCDEFGHIJ: ACE 12000000000 does not fit", "ABCDEFGHIJ"},
      // A control byte, which no box or note holds, as its code.
      {12000000000, "B<1B>O1: ACE 12000000000 does not fit", "B\x1BO1"},
      {12000000000, "<00><00><00><00><00><00><00><00><00><00>... (2 more characters): ACE 12000000000 does not fit",
       std::string(12, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(UnfitFigure(c.code, "ACE", c.value), c.said);
}

// Why a code is refused, true for each kind of character it holds: one no
// Windows-1252 byte holds (or one of the bytes it leaves undefined) for the
// program's encoding; a control byte, which Windows-1252 does hold, because a
// code is printable text.
TEST(UnstorableCodeNote, TheReasonIsTrueForEachKindOfCharacter) {
  const std::string kept = "the program keeps its text in Windows-1252", printable = "a code must be printable text";
  const struct {
    std::vector<rt::UnstorableCharacter> changed;
    std::string said;
  } cases[] = {
      {{{0x2192}}, "the character U+2192, which a stock code cannot hold (" + kept + ")"},
      {{{0x0101, 'a', 0x0304}},
       "the character a with a macron (U+0101), which a stock code cannot hold (" + kept + ")"},
      {{{0x81}}, "the character U+0081, which a stock code cannot hold (" + kept + ")"},
      {{{0x01}}, "the character U+0001, which a stock code cannot hold (" + printable + ")"},
      {{{0x09}, {0x1B}, {0x1A}, {0x7F}},
       "the characters U+0009, U+001B, U+001A, U+007F, which a stock code cannot hold (" + printable + ")"},
      {{{0x2192}, {0x01}},
       "the characters U+2192, U+0001, which a stock code cannot hold (" + kept + "; " + printable + ")"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnstorableCodeNote(c.changed), "its stock code holds " + c.said);
}

// A file of millions of rows left out is not held twice: the lines past the
// first thousand are counted.
TEST(NamedRows, TheLinesPastTheMostAreCounted) {
  NamedRows named;
  EXPECT_TRUE(named.empty());
  for (size_t i = 1; i <= kMostNamedRows + 2; ++i) named.add("Line " + std::to_string(i));
  const std::vector<std::string> lines = named.lines();
  ASSERT_EQ(lines.size(), kMostNamedRows + 1);
  EXPECT_EQ(lines[kMostNamedRows - 1], "Line " + std::to_string(kMostNamedRows));
  EXPECT_EQ(lines.back(), "... and 2 more");
}

class ImportFrame : public testing::ImportFolder {
 protected:
  // Two FishServe files, of client 1234567, whose GUR1 they leave untouched,
  // and of 7654321, set up with data when `secondKnown`, then the files
  // `after`; the first client's question about its data answered "Leave it";
  // no notes, box or stock window yet.
  void chooseALaterClient(bool secondKnown, const std::vector<std::string>& after = {}) {
    storeClient("1234567", "Northern Catch Company");
    storeStocks("1234567", {{"GUR1", 0, 40, 0}});
    if (secondKnown) {
      storeClient("7654321", "Southern Quota Ltd");
      storeStocks("7654321", {{"TAR1", 5, 0, 0}});
    }
    std::filesystem::remove(path("UpdNotes.TXT"));
    boxes.clear();
    testing::gStockWindowStarts = 0;
    answersInTurn = {{"Existing data in file", {1, 0}}};
    chosen = {file("one.csv", FishServeText("1234567", "SNA1,1 Oct 2008,30,1000,300\r\n")),
              file("two.csv", FishServeText("7654321", "TAR1,1 Oct 2008,30,1000,300\r\n"))};
    chosen.insert(chosen.end(), after.begin(), after.end());
  }

  // When the client's table and its index are there, the index reaches every
  // record once, in STOCK order, and finds each by its own key. A writer that
  // is gone may have left writes a power loss would have torn: the open, which
  // can write, rebuilds such an index first.
  void expectIndexAgrees(const std::string& fin, const std::string& where) {
    const std::string table = path("A" + fin);
    if (!exists("A" + fin + ".dbf") || !exists("A" + fin + ".ntx")) return;
    const int current = rt::Select();
    ASSERT_TRUE(rt::DbUseArea(true, {}, table, "PEEK", true, false)) << where;
    ASSERT_TRUE(rt::OrdListAdd(table)) << where;
    std::set<long> reached;
    std::string previous;
    for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) {
      const std::string stock = rt::FieldGet(rt::FieldPos("STOCK")).textOr("");
      EXPECT_TRUE(reached.insert(rt::RecNo()).second) << where << ": record " << rt::RecNo() << " twice";
      EXPECT_LE(previous, stock) << where;
      previous = stock;
    }
    EXPECT_EQ(size_t(rt::LastRec()), reached.size()) << where;
    for (long record : reached) {
      rt::DbGoto(record);
      const rt::Value stock = rt::FieldGet(rt::FieldPos("STOCK"));
      EXPECT_TRUE(rt::DbSeek(stock)) << where << ": " << stock.textOr("");
      EXPECT_EQ(rt::RecNo(), record) << where;
    }
    rt::DbCloseArea();
    rt::DbSelectArea(rt::Value(current));
  }
};

// Esc, the box's Cancel and its close answer 0: the import ends there, the
// table as it was and no notes written.
TEST_F(ImportFrame, ExistingDataIsKeptOnLeaveGoesOnEraseAndACancelEndsTheImportWithTheTableAsItWas) {
  const Records warning = {"WARNING - Some items not updated for 1234567", kWarningHeading,
                           "GUR1                 0          40           0"};
  const struct {
    int answer;
    Records records;
    std::vector<Records> boxesAfter;  // after the question
    bool noted;
  } cases[] = {
      {1, {"BCO2 80 10 0 0 T", "GUR1 0 40 0 0 F", "HAK1 1200 0 0 0 F", "SNA1 1000 500 100 30 T"}, {warning}, true},
      {0,
       {"GUR1 0 40 0 0 T", "HAK1 1200 0 0 0 T", "SNA1 100 500 400 0 T"},
       {{"The import was cancelled at FIN 1234567"}},
       false},
      {2, {"BCO2 80 10 0 0 T", "SNA1 1000 300 0 30 T"}, {}, true},
  };
  storeClient("1234567", "Northern Catch Company");
  chosen = {file("report.csv", FishServeText("1234567", "SNA1,1 Oct 2008,30,1000,300\r\nBCO2,1 Oct 2008,0,80,10\r\n"))};
  for (const auto& c : cases) {
    storeStocks("1234567", {{"SNA1", 100, 500, 400}, {"GUR1", 0, 40, 0}, {"HAK1", 1200, 0, 0}});
    std::filesystem::remove(path("UpdNotes.TXT"));
    boxes.clear();
    answers = {{"Existing data in file", c.answer}};
    FishServeData();
    EXPECT_EQ(stockRecords("1234567"), c.records) << c.answer;
    std::vector<Records> expected = {{"Existing data in file"}};
    expected.insert(expected.end(), c.boxesAfter.begin(), c.boxesAfter.end());
    EXPECT_EQ(boxes, expected) << c.answer;
    EXPECT_EQ(exists("UpdNotes.TXT"), c.noted) << c.answer;
    EXPECT_TRUE(templateBackFor("1234567"));
    std::filesystem::remove(path("A1234567.dbf"));
  }
}

TEST_F(ImportFrame, AnEmptyTableIsNotAskedAboutAndASecondRunClearsTheMarksOfTheFirst) {
  storeClient("8765432", "Southern Quota Ltd");
  chosen = {file("sheet.csv", SheetText("8765432", "SNA1,1000,0,150\r\nBCO2,80,10\r\n"))};
  SpreadsheetData();
  EXPECT_EQ(boxes, std::vector<Records>{}) << "no question for the new, empty table";
  EXPECT_EQ(stockRecords("8765432"), (Records{"BCO2 80 10 0 0 T", "SNA1 1000 0 100 0 T"}))
      << "a carry of 150 is cut to a tenth of the ACE, whatever STOCKS allows";

  chosen = {file("sheet.csv", SheetText("8765432", "SNA1,900,50,20,5\r\n\r\nBCO2,1,1\r\n"))};
  SpreadsheetData();
  EXPECT_EQ(stockRecords("8765432"), (Records{"BCO2 80 10 0 0 F", "SNA1 900 50 20 5 T"}));
  EXPECT_EQ(boxes, (std::vector<Records>{{"Existing data in file"},
                                         {"Lines excluded from file for 8765432",
                                          "Line 4: (an empty line) (fewer than 3 cells: the stock rows end here)",
                                          "Line 5: BCO2,1,1"},
                                         {"WARNING - Some items not updated for 8765432", kWarningHeading,
                                          "BCO2                80          10           0"}}))
      << "the row after the blank line is not read, and named";
  EXPECT_EQ(stockWindowStarts(2), 2);
}

TEST_F(ImportFrame, AnUnknownFinIsAddedOnAddAndCancelOrEscStopsTheRun) {
  chosen = {file("report.csv", FishServeText("1234567", "SNA1,1 Oct 2008,30,1000,300\r\n"))};
  for (int answer : {1, 0}) {
    answers = {{"FIN :1234567 not set up", answer}};
    FishServeData();
    EXPECT_EQ(firstLines().back(), "FIN :1234567 not set up");
    EXPECT_EQ(clients(), Records{});
    EXPECT_FALSE(exists("A1234567.dbf"));
  }
  storeClient("1234560", "A FIN that begins alike");
  answers = {{"FIN :1234567 not set up", 2}};
  FishServeData();
  EXPECT_EQ(clients(), (Records{"1234560|A FIN that begins alike", "1234567|Northern Catch Company"}));
  EXPECT_EQ(stockRecords("1234567"), Records{"SNA1 1000 300 0 30 T"});
  EXPECT_EQ(stockWindowStarts(1), 1) << "only the run that ended restarts the stock window";
}

TEST_F(ImportFrame, AClientThatCannotBeAddedStopsTheRunWithAMessage) {
  chosen = {file("sheet.csv", SheetText("8765432", "SNA1,1000,0\r\nHAK1,5,0\r\n"))};
  answers = {{"FIN :8765432 not set up", 2}};
  {
    const testing::Holder holder(path("CLIENTS"), "flock");
    SpreadsheetData();
  }
  EXPECT_EQ(firstLines(), (Records{"FIN :8765432 not set up", "FIN 8765432 could not be added to the clients"}));
  EXPECT_EQ(clients(), Records{});
  EXPECT_FALSE(exists("A8765432.dbf"));
  EXPECT_FALSE(exists("UpdNotes.TXT"));
  EXPECT_EQ(stockWindowStarts(0), 0);
}

// A cancel at a later client ends the run there; the clients imported before
// it keep their data and still get their warnings, notes and the stock window,
// and the box says which were imported.
TEST_F(ImportFrame, ACancelAtALaterClientKeepsWhatTheEarlierClientsGot) {
  const struct {
    const char* how;
    bool secondKnown;  // the second file's client is set up, with data: its question is cancelled
    Records boxes;
  } cases[] = {
      {"Cancel at not set up", false, {"Existing data in file", "FIN :7654321 not set up"}},
      {"Esc at Existing data", true, {"Existing data in file", "Existing data in file"}},
  };
  for (const auto& c : cases) {
    chooseALaterClient(c.secondKnown);
    answers = {{"FIN :7654321 not set up", 1}};
    FishServeData();
    Records expected = c.boxes;
    expected.insert(expected.end(), {"The import was cancelled at FIN 7654321",
                                     "WARNING - Some items not updated for 1234567"});
    EXPECT_EQ(firstLines(), expected) << c.how;
    EXPECT_EQ(boxes.size() > 2 ? boxes[2] : Records{},
              (Records{"The import was cancelled at FIN 7654321", "Imported before it, with their notes:", "1234567"}))
        << c.how;
    EXPECT_EQ(stockRecords("1234567"), (Records{"GUR1 0 40 0 0 F", "SNA1 1000 300 0 30 T"})) << c.how;
    EXPECT_EQ(stockRecords("7654321"), c.secondKnown ? Records{"TAR1 5 0 0 0 T"} : Records{}) << c.how;
    const std::string notes = read("UpdNotes.TXT");
    EXPECT_NE(notes.find("File :" + path("one.csv") + "WARNING - Some items not updated for 1234567"),
              std::string::npos) << c.how;
    EXPECT_EQ(notes.find("two.csv"), std::string::npos) << c.how;
    EXPECT_EQ(stockWindowStarts(1), 1) << c.how;
    EXPECT_TRUE(templateBackFor("1234567")) << c.how;
  }
}

// The main window's close answers a later client's question: the client
// before it keeps its figures and gets its warnings in the notes, which say
// where the run stopped and what it did not reach; the box that says so
// waits until the user stays in the program.
TEST_F(ImportFrame, TheProgramsEndAtALaterClientsQuestionNotesWhatTheEarlierClientsGot) {
  const struct {
    const char* question;
    bool secondKnown;  // the second file's client is set up, with data
  } questions[] = {{"FIN :7654321 not set up", false}, {"Existing data in file", true}};
  const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
  for (const auto& q : questions) {
    chooseALaterClient(q.secondKnown, {file("three.csv", FishServeText("1234567", "HAK1,1 Oct 2008,30,1000,300\r\n"))});
    int asked = 0;
    atBox = [&](const std::string& first) {
      if (first == q.question && ++asked == (q.secondKnown ? 2 : 1)) queue->postEndingClose(rt::Value());
    };
    answers = {{"FIN :7654321 not set up", 0}};  // the end's answer: cancelled
    FishServeData();
    atBox = nullptr;
    EXPECT_EQ(stockRecords("1234567"), (Records{"GUR1 0 40 0 0 F", "SNA1 1000 300 0 30 T"})) << q.question;
    EXPECT_EQ(stockRecords("7654321"), q.secondKnown ? Records{"TAR1 5 0 0 0 T"} : Records{}) << q.question;
    EXPECT_EQ(boxes.back().front(), q.question) << q.question << ": a box came while the close waited";
    const std::string notes = read("UpdNotes.TXT");
    EXPECT_NE(notes.find("WARNING - Some items not updated for 1234567"), std::string::npos) << q.question << notes;
    EXPECT_NE(notes.find("The import stopped: the program was asked to end.\r\nNot imported: the file " +
                         path("two.csv") + " and what follows it\r\nNot imported either:\r\n" +
                         path("three.csv") + "\r\nWhat came before it was imported and saved.\r\n"
                         "Its warnings are in UpdNotes.TXT.\r\n"),
              std::string::npos)
        << q.question << notes;
    {
      const rt::gui::MainLoopFetch mainLoop;
      rt::Value mp1, mp2, target;
      EXPECT_EQ(rt::AppEvent(mp1, mp2, target, rt::Value(0)), rt::gui::event::kClose) << q.question;
      util::TellKeptNews();  // the user stayed in the program
      rt::AppEvent(mp1, mp2, target, rt::Value(0));  // the close is over: the next one is taken anew
    }
    EXPECT_EQ(boxes.back().front(), "The import stopped: the program was asked to end.") << q.question;
    EXPECT_EQ(stockWindowStarts(1), 1) << q.question;
  }
}

// The lines of a box as the notes keep them.
std::string Noted(const Records& box) {
  std::string noted;
  for (const std::string& line : box) noted += line + "\r\n";
  return noted;
}

// A file the run refuses, or a client of it whose table it cannot make or
// which it cannot add, ends the run there: the box gives the reason as it
// always did, then names the file, then the files chosen after it, which are
// not imported (none after a single file); the notes end with that box
// whether files came before it or not (none of a single file refused). The
// files before it keep their figures and get the stock window.
TEST_F(ImportFrame, AFileRefusedNamesItselfAndTheFilesChosenAfterItInItsBoxAndTheNotes) {
  const std::string fishServeHeading = "\r\n14/12/2026 09:30:15 Update data from FishServe CSV File \r\n";
  const std::string sheetHeading = "\r\n14/12/2026 09:30:15 Update data from Spreadsheet CSV File \r\n";
  const std::string one = file("one.csv", FishServeText("1234567", "SNA1,1 Oct 2008,30,1000,300\r\n"));
  const std::string three = file("three.csv", FishServeText("7777777", "TAR1,1 Oct 2008,0,9,1\r\n"));
  const std::string four = file("four.csv", FishServeText("8888888", "HAK1,1 Oct 2008,0,8,1\r\n"));
  const std::string hello = file("hello.csv", "Hello\r\n"), missing = path("missing.csv");
  const std::string two = file("two.csv", FishServeText("5555555", "TAR1,1 Oct 2008,0,9,1\r\n"));
  std::string arrowName = FishServeText("6666666", "TAR1,1 Oct 2008,0,9,1\r\n");
  arrowName.replace(arrowName.find("Northern Catch Company"), 22, "Cr\xC3\xA8me \xE2\x86\x92 Ltd");
  const std::string named = file("named.csv", arrowName);
  const std::string sheetOne = file("sone.csv", SheetText("8765432", "SNA1,1000,300\r\nHAK1,5,0\r\n"));
  const std::string sheetBad = file("sbad.csv", "Hello\r\n");
  const std::string sheetThree = file("sthree.csv", SheetText("8888888", "TAR1,9,1\r\nHAK1,5,0\r\n"));
  std::filesystem::create_directory(path("folder"));
  const Records notStandard = {"Not in standard form", "First line needs to contain 'ACE Register Report'",
                               "It is Hello"};
  const Records unread = {"Couldn't read file", "If you have it Open in Excel - please close it", "Then Try again"};
  const auto plus = [](Records box, const Records& more) {
    box.insert(box.end(), more.begin(), more.end());
    return box;
  };
  const struct {
    const char* what;
    bool fishServe;
    std::vector<std::string> chosen;
    Records box;          // the box that ends the run
    bool importedBefore;  // one.csv (sone.csv, of 8765432) comes before the file refused
    bool noted;           // the run writes notes
  } cases[] = {
      {"a later file that cannot be read", true, {one, missing, three},
       plus(unread, {"Not imported: the file " + missing, "Not imported either:", three}), true, true},
      {"a later file not in standard form, two after it", true, {one, hello, three, four},
       plus(notStandard, {"Not imported: the file " + hello, "Not imported either:", three, four}), true, true},
      {"a later file refused by name", true, {one, path("folder"), three},
       {"Not imported: " + path("folder"), "It is a folder, not a file", "Not imported either:", three}, true, true},
      {"a later client whose table cannot be made", true, {one, two, three},
       {"The stock table A5555555.dbf could not be made from the template ACECC.dbf.",
        "Not imported: the file " + two, "Not imported either:", three},
       true, true},
      {"a later new client whose name the program cannot keep", true, {one, named, three},
       {"FIN 6666666 was not added to the clients: its name in the file holds the character U+2192, which the "
        "program cannot keep (it keeps its text in Windows-1252).",
        "Change the name in the file, or set the client up first in Setup FIN.", "The import stops here",
        "Not imported: the file " + named, "Not imported either:", three},
       true, true},
      {"the first file refused", true, {hello, one, three},
       plus(notStandard, {"Not imported: the file " + hello, "Not imported either:", one, three}), false, true},
      {"the first file unread", true, {missing, three},
       plus(unread, {"Not imported: the file " + missing, "Not imported either:", three}), false, true},
      {"a single file refused", true, {hello}, plus(notStandard, {"Not imported: the file " + hello}), false, false},
      {"a single file unread", true, {missing}, plus(unread, {"Not imported: the file " + missing}), false, false},
      {"a later sheet not in standard form", false, {sheetOne, sheetBad, sheetThree},
       {"Not in standard form", "First line needs to be FIN,Name",
        "Second line is headers'Stock,ACE,Catch,Carry,TACCACE'",
        "Third and subsequent lines contain Stock,ACE,Catch,Carry,TACCACE",
        "Carry and TACCACE column may be left blank", "Not imported: the file " + sheetBad, "Not imported either:",
        sheetThree},
       true, true},
  };
  for (const char* fin : {"1234567", "5555555", "7777777", "8888888", "8765432"}) storeClient(fin, "Client");
  std::filesystem::create_directory(path("A5555555.dbf"));
  answers["FIN :6666666 not set up"] = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* table : {"A1234567.dbf", "A8765432.dbf", "A7777777.dbf", "A8888888.dbf", "UpdNotes.TXT"})
      std::filesystem::remove(path(table));
    boxes.clear();
    const int startsBefore = stockWindowStarts(0);
    chosen = c.chosen;
    c.fishServe ? FishServeData() : SpreadsheetData();
    EXPECT_EQ(boxes.empty() ? Records{} : boxes.back(), c.box);
    const Records before =
        c.fishServe ? Records{"SNA1 1000 300 0 30 T"} : Records{"HAK1 5 0 0 0 T", "SNA1 1000 300 0 0 T"};
    EXPECT_EQ(stockRecords(c.fishServe ? "1234567" : "8765432"), c.importedBefore ? before : Records{});
    EXPECT_FALSE(exists("A7777777.dbf")) << "a file after it was imported";
    EXPECT_FALSE(exists("A8888888.dbf")) << "a file after it was imported";
    const std::string heading = c.fishServe ? fishServeHeading : sheetHeading;
    const std::string noted = !c.importedBefore ? ""
                              : c.fishServe     ? "File :" + one + "\r\n"
                                                : "File: " + sheetOne + "  \r\n";
    EXPECT_EQ(read("UpdNotes.TXT"), c.noted ? heading + noted + Noted(c.box) : "");
    EXPECT_EQ(stockWindowStarts(startsBefore + (c.importedBefore ? 1 : 0)), startsBefore + (c.importedBefore ? 1 : 0));
  }
}

// A cancel at a client's question is the user's own, but a "Cancel" at
// "not set up" may be meant for that client alone: the files chosen after
// it are named as not imported, in a box (after that question too) and in
// the notes, as at a refusal; a single file cancelled there is told of by
// the question alone, as before.
TEST_F(ImportFrame, ACancelNamesTheFilesChosenAfterItInItsBoxAndTheNotes) {
  const std::string heading = "\r\n14/12/2026 09:30:15 Update data from FishServe CSV File \r\n";
  const struct {
    const char* how;
    bool atFirst;      // the first file's question, else the second's
    bool known;        // that file's client is set up with data: Esc at "Existing data in file"
    Records box;       // the box after the question, "three" and "four" standing for their paths
  } cases[] = {
      {"Cancel at the first file's not set up", true, false,
       {"The import was cancelled at FIN 1234567", "Not imported either:", "two", "three"}},
      {"Esc at the first file's Existing data", true, true,
       {"The import was cancelled at FIN 1234567", "Not imported either:", "two", "three"}},
      {"Cancel at a later file's not set up", false, false,
       {"The import was cancelled at FIN 7654321", "Imported before it, with their notes:", "1234567",
        "Not imported either:", "three"}},
      {"Esc at a later file's Existing data", false, true,
       {"The import was cancelled at FIN 7654321", "Imported before it, with their notes:", "1234567",
        "Not imported either:", "three"}},
  };
  storeClient("7777777", "Not Reached Ltd");
  const std::string three = file("three.csv", FishServeText("7777777", "HAK1,1 Oct 2008,0,8,1\r\n"));
  // In this order, each client the question is of is set up or not as the case needs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    for (const char* table : {"A1234567.dbf", "A7654321.dbf"}) std::filesystem::remove(path(table));
    if (c.atFirst) {
      if (c.known) {
        storeClient("1234567", "Northern Catch Company");
        storeStocks("1234567", {{"GUR1", 0, 40, 0}});
      }
      chosen = {file("one.csv", FishServeText("1234567", "SNA1,1 Oct 2008,30,1000,300\r\n")),
                file("two.csv", FishServeText("7654321", "TAR1,1 Oct 2008,30,1000,300\r\n")), three};
      boxes.clear();
      std::filesystem::remove(path("UpdNotes.TXT"));
      testing::gStockWindowStarts = 0;
      answersInTurn = {{"Existing data in file", {0}}};
    } else {
      chooseALaterClient(c.known, {three});
    }
    answers = {{"FIN :1234567 not set up", 1}, {"FIN :7654321 not set up", 1}};
    FishServeData();
    Records box = c.box;
    for (std::string& line : box)
      if (line == "two" || line == "three") line = path(line + ".csv");
    const auto shown = std::ranges::find(boxes, box.front(), [](const Records& b) { return b.front(); });
    EXPECT_EQ(shown == boxes.end() ? Records{} : *shown, box);
    EXPECT_FALSE(exists("A7777777.dbf")) << "a file after it was imported";
    const std::string notes = read("UpdNotes.TXT");
    if (c.atFirst) {
      EXPECT_EQ(notes, heading + Noted(box));
      EXPECT_EQ(stockWindowStarts(0), 0);
    } else {
      EXPECT_TRUE(notes.ends_with(Noted(box))) << notes;
      EXPECT_NE(notes.find("File :" + path("one.csv") + "WARNING - Some items not updated for 1234567"),
                std::string::npos) << notes;
      EXPECT_EQ(stockWindowStarts(1), 1);
    }
  }
  SCOPED_TRACE("a single file cancelled at not set up");
  boxes.clear();
  std::filesystem::remove(path("UpdNotes.TXT"));
  chosen = {file("one.csv", FishServeText("2222222", "SNA1,1 Oct 2008,30,1000,300\r\n"))};
  FishServeData();
  EXPECT_EQ(boxes, std::vector<Records>{{"FIN :2222222 not set up"}});
  EXPECT_FALSE(exists("UpdNotes.TXT"));
}

// The program's end answers the box that ends a run early, or the first
// file's question with files after it: the notes still name the files not
// imported (the box as it showed, or the stop's lines), and no stock window
// is started while the program ends.
TEST_F(ImportFrame, TheProgramsEndAtTheBoxThatEndsARunEarlyStillNotesTheFilesNotImported) {
  const std::string heading = "\r\n14/12/2026 09:30:15 Update data from FishServe CSV File \r\n";
  const Records unread = {"Couldn't read file", "If you have it Open in Excel - please close it", "Then Try again"};
  const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
  const auto endAt = [&](const std::string& first, int turn) {
    int seen = 0;
    atBox = [&queue, first, turn, seen](const std::string& shown) mutable {
      if (shown == first && ++seen == turn) queue->postEndingClose(rt::Value());
    };
    answers[first] = 0;  // the end answers the box as cancelled
  };
  const auto closeTaken = [] {
    const rt::gui::MainLoopFetch mainLoop;
    rt::Value mp1, mp2, target;
    EXPECT_EQ(rt::AppEvent(mp1, mp2, target, rt::Value(0)), rt::gui::event::kClose);
  };
  const auto closeOver = [] {
    const rt::gui::MainLoopFetch mainLoop;
    rt::Value mp1, mp2, target;
    while (rt::AppEvent(mp1, mp2, target, rt::Value(0)) != rt::gui::event::kNone) {
    }
  };
  storeClient("1234567", "Northern Catch Company");
  storeClient("7777777", "Not Reached Ltd");
  const std::string one = file("one.csv", FishServeText("1234567", "SNA1,1 Oct 2008,30,1000,300\r\n"));
  const std::string three = file("three.csv", FishServeText("7777777", "HAK1,1 Oct 2008,0,8,1\r\n"));
  const std::string missing = path("missing.csv");
  {
    SCOPED_TRACE("at the box of a later file that cannot be read");
    chosen = {one, missing, three};
    endAt("Couldn't read file", 1);
    FishServeData();
    const Records box = {unread[0], unread[1], unread[2], "Not imported: the file " + missing, "Not imported either:",
                         three};
    EXPECT_EQ(boxes, std::vector<Records>{box});
    EXPECT_EQ(read("UpdNotes.TXT"), heading + "File :" + one + "\r\n" + Noted(box));
    EXPECT_EQ(stockRecords("1234567"), Records{"SNA1 1000 300 0 30 T"});
    EXPECT_FALSE(exists("A7777777.dbf"));
    closeTaken();
    util::TellKeptNews();  // the user stayed in the program
    closeOver();
    EXPECT_EQ(boxes.size(), 1u) << "a box came after the end";
    EXPECT_EQ(stockWindowStarts(0), 0);
  }
  {
    SCOPED_TRACE("at the box of the first file, which cannot be read");
    std::filesystem::remove(path("A1234567.dbf"));
    std::filesystem::remove(path("UpdNotes.TXT"));
    boxes.clear();
    chosen = {missing, one, three};
    endAt("Couldn't read file", 1);
    FishServeData();
    const Records box = {unread[0], unread[1], unread[2], "Not imported: the file " + missing, "Not imported either:",
                         one, three};
    EXPECT_EQ(boxes, std::vector<Records>{box});
    EXPECT_EQ(read("UpdNotes.TXT"), heading + Noted(box));
    EXPECT_FALSE(exists("A1234567.dbf"));
    closeTaken();
    closeOver();
  }
  {
    SCOPED_TRACE("at the box of a cancel at a later client");
    chooseALaterClient(true, {three});
    endAt("The import was cancelled at FIN 7654321", 1);
    FishServeData();
    const Records box = {"The import was cancelled at FIN 7654321", "Imported before it, with their notes:",
                         "1234567", "Not imported either:", three};
    EXPECT_EQ(boxes.back(), box);
    const std::string notes = read("UpdNotes.TXT");
    EXPECT_TRUE(notes.ends_with("WARNING - Some items not updated for 1234567\r\n" + std::string(kWarningHeading) +
                                "\r\nGUR1                 0          40           0\r\n" + Noted(box)))
        << notes;
    EXPECT_FALSE(exists("A7777777.dbf"));
    closeTaken();
    closeOver();
    EXPECT_EQ(stockWindowStarts(0), 0);
  }
  {
    SCOPED_TRACE("at the first file's question, files after it");
    storeStocks("1234567", {{"GUR1", 0, 40, 0}});
    std::filesystem::remove(path("UpdNotes.TXT"));
    boxes.clear();
    answersInTurn.clear();
    chosen = {one, three};
    endAt("Existing data in file", 1);
    FishServeData();
    atBox = nullptr;
    EXPECT_EQ(read("UpdNotes.TXT"), heading +
                                        "The import stopped: the program was asked to end.\r\n"
                                        "Not imported: the file " + one + " and what follows it\r\n"
                                        "Not imported either:\r\n" + three + "\r\n"
                                        "Nothing was imported.\r\n");
    EXPECT_EQ(stockRecords("1234567"), Records{"GUR1 0 40 0 0 T"});
    closeTaken();
    util::TellKeptNews();  // the user stayed in the program
    EXPECT_EQ(boxes.back().front(), "The import stopped: the program was asked to end.");
    closeOver();
  }
}

// One rule for both CSV imports: each stock row of a bad file is stored
// exactly as written or named, with its line and why, in the file's box and
// in the notes; no line of a box holds a line break; both imports agree.
TEST_F(ImportFrame, EachStockRowOfABadFileIsStoredAsWrittenOrNamedAlikeByBothImports) {
  // A stock row: its code, ACE and catch cells as written. A code that begins
  // with a CR follows the row before it after that CR alone.
  struct Row {
    std::string code, ace, catchFigure;
  };
  const struct {
    const char* what;
    std::vector<Row> rows;
    Records stored;
  } cases[] = {
      {"stray quotes in two ACE cells",
       {{"SNA1", "10", "1"}, {"HAK1", "\"8", "5"}, {"TAR1", "20", "2"}, {"BCO1", "\"10", "5"}, {"ORH1", "30", "3"}},
       {"ORH1 30 3 0 0 T", "SNA1 10 1 0 0 T"}},
      {"stray quotes in two code cells",
       {{"SNA1", "10", "1"}, {"\"HAK1", "8", "5"}, {"TAR1", "20", "2"}, {"\"BCO1", "10", "5"}, {"ORH1", "30", "3"}},
       {"ORH1 30 3 0 0 T", "SNA1 10 1 0 0 T"}},
      {"thousands set off by a blank, an apostrophe or a no-break space, a decimal comma, text after a number",
       {{"SNA1", "\"1 000\"", "1"}, {"HAK1", "1'000", "5"}, {"TAR1", "1\xA0" "000", "2"}, {"BCO1", "12abc", "5"},
        {"GUR1", "\"8,5\"", "5"}, {"ORH1", "30", "3"}},
       {"ORH1 30 3 0 0 T"}},
      {"Unicode spaces in a UTF-8 file",
       {{"SNA1\xC2\xA0", "7", "1"}, {"HAK1", "\xC2\xA0" "8", "5"}, {"TAR1", "1\xE2\x80\xAF" "000", "2"}},
       {"HAK1 8 5 0 0 T", "SNA1 7 1 0 0 T"}},
      {"a CR alone between two rows",
       {{"SNA1", "10", "1"}, {"\rHAK1", "8", "5"}, {"TAR1", "20", "2"}},
       {"TAR1 20 2 0 0 T"}},
      {"a first stock row wider than the header",
       {{"SNA1", "7", "5,x"}, {"HAK1", "8", "5"}, {"TAR1", "20", "2"}},
       {"HAK1 8 5 0 0 T", "TAR1 20 2 0 0 T"}},
      {"stray quotes inside the cells of a row, the last row too",
       {{"SNA1", "10", "1"}, {"BCO1", "1\"0\"0", "5"}, {"TAR1", "20", "2"}, {"HAK\"1", "8\"", "5"}},
       {"SNA1 10 1 0 0 T", "TAR1 20 2 0 0 T"}},
      {"a short row at the end", {{"SNA1", "10", "1"}, {"HAK1", "8", ""}}, {"SNA1 10 1 0 0 T"}},
      {"a short row amid the stock rows",
       {{"SNA1", "10", "1"}, {"HAK1", "8", ""}, {"TAR1", "20", "2"}, {"BCO1", "10", "5"}},
       {"SNA1 10 1 0 0 T"}},
  };
  storeClient("8765432", "Northern Catch Company");
  for (const auto& c : cases) {
    for (const bool fishServe : {true, false}) {
      const std::string what = std::string(c.what) + (fishServe ? " (FishServe)" : " (spreadsheet)");
      std::string rows;
      for (const Row& row : c.rows) {
        if (!rows.empty() && !row.code.starts_with('\r')) rows += "\r\n";
        rows += row.code + (fishServe ? ",1 Oct 2008,0," : ",") + row.ace + "," + row.catchFigure;
      }
      std::filesystem::remove(path("A8765432.dbf"));
      std::filesystem::remove(path("UpdNotes.TXT"));
      boxes.clear();
      rows += "\r\n";
      chosen = {file("bad.csv", fishServe ? FishServeText("8765432", rows) : SheetText("8765432", rows))};
      fishServe ? FishServeData() : SpreadsheetData();
      EXPECT_EQ(stockRecords("8765432"), c.stored) << what;
      Records named;
      for (const Records& box : boxes) {
        for (const std::string& line : box) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << what;
        if (box.front().starts_with("Rows not imported") || box.front().starts_with("Lines excluded"))
          named.insert(named.end(), box.begin() + 1, box.end());
      }
      const std::string notes = read("UpdNotes.TXT");
      for (const std::string& line : named)
        EXPECT_NE(notes.find(line + "\r\n"), std::string::npos) << what << ": " << line;
      for (const Row& row : c.rows) {
        const std::string code = row.code.substr(row.code.find_first_not_of("\r\""), 4);
        const bool stored = std::ranges::any_of(c.stored, [&](const std::string& r) { return r.starts_with(code); });
        const bool isNamed =
            std::ranges::any_of(named, [&](const std::string& l) { return l.find(code) != std::string::npos; });
        EXPECT_NE(stored, isNamed) << what << ": " << code << " is stored or named, never both or neither";
      }
    }
  }
}

// A stock twice in a file: the later row's figures go over the earlier's,
// FishServe's catch only when greater, and the later row is named under a
// heading that says it was imported, never among the rows left out; a later
// file of the client in the same run writes the stock again, unnamed.
TEST_F(ImportFrame, AStockTwiceInAFileTakesTheLaterRowsFiguresAndNamesIt) {
  storeClient("8765432", "Northern Catch Company");
  for (const bool fishServe : {true, false}) {
    const auto text = [&](std::initializer_list<const char*> rows) {
      std::string lines;
      for (const std::string row : rows)
        lines += row.substr(0, 4) + (fishServe ? ",1 Oct 2008,0" : "") + row.substr(4) + "\r\n";
      return fishServe ? FishServeText("8765432", lines) : SheetText("8765432", lines);
    };
    std::filesystem::remove(path("A8765432.dbf"));
    std::filesystem::remove(path("UpdNotes.TXT"));
    boxes.clear();
    chosen = {file("one.csv", text({"SNA1,10,1", "HAK1,8,5", "SNA1,20,9", "TAR1,3,1", "HAK1,2,3"})),
              file("two.csv", text({"SNA1,7,6", "TAR1,4,2"}))};
    fishServe ? FishServeData() : SpreadsheetData();
    const Records stored = fishServe ? Records{"HAK1 2 5 0 0 F", "SNA1 7 9 0 0 T", "TAR1 4 2 0 0 T"}
                                     : Records{"HAK1 2 3 0 0 F", "SNA1 7 6 0 0 T", "TAR1 4 2 0 0 T"};
    EXPECT_EQ(stockRecords("8765432"), stored) << fishServe;
    const std::string replaced = ": a row before it holds the same stock; this row's figures replace that row's";
    const Records named =
        fishServe ? Records{"row 9: SNA1" + replaced,
                            "row 11: HAK1: a row before it holds the same stock; this row's ACE and TAC ACE replace "
                            "that row's, its catch not being greater"}
                  : Records{"Line 5: SNA1" + replaced, "Line 7: HAK1" + replaced};
    const std::string heading = fishServe ? "Rows imported over an earlier row of the same stock from " + chosen[0]
                                          : "Lines imported over an earlier line of the same stock for 8765432";
    Records shown;
    for (const Records& box : boxes)
      for (const std::string& line : box)
        if (line.find("a row before it") != std::string::npos) shown.push_back(box.front() + " | " + line);
    Records expected;
    for (const std::string& line : named) expected.push_back(heading + " | " + line);
    EXPECT_EQ(shown, expected) << fishServe;
    const std::string notes = read("UpdNotes.TXT");
    std::string block = heading + "\r\n";
    for (const std::string& line : named) block += line + "\r\n";
    EXPECT_NE(notes.find(block), std::string::npos) << notes;
  }
}

// A new client's name and the stock codes of a UTF-8 file are stored in
// Windows-1252, as the program keeps every text, by the rule typed text
// follows: a letter Windows-1252 holds as its byte (è), one it does not as
// its plain letter with a word to the user (ā as a); a name holding a
// character with no plain letter (→) adds no client, and the run stops with
// the character named; a code holding either is not imported, named (its
// plain letter would be another stock's). A Windows-1252 file's è is its
// byte; a byte Windows-1252 leaves undefined (0x81) is refused as → is. CLIENTS, the registration file and the data file then hold only
// Windows-1252.
TEST_F(ImportFrame, WhatAnImportStoresFromAUtf8FileIsWindows1252) {
  const std::string macron = "a with a macron (U+0101)";
  const struct {
    const char* what;
    std::string name, codes;  // as the file writes them
    std::string stored;       // the name CLIENTS holds; none: no client added
    std::vector<std::string> told;  // the box about the name, <FIN> standing for the client's
    std::vector<std::string> records;
  } cases[] = {
      {"UTF-8", "Cr\xC3\xA8me Ng\xC4\x81ti",
       "Cr\xC3\xA8\x31,10,1\r\nSN\xC4\x81\x31,20,2\r\nTAR1,5,0\r\nNg\xC4\x81ti \xE2\x86\x92,0,0\r\n",
       "Cr\xE8me Ngati",
       {"The name for <FIN> holds letters the program cannot keep as written: it keeps its text in Windows-1252.",
        macron + " was put in as a.", "Cr\xE8me Ngati"},
       {"Cr\xE8\x31 10 1 0 0 T", "TAR1 5 0 0 0 T"}},
      {"UTF-8 with an arrow", "Cr\xC3\xA8me \xE2\x86\x92 Ng\xC4\x81ti", "TAR1,5,0\r\nHAK1,1,0\r\n", "",
       {"FIN <FIN> was not added to the clients: its name in the file holds the character U+2192, which the "
        "program cannot keep (it keeps its text in Windows-1252).",
        "Change the name in the file, or set the client up first in Setup FIN.", "The import stops here"},
       {}},
      {"Windows-1252", "Cr\xE8me Ltd", "Cr\xE8\x31,10,1\r\nTAR1,5,0\r\n", "Cr\xE8me Ltd", {},
       {"Cr\xE8\x31 10 1 0 0 T", "TAR1 5 0 0 0 T"}},
      // A byte Windows-1252 leaves undefined is no character of it.
      {"Windows-1252 with an undefined byte", "Cr\xE8me \x81 Ltd", "TAR1,5,0\r\nHAK1,1,0\r\n", "",
       {"FIN <FIN> was not added to the clients: its name in the file holds the character U+0081, which the "
        "program cannot keep (it keeps its text in Windows-1252).",
        "Change the name in the file, or set the client up first in Setup FIN.", "The import stops here"},
       {}},
  };
  int next = 8765430;
  for (const bool fishServe : {false, true}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + (fishServe ? " report" : " sheet");
      const std::string fin = std::to_string(++next);
      Records toldHere;
      for (std::string line : c.told) {
        if (const size_t at = line.find("<FIN>"); at != std::string::npos) line.replace(at, 5, fin);
        toldHere.push_back(line);
      }
      if (c.stored.empty() && !toldHere.empty()) toldHere.push_back("Not imported: the file " + path("named.csv"));
      answers["FIN :" + fin + " not set up"] = 2;
      boxes.clear();
      std::string text;
      if (fishServe) {
        std::string rows;
        for (size_t at = 0, end; (end = c.codes.find("\r\n", at)) != std::string::npos; at = end + 2) {
          const std::string row = c.codes.substr(at, end - at);
          const size_t comma = row.find(',');
          rows += row.substr(0, comma) + ",1 Oct 2008,0" + row.substr(comma) + "\r\n";
        }
        text = FishServeText(fin, rows);
        text.replace(text.find("Northern Catch Company"), 22, c.name);
      } else {
        text = SheetText(fin, c.codes);
        text.replace(text.find("Southern Quota Ltd"), 18, c.name);
      }
      chosen = {file("named.csv", text)};
      fishServe ? FishServeData() : SpreadsheetData();
      const Records added = clients();
      EXPECT_EQ(std::ranges::count(added, fin + "|" + c.stored), c.stored.empty() ? 0 : 1) << what;
      EXPECT_FALSE(std::ranges::any_of(added, [&fin](const std::string& r) { return r.starts_with(fin); }) &&
                   c.stored.empty())
          << what;
      const auto told = std::ranges::find_if(boxes, [&fin](const Records& box) {
        return box.front().starts_with("The name for") || box.front().starts_with("FIN " + fin + " was not added");
      });
      EXPECT_EQ(told == boxes.end() ? Records{} : *told, toldHere) << what;
      EXPECT_EQ(stockRecords(fin), c.records) << what;
      const std::string codeRefused = std::string(fishServe ? "row 8: " : "Line 4: ") + "its stock code holds the "
                                      "character " + macron + ", which a stock code cannot hold (the program keeps "
                                      "its text in Windows-1252)";
      const bool named = std::ranges::any_of(boxes, [&](const Records& box) {
        return std::ranges::find(box, codeRefused) != box.end();
      });
      EXPECT_EQ(named, c.codes.find("SN\xC4\x81") != std::string::npos) << what;
      // A row quoted in a box and the notes is quoted in Windows-1252 too.
      const bool quoted = std::ranges::any_of(boxes, [&](const Records& box) {
        return std::ranges::find(box, "Line 6: Ngati ?,0,0") != box.end();
      });
      EXPECT_EQ(quoted, !fishServe && std::string(c.what) == "UTF-8") << what;
      if (c.stored.empty()) continue;
      // The box that told of the name is in the notes too, as it showed.
      std::string noted;
      for (const std::string& line : toldHere) noted += line + "\r\n";
      EXPECT_NE(read("UpdNotes.TXT").find(noted), std::string::npos) << what << ": " << read("UpdNotes.TXT");
      // What the files sent take from the tables.
      rt::DbSelectArea(rt::Value("CLIENTS"));
      const rt::Date made = rt::Date::fromYmd(2026, 12, 14);
      ASSERT_EQ(MakeEDTFile(path("F" + fin + ".ERG"), RegistrationRecords(ReadRegistrationRows(), made, "09:30:15")), "");
      const std::vector<ClientName> listed = ClientList();
      const auto client = std::ranges::find(listed, fin, &ClientName::fin);
      ASSERT_NE(client, listed.end()) << what;
      ASSERT_EQ(MakeEDTFile(path("A" + fin + ".ADT"),
                            DataFileRecords(*client, {{"Cr\xE8\x31", 10, 1, 0, 0}}, made, "09:30:15")),
                "");
      for (const std::string& stored :
           {std::string("CLIENTS.dbf"), "F" + fin + ".ERG", "A" + fin + ".ADT", std::string("UpdNotes.TXT")}) {
        const std::string bytes = read(stored);
        if (stored != "UpdNotes.TXT") {
          EXPECT_NE(bytes.find(c.stored), std::string::npos) << what << ": " << stored;
        }
        for (const char* utf8 : {"\xC3\xA8", "\xC4\x81", "\xE2\x86\x92"})
          EXPECT_EQ(bytes.find(utf8), std::string::npos) << what << ": " << stored << " holds UTF-8";
        EXPECT_EQ(bytes.find('\x81'), std::string::npos) << what << ": " << stored << " holds an undefined byte";
      }
    }
  }
}

TEST_F(ImportFrame, ARunThatEndsWhileHoldingAClientsTableClosesIt) {
  {
    ImportRun run(ImportKind::Vorn, "/vorn/");
    ASSERT_EQ(run.OpenClient("1234567"), std::nullopt);
    const ImportRun::StockWrite written = run.WriteStock("SNA1", {.ace = 10});
    EXPECT_EQ(written.refused, std::nullopt);
    EXPECT_EQ(written.replaced, std::nullopt);
  }
  EXPECT_TRUE(templateBackFor("1234567"));
  EXPECT_EQ(stockRecords("1234567"), Records{"SNA1 10 0 0 0 T"});
}

TEST_F(ImportFrame, TheNotesOfARunWithoutUntouchedRecordsNameEachFile) {
  storeClient("8765432", "Southern Quota Ltd");
  storeClient("8456789", "Northern Catch Company");
  chosen = {file("one.csv", SheetText("8765432", "SNA1,1000,0\r\nHAK1,5,0\r\n")),
            file("two.csv", SheetText("8456789", "HAK1,10,1\r\nSNA1,1,0\r\n"))};
  SpreadsheetData();
  chosen = {file("three.csv", FishServeText("8456789", "HAK1,1 Oct 2008,0,20,2\r\nSNA1,1 Oct 2008,0,2,0\r\n"))};
  FishServeData();
  EXPECT_EQ(read("UpdNotes.TXT"),
            "\r\n14/12/2026 09:30:15 Update data from Spreadsheet CSV File \r\n"
            "File: " + path("one.csv") + "  \r\n"
            "File: " + path("two.csv") + "  \r\n"
            "\r\n14/12/2026 09:30:15 Update data from FishServe CSV File \r\n"
            "File :" + path("three.csv") + "\r\n");
}

TEST_F(ImportFrame, AnotherReaderReadsTheTablesTheImportWrote) {
  chosen = {file("sheet.csv", SheetText("8765432", "SNA 1,1000,100,50,900\r\nTAR1,5,0,3\r\n"))};
  answers = {{"FIN :8765432 not set up", 2}};
  SpreadsheetData();
  EXPECT_EQ(testing::ReadWithDbfread(path("A8765432.dbf"), "\"STOCK\", \"ACE\", \"CATCH\", \"CARRY\", \"TACACE\", \"LUPD\""),
            "SNA1|1000|100|50|900|True\nTAR1|5|0|1|0|True\n");
  EXPECT_EQ(testing::ReadWithDbfread(path("CLIENTS.dbf"), "\"F_FIN\", \"LEGALNAME\""), "8765432|Southern Quota Ltd\n");
}

// A power loss before a run committed can leave a table it made empty.
TEST_F(ImportFrame, AnEmptyTableIsMadeAgainFromTheTemplate) {
  storeClient("1234567", "Northern Catch Company");
  file("A1234567.dbf", "");
  chosen = {file("report.csv", FishServeText("1234567", "SNA1,1 Oct 2008,30,1000,300\r\n"))};
  FishServeData();
  EXPECT_EQ(stockRecords("1234567"), Records{"SNA1 1000 300 0 30 T"});
  EXPECT_EQ(boxes, std::vector<Records>{});
}

// The tables of a run are synced together where it commits; a run killed at
// any of its writes still leaves each table it made agreeing with its index.
TEST_F(ImportFrame, ARunKilledAtAnyWriteLeavesEachTableAgreeingWithItsIndex) {
  const std::vector<std::string> fins = {"1234567", "7654321"};
  for (const std::string& fin : fins) {
    storeClient(fin, "Client " + fin);
    chosen.push_back(file(fin + ".csv", FishServeText(fin, "SNA1,1 Oct 2008,30,1000,300\r\n"
                                                           "BCO2,1 Oct 2008,0,80,10\r\n"
                                                           "GUR1,1 Oct 2008,0,40,1\r\n")));
  }
  rt::DbCommitAll();
  int kills = 0;
  for (int write = 0;; ++write) {
    ASSERT_LT(write, 5000) << "the run never got to its end";
    const int exit = rt::testing::ExitCodeInChild([write] {
      rt::os::InjectIoFault(rt::os::IoFault::Crash, "", write);
      FishServeData();
    });
    for (const std::string& fin : fins) {
      expectIndexAgrees(fin, "killed at write " + std::to_string(write));
      std::filesystem::remove(path("A" + fin + ".dbf"));
      std::filesystem::remove(path("A" + fin + ".ntx"));
    }
    if (HasFailure() || exit == 0) break;
    ASSERT_EQ(exit, rt::os::kCrashExit) << "at write " << write;
    ++kills;
  }
  EXPECT_GT(kills, 10);
}

// The program's end comes while an import writes a row, as the main window's
// close brings it (its question still to come) or as an end request
// (SIGTERM) does: the run writes that row whole and stops before the next,
// the client's table and its index whole and agreeing with the rows written,
// and notes where it stopped and what it did not import (the file chosen
// after it too). The box that says so comes once the program goes on (the
// user stayed at the close's question), with the stock window started again.
TEST_F(ImportFrame, TheProgramsEndStopsAnImportBetweenTwoRowsWithTheTableWholeAndTheStopNoted) {
  constexpr int kRows = 3000;
  std::string sheetRows, reportRows;
  for (int row = 1; row <= kRows; ++row) {
    const std::string code = "S" + std::to_string(100000 + row);
    sheetRows += code + ",60,5\r\n";
    reportRows += code + ",1 Oct 2008,30,60,5\r\n";
  }
  const struct {
    const char* import;
    std::string text;
    void (*run)();
    const char* figures;  // of each record written: ACE CATCH CARRY TACACE LUPD
  } imports[] = {{"spreadsheet", SheetText("8765432", sheetRows), SpreadsheetData, " 60 5 0 0 T"},
                 {"FishServe", FishServeText("8765432", reportRows), FishServeData, " 60 5 0 30 T"}};
  const struct {
    const char* how;
    bool close;  // else the end request
  } endings[] = {{"the main window's close", true}, {"the end request", false}};
  storeClient("8765432", "Southern Quota Ltd");
  for (const auto& import : imports) {
    for (const auto& ending : endings) {
      const std::string where = std::string(import.import) + ", " + ending.how;
      std::filesystem::remove(path("A8765432.dbf"));
      std::filesystem::remove(path("A8765432.ntx"));
      std::filesystem::remove(path("UpdNotes.TXT"));
      boxes.clear();
      const int startsBefore = stockWindowStarts(0);
      chosen = {file("stocks.csv", import.text), file("later.csv", import.text)};
      const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
      {
        testing::EndAtWrite end("A8765432.dbf", 400, [&] {
          if (ending.close)
            queue->postEndingClose(rt::Value());
          else
            queue->post({rt::gui::event::kQuit});
        });
        import.run();
      }
      const Records records = stockRecords("8765432");
      ASSERT_GT(records.size(), 0u) << where;
      ASSERT_LT(records.size(), size_t(kRows)) << where << ": the import did not stop";
      for (const std::string& record : records)
        EXPECT_TRUE(record.ends_with(import.figures)) << where << ": " << record;
      expectIndexAgrees("8765432", where);
      const std::string next = "S" + std::to_string(100000 + records.size() + 1);
      const std::string notes = read("UpdNotes.TXT");
      EXPECT_NE(notes.find("The import stopped: the program was asked to end.\r\n"), std::string::npos) << where;
      EXPECT_NE(notes.find("Not imported: FIN 8765432, "), std::string::npos) << where << notes;
      EXPECT_NE(notes.find("(" + next + ") and what follows it\r\nNot imported either:\r\n" + path("later.csv") +
                           "\r\nWhat came before it was imported and saved.\r\n"),
                std::string::npos)
          << where << notes;
      EXPECT_TRUE(boxes.empty()) << where << ": a box came while the end waited";
      rt::Value mp1, mp2, target;
      {
        const rt::gui::MainLoopFetch mainLoop;
        EXPECT_EQ(rt::AppEvent(mp1, mp2, target, rt::Value(0)),
                  ending.close ? rt::gui::event::kClose : rt::gui::event::kQuit);
      }
      util::TellKeptNews();  // the user stayed in the program (after an end request, never)
      if (!ending.close) continue;
      ASSERT_FALSE(boxes.empty()) << where;
      EXPECT_EQ(boxes.back().front(), "The import stopped: the program was asked to end.") << where;
      EXPECT_EQ(stockWindowStarts(startsBefore + 1), startsBefore + 1) << where;
    }
  }
}

// The program's end stops a run in its second file, the first client
// imported with nothing to warn of: the stop says nothing of warnings.
TEST_F(ImportFrame, AStopAfterAClientWithoutWarningsSpeaksOfNone) {
  std::string reportRows;
  for (int row = 1; row <= 3000; ++row) reportRows += "S" + std::to_string(100000 + row) + ",1 Oct 2008,30,60,5\r\n";
  storeClient("1234567", "Northern Catch Company");
  storeClient("8765432", "Southern Quota Ltd");
  chosen = {file("one.csv", FishServeText("1234567", "SNA1,1 Oct 2008,30,1000,300\r\n")),
            file("two.csv", FishServeText("8765432", reportRows))};
  const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
  {
    testing::EndAtWrite end("A8765432.dbf", 400, [&] { queue->postEndingClose(rt::Value()); });
    FishServeData();
  }
  const std::string notes = read("UpdNotes.TXT");
  EXPECT_NE(notes.find("What came before it was imported and saved.\r\n"), std::string::npos) << notes;
  EXPECT_EQ(notes.find("Its warnings are in UpdNotes.TXT."), std::string::npos) << notes;
  rt::Value mp1, mp2, target;
  const rt::gui::MainLoopFetch mainLoop;
  EXPECT_EQ(rt::AppEvent(mp1, mp2, target, rt::Value(0)), rt::gui::event::kClose);
  rt::AppEvent(mp1, mp2, target, rt::Value(0));  // the close is over: the next one is taken anew
}

// The program's end comes while the run clears the marks of a client's many
// records ("Leave it and warn"), as the close brings it or as an end request
// does: the clearing stops between two records and the run with it, nothing
// imported, the figures and the index as they were, the end left to the
// thread's main loop.
TEST_F(ImportFrame, TheProgramsEndStopsTheClearingOfAClientsMarksBetweenTwoRecords) {
  constexpr int kRecords = 20000;  // the table's writes go in blocks of some hundred records
  std::vector<std::tuple<std::string, int, int, int>> stored;
  for (int record = 1; record <= kRecords; ++record) stored.emplace_back("S" + std::to_string(100000 + record), 7, 0, 0);
  storeClient("8765432", "Southern Quota Ltd");
  const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
  for (const bool close : {true, false}) {
    const char* where = close ? "the main window's close" : "the end request";
    storeStocks("8765432", stored);
    std::filesystem::remove(path("A8765432.ntx"));
    chosen = {file("stocks.csv", SheetText("8765432", "S100001,60,5\r\nS100002,60,5\r\n"))};
    answers["Existing data in file"] = 1;  // "Leave it and warn of any not updated"
    {
      testing::EndAtWrite end("A8765432.dbf", 1, [&] {
        if (close)
          queue->postEndingClose(rt::Value());
        else
          queue->post({rt::gui::event::kQuit});
      });
      SpreadsheetData();
    }
    const Records records = stockRecords("8765432");
    ASSERT_EQ(records.size(), size_t(kRecords)) << where;
    const auto count = [&records](const char* part) {
      return std::count_if(records.begin(), records.end(),
                           [part](const std::string& record) { return record.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count(" 7 0 0 0 "), kRecords) << where << ": a figure changed";
    EXPECT_GT(count(" T"), kRecords / 2) << where << ": the clearing of the marks did not stop";
    expectIndexAgrees("8765432", where);
    EXPECT_FALSE(exists("UpdNotes.TXT")) << where;
    rt::Value mp1, mp2, target;
    const rt::gui::MainLoopFetch mainLoop;
    EXPECT_EQ(rt::AppEvent(mp1, mp2, target, rt::Value(0)), close ? rt::gui::event::kClose : rt::gui::event::kQuit)
        << where;
    rt::AppEvent(mp1, mp2, target, rt::Value(0));  // the close is over: the next one is taken anew
  }
}

// The program's end comes at the warning of a run whose rows are all
// written: the box ends as cancelled, the notes still keep every warning,
// and no stock window is started for a program that is ending.
TEST_F(ImportFrame, TheProgramsEndAtAFinishedRunsWarningStillNotesItsWarnings) {
  storeClient("1234567", "Northern Catch Company");
  storeStocks("1234567", {{"SNA1", 100, 500, 400}, {"GUR1", 0, 40, 0}});
  chosen = {file("report.csv", FishServeText("1234567", "SNA1,1 Oct 2008,30,1000,300\r\n"))};
  const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
  std::vector<std::string> asked;
  const util::Prompts fixtures = util::SetPrompts({[&](const std::vector<std::string>& lines,
                                                       const std::vector<std::string>&) {
                                                     asked.push_back(lines.front());
                                                     if (!lines.front().starts_with("WARNING")) return 1;
                                                     queue->postEndingClose(rt::Value());
                                                     return 0;  // the end answers the box as cancelled
                                                   },
                                                   [](const std::string&) { return std::string(); },
                                                   [](const std::string&) { return false; }});
  FishServeData();
  util::SetPrompts(fixtures);
  EXPECT_EQ(asked, (Records{"Existing data in file", "WARNING - Some items not updated for 1234567"}));
  EXPECT_NE(read("UpdNotes.TXT").find("GUR1                 0          40           0"), std::string::npos)
      << "the warning went unnoted";
  EXPECT_EQ(stockRecords("1234567"), (Records{"GUR1 0 40 0 0 F", "SNA1 1000 500 100 30 T"}));
  EXPECT_EQ(stockWindowStarts(0), 0);
  rt::Value mp1, mp2, target;
  const rt::gui::MainLoopFetch mainLoop;
  EXPECT_EQ(rt::AppEvent(mp1, mp2, target, rt::Value(0)), rt::gui::event::kClose);
}

// A FIFO at `path` that nothing writes to. Should an open of it wait for a
// writer, one comes after the tests' patience and closes at once: the
// waiting import then goes on and the test fails instead of hanging.
class UnwrittenFifo {
 public:
  explicit UnwrittenFifo(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << path_;
    rescue_ = std::thread([this] {
      if (rt::testing::AwaitTrue([this] { return done_.load(); })) return;
      ADD_FAILURE() << "the open of " << path_ << " waited for a writer";
      while (!done_) {
        if (const int writer = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0) {
          close(writer);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~UnwrittenFifo() {
    done_ = true;
    rescue_.join();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::atomic<bool> done_ = false;
  std::thread rescue_;
};

// A UNIX socket bound at `path`, listening, while it lives.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : socket_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof address.sun_path) << path;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    EXPECT_EQ(::listen(socket_, 1), 0) << path;
  }
  ~BoundSocket() { ::close(socket_); }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

 private:
  int socket_;
};

// A pipe, a device, a socket or a folder chosen as the file is refused at
// once, by name and with what it is, by either CSV import: nothing is read
// from it or written.
TEST_F(ImportFrame, AFileThatIsNoRegularFileIsRefusedAtOnceByName) {
  storeClient("1234567", "Northern Catch Company");
  const struct {
    const char* import;
    void (*run)();
  } imports[] = {{"FishServe", FishServeData}, {"spreadsheet", SpreadsheetData}};
  for (const auto& import : imports) {
    const UnwrittenFifo fifo(path(std::string(import.import) + ".fifo"));
    const std::string socket = path(std::string(import.import) + ".sock"), folder = path(import.import);
    const BoundSocket bound(socket);
    std::filesystem::create_directory(folder);
    const struct {
      std::string file;
      const char* why;
    } cases[] = {{fifo.path(), "It is not a regular file (a pipe or a device)"},
                 {"/dev/zero", "It is not a regular file (a pipe or a device)"},
                 {socket, "It is not a regular file (a socket or a device)"},
                 {folder, "It is a folder, not a file"}};
    for (const auto& c : cases) {
      boxes.clear();
      chosen = {c.file};
      import.run();
      EXPECT_EQ(boxes, (std::vector<Records>{{"Not imported: " + c.file, c.why}})) << import.import << " " << c.file;
    }
  }
  EXPECT_FALSE(exists("A1234567.dbf"));
  EXPECT_FALSE(exists("UpdNotes.TXT"));
  EXPECT_EQ(stockWindowStarts(0), 0);
}

// A code longer than the 10 characters of STOCK is refused, named; a kept
// stock of its first 10 keeps its figures.
TEST_F(ImportFrame, ACodeLongerThanTheStockFieldIsRefusedAndTheKeptStockStays) {
  storeStocks("1234567", {{"ABCDEFGHIJ", 500, 0, 0}});
  {
    ImportRun run(ImportKind::Vorn, "/vorn/");
    ASSERT_EQ(run.OpenClient("1234567"), std::nullopt);
    EXPECT_EQ(run.WriteStock("ABCDEFGHIJK", {.ace = 7, .catchFigure = 1}).refused,
              "ABCDEFGHIJ... (1 more character): the code is longer than the 10 characters a stock code keeps");
    EXPECT_EQ(run.WriteStock(std::string(300, 'x'), {.ace = 7}).refused,
              "xxxxxxxxxx... (290 more characters): the code is longer than the 10 characters a stock code keeps");
  }
  EXPECT_EQ(stockRecords("1234567"), Records{"ABCDEFGHIJ 500 0 0 0 F"});
}

// A named row quotes its stock code up to the stock field's 10 characters
// and says how many it left out, in either CSV import: rows of a
// 60,000-character code put no more than that into the box.
TEST_F(ImportFrame, ANamedRowQuotesItsCodeUpToTheStockFieldsWidth) {
  const std::string code = "SNA1" + std::string(59996, 'x');
  const std::string quoted = "SNA1xxxxxx... (59990 more characters)";
  const std::string tooLong = quoted + ": the code is longer than the 10 characters a stock code keeps";
  const std::string exponent = quoted + ": ACE 1.5e3 is written with an exponent";
  const struct {
    const char* import;
    void (*run)();
    std::string fin, text, title;
    Records named;
  } cases[] = {
      {"FishServe", FishServeData, "1234567",
       FishServeText("1234567", code + ",1 Oct 2008,0,1.5e3,0\r\n" + code + ",1 Oct 2008,0,100,1\r\n" +
                                    "GUR1,1 Oct 2008,0,40,4\r\n"),
       "Rows not imported from " + path("FishServe.csv"), {"row 7: " + exponent, "row 8: " + tooLong}},
      {"spreadsheet", SpreadsheetData, "8412345",
       SheetText("8412345", code + ",1.5e3,0\r\n" + code + ",100,1\r\nGUR1,40,4\r\n"),
       "Lines excluded from file for 8412345", {"Line 3: " + exponent, "Line 4: " + tooLong}},
  };
  for (const auto& c : cases) {
    storeClient(c.fin, "Northern Catch Company");
    boxes.clear();
    chosen = {file(std::string(c.import) + ".csv", c.text)};
    c.run();
    EXPECT_EQ(stockRecords(c.fin), Records{"GUR1 40 4 0 0 T"}) << c.import;
    Records expected = {c.title};
    expected.insert(expected.end(), c.named.begin(), c.named.end());
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), expected), boxes.end()) << c.import;
    for (const Records& box : boxes)
      for (const std::string& line : box) EXPECT_LE(line.size(), 200u) << c.import;
  }
}

// Each byte Windows-1252 leaves undefined, as a Windows-1252 file writes it
// or as the character of its number in a UTF-8 one, is refused in a new
// client's name and in a stock code by either CSV import, named as any
// character the program cannot keep; no table or note holds it.
TEST_F(ImportFrame, AByteWindows1252LeavesUndefinedIsRefusedInANameOrACodeOfEitherEncoding) {
  const struct {
    char byte;
    const char* named;
  } undefined[] = {{'\x81', "U+0081"}, {'\x8D', "U+008D"}, {'\x8F', "U+008F"}, {'\x90', "U+0090"}, {'\x9D', "U+009D"}};
  const struct {
    const char* encoding;
    std::string (*written)(char byte);
  } encodings[] = {{"Windows-1252", [](char byte) { return std::string(1, byte); }},
                   {"UTF-8", [](char byte) { return "\xC2" + std::string(1, byte); }}};
  int next = 8765400;
  for (const auto& u : undefined) {
    for (const auto& encoding : encodings) {
      for (const bool fishServe : {false, true}) {
        const std::string what =
            std::string(u.named) + " in a " + encoding.encoding + (fishServe ? " report" : " sheet");
        const std::string x = encoding.written(u.byte);
        // A row with no figures is named by the sheet, quoted.
        const auto text = [&](const std::string& fin, const std::string& name) {
          if (fishServe) {
            std::string report = FishServeText(fin, "SN" + x + "1,1 Oct 2008,0,20,2\r\nTAR1,1 Oct 2008,0,5,0\r\n");
            return report.replace(report.find("Northern Catch Company"), 22, name);
          }
          std::string sheet = SheetText(fin, "SN" + x + "1,20,2\r\nTAR1,5,0\r\nX" + x + ",0,0\r\n");
          return sheet.replace(sheet.find("Southern Quota Ltd"), 18, name);
        };
        const std::string newFin = std::to_string(++next), knownFin = std::to_string(++next);
        answers["FIN :" + newFin + " not set up"] = 2;
        storeClient(knownFin, "Southern Quota Ltd");
        boxes.clear();
        chosen = {file("named.csv", text(newFin, "Cr" + x + "me Ltd"))};
        fishServe ? FishServeData() : SpreadsheetData();
        chosen = {file("coded.csv", text(knownFin, "Southern Quota Ltd"))};
        fishServe ? FishServeData() : SpreadsheetData();

        EXPECT_FALSE(std::ranges::any_of(clients(), [&](const std::string& r) { return r.starts_with(newFin); }))
            << what;
        const auto shown = [&](const std::string& line) {
          return std::ranges::any_of(boxes,
                                     [&](const Records& box) { return std::ranges::find(box, line) != box.end(); });
        };
        EXPECT_TRUE(shown("FIN " + newFin + " was not added to the clients: its name in the file holds the character " +
                          u.named + ", which the program cannot keep (it keeps its text in Windows-1252)."))
            << what;
        EXPECT_EQ(stockRecords(knownFin), Records{"TAR1 5 0 0 0 T"}) << what;
        EXPECT_TRUE(shown(std::string(fishServe ? "row 7: " : "Line 3: ") + "its stock code holds the character " +
                          u.named + ", which a stock code cannot hold (the program keeps its text in Windows-1252)"))
            << what;
        EXPECT_EQ(shown("Line 5: X?,0,0"), !fishServe) << what;
        for (const Records& box : boxes)
          for (const std::string& line : box) EXPECT_EQ(line.find(u.byte), std::string::npos) << what << ": " << line;
        EXPECT_EQ(read("UpdNotes.TXT").find(u.byte), std::string::npos) << what;
      }
    }
  }
}

// A control byte (0x01, a tab, ESC, the end mark 0x1A, DEL) in a stock
// code, in a file of either encoding, in either CSV import: the row is
// refused, named as a code holding a character the program cannot keep, and
// the other rows are stored; in a new client's name the byte is stored as a
// blank, the user told. No box or note holds the byte: a row quoted shows it
// as its code.
TEST_F(ImportFrame, AControlByteIsRefusedInACodeAndMadeABlankInANameOfEitherEncoding) {
  // The name's e with a grave accent makes the file UTF-8, or leaves it Windows-1252.
  const struct {
    const char *encoding, *e;
  } encodings[] = {{"Windows-1252", "\xE8"}, {"UTF-8", "\xC3\xA8"}};
  int next = 8765500;
  for (const auto& c : testing::kCellControlBytes) {
    for (const auto& encoding : encodings) {
      for (const bool fishServe : {false, true}) {
        const std::string what = std::string(c.named) + " in a " + encoding.encoding + (fishServe ? " report" : " sheet");
        const std::string x(1, c.byte), fin = std::to_string(++next), name = "Cr" + std::string(encoding.e) + "me" + x + "Ltd";
        std::string text;
        if (fishServe) {
          text = FishServeText(fin, "SN" + x + "1,1 Oct 2008,0,20,2\r\nTAR1,1 Oct 2008,0,5,0\r\n");
          text.replace(text.find("Northern Catch Company"), 22, name);
        } else {
          text = SheetText(fin, "SN" + x + "1,20,2\r\nTAR1,5,0\r\nX" + x + ",0,0\r\n");
          text.replace(text.find("Southern Quota Ltd"), 18, name);
        }
        answers["FIN :" + fin + " not set up"] = 2;
        boxes.clear();
        std::filesystem::remove(path("UpdNotes.TXT"));
        chosen = {file("control.csv", text)};
        fishServe ? FishServeData() : SpreadsheetData();

        EXPECT_EQ(std::ranges::count(clients(), fin + "|Cr\xE8me Ltd"), 1) << what;
        EXPECT_EQ(stockRecords(fin), Records{"TAR1 5 0 0 0 T"}) << what;
        const auto shown = [&](const std::string& line) {
          return std::ranges::any_of(boxes,
                                     [&](const Records& box) { return std::ranges::find(box, line) != box.end(); });
        };
        const std::string refused = std::string(fishServe ? "row 7: " : "Line 3: ") +
                                    "its stock code holds the character " + c.named +
                                    ", which a stock code cannot hold (a code must be printable text)";
        const std::string notes = read("UpdNotes.TXT");
        EXPECT_TRUE(shown(refused)) << what;
        EXPECT_NE(notes.find(refused + "\r\n"), std::string::npos) << what << ": " << notes;
        EXPECT_TRUE(shown("Line breaks or control characters made blanks in the name for " + fin)) << what;
        EXPECT_EQ(shown("Line 5: X" + std::string(c.shown) + ",0,0"), !fishServe) << what;
        for (const Records& box : boxes)
          for (const std::string& line : box) EXPECT_EQ(line.find(c.byte), std::string::npos) << what << ": " << line;
        EXPECT_EQ(notes.find(c.byte), std::string::npos) << what;
      }
    }
  }
}

// A control byte (0x01, a tab, ESC, the end mark 0x1A, DEL) in a FishServe
// row's "Fishing Year" cell, at its start, amid the date or at its end, in a
// file of either encoding: the row, which may be of the balance year, adds
// nothing and is named with its row, its code and the cell, the byte shown as
// its code, in the box and in UpdNotes.TXT; the other rows are stored. A tab
// at either end of the cell is white space, as beside a code or a figure.
TEST_F(ImportFrame, AControlByteInAFishServeYearCellNamesItsRowWhichAddsNothing) {
  const struct {
    const char* where;
    std::string (*year)(const std::string& byte);
    bool amid;
  } places[] = {{"at its start", [](const std::string& x) { return x + "1 Oct 2008"; }, false},
                {"amid the date", [](const std::string& x) { return "1 Oct" + x + " 2008"; }, true},
                {"at its end", [](const std::string& x) { return "1 Oct 2008" + x; }, false}};
  // The name's e with a grave accent makes the file UTF-8, or leaves it Windows-1252.
  const struct {
    const char *encoding, *e;
  } encodings[] = {{"Windows-1252", "\xE8"}, {"UTF-8", "\xC3\xA8"}};
  storeClient("8765432", "Northern Catch Company");
  for (const auto& c : testing::kCellControlBytes) {
    for (const auto& place : places) {
      for (const auto& encoding : encodings) {
        const std::string what = std::string(c.shown) + " " + place.where + " in a " + encoding.encoding + " report";
        const std::string x(1, c.byte), year = place.year(x);
        std::string text = FishServeText("8765432", "SNA1," + year + ",0,\"1,500\",200\r\n"
                                                    "TAR1,1 Oct 2008,0,5,0\r\nGUR1,1 Oct 2007,0,40,4\r\n");
        text.replace(text.find("Northern Catch Company"), 22, "Cr" + std::string(encoding.e) + "me Ltd");
        std::filesystem::remove(path("A8765432.dbf"));
        std::filesystem::remove(path("UpdNotes.TXT"));
        boxes.clear();
        chosen = {file("year.csv", text)};
        FishServeData();

        if (c.byte == '\t' && !place.amid) {
          EXPECT_EQ(stockRecords("8765432"), (Records{"SNA1 1500 200 0 0 T", "TAR1 5 0 0 0 T"})) << what;
          EXPECT_EQ(boxes, std::vector<Records>{}) << what;
          continue;
        }
        EXPECT_EQ(stockRecords("8765432"), Records{"TAR1 5 0 0 0 T"}) << what;
        std::string shownYear = year;
        shownYear.replace(shownYear.find(x), 1, c.shown);
        const std::string named = "row 7: SNA1: Fishing Year \"" + shownYear +
                                  "\" holds what no writer puts there: a damaged row, which adds nothing";
        EXPECT_EQ(boxes, (std::vector<Records>{{"Rows not imported from " + path("year.csv"), named}})) << what;
        const std::string notes = read("UpdNotes.TXT");
        EXPECT_NE(notes.find("Rows not imported from " + path("year.csv") + "\r\n" + named + "\r\n"),
                  std::string::npos)
            << what << ": " << notes;
        EXPECT_EQ(notes.find(c.byte), std::string::npos) << what;
      }
    }
  }
}

// A DOS end mark (0x1A) as a file's last byte, after its last line end or
// right after its last row, ends the file: no row of it is named, in either
// import or encoding, and the rows before it are stored. One anywhere else
// is a control byte, named as before: before a line end, the first of two,
// on a line of its own amid the rows.
TEST_F(ImportFrame, ADosEndMarkAsTheLastByteEndsTheFileInBothImportsAndEncodings) {
  // The name's e with a grave accent makes the file UTF-8, or leaves it Windows-1252.
  const struct {
    const char *encoding, *e;
  } encodings[] = {{"Windows-1252", "\xE8"}, {"UTF-8", "\xC3\xA8"}};
  const struct {
    const char* where;
    std::string after;   // what follows the last stock row's figures
    bool amid;           // a line of the end mark stands between the two stock rows
    Records report;      // the lines FishServe names
    Records sheet;       // the lines the spreadsheet import names
  } places[] = {
      {"after the last line end", "\r\n\x1A", false, {}, {}},
      {"right after the last row", "\x1A", false, {}, {}},
      {"before a line end", "\r\n\x1A\r\n", false,
       {"row 9: <1A> (fewer cells than the header: the stock rows end here)"},
       {"Line 5: <1A> (fewer than 3 cells: the stock rows end here)"}},
      {"the first of two", "\r\n\x1A\x1A", false,
       {"row 9: <1A> (fewer cells than the header: the stock rows end here)"},
       {"Line 5: <1A> (fewer than 3 cells: the stock rows end here)"}},
      {"on a line amid the rows", "\r\n", true,
       {"row 8: <1A> (fewer cells than the header: the stock rows end here)",
        "row 9: TAR1 (after row 8, which ended the stock rows)"},
       {"Line 4: <1A> (fewer than 3 cells: the stock rows end here)", "Line 5: TAR1,5,1"}},
  };
  storeClient("1234567", "Northern Catch Company");
  storeClient("8765432", "Southern Quota Ltd");
  for (const auto& place : places) {
    for (const auto& encoding : encodings) {
      for (const bool fishServe : {false, true}) {
        const std::string what = std::string(place.where) + ", " + encoding.encoding + (fishServe ? " report" : " sheet");
        const std::string fin = fishServe ? "1234567" : "8765432";
        const std::string mid = place.amid ? "\x1A\r\n" : "";
        std::string text;
        if (fishServe) {
          text = FishServeText(fin, "SNA1,1 Oct 2008,0,20,2\r\n" + mid + "TAR1,1 Oct 2008,0,5,1" + place.after);
          text.replace(text.find("Northern Catch Company"), 22, "Cr" + std::string(encoding.e) + "me Ltd");
        } else {
          text = SheetText(fin, "SNA1,20,2\r\n" + mid + "TAR1,5,1" + place.after);
          text.replace(text.find("Southern Quota Ltd"), 18, "Cr" + std::string(encoding.e) + "me Ltd");
        }
        std::filesystem::remove(path("A" + fin + ".dbf"));
        std::filesystem::remove(path("UpdNotes.TXT"));
        boxes.clear();
        chosen = {file("marked.csv", text)};
        fishServe ? FishServeData() : SpreadsheetData();
        Records stored = {"SNA1 20 2 0 0 T"};
        if (!place.amid) stored.push_back("TAR1 5 1 0 0 T");
        EXPECT_EQ(stockRecords(fin), stored) << what;
        Records named = {fishServe ? "Rows not imported from " + path("marked.csv") : "Lines excluded from file for " + fin};
        const Records& lines = fishServe ? place.report : place.sheet;
        named.insert(named.end(), lines.begin(), lines.end());
        EXPECT_EQ(boxes, lines.empty() ? std::vector<Records>{} : std::vector<Records>{named}) << what;
        EXPECT_EQ(read("UpdNotes.TXT").find(Noted(named)) != std::string::npos, !lines.empty()) << what;
      }
    }
  }
}

// A Windows-1252 file's bytes may happen to spell UTF-8 (the three bytes of
// a with a circumflex, a dagger and a right single quote spell the arrow):
// a box and the notes name a code and a name as stored, byte for byte, and
// quote a row as the file writes it.
TEST_F(ImportFrame, ABoxNamesACodeAndANameAsTheyWereStored) {
  const std::string arrowBytes = "\xE2\x86\x92";
  const std::string code = "KR5" + arrowBytes + "T", name = "Ng" + arrowBytes + "ti\x01Ltd";
  const std::string storedName = "Ng" + arrowBytes + "ti Ltd";
  const Records nameBox = {"Line breaks or control characters made blanks in the name for 8765432", storedName};
  const Records excluded = {"Lines excluded from file for 8765432", "Line 4: " + code + "X,0,0",
                            "Line 5: Cr\xE8me,0,0"};  // no UTF-8: the file is Windows-1252
  answers["FIN :8765432 not set up"] = 2;
  chosen = {file("sheet.csv", "8765432," + name + "\r\nStock,ACE,Catch,Carry,TACCACE\r\n" + code + ",10,1\r\n" +
                                  code + "X,0,0\r\nCr\xE8me,0,0\r\n")};
  SpreadsheetData();
  EXPECT_EQ(clients(), Records{"8765432|" + storedName});
  EXPECT_EQ(stockRecords("8765432"), Records{code + " 10 1 0 0 T"});
  EXPECT_EQ(boxes, (std::vector<Records>{{"FIN :8765432 not set up"},
                                         nameBox,
                                         {"Stocks imported not found on file for 8765432", code},
                                         excluded}));
  EXPECT_EQ(read("UpdNotes.TXT"), "\r\n14/12/2026 09:30:15 Update data from Spreadsheet CSV File \r\n"
                                  "File: " + path("sheet.csv") + "  " + nameBox[0] + "\r\n" + storedName + "\r\n" +
                                  excluded[0] + "\r\n" + excluded[1] + "\r\n" + excluded[2] + "\r\n");
}

// The program's end stops a run in the file that added its client under a
// changed name: the notes keep the box that told of the name.
TEST_F(ImportFrame, AStopKeepsTheNameChangedOfTheClientItStoppedAt) {
  std::string reportRows;
  for (int row = 1; row <= 3000; ++row) reportRows += "S" + std::to_string(100000 + row) + ",1 Oct 2008,30,60,5\r\n";
  std::string report = FishServeText("8765432", reportRows);
  report.replace(report.find("Northern Catch Company"), 22, "Ng\xC4\x81ti Ltd");
  answers["FIN :8765432 not set up"] = 2;
  chosen = {file("report.csv", report)};
  const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
  {
    testing::EndAtWrite end("A8765432.dbf", 400, [&] { queue->postEndingClose(rt::Value()); });
    FishServeData();
  }
  EXPECT_EQ(clients(), Records{"8765432|Ngati Ltd"});
  const std::string notes = read("UpdNotes.TXT");
  EXPECT_NE(notes.find("Update data from FishServe CSV File \r\n"
                       "The name for 8765432 holds letters the program cannot keep as written: it keeps its text in "
                       "Windows-1252.\r\na with a macron (U+0101) was put in as a.\r\nNgati Ltd\r\n"
                       "The import stopped: the program was asked to end.\r\n"),
            std::string::npos)
      << notes;
  EXPECT_NE(notes.find("Its warnings are in UpdNotes.TXT.\r\n"), std::string::npos) << notes;
  rt::Value mp1, mp2, target;
  const rt::gui::MainLoopFetch mainLoop;
  EXPECT_EQ(rt::AppEvent(mp1, mp2, target, rt::Value(0)), rt::gui::event::kClose);
  rt::AppEvent(mp1, mp2, target, rt::Value(0));  // the close is over: the next one is taken anew
}

}  // namespace
}  // namespace client
